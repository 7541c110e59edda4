/*
 * Turns tables of heights and half widths into outlines of a human figure and paints it with
 * cairo. profile reads the tables, torsoHalf, legOuter and legInner wrap it, and armPoint with
 * armHalf do the same job for an arm by formula. The path builders collect right-side points from
 * these, mirror them about CX and hand them to smooth, which adds the curve to the context's
 * current path. They neither clear an earlier path nor paint, so that is left to the caller.
 * drawBody calls them from back to front, arms first and the face over the ears.
 */
#include "assets/art/Body.h"

#include <algorithm>
#include <cmath>

namespace art::body {
using detail::Col;

namespace {
// Tables of these must run in ascending y, because profile takes the first knot whose y is not
// less than the asked height as the end of its interval.
struct Knot { double y, v; };
// Smooth (cosine-eased) interpolation through a table of heights; outside the table the ends hold.
double profile(const Knot* k, int n, double y) {
  if (y <= k[0].y) return k[0].v;
  for (int i = 1; i < n; ++i) {
    if (y <= k[i].y) {
      double t = (y - k[i - 1].y) / (k[i].y - k[i - 1].y);
      // The easing flattens the slope at both knots, so the outline has no corner there. Between
      // the waist (54) and the knot at 528 (66), y = 503 gives t = 0.5 and a width of 60, while y
      // = 490.5 turns t = 0.25 into about 0.146 and gives about 55.8.
      t = (1 - std::cos(t * M_PI)) / 2;
      return k[i - 1].v + (k[i].v - k[i - 1].v) * t;
    }
  }
  return k[n - 1].v;
}
// Named heights are mixed with plain numbers, so moving a constant past its neighbour breaks the
// ascending order: WAIST_Y, for one, has to stay between 430 and 528.
const Knot kTorso[] = {{NECK_BASE - 4, 19}, {301, 32}, {308, 52}, {316, 70}, {324, 82}, {336, 87}, {352, 79}, {BUST_Y, 75},
                       {430, 63},           {WAIST_Y, 54}, {528, 66}, {HIP_Y, 81}, {615, 82}, {CROTCH_Y, 80}};
// Starts at the hip with 81, the value kTorso holds there, so an outline passes from torso to leg
// without a step.
const Knot kOuter[] = {{HIP_Y, 81}, {615, 83}, {700, 77}, {800, 66}, {KNEE_Y, 55}, {925, 59},
                       {CALF_Y, 60}, {1060, 50}, {1140, 38}, {ANKLE_Y, 31}};
// The first knot lies at 652; above it legInner holds the value 1.
const Knot kInner[] = {{CROTCH_Y + 12, 1}, {680, 3}, {780, 8}, {KNEE_Y, 11}, {925, 13},
                       {CALF_Y, 14}, {1100, 14}, {ANKLE_Y, 12}};
}  // namespace

double torsoHalf(double y) { return profile(kTorso, int(std::size(kTorso)), y); }
double legOuter(double y) { return profile(kOuter, int(std::size(kOuter)), y); }
double legInner(double y) { return profile(kInner, int(std::size(kInner)), y); }

// Two straight segments meet at e, each covering half of t: t = 0.25 gives u = 0.5 and the point
// (CX + 92, 417). A t outside 0 to 1 runs on past the end of a segment, so callers clamp their
// samples.
P armPoint(double t) {
  const P s{CX + 80, 334}, e{CX + 104, 500}, w{CX + 115, 652};
  if (t <= 0.5) {
    double u = t / 0.5;
    return {s.x + (e.x - s.x) * u, s.y + (e.y - s.y) * u};
  }
  double u = (t - 0.5) / 0.5;
  return {e.x + (w.x - e.x) * u, e.y + (w.y - e.y) * u};
}
double armHalf(double t) {
  // a rounded upper arm, a slim elbow and a forearm that swells a little before the wrist
  if (t <= 0.5) return 18.5 - 7 * (t / 0.5) + 2 * std::sin(t / 0.5 * M_PI);
  // Both formulas give 11.5 at t = 0.5, so the width does not jump at the elbow. At the wrist the
  // result is about 9.16.
  double u = (t - 0.5) / 0.5;
  return 11.5 - 3.4 * u + 1.8 * std::sin(u * M_PI * 0.8);
}

void smooth(cairo_t* cr, const std::vector<P>& p, bool closed, double tension) {
  size_t n = p.size();
  if (n < 2) return;
  // A closed path wraps its neighbours, so index -1 of 8 points becomes 7; the added n is needed
  // because % keeps the sign of a negative index. An open path repeats its end point instead.
  auto at = [&](long i) -> P {
    if (closed) return p[size_t((i % long(n) + long(n)) % long(n))];
    return p[size_t(std::clamp(i, 0L, long(n) - 1))];
  };
  cairo_move_to(cr, p[0].x, p[0].y);
  size_t segs = closed ? n : n - 1;
  for (size_t i = 0; i < segs; ++i) {
    P p0 = at(long(i) - 1), p1 = at(long(i)), p2 = at(long(i) + 1), p3 = at(long(i) + 2);
    // A tension of 1 gives the usual Catmull-Rom control points; smaller values pull them in
    // towards straight lines, and callers use this to tighten an outline.
    double k = tension / 6.0;
    cairo_curve_to(cr, p1.x + (p2.x - p0.x) * k, p1.y + (p2.y - p0.y) * k, p2.x - (p3.x - p1.x) * k,
                   p2.y - (p3.y - p1.y) * k, p2.x, p2.y);
  }
  if (closed) cairo_close_path(cr);
}

std::vector<P> mirrored(const std::vector<P>& right) {
  std::vector<P> out;
  for (auto it = right.rbegin(); it != right.rend(); ++it) out.push_back({2 * CX - it->x, it->y});
  return out;
}

std::vector<P> symmetric(const std::vector<P>& r, bool includeCentreTop) {
  std::vector<P> out = r;
  auto m = mirrored(r);
  // Points on the centre line are shared, not doubled.
  for (size_t i = 0; i < m.size(); ++i) {
    // Just the first and last mirrored points can be dropped, when they lie within 0.01 of CX. The
    // 8 points of headPath thus become 8 + 6 = 14. A list should therefore start and end on the
    // centre line.
    if (std::abs(m[i].x - CX) < 0.01 && (i == 0 || i + 1 == m.size())) continue;
    out.push_back(m[i]);
  }
  (void)includeCentreTop;
  return out;
}

Col skinTone(int i) {
  static const Col tones[] = {{1.0, 0.86, 0.77, 1}, {0.98, 0.80, 0.68, 1}, {0.90, 0.70, 0.56, 1},
                              {0.76, 0.55, 0.41, 1}, {0.58, 0.40, 0.29, 1}, {0.42, 0.28, 0.20, 1}};
  int n = int(std::size(tones));
  // Wraps in both directions: 6 gives entry 0 and -1 gives entry 5.
  return tones[((i % n) + n) % n];
}
// Written as a number, so it has to change together with the table in skinTone.
int skinToneCount() { return 6; }

void headPath(cairo_t* cr) {
  std::vector<P> r = {{CX, HEAD_TOP},      {CX + 35, HEAD_TOP + 7}, {CX + 53, 140}, {CX + HEAD_HW, 178},
                      {CX + 53, 210},      {CX + 42, 236},          {CX + 22, 255}, {CX, CHIN}};
  smooth(cr, symmetric(r, true), true);
}

void armPath(cairo_t* cr, bool right) {
  std::vector<P> outer, inner;
  for (int i = 0; i <= 10; ++i) {
    double t = i / 10.0;
    P c = armPoint(t);
    // The direction of the arm is measured between two samples 0.01 either side of t. Clamping
    // makes it one-sided at the shoulder and the wrist, where the distance is still above zero for
    // the division below.
    P c2 = armPoint(std::min(1.0, t + 0.01)), c1 = armPoint(std::max(0.0, t - 0.01));
    double dx = c2.x - c1.x, dy = c2.y - c1.y, l = std::hypot(dx, dy);
    double nx = dy / l, ny = -dx / l;  // points to the outside (right) for a downward arm
    double h = armHalf(t);
    outer.push_back({c.x + nx * h, c.y + ny * h});
    inner.push_back({c.x - nx * h, c.y - ny * h});
  }
  P w = armPoint(1.0);
  // Hand: a slim relaxed hand, fingers together, thumb on the inner side.
  std::vector<P> pts;
  pts.push_back({CX + 60, 324});
  pts.push_back({CX + 80, 321});
  // The fixed shoulder points above replace outer[0].
  for (size_t i = 1; i < outer.size(); ++i) pts.push_back(outer[i]);
  pts.push_back({w.x + 10, w.y + 22});
  pts.push_back({w.x + 9, w.y + 45});
  pts.push_back({w.x + 5, w.y + HAND_LEN});
  pts.push_back({w.x - 2, w.y + HAND_LEN + 2});
  pts.push_back({w.x - 6, w.y + 48});
  pts.push_back({w.x - 11, w.y + 32});
  pts.push_back({w.x - 12, w.y + 16});
  // Walks back up the arm and stops at inner[3]; the point at (CX + 64, 372) stands in for the
  // three samples nearest the shoulder and forms the armpit.
  for (size_t i = inner.size() - 1; i >= 3; --i) pts.push_back(inner[i]);
  pts.push_back({CX + 64, 372});
  if (!right)
    for (auto& p : pts) p.x = 2 * CX - p.x;
  smooth(cr, pts, true);
}

// Begins at 615 because the callers supply the hip point themselves. It runs down the outer edge,
// round the foot and up the inner edge to the centre line, where symmetric joins the two legs.
static std::vector<P> legRight() {
  std::vector<P> r;
  for (double y : {615.0, 700.0, 800.0, KNEE_Y, 925.0, CALF_Y, 1060.0, 1140.0, ANKLE_Y}) r.push_back({CX + legOuter(y), y});
  // Foot on tiptoe, seen from the front.
  r.push_back({CX + 34, 1238});
  r.push_back({CX + 34, 1272});
  r.push_back({CX + 27, FLOOR_Y});
  r.push_back({CX + 15, FLOOR_Y});
  r.push_back({CX + 9, 1272});
  r.push_back({CX + 11, 1236});
  for (double y : {ANKLE_Y, 1100.0, CALF_Y, 925.0, KNEE_Y, 780.0, 690.0}) r.push_back({CX + legInner(y), y});
  r.push_back({CX, CROTCH_Y + 8});
  return r;
}

void legsPath(cairo_t* cr) {
  std::vector<P> r;
  r.push_back({CX, WAIST_Y});
  for (double y : {WAIST_Y, 528.0, HIP_Y}) r.push_back({CX + torsoHalf(y), y});
  auto l = legRight();
  r.insert(r.end(), l.begin(), l.end());
  smooth(cr, symmetric(r, true), true, 0.9);
}

void bodyPath(cairo_t* cr) {
  std::vector<P> r = {{CX, NECK_TOP - 10}, {CX + NECK_HW - 1, NECK_TOP - 10}, {CX + NECK_HW, 272},
                      {CX + 21, NECK_BASE - 1}};
  for (double y : {301.0, 308.0, 316.0, 324.0, 336.0, 352.0, BUST_Y, 430.0, WAIST_Y, 528.0, HIP_Y}) r.push_back({CX + torsoHalf(y), y});
  auto l = legRight();
  r.insert(r.end(), l.begin(), l.end());
  smooth(cr, symmetric(r, true), true, 0.85);
}

void drawBody(cairo_t* cr, Col skin) {
  Col line = detail::darken(skin, 0.42);
  Col shade = detail::darken(skin, 0.16);
  cairo_save(cr);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  // Arms sit behind the torso so the shoulder reads as one smooth line
  for (bool right : {false, true}) {
    cairo_new_path(cr);
    armPath(cr, right);
    double sx = right ? 1 : -1;
    // Multiplying by sx mirrors both x bounds, so on either arm the first one is the one nearer
    // the body.
    detail::fillCloth(cr, skin, CX + sx * 60, CX + sx * 135, 0.55);
    detail::strokeOutline(cr, line, 1.6);
    cairo_new_path(cr);
    P w = armPoint(1.0);
    detail::setColor(cr, detail::withAlpha(line, 0.4));
    cairo_set_line_width(cr, 1.0);
    for (double dx : {-1.0, 3.0}) {
      // Finger lines, mirrored about CX: the offsets -1 and 3 give x = 489 and 493 on the right,
      // 261 and 257 on the left.
      double x = CX + sx * (w.x - CX + dx);
      cairo_move_to(cr, x, w.y + 38);
      cairo_line_to(cr, x + sx * 1, w.y + 56);
    }
    cairo_stroke(cr);
  }
  cairo_new_path(cr);
  bodyPath(cr);
  detail::fillCloth(cr, skin, CX - 88, CX + 88, 0.5);
  detail::strokeOutline(cr, line, 1.6);
  cairo_save(cr);
  // Relies on the body outline still being the current path after the fill and stroke. The clip
  // uses it up and keeps the cairo_paint below inside the body.
  cairo_clip(cr);
  {  // soft shadow under the chin
    cairo_pattern_t* g = cairo_pattern_create_radial(CX, 262, 4, CX, 270, 40);
    cairo_pattern_add_color_stop_rgba(g, 0, shade.r, shade.g, shade.b, 0.9);
    cairo_pattern_add_color_stop_rgba(g, 1, shade.r, shade.g, shade.b, 0);
    cairo_set_source(cr, g);
    cairo_paint(cr);
    cairo_pattern_destroy(g);
  }
  cairo_restore(cr);
  cairo_new_path(cr);
  // Collarbones and a hint of the navel
  detail::setColor(cr, detail::withAlpha(line, 0.35));
  cairo_set_line_width(cr, 1.3);
  for (int s : {-1, 1}) {
    cairo_move_to(cr, CX + s * 8, 306);
    cairo_curve_to(cr, CX + s * 22, 310, CX + s * 40, 306, CX + s * 58, 311);
  }
  cairo_stroke(cr);
  cairo_move_to(cr, CX, 520);
  cairo_line_to(cr, CX, 527);
  cairo_stroke(cr);
  // Knees
  for (int s : {-1, 1}) {
    cairo_move_to(cr, CX + s * 24, 888);
    cairo_curve_to(cr, CX + s * 30, 894, CX + s * 38, 894, CX + s * 42, 886);
  }
  cairo_stroke(cr);
  // Ears
  for (int s : {-1, 1}) {
    cairo_new_path(cr);
    std::vector<P> ear = {{CX + s * (EAR_X - 4), EAR_Y - 20}, {CX + s * (EAR_X + 6), EAR_Y - 16},
                          {CX + s * (EAR_X + 7), EAR_Y - 2},  {CX + s * (EAR_X + 2), EAR_Y + 14},
                          {CX + s * (EAR_X - 5), EAR_Y + 16}};
    smooth(cr, ear, true);
    detail::setColor(cr, detail::darken(skin, 0.05));
    cairo_fill_preserve(cr);
    detail::strokeOutline(cr, line, 1.4);
  }
  // Face
  cairo_new_path(cr);
  // Painted after the ears, so the face covers their inner edges.
  headPath(cr);
  {
    cairo_pattern_t* g = cairo_pattern_create_radial(CX - 8, 170, 10, CX, 190, 85);
    Col hl = detail::lighten(skin, 0.18), dk = detail::darken(skin, 0.1);
    cairo_pattern_add_color_stop_rgba(g, 0, hl.r, hl.g, hl.b, 1);
    cairo_pattern_add_color_stop_rgba(g, 0.6, skin.r, skin.g, skin.b, 1);
    cairo_pattern_add_color_stop_rgba(g, 1, dk.r, dk.g, dk.b, 1);
    cairo_set_source(cr, g);
    cairo_fill_preserve(cr);
    cairo_pattern_destroy(g);
  }
  detail::strokeOutline(cr, line, 1.6);
  // Without this the first eye arc would be joined to whatever is left of the head outline.
  cairo_new_path(cr);
  // Eye sockets: a soft lid shade so the face reads even before make-up
  for (int s : {-1, 1}) {
    cairo_pattern_t* g = cairo_pattern_create_radial(CX + s * EYE_DX, EYE_Y - 4, 2, CX + s * EYE_DX, EYE_Y - 4, 20);
    cairo_pattern_add_color_stop_rgba(g, 0, shade.r, shade.g, shade.b, 0.22);
    cairo_pattern_add_color_stop_rgba(g, 1, shade.r, shade.g, shade.b, 0);
    cairo_set_source(cr, g);
    cairo_arc(cr, CX + s * EYE_DX, EYE_Y - 4, 20, 0, 2 * M_PI);
    cairo_fill(cr);
    cairo_pattern_destroy(g);
  }
  // Nose
  detail::setColor(cr, detail::withAlpha(line, 0.55));
  cairo_set_line_width(cr, 1.4);
  cairo_move_to(cr, CX + 2, NOSE_Y - 12);
  cairo_curve_to(cr, CX + 5, NOSE_Y - 4, CX + 6, NOSE_Y, CX + 2, NOSE_Y + 3);
  cairo_stroke(cr);
  cairo_move_to(cr, CX - 5, NOSE_Y + 2);
  cairo_curve_to(cr, CX - 2, NOSE_Y + 5, CX + 2, NOSE_Y + 5, CX + 5, NOSE_Y + 2);
  cairo_stroke(cr);
  // Natural lip tone under the painted lips, so erased lips never leave a blank face
  cairo_new_path(cr);
  detail::setColor(cr, detail::withAlpha(detail::mix(skin, {0.85, 0.45, 0.45, 1}, 0.35), 0.8));
  cairo_move_to(cr, CX - LIPS_HW + 2, LIPS_Y);
  cairo_curve_to(cr, CX - 6, LIPS_Y - 6, CX + 6, LIPS_Y - 6, CX + LIPS_HW - 2, LIPS_Y);
  cairo_curve_to(cr, CX + 6, LIPS_Y + 7, CX - 6, LIPS_Y + 7, CX - LIPS_HW + 2, LIPS_Y);
  cairo_fill(cr);
  cairo_restore(cr);
}

}  // namespace art::body
