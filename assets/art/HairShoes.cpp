// Hair (front and back pieces), hats with their hair masks, and shoes.
#include <algorithm>
#include <cmath>

#include "assets/art/Items.h"

namespace art::items {
using namespace body;
using detail::darken;
using detail::lighten;
using detail::withAlpha;

// The seed picks the base shade, so one seed keeps giving the same hair, and the tint is then
// mixed in by amount; drawHair uses 0.3. Seed 10 gives 10 % 8 = 2, the third entry. The 8 has to
// match the table's length: a larger divisor would read past its end and a smaller one would leave
// shades unreachable.
Col hairColour(uint32_t seed, Col tint, double amount) {
  static const Col natural[] = {{0.36, 0.22, 0.14, 1}, {0.16, 0.11, 0.09, 1}, {0.62, 0.42, 0.22, 1},
                                {0.88, 0.72, 0.45, 1}, {0.55, 0.2, 0.12, 1},  {0.25, 0.18, 0.2, 1},
                                {0.93, 0.85, 0.7, 1},  {0.45, 0.3, 0.2, 1}};
  Col c = natural[seed % 8];
  return detail::mix(c, tint, amount);
}

namespace {
enum Fringe { FullBangs, SideSwept, CentrePart, Curtain };
// Widths (sideHW, lockInner, backHW) are distances from the centre line CX, while lockBottom and
// backBottom are y positions, which grow downwards. wave is the sideways swing of the edges, 0 for
// straight hair. The long, bob and curly backs take their shape from backBottom and backHW; the
// ponytail, bun and twin tails are drawn from fixed points, so changing those two numbers does not
// move them.
struct HairDef {
  const char* name;
  Fringe fringe;
  double sideHW, lockBottom, lockInner, wave;   // front
  int back;                                     // back shape
  double backBottom, backHW;
};
enum Back { BackNone, BackLong, BackBob, BackPony, BackBun, BackTwin, BackCurly };
// A style's row is its variant number, so reordering rows changes what an existing variant looks
// like. Adding a row also changes how drawItem wraps variant numbers beyond the end.
const HairDef kHair[] = {
    {"long straight hair", CentrePart, 66, 440, 50, 0, BackLong, 600, 86},
    {"bob with bangs", FullBangs, 68, 262, 50, 0, BackBob, 285, 74},
    {"high ponytail", SideSwept, 62, 205, 54, 0, BackPony, 430, 0},
    {"long waves", Curtain, 70, 420, 50, 6, BackLong, 580, 96},
    {"top bun", CentrePart, 61, 208, 54, 0, BackBun, 0, 0},
    {"twin tails", FullBangs, 63, 215, 53, 0, BackTwin, 470, 0},
    {"pixie cut", SideSwept, 62, 214, 53, 0, BackBob, 236, 64},
    {"curly volume", Curtain, 86, 330, 50, 9, BackCurly, 360, 110},
};

// Fills the current path twice: first an opaque top-to-bottom gradient, then a black overlay that
// is clear between 30% and 70% of the width and reaches 0.25 at both sides, which makes the hair
// look round. Both fills preserve the path so the caller can still outline it. Beyond the given
// limits the end colours simply continue.
void hairFill(cairo_t* cr, Col c, double y0, double y1, double xl, double xr) {
  cairo_pattern_t* g = cairo_pattern_create_linear(0, y0, 0, y1);
  Col top = lighten(c, 0.12), bot = darken(c, 0.18);
  cairo_pattern_add_color_stop_rgba(g, 0, top.r, top.g, top.b, 1);
  cairo_pattern_add_color_stop_rgba(g, 1, bot.r, bot.g, bot.b, 1);
  cairo_set_source(cr, g);
  cairo_fill_preserve(cr);
  // The context holds its own reference to the source, so the pattern can be released here.
  cairo_pattern_destroy(g);
  cairo_pattern_t* h = cairo_pattern_create_linear(xl, 0, xr, 0);
  cairo_pattern_add_color_stop_rgba(h, 0, 0, 0, 0, 0.25);
  cairo_pattern_add_color_stop_rgba(h, 0.3, 0, 0, 0, 0);
  cairo_pattern_add_color_stop_rgba(h, 0.7, 0, 0, 0, 0);
  cairo_pattern_add_color_stop_rgba(h, 1, 0, 0, 0, 0.25);
  cairo_set_source(cr, h);
  cairo_fill_preserve(cr);
  cairo_pattern_destroy(h);
}

// Draws n fine lines that fan out from 0.9 hw at the top to 2.1 hw at the bottom. With n = 3 and
// hw = 20 they start at cx - 6, cx and cx + 6 and end at cx - 14, cx and cx + 14. Opposite wave
// offsets on the two control points bend each line into an S. The path should be empty on entry,
// since whatever it holds is stroked too.
void strands(cairo_t* cr, Col c, double cx, double y0, double y1, double hw, int n, double wave) {
  for (int i = 0; i < n; ++i) {
    double u = (i + 0.5) / n;
    double x0 = cx + (u - 0.5) * hw * 0.9, x1 = cx + (u - 0.5) * hw * 2.1;
    cairo_move_to(cr, x0, y0);
    cairo_curve_to(cr, x0 + wave, y0 + (y1 - y0) * 0.35, x1 - wave, y0 + (y1 - y0) * 0.7, x1, y1);
  }
  detail::setColor(cr, withAlpha(darken(c, 0.35), 0.45));
  cairo_set_line_width(cr, 1.3);
  // One stroke for the whole set keeps the translucent colour even where lines cross; separate
  // strokes would darken the crossings.
  cairo_stroke(cr);
}

// Expects the hair shape as the current path and clips to it, so the thick highlight cannot spill
// onto the background. The arc starts and ends at y + 12 and peaks at y - 1.5 in the middle: for y
// = 128 it runs from 140 up to 126.5 and back.
void shine(cairo_t* cr, double y, double hw) {
  cairo_save(cr);
  cairo_clip_preserve(cr);
  cairo_new_path(cr);
  cairo_move_to(cr, CX - hw, y + 12);
  cairo_curve_to(cr, CX - hw * 0.4, y - 6, CX + hw * 0.4, y - 6, CX + hw, y + 12);
  cairo_set_line_width(cr, 7);
  cairo_set_source_rgba(cr, 1, 1, 1, 0.28);
  cairo_stroke(cr);
  cairo_restore(cr);
}

// Ends a shape: the path is cleared after the stroke because a following cairo_arc would otherwise
// be joined to it by a straight line.
void outline(cairo_t* cr, Col c) {
  detail::strokeOutline(cr, darken(c, 0.5), 1.6);
  cairo_new_path(cr);
}

void wavySide(std::vector<P>& pts, double x0, double y0, double x1, double y1, double amp, int n, bool right) {
  for (int i = 1; i <= n; ++i) {
    double u = double(i) / n;
    double x = x0 + (x1 - x0) * u + (right ? 1 : -1) * amp * std::sin(u * M_PI * 3);
    pts.push_back({x, y0 + (y1 - y0) * u});
  }
}

// Builds the front hair as one closed outline that leaves the face open. Only the right half of
// the locks is worked out; the left half is its mirror image. The function just sets the path, so
// drawHairPieces can use it once for filling and again for clipping.
void frontPath(cairo_t* cr, const HairDef& d) {
  double sw = d.sideHW, lb = d.lockBottom, li = d.lockInner;
  // The right half: outer edge going down to the lock's tip, inner edge coming back up to the temple.
  std::vector<P> out, in;
  out.push_back({CX + sw, 200});
  if (lb > 300) {
    // long locks fall over the shoulder and taper to a soft point on her chest
    out.push_back({CX + sw + 5, 258});
    std::vector<P> side;
    // For the long straight style (sideHW 66, lockInner 50, lockBottom 440) the outer edge ends at
    // (CX + 74, 414), the tip is at (CX + 62, 440) and the inner edge starts at (CX + 54, 418).
    // The lock thus narrows to 8 units near its end.
    wavySide(side, CX + sw + 10, 300, CX + sw + 8, lb - 26, d.wave, 4, true);
    out.insert(out.end(), side.begin(), side.end());
    out.push_back({CX + sw - 4, lb});
    in.push_back({CX + li + 4, lb - 22});
    in.push_back({CX + li - 2, 330});
    in.push_back({CX + li, 262});
  } else {
    if (d.wave > 0) wavySide(out, CX + sw, 200, CX + sw - 6, lb, d.wave, 4, true);
    else out.push_back({CX + sw - 6, lb});
    in.push_back({CX + li + 6, lb - 10});
    in.push_back({CX + li, std::min(lb - 30, 236.0)});
  }
  in.push_back({CX + li + 1, 190});
  // Reflects x about CX and reverses the order. The reversal matters as much as the reflection:
  // the left side has to be walked in the opposite direction for the outline to go round without
  // crossing itself.
  auto mirror = [](std::vector<P> v) {
    std::reverse(v.begin(), v.end());
    for (auto& q : v) q.x = 2 * CX - q.x;
    return v;
  };
  // The points run clockwise on screen: up the left outer edge, over the crown, down the right
  // outer edge, up the right inner edge, across the fringe and down the left inner edge. Closing
  // the curve then joins the left lock's tip.
  std::vector<P> p = mirror(out);
  for (P q : std::vector<P>{{CX - sw + 2, 148}, {CX - 46, 108}, {CX, 94}, {CX + 46, 108}, {CX + sw - 2, 148}})
    p.push_back(q);
  p.insert(p.end(), out.begin(), out.end());
  p.insert(p.end(), in.begin(), in.end());
  // Fringe points go from right to left because the outline has just reached the right temple. A
  // new fringe must keep that direction, or the outline folds over the face.
  switch (d.fringe) {
    case FullBangs:
      for (P q : std::vector<P>{{CX + 49, 152}, {CX + 38, 164}, {CX + 26, 160}, {CX + 13, 166}, {CX, 162},
                                {CX - 13, 166}, {CX - 26, 160}, {CX - 38, 164}, {CX - 49, 152}})
        p.push_back(q);
      break;
    case SideSwept:
      for (P q : std::vector<P>{{CX + 50, 148}, {CX + 34, 128}, {CX + 10, 130}, {CX - 14, 142}, {CX - 34, 158},
                                {CX - 48, 172}})
        p.push_back(q);
      break;
    case CentrePart:
      for (P q : std::vector<P>{{CX + 49, 154}, {CX + 36, 134}, {CX + 16, 122}, {CX, 126}, {CX - 16, 122},
                                {CX - 36, 134}, {CX - 49, 154}})
        p.push_back(q);
      break;
    case Curtain:
      for (P q : std::vector<P>{{CX + 49, 162}, {CX + 32, 146}, {CX + 14, 132}, {CX, 124}, {CX - 14, 132},
                                {CX - 32, 146}, {CX - 49, 162}})
        p.push_back(q);
      break;
  }
  std::vector<P> leftIn = mirror(in);
  p.insert(p.end(), leftIn.begin(), leftIn.end());
  smooth(cr, p, true, 0.85);
}

// Adds n circles spaced evenly round an ellipse to the current path. crownOnly drops those that
// would cover the face: y grows downwards, so a positive sine means the lower half, and a small
// cosine means near the middle. With n = 16 the circles 2 to 6 are dropped, while 0, 1, 7 and 8
// stay at the sides.
void curlyBumps(cairo_t* cr, double cx, double cy, double rx, double ry, int n, bool crownOnly = false) {
  for (int i = 0; i < n; ++i) {
    double a = i * 2 * M_PI / n;
    if (crownOnly && std::sin(a) > -0.05 && std::abs(std::cos(a)) < 0.75) continue;
    // Without a new sub-path cairo would draw a line from the previous circle to the start of this
    // one.
    cairo_new_sub_path(cr);
    cairo_arc(cr, cx + std::cos(a) * rx, cy + std::sin(a) * ry, std::min(rx, ry) * 0.28, 0, 2 * M_PI);
  }
}
}  // namespace

int hairCount() { return int(std::size(kHair)); }

// Draws one layer per call: the front piece when back is false, otherwise the piece that goes
// behind head and body. v may exceed the table but must not be negative, as % would then give a
// negative index.
void drawHairPieces(cairo_t* cr, int v, Col c, bool back) {
  const HairDef& d = kHair[v % hairCount()];
  if (!back) {
    // The curls round the crown are painted before the main front shape, so its fill hides their
    // inner halves and leaves a bumpy rim.
    if (d.back == BackCurly) {
      cairo_new_path(cr);
      curlyBumps(cr, CX, 160, 80, 66, 16, true);
      hairFill(cr, c, 80, 230, CX - 100, CX + 100);
      outline(cr, c);
    }
    frontPath(cr, d);
    hairFill(cr, c, 90, d.lockBottom, CX - d.sideHW, CX + d.sideHW);
    shine(cr, 128, d.sideHW * 0.8);
    detail::strokeOutline(cr, darken(c, 0.5), 1.6);
    cairo_new_path(cr);
    cairo_save(cr);
    // The outline is built again, this time as a clip, so no strand can run outside the hair. The
    // surrounding save and restore lift the clip before the hair ties are drawn.
    frontPath(cr, d);
    cairo_clip(cr);
    strands(cr, c, CX, 100, 150, d.sideHW * 0.6, 7, 0);
    // Locks that end at 260 or above are too short for these side strands, whose control points
    // reach down to y = 360. The bob, at 262, just qualifies, and the clip holds its lines inside
    // the hair.
    if (d.lockBottom > 260) {
      for (int s : {-1, 1}) {
        double x = CX + s * (d.sideHW - 6);
        cairo_move_to(cr, x, 210);
        cairo_curve_to(cr, x + s * (8 + d.wave), 280, x + s * (4 - d.wave), 340, x + s * 2, d.lockBottom - 14);
        cairo_move_to(cr, x - s * 8, 230);
        cairo_curve_to(cr, x - s * 4 + s * d.wave, 300, x - s * 8 - s * d.wave, 360, x - s * 4, d.lockBottom - 24);
      }
      detail::setColor(cr, withAlpha(darken(c, 0.35), 0.45));
      cairo_set_line_width(cr, 1.3);
      cairo_stroke(cr);
    }
    cairo_restore(cr);
    if (d.back == BackPony || d.back == BackBun || d.back == BackTwin) {
      // hair tie
      double y = d.back == BackBun ? 104 : 132;
      // The list is empty unless the style has twin tails, so the other two styles put nothing on
      // the front layer here. The ponytail's tie is painted with its back piece.
      for (int s : (d.back == BackTwin ? std::vector<int>{-1, 1} : std::vector<int>{})) {
        cairo_new_path(cr);
        cairo_arc(cr, CX + s * 58, y, 7, 0, 2 * M_PI);
        detail::setColor(cr, {0.95, 0.4, 0.55, 1});
        cairo_fill(cr);
      }
    }
    return;
  }
  // Back pieces: behind head and body.
  cairo_new_path(cr);
  // The parts against the head use a colour darkened by 0.12, so the front piece stands out from
  // them. Tails and bun keep the plain colour because they are seen beside or above the head.
  // BackNone falls to the default and leaves the layer transparent.
  switch (d.back) {
    case BackLong: {
      std::vector<P> p = {{CX, 96}, {CX + 58, 118}, {CX + 72, 190}};
      // Straight hair still gets a swing of 2 so that its long edges do not look ruled.
      wavySide(p, CX + 72, 190, CX + d.backHW, d.backBottom - 30, d.wave ? d.wave : 2, 6, true);
      p.push_back({CX + d.backHW - 14, d.backBottom});
      p.push_back({CX + 30, d.backBottom + 8});
      p.push_back({CX - 30, d.backBottom + 8});
      p.push_back({CX - d.backHW + 14, d.backBottom});
      std::vector<P> l;
      wavySide(l, CX - 72, 190, CX - d.backHW, d.backBottom - 30, d.wave ? d.wave : 2, 6, false);
      // wavySide lists points from top to bottom, but the outline is climbing the left side by
      // now, so they are added in reverse. The starting point that wavySide leaves out follows by
      // hand.
      for (auto it = l.rbegin(); it != l.rend(); ++it) p.push_back(*it);
      p.push_back({CX - 72, 190});
      p.push_back({CX - 58, 118});
      smooth(cr, p, true, 0.8);
      hairFill(cr, darken(c, 0.12), 100, d.backBottom, CX - d.backHW, CX + d.backHW);
      outline(cr, c);
      break;
    }
    case BackBob: {
      std::vector<P> p = {{CX, 96}, {CX + 58, 116}, {CX + d.backHW, 190}, {CX + d.backHW - 2, d.backBottom - 10},
                          {CX + 40, d.backBottom}, {CX, d.backBottom + 2}};
      // Only the centre and right-hand points are listed; symmetric supplies the other side.
      smooth(cr, symmetric(p, true), true, 0.85);
      hairFill(cr, darken(c, 0.12), 100, d.backBottom, CX - d.backHW, CX + d.backHW);
      outline(cr, c);
      break;
    }
    case BackPony: {
      cairo_arc(cr, CX, 150, 62, 0, 2 * M_PI);
      hairFill(cr, darken(c, 0.12), 90, 210, CX - 62, CX + 62);
      outline(cr, c);
      // The tail hangs to the right of the head so that it shows from the front: its points go
      // down the outer edge to the tip at y = 430 and back up the inner edge. The fill limits
      // repeat these coordinates and should move with them.
      std::vector<P> t = {{CX + 30, 96},  {CX + 72, 100}, {CX + 102, 150}, {CX + 108, 240}, {CX + 96, 330},
                          {CX + 84, 430}, {CX + 72, 360}, {CX + 76, 250},  {CX + 66, 160},  {CX + 30, 120}};
      smooth(cr, t, true, 0.9);
      hairFill(cr, c, 96, 430, CX + 60, CX + 110);
      detail::strokeOutline(cr, darken(c, 0.5), 1.6);
      cairo_new_path(cr);
      strands(cr, c, CX + 88, 140, 400, 20, 3, 4);
      cairo_arc(cr, CX + 52, 104, 8, 0, 2 * M_PI);
      detail::setColor(cr, {0.95, 0.4, 0.55, 1});
      cairo_fill(cr);
      break;
    }
    case BackBun: {
      cairo_arc(cr, CX, 150, 60, 0, 2 * M_PI);
      hairFill(cr, darken(c, 0.12), 90, 210, CX - 60, CX + 60);
      outline(cr, c);
      cairo_arc(cr, CX, 78, 30, 0, 2 * M_PI);
      hairFill(cr, c, 48, 108, CX - 30, CX + 30);
      detail::strokeOutline(cr, darken(c, 0.5), 1.6);
      cairo_new_path(cr);
      // Three open arcs of radius 10, 17 and 24 inside the bun of radius 30 suggest coiled hair.
      // Each spans 1.1 pi, or 198 degrees, and starts 54 degrees after the one before. The new
      // sub-path after each arc keeps them from being linked.
      for (int i = 0; i < 3; ++i) {
        cairo_arc(cr, CX, 78, 10 + i * 7, M_PI * (0.2 + i * 0.3), M_PI * (1.3 + i * 0.3));
        cairo_new_sub_path(cr);
      }
      detail::setColor(cr, withAlpha(darken(c, 0.35), 0.5));
      cairo_set_line_width(cr, 1.5);
      cairo_stroke(cr);
      break;
    }
    case BackTwin: {
      cairo_arc(cr, CX, 150, 60, 0, 2 * M_PI);
      hairFill(cr, darken(c, 0.12), 90, 210, CX - 60, CX + 60);
      outline(cr, c);
      // Both tails come from the same numbers, with s flipping the side. On the left, hairFill
      // gets xl greater than xr, which does no harm: the side shading is symmetric, so it looks
      // the same in either direction.
      for (int s : {-1, 1}) {
        std::vector<P> t = {{CX + s * 50, 118},  {CX + s * 84, 130}, {CX + s * 104, 200}, {CX + s * 106, 300},
                            {CX + s * 96, 400},  {CX + s * 84, 470}, {CX + s * 74, 400},  {CX + s * 78, 300},
                            {CX + s * 70, 200},  {CX + s * 52, 150}};
        smooth(cr, t, true, 0.9);
        hairFill(cr, c, 118, 470, CX + s * 50, CX + s * 106);
        detail::strokeOutline(cr, darken(c, 0.5), 1.6);
        cairo_new_path(cr);
        strands(cr, c, CX + s * 88, 160, 440, 18, 3, 3);
      }
      break;
    }
    case BackCurly: {
      std::vector<P> p = {{CX, 84}, {CX + 80, 110}, {CX + d.backHW, 210}, {CX + d.backHW - 8, d.backBottom - 20},
                          {CX + 50, d.backBottom}, {CX, d.backBottom + 4}};
      smooth(cr, symmetric(p, true), true, 0.85);
      // The bumps join the body's path, so a single gradient runs across both and no colour seam
      // appears between them.
      curlyBumps(cr, CX, 230, d.backHW - 10, 120, 16);
      hairFill(cr, darken(c, 0.12), 90, d.backBottom, CX - d.backHW, CX + d.backHW);
      outline(cr, c);
      break;
    }
    default: break;
  }
}

// v indexes the table directly and must be in range; drawItem wraps it first. Front and back are
// drawn on surfaces of the same region and scale, which lets finish crop both with one box and
// keep them aligned.
Drawn drawHair(int v, const Look& L) {
  Drawn out;
  out.name = kHair[v].name;
  Col c = hairColour(L.seed, L.main, 0.3);
  out.front = makeSurface(19);
  drawHairPieces(out.front->cr(), v, c, false);
  out.back = makeSurface(19);
  drawHairPieces(out.back->cr(), v, c, true);
  out.thumbTop = ThumbTop::BackPicture;
  out.thumbOnBody = true;
  out.thumbFace = true;
  // Long styles reach y = 600 and beyond; cutting the thumbnail's frame at 330 keeps the face
  // large enough to read.
  out.thumbMaxY = 330;
  return out;
}

// ---------------------------------------------------------------- hats
namespace {
// brimY and brimHW feed hairWindow and matter just for rows with masksHair set; the others leave
// them at 0.
struct HatDef {
  const char* name;
  bool masksHair;
  double brimY, brimHW;   // where hair may show below
};
const HatDef kHats[] = {
    {"beret", false, 0, 0},       {"sun hat", true, 124, 150}, {"baseball cap", true, 132, 90},
    {"beanie", true, 146, 80},    {"fedora", true, 124, 110},  {"tiara", false, 0, 0},
    {"bow headband", false, 0, 0}, {"bucket hat", true, 134, 100},
};

// Invisible pixels (alpha 1/255, above the game's 0.002 mask threshold) mark where hair may still show
// under a masking hat: everything below the brim. Hair poking above the crown stays hidden.
void hairWindow(cairo_t* cr, double brimY, double hw) {
  cairo_save(cr);
  cairo_new_path(cr);
  // Of the current hats only the sun hat, at 150, is wider than this minimum; the others that mask
  // hair are all raised to 125.
  hw = std::max(hw, 125.0);  // wide enough for the fullest hair, so no side of it is cut straight
  cairo_move_to(cr, CX - hw, brimY);
  cairo_line_to(cr, CX + hw, brimY);
  cairo_line_to(cr, CX + 170, 640);
  cairo_line_to(cr, CX - 170, 640);
  cairo_close_path(cr);
  cairo_set_source_rgba(cr, 0, 0, 0, 1.0 / 255.0);
  // SOURCE replaces the pixels instead of blending with them. Anything already painted in this
  // area would be wiped to near-transparent, so the window has to be drawn before the hat.
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  cairo_fill(cr);
  cairo_restore(cr);
}

// A ribbon round the crown with its lower edge at y and its upper edge at y - h. Both edges sag by
// the same 4.5 units in the middle, so the band keeps its height and seems to wrap round the head.
void band(cairo_t* cr, const Look& L, double y, double hw, double h) {
  cairo_move_to(cr, CX - hw, y);
  cairo_curve_to(cr, CX - hw * 0.5, y + 6, CX + hw * 0.5, y + 6, CX + hw, y);
  cairo_line_to(cr, CX + hw, y - h);
  cairo_curve_to(cr, CX + hw * 0.5, y - h + 6, CX - hw * 0.5, y - h + 6, CX - hw, y - h);
  cairo_close_path(cr);
  fabric(cr, L, L.trim, CX - hw, CX + hw, y - h, y, false);
}
}  // namespace

int hatCount() { return int(std::size(kHats)); }

// Each case paints from back to front, as later shapes cover the joins of earlier ones. v must be
// a valid index into kHats.
Drawn drawHat(int v, const Look& L) {
  const HatDef& d = kHats[v];
  Drawn out;
  out.name = d.name;
  out.front = makeSurface(32);
  cairo_t* cr = out.front->cr();
  if (d.masksHair) hairWindow(cr, d.brimY, d.brimHW);
  Col c = L.main;
  // The case numbers are row positions in kHats, so the two must be changed together. A row added
  // at the end without its own case would be drawn as a bucket hat.
  switch (v) {
    case 0: {  // beret, tilted
      cairo_save(cr);
      cairo_translate(cr, CX + 12, 104);
      cairo_rotate(cr, 0.18);
      cairo_scale(cr, 78, 30);
      cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
      // The path outlives cairo_restore, but the scaling does not. Restoring before the fabric
      // call therefore gives the ellipse an outline of even thickness instead of one stretched
      // with it.
      cairo_restore(cr);
      fabric(cr, L, c, CX - 66, CX + 90, 74, 134, true, 22);
      cairo_move_to(cr, CX + 14, 76);
      cairo_line_to(cr, CX + 16, 64);
      cairo_set_line_width(cr, 4);
      detail::setColor(cr, darken(c, 0.3));
      cairo_stroke(cr);
      cairo_move_to(cr, CX - 56, 120);
      cairo_curve_to(cr, CX - 10, 136, CX + 40, 136, CX + 82, 124);
      cairo_set_line_width(cr, 4);
      detail::setColor(cr, darken(c, 0.2));
      cairo_stroke(cr);
      break;
    }
    case 1: {  // sun hat
      cairo_save(cr);
      cairo_translate(cr, CX, 124);
      cairo_scale(cr, 150, 30);
      cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
      cairo_restore(cr);
      // The brim goes down first; the crown, band and flower are then stacked on it, so the crown
      // appears to rise out of the middle.
      fabric(cr, L, c, CX - 150, CX + 150, 94, 154, true, 26);
      std::vector<P> cr_ = {{CX, 56}, {CX + 40, 60}, {CX + 60, 90}, {CX + 62, 124}, {CX, 130}};
      smooth(cr, symmetric(cr_, true), true, 0.8);
      fabric(cr, L, lighten(c, 0.05), CX - 62, CX + 62, 56, 130, true, 26);
      band(cr, L, 124, 62, 16);
      detail::setColor(cr, L.accent);
      cairo_new_path(cr);
      detail::flowerPath(cr, CX + 46, 114, 16, 5, 0.3);
      cairo_fill(cr);
      break;
    }
    case 2: {  // cap with visor
      std::vector<P> dome = {{CX, 70}, {CX + 44, 76}, {CX + 62, 110}, {CX + 64, 134}, {CX, 132}};
      smooth(cr, symmetric(dome, true), true, 0.8);
      fabric(cr, L, c, CX - 64, CX + 64, 70, 134, true, 24);
      std::vector<P> visor = {{CX - 66, 130}, {CX, 124}, {CX + 66, 130}, {CX + 40, 152}, {CX, 156}, {CX - 40, 152}};
      smooth(cr, visor, true, 0.7);
      // The visor is painted after the dome to cover its lower edge, and takes the second colour
      // so that it reads as a separate part.
      fabric(cr, L, darken(L.second, 0.05), CX - 66, CX + 66, 124, 156, false);
      cairo_arc(cr, CX, 72, 5, 0, 2 * M_PI);
      detail::setColor(cr, L.trim);
      cairo_fill(cr);
      for (int s : {-1, 1}) {
        cairo_move_to(cr, CX + s * 8, 74);
        cairo_curve_to(cr, CX + s * 20, 90, CX + s * 26, 110, CX + s * 28, 130);
      }
      detail::setColor(cr, withAlpha(darken(c, 0.4), 0.5));
      cairo_set_line_width(cr, 1.3);
      cairo_stroke(cr);
      break;
    }
    case 3: {  // beanie
      std::vector<P> dome = {{CX, 66}, {CX + 46, 74}, {CX + 64, 110}, {CX + 66, 140}, {CX, 140}};
      smooth(cr, symmetric(dome, true), true, 0.8);
      fabric(cr, L, c, CX - 66, CX + 66, 66, 140, true, 22);
      // The cuff spans y = 126 to 150 and hides the dome's bottom edge at 140. Its ribs run from
      // 129 to 147, which keeps them clear of the cuff's outline.
      detail::roundRect(cr, CX - 70, 126, 140, 24, 8);
      fabric(cr, L, darken(c, 0.1), CX - 70, CX + 70, 126, 150, false);
      for (double x = CX - 62; x <= CX + 62; x += 7) {
        cairo_move_to(cr, x, 129);
        cairo_line_to(cr, x, 147);
      }
      detail::setColor(cr, withAlpha(darken(c, 0.4), 0.45));
      cairo_set_line_width(cr, 1.2);
      cairo_stroke(cr);
      cairo_arc(cr, CX, 58, 18, 0, 2 * M_PI);
      fabric(cr, L, L.second, CX - 18, CX + 18, 40, 76, false);
      break;
    }
    case 4: {  // fedora
      cairo_save(cr);
      cairo_translate(cr, CX, 124);
      cairo_scale(cr, 110, 20);
      cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
      cairo_restore(cr);
      fabric(cr, L, darken(c, 0.05), CX - 110, CX + 110, 104, 144, false);
      std::vector<P> crown = {{CX, 66}, {CX + 20, 58}, {CX + 50, 66}, {CX + 60, 122}, {CX, 128}};
      smooth(cr, symmetric(crown, true), true, 0.7);
      fabric(cr, L, c, CX - 60, CX + 60, 58, 128, true, 22);
      band(cr, L, 122, 60, 13);
      break;
    }
    case 5: {  // tiara
      cairo_move_to(cr, CX - 50, 124);
      // Even points are peaks and odd ones are valleys, while the distance from the middle lowers
      // both. The centre peak (i = 4) lies at 118 - 42 = 76, the next peaks (i = 2 and 6) at 118 -
      // 20 + 4 = 102, and the ends at 118 - 16 + 8 = 110. The gold gradient starts at that same
      // 76.
      for (int i = 0; i <= 8; ++i) {
        double x = CX - 50 + i * 12.5;
        double h = (i % 2 == 0) ? (i == 4 ? 42 : 24 - std::abs(i - 4) * 2) : 8;
        cairo_line_to(cr, x, 118 - h + std::abs(i - 4) * 2);
      }
      cairo_line_to(cr, CX + 50, 124);
      cairo_curve_to(cr, CX + 20, 118, CX - 20, 118, CX - 50, 124);
      cairo_close_path(cr);
      {
        cairo_pattern_t* g = cairo_pattern_create_linear(0, 76, 0, 124);
        cairo_pattern_add_color_stop_rgb(g, 0, 1, 0.95, 0.7);
        cairo_pattern_add_color_stop_rgb(g, 1, 0.85, 0.65, 0.25);
        cairo_set_source(cr, g);
        cairo_fill_preserve(cr);
        cairo_pattern_destroy(g);
      }
      detail::strokeOutline(cr, {0.55, 0.4, 0.1, 1}, 1.4);
      cairo_new_path(cr);
      // The gems sit at CX - 25, CX and CX + 25, under the three inner peaks, with the larger one
      // in the middle.
      for (int i = 0; i < 3; ++i) {
        double x = CX - 25 + i * 25, y = i == 1 ? 96 : 108;
        cairo_arc(cr, x, y, i == 1 ? 7 : 4.5, 0, 2 * M_PI);
        detail::setColor(cr, L.accent);
        cairo_fill_preserve(cr);
        detail::strokeOutline(cr, {1, 1, 1, 0.8}, 1);
        cairo_new_path(cr);
      }
      break;
    }
    case 6: {  // headband with bow
      cairo_move_to(cr, CX - 60, 150);
      cairo_curve_to(cr, CX - 58, 100, CX + 58, 100, CX + 60, 150);
      cairo_set_line_width(cr, 9);
      detail::setColor(cr, darken(c, 0.05));
      // The path is kept so that a thin light line can follow the same curve, giving the band a
      // rounded sheen.
      cairo_stroke_preserve(cr);
      cairo_set_line_width(cr, 3);
      detail::setColor(cr, lighten(c, 0.3));
      cairo_stroke(cr);
      double bx = CX + 34, by = 106;
      // Both loops start and end at the knot and share one path, so the fabric's shading and motif
      // run across the whole bow. The round knot is added last to hide the point where they meet.
      for (int s : {-1, 1}) {
        cairo_move_to(cr, bx, by);
        cairo_curve_to(cr, bx + s * 18, by - 24, bx + s * 34, by - 12, bx + s * 30, by + 2);
        cairo_curve_to(cr, bx + s * 30, by + 16, bx + s * 16, by + 18, bx, by);
        cairo_close_path(cr);
      }
      fabric(cr, L, L.accent, bx - 34, bx + 34, by - 24, by + 18, true, 16);
      cairo_arc(cr, bx, by, 6, 0, 2 * M_PI);
      fabric(cr, L, darken(L.accent, 0.15), bx - 6, bx + 6, by - 6, by + 6, false);
      break;
    }
    default: {  // bucket hat
      std::vector<P> brim = {{CX - 98, 146}, {CX - 70, 120}, {CX, 116}, {CX + 70, 120}, {CX + 98, 146},
                             {CX + 40, 152}, {CX, 153}, {CX - 40, 152}};
      smooth(cr, brim, true, 0.7);
      fabric(cr, L, darken(c, 0.06), CX - 98, CX + 98, 116, 153, true, 22);
      std::vector<P> crown = {{CX, 70}, {CX + 40, 72}, {CX + 58, 100}, {CX + 64, 128}, {CX, 132}};
      smooth(cr, symmetric(crown, true), true, 0.8);
      fabric(cr, L, c, CX - 64, CX + 64, 70, 132, true, 22);
      // Two stitching lines on the brim, stroked together below once both are in the path.
      for (double y : {138.0, 144.0}) {
        cairo_move_to(cr, CX - 80, y);
        cairo_curve_to(cr, CX - 30, y + 6, CX + 30, y + 6, CX + 80, y);
      }
      detail::setColor(cr, withAlpha(darken(c, 0.4), 0.5));
      cairo_set_line_width(cr, 1.1);
      cairo_stroke(cr);
    }
  }
  out.thumbTop = d.masksHair ? ThumbTop::None : ThumbTop::HeadMarker;
  return out;
}

// ---------------------------------------------------------------- shoes
namespace {
// y grows downwards, so a smaller topY means a taller shoe. boot switches on the heel, cuff, sole
// and motif in drawFlat and the garment window and larger box in drawShoes.
struct ShoeDef {
  const char* name;
  double topY;   // where the shoe starts on the leg
  bool boot;
};
// drawFlat tests row numbers directly (0, 1, 2, 5 and 6), so reordering this table would give
// shoes the wrong details.
const ShoeDef kShoes[] = {
    {"ballet flats", 1250, false}, {"pointed pumps", 1242, false}, {"strappy sandals", 1208, false},
    {"ankle boots", 1140, true},   {"knee boots", 862, true},      {"chunky sneakers", 1210, false},
    {"mary janes", 1236, false},
};
// The fixed box every shoe picture is cropped to, so the shoes renderer and the shoes mask share one centre.
constexpr double kShoeX0 = CX - 72, kShoeX1 = CX + 72, kShoeY0 = 840, kShoeY1 = 1320;
// Boots carry a taller box: their picture doubles as the mask that a long dress or long trousers are
// shown inside, so above the shaft it holds a window of invisible pixels (alpha 1/255, above the
// game's 0.002 mask threshold) as wide as the fullest gown. The garment then shows down to the shaft
// top, the boots are drawn over its hem, and below the shaft only the boots show. The game's shoes
// mask sits at this box's centre (375, 780).
constexpr double kBootX0 = CX - 270, kBootX1 = CX + 270, kBootY0 = 240, kBootY1 = kShoeY1;

// The window reaches 8 units below the shaft's top, so no gap opens between garment and boot: for
// knee boots it covers y = 240 to 870. It replaces pixels rather than blending, so it must be
// painted before the boots or it would wipe out their upper edge.
void garmentWindow(cairo_t* cr, double shaftTopY) {
  cairo_save(cr);
  cairo_new_path(cr);
  cairo_rectangle(cr, kBootX0, kBootY0, kBootX1 - kBootX0, shaftTopY + 8 - kBootY0);
  cairo_set_source_rgba(cr, 0, 0, 0, 1.0 / 255.0);
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  cairo_fill(cr);
  cairo_restore(cr);
}

// Sets the outline of one shoe, following the leg's own contour wherever it rises above the foot.
// The points go down the outer side, round the toe and up the inner side; the left shoe is the
// same list mirrored about CX. ease is the room around the foot, added outside and subtracted
// inside, and toeExtra lowers the toe.
void footShape(cairo_t* cr, bool right, double topY, double ease, double toeExtra) {
  std::vector<P> r;
  for (double y = topY; y < ANKLE_Y; y += 50) r.push_back({CX + legOuter(y) + ease, y});
  if (topY < ANKLE_Y) r.push_back({CX + legOuter(ANKLE_Y) + ease, ANKLE_Y});
  double e = ease;
  if (topY >= 1236) {
    double w = (topY - 1236) / 40;
    r.push_back({CX + 34 + e, topY});
    (void)w;
  } else {
    r.push_back({CX + 34 + e, 1238});
  }
  r.push_back({CX + 34 + e, 1272});
  r.push_back({CX + 28 + e, FLOOR_Y + 1 + toeExtra});
  r.push_back({CX + 14 - e, FLOOR_Y + 1 + toeExtra});
  r.push_back({CX + 9 - e, 1272});
  if (topY < 1236) r.push_back({CX + 11 - e, 1236});
  // Climbs the inner leg in steps of 50. The test skips y = 1236, which has just been added, and
  // the loop stops short of topY, which is added separately so that the opening lies at the exact
  // height. For shoes starting at 1236 or lower the loop does not run.
  for (double y = std::min(ANKLE_Y, 1236.0); y > topY; y -= 50) {
    if (y <= 1236 - 1 && y >= topY) r.push_back({CX + std::max(1.0, legInner(y) - e), y});
  }
  // The minimum of 1 holds the inner edge on its own side of the centre line, so a tall pair
  // cannot overlap between the legs.
  if (topY < 1236) r.push_back({CX + std::max(1.0, legInner(topY) - e), topY});
  else r.push_back({CX + 10 - e, topY});
  if (!right)
    for (auto& p : r) p.x = 2 * CX - p.x;
  smooth(cr, r, true, 0.7);
}
}  // namespace

int shoesCount() { return int(std::size(kShoes)); }

// Paints the pair, one foot per pass, onto whatever cr already holds. Steps run from back to
// front: heel, shoe body, then trimmings. Sandals leave the loop early because they have no closed
// body and the foot must show between the straps.
void drawFlat(cairo_t* cr, const Look& L, int v) {
  const ShoeDef& d = kShoes[v % shoesCount()];
  Col c = L.main;
  for (bool r : {false, true}) {
    double sx = r ? 1 : -1;
    // Turns a distance from the centre line into an x on the current foot's side, so one set of
    // numbers serves both feet. On the left foot a larger distance means a smaller x, which
    // matters wherever left and right limits are needed.
    auto X = [&](double dx) { return CX + sx * dx; };
    // The heel comes first so that the shoe body covers its top. It tapers to 60%: a boot heel is
    // 10 wide at y = 1268 and 6 at 1317, just inside the picture box that ends at 1320.
    if (v == 1 || d.boot) {  // the heel's tip shows just below her toes
      double w = d.boot ? 5 : 2.2;
      cairo_move_to(cr, X(21 - w), 1268);
      cairo_line_to(cr, X(21 + w), 1268);
      cairo_line_to(cr, X(21 + w * 0.6), 1317);
      cairo_line_to(cr, X(21 - w * 0.6), 1317);
      cairo_close_path(cr);
      detail::setColor(cr, darken(c, 0.4));
      cairo_fill(cr);
    }
    if (v == 2) {  // sandal: sole, toe strap, ankle strap
      cairo_move_to(cr, X(12), 1302);
      cairo_line_to(cr, X(30), 1302);
      cairo_set_line_width(cr, 4);
      detail::setColor(cr, darken(c, 0.3));
      cairo_stroke(cr);
      // The strap at 1212 follows the leg's width with 2 units to spare on each side; the two on
      // the foot run from 9 to 35 and rise by 6 towards the outside. They are stroked twice, with
      // a thin light line over the wide one.
      for (double y : {1212.0, 1262.0, 1284.0}) {
        cairo_move_to(cr, X(y < 1230 ? legInner(y) - 2 : 9), y);
        cairo_line_to(cr, X(y < 1230 ? legOuter(y) + 2 : 35), y + (y < 1230 ? 0 : -6));
      }
      cairo_set_line_width(cr, 4.5);
      detail::setColor(cr, c);
      cairo_stroke_preserve(cr);
      cairo_set_line_width(cr, 1.2);
      detail::setColor(cr, lighten(c, 0.4));
      cairo_stroke(cr);
      cairo_move_to(cr, X(22), 1214);
      cairo_line_to(cr, X(22), 1262);
      cairo_set_line_width(cr, 3);
      detail::setColor(cr, c);
      cairo_stroke(cr);
      cairo_arc(cr, X(legOuter(1212) + 2), 1212, 3, 0, 2 * M_PI);
      detail::setColor(cr, L.trim);
      cairo_fill(cr);
      continue;
    }
    double ease = d.boot ? 3.5 : v == 5 ? 5 : 2;
    footShape(cr, r, d.topY, ease, v == 5 ? 6 : v == 1 ? 3 : 0);
    // On the left foot X(0) is greater than X(45). fabric accepts that order and sorts the limits
    // before it places a motif, which only boots request here.
    fabric(cr, L, c, X(0), X(45), d.topY, FLOOR_Y, d.boot, 20);
    if (d.boot) {
      // sole and heel
      cairo_move_to(cr, X(12), FLOOR_Y + 3);
      cairo_line_to(cr, X(32), FLOOR_Y + 3);
      cairo_set_line_width(cr, 5);
      detail::setColor(cr, darken(c, 0.45));
      cairo_stroke(cr);
      // top cuff
      double y = d.topY;
      // One unit wider than the shaft on both sides, so the cuff covers the shaft's outline. Which
      // of the two values is smaller depends on the foot, hence the min and max below.
      double xo = X(legOuter(y) + ease + 1), xi = X(std::max(1.0, legInner(y) - ease - 1));
      cairo_rectangle(cr, std::min(xo, xi), y, std::abs(xo - xi), 12);
      fabric(cr, L, darken(c, 0.12), std::min(xo, xi), std::max(xo, xi), y, y + 12, false);
      // zip or laces
      cairo_move_to(cr, X(21), y + 16);
      cairo_line_to(cr, X(22), 1262);
      detail::setColor(cr, withAlpha(L.trim, 0.9));
      cairo_set_line_width(cr, 1.6);
      cairo_stroke(cr);
    } else if (v == 5) {  // sneaker sole and laces
      cairo_move_to(cr, X(8), 1296);
      cairo_line_to(cr, X(40), 1296);
      cairo_line_to(cr, X(40), 1310);
      cairo_line_to(cr, X(8), 1310);
      cairo_close_path(cr);
      detail::setColor(cr, {0.97, 0.97, 0.97, 1});
      cairo_fill_preserve(cr);
      detail::strokeOutline(cr, {0.6, 0.6, 0.65, 1}, 1);
      cairo_new_path(cr);
      // Gives five slanted laces, at y = 1222, 1233, 1244, 1255 and 1266, all above the sole that
      // starts at 1296.
      for (double y = 1222; y < 1275; y += 11) {
        cairo_move_to(cr, X(15), y);
        cairo_line_to(cr, X(29), y + 4);
      }
      detail::setColor(cr, L.trim);
      cairo_set_line_width(cr, 2);
      cairo_stroke(cr);
    } else {
      // vamp line and bow or strap
      cairo_move_to(cr, X(12), d.topY + 8);
      cairo_curve_to(cr, X(18), d.topY + 14, X(28), d.topY + 14, X(34), d.topY + 6);
      detail::setColor(cr, darken(c, 0.35));
      cairo_set_line_width(cr, 1.5);
      cairo_stroke(cr);
      if (v == 0) {
        cairo_new_path(cr);
        detail::heartPath(cr, X(22), d.topY + 12, 4);
        detail::setColor(cr, L.trim);
        cairo_fill(cr);
      }
      if (v == 6) {
        cairo_move_to(cr, X(10), 1232);
        cairo_line_to(cr, X(35), 1228);
        cairo_set_line_width(cr, 4);
        detail::setColor(cr, darken(c, 0.1));
        cairo_stroke(cr);
        cairo_arc(cr, X(30), 1229, 2.5, 0, 2 * M_PI);
        detail::setColor(cr, L.trim);
        cairo_fill(cr);
      }
      // shine
      cairo_move_to(cr, X(18), 1280);
      cairo_line_to(cr, X(22), 1294);
      cairo_set_line_width(cr, 2);
      cairo_set_source_rgba(cr, 1, 1, 1, 0.45);
      cairo_stroke(cr);
    }
  }
}

// v must be a valid row. Every pair is cropped to a fixed box instead of its visible pixels, so
// the picture's centre stays put whatever the shoe's shape. Low shoes get a 144 by 480 box centred
// at y = 1080.
Drawn drawShoes(int v, const Look& L) {
  const ShoeDef& d = kShoes[v];
  Drawn out;
  out.name = d.name;
  out.front = makeSurface(4);
  if (d.boot) garmentWindow(out.front->cr(), d.topY);
  drawFlat(out.front->cr(), L, v);
  out.fixedBox = true;
  out.bx0 = kShoeX0, out.bx1 = kShoeX1, out.by0 = kShoeY0, out.by1 = kShoeY1;
  out.thumbOnBody = true;  // a shoe reads best on her foot
  // Boots replace the box set above with the taller one, which has to contain the whole garment
  // window or the mask would be cut off.
  if (d.boot) {
    out.thumbTop = ThumbTop::BlackMarker;
    out.longLength = true;
    out.bx0 = kBootX0, out.bx1 = kBootX1, out.by0 = kBootY0, out.by1 = kBootY1;
  }
  return out;
}

}  // namespace art::items
