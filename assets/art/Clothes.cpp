// Dresses, tops, bottoms, jackets, socks and skins: every outline is built from the body profile
// (Body.h), so the garments sit on her shoulders, waist and hips without gaps.
#include <algorithm>
#include <cmath>

#include "assets/art/Items.h"

namespace art::items {
using namespace body;
using detail::darken;
using detail::lighten;
using detail::withAlpha;

namespace {

// bodicePath splits these into strapless-type edges and necklines that cover the shoulders (Scoop,
// Crew, VNeck). A new value lands in the second group unless its switch gets a case for it.
enum Neck { Straps, Sweetheart, Scoop, Crew, OffShoulder, VNeck, Halter, Tube };

// Right-side torso edge points from y0 to y1 (inclusive) pushed out by ease.
void torsoEdge(std::vector<P>& out, double y0, double y1, double ease, int steps = 8) {
  // Gives steps + 1 points, both ends included, so steps must be above zero. The sash at height
  // 480, 14 tall and with 2 steps, gets points at 473, 480 and 487.
  for (int i = 0; i <= steps; ++i) {
    double y = y0 + (y1 - y0) * i / steps;
    out.push_back({CX + torsoHalf(y) + ease, y});
  }
}

// One sleeve on the right arm from the shoulder to t1 along the arm (0..1), as a closed path.
void sleevePath(cairo_t* cr, bool right, double t1, double ease, double puff, double cuffFlare = 0) {
  std::vector<P> outer, inner;
  int steps = 10;
  for (int i = 0; i <= steps; ++i) {
    double t = 0.02 + (t1 - 0.02) * i / steps;
    P c = armPoint(t);
    P a = armPoint(std::max(0.0, t - 0.01)), b = armPoint(std::min(1.0, t + 0.01));
    double dx = b.x - a.x, dy = b.y - a.y, l = std::hypot(dx, dy);
    double nx = dy / l, ny = -dx / l;
    double u = double(i) / steps;
    // The puff term peaks a little before the middle of the sleeve and is back at zero from u =
    // 0.87, so it does not widen the cuff. cuffFlare does the opposite: it grows with the square
    // of u and reaches its full value at the end.
    double h = armHalf(t) + ease + puff * std::sin(std::min(1.0, u * 1.15) * M_PI) + cuffFlare * u * u;
    outer.push_back({c.x + nx * h, c.y + ny * h});
    inner.push_back({c.x - nx * h * 0.95, c.y - ny * h * 0.95});
  }
  std::vector<P> pts;
  pts.push_back({CX + 60, 310});
  pts.push_back({CX + 84, 313});
  // outer[0] gives way to the two fixed shoulder points above, which lie a little higher than
  // those in armPath so that the cloth covers the skin.
  pts.insert(pts.end(), outer.begin() + 1, outer.end());
  // The two inner samples nearest the shoulder are left out; the fixed point at (CX + 62, 372)
  // closes the armpit in their place.
  for (auto it = inner.rbegin(); it != inner.rend() - 2; ++it) pts.push_back(*it);
  pts.push_back({CX + 62, 372});
  if (!right)
    for (auto& p : pts) p.x = 2 * CX - p.x;
  smooth(cr, pts, true, 0.9);
}

void sleeves(cairo_t* cr, const Look& L, Col c, double t1, double ease, double puff, double flare = 0) {
  for (bool r : {false, true}) {
    sleevePath(cr, r, t1, ease, puff, flare);
    double sx = r ? 1 : -1;
    // The next outline is started right after this call without clearing the path, here and
    // throughout the garments, so the code depends on fabric leaving no path behind.
    fabric(cr, L, c, CX + sx * 55, CX + sx * 140, 300, 700);
    if (t1 > 0.9) {  // cuff
      P w = armPoint(t1);
      double x = r ? w.x : 2 * CX - w.x;
      cairo_save(cr);
      cairo_translate(cr, x, w.y - 6);
      // Sets the cuff square to the forearm, which moves 11 sideways over 152 down, about 0.07
      // radians. The cuff's half width repeats the end width of sleevePath plus 1, so the two
      // formulas belong together.
      cairo_rotate(cr, r ? -0.07 : 0.07);
      detail::roundRect(cr, -(armHalf(t1) + ease + flare + 1), -5, 2 * (armHalf(t1) + ease + flare + 1), 10, 3);
      cairo_restore(cr);
      fabric(cr, L, darken(c, 0.08), x - 20, x + 20, w.y - 10, w.y, false);
    }
  }
}

// The bodice from its neckline down to bottomY.
void bodicePath(cairo_t* cr, Neck neck, double bottomY, double ease) {
  std::vector<P> r;
  double topY = 300;
  // A topY of 0 is the mark for a neckline that goes over the shoulders; any value above 0 is the
  // height of a strapless-type edge.
  switch (neck) {
    case Straps: case Sweetheart: case Tube: topY = neck == Tube ? 352 : 358; break;
    case OffShoulder: topY = 338; break;
    case Halter: topY = 345; break;
    default: topY = 0; break;
  }
  if (topY > 0) {
    // Strapless-type top edge.
    r.push_back({CX, neck == Sweetheart ? topY + 14 : topY + 2});
    if (neck == Sweetheart) {
      r.push_back({CX + 18, topY - 4});
      r.push_back({CX + 40, topY - 6});
    } else {
      r.push_back({CX + 35, topY});
    }
    // The off-shoulder edge is pushed out by 30 to reach over the upper arms. From topY + 22
    // downwards torsoEdge brings the side back to the normal ease.
    double e = neck == OffShoulder ? 30 : ease;
    r.push_back({CX + torsoHalf(topY) + e, topY + (neck == OffShoulder ? 2 : 4)});
    torsoEdge(r, topY + 22, bottomY, ease, 6);
  } else {
    double neckW = neck == Crew ? 24 : neck == Scoop ? 40 : 30;
    double depth = neck == Crew ? 312 : neck == VNeck ? 380 : 350;
    // The second point decides the shape. VNeck puts it halfway, (CX + 15, 339) between (CX, 380)
    // and (CX + 30, 297), which keeps the side nearly straight. Crew goes from 312 through (CX +
    // 18, 307.1) to (CX + 24, 297) and reads as a shallow curve.
    r.push_back({CX, depth});
    if (neck == VNeck) r.push_back({CX + neckW * 0.5, (depth + 298) / 2});
    else if (neck == Scoop) r.push_back({CX + neckW * 0.72, depth - 12});
    else r.push_back({CX + neckW * 0.75, depth - (depth - 298) * 0.35});
    // The shoulder points are fixed and ignore ease, which takes effect from 352 downwards.
    r.push_back({CX + neckW, 297});
    r.push_back({CX + 56, 307});
    r.push_back({CX + 80, 318});
    r.push_back({CX + 88, 334});
    torsoEdge(r, 352, bottomY, ease, 6);
  }
  // The outline has to finish on CX, as it began, so that symmetric can drop the shared points and
  // close the shape.
  r.push_back({CX, bottomY + 1});
  smooth(cr, symmetric(r, true), true, 0.8);
}

// Adds two open curves and sets the line width; the caller still has to choose the colour and
// stroke them.
void strapsPath(cairo_t* cr, double topY, double w) {
  for (int s : {-1, 1}) {
    cairo_move_to(cr, CX + s * 40, topY + 2);
    cairo_curve_to(cr, CX + s * 42, 340, CX + s * 44, 318, CX + s * 46, 302);
  }
  cairo_set_line_width(cr, w);
}

// A skirt from waistY to hemY; hemHW is the half width at the hem, lift raises the hem's middle.
void skirtPath(cairo_t* cr, double waistY, double hemY, double hemHW, double lift, int waves, double fitted) {
  std::vector<P> r;
  r.push_back({CX, waistY});
  r.push_back({CX + torsoHalf(waistY) + 2, waistY});
  double hipHW = torsoHalf(HIP_Y) + 5;
  if (hemY > HIP_Y + 20) {
    // t tells how far down the hip lies between waist and hem, and lineHW is the width of a
    // straight-sided skirt there. For the a-line party dress t is about 0.27 and lineHW about
    // 87.3, which beats the hip's 86. With fitted = 1 the hip width is used alone, and in no case
    // does the skirt get narrower than the hip.
    double t = (HIP_Y - waistY) / (hemY - waistY);
    double lineHW = torsoHalf(waistY) + (hemHW - torsoHalf(waistY)) * t;
    r.push_back({CX + std::max(hipHW, lineHW * (1 - fitted) + hipHW * fitted), HIP_Y});
    if (fitted > 0.5 && hemY > KNEE_Y - 40) {
      // Fitted skirts that reach the knee get one more point close to the leg. It stays at least
      // 60 above the hem, so a hem at 905 puts it at 845 and one at 1318 puts it at KNEE_Y.
      double ky = std::min(hemY - 60, KNEE_Y);
      r.push_back({CX + legOuter(ky) + 8, ky});
    }
  }
  // Hem: gentle arc with soft waves, right to left.
  int n = std::max(2, waves * 2);
  // Even points lie on the arc and odd ones hang 3.5 lower when there is more than one wave. With
  // hemY 860, lift 26 and 4 waves, the middle point (i = 4) is at 834 and the first wave (i = 1)
  // at about 853.6. A negative lift lowers the middle instead.
  for (int i = 0; i <= n; ++i) {
    double u = double(i) / n;
    double x = CX + hemHW - 2 * hemHW * u;
    double y = hemY - lift * std::sin(u * M_PI) + ((i % 2) ? 3.5 : 0) * (waves > 1 ? 1 : 0);
    r.push_back({x, y});
  }
  std::vector<P> l;
  l.push_back(r[0]);
  for (size_t i = 1; i < r.size(); ++i) l.push_back(r[i]);
  // Left side mirrors the right (the hem already spans both sides).
  size_t sideCount = 0;
  for (size_t i = 1; i < r.size(); ++i) {
    // Counts the waist, hip and knee points that still need a left twin, stopping at the first hem
    // point. A side point lower than hemY - lift - 6 would be taken for the hem and stay without a
    // twin. With the lining's lift of -6 the limit equals hemY, which the first hem point just
    // meets.
    if (r[i].y >= hemY - lift - 6) break;
    ++sideCount;
  }
  // Goes from bottom to top, because the hem has just ended on the left and the outline must climb
  // back to the waist.
  for (size_t i = sideCount; i >= 1; --i) l.push_back({2 * CX - r[i].x, r[i].y});
  smooth(cr, l, true, 0.75);
}

void skirtFolds(cairo_t* cr, Col c, double waistY, double hemY, double hemHW, double lift, int n) {
  // Draws n - 1 folds, none on the side edges: n = 5 places them at u = 0.2, 0.4, 0.6 and 0.8. The
  // lower ends use the same sine as the hem in skirtPath, so they follow its lift.
  for (int i = 1; i < n; ++i) {
    double u = double(i) / n;
    double xt = CX + (u - 0.5) * 2 * (torsoHalf(HIP_Y) * 0.8);
    double xb = CX + (u - 0.5) * 2 * hemHW * 0.92;
    double yb = hemY - lift * std::sin(u * M_PI) - 2;
    cairo_move_to(cr, xt, std::max(waistY + 30, HIP_Y - 10));
    cairo_curve_to(cr, xt, HIP_Y + 40, xb, yb - (yb - HIP_Y) * 0.4, xb, yb);
  }
  detail::setColor(cr, withAlpha(darken(c, 0.35), 0.35));
  cairo_set_line_width(cr, 2.2);
  cairo_stroke(cr);
}

void sash(cairo_t* cr, const Look& L, double y, double h, bool bow) {
  std::vector<P> r = {{CX, y - h / 2}};
  torsoEdge(r, y - h / 2, y + h / 2, 2.5, 2);
  r.push_back({CX, y + h / 2});
  smooth(cr, symmetric(r, true), true, 0.5);
  fabric(cr, L, L.trim, CX - 60, CX + 60, y - h, y + h, false);
  if (bow) {
    double bx = CX + 30, by = y;
    // Loops first, then the tails, then the knot, so that the round knot hides where the other
    // pieces meet.
    for (int s : {-1, 1}) {
      cairo_move_to(cr, bx, by);
      cairo_curve_to(cr, bx + s * 14, by - 16, bx + s * 26, by - 10, bx + s * 22, by);
      cairo_curve_to(cr, bx + s * 26, by + 10, bx + s * 14, by + 16, bx, by);
      cairo_close_path(cr);
    }
    fabric(cr, L, lighten(L.trim, 0.1), bx - 26, bx + 26, by - 16, by + 16, false);
    for (int s : {-1, 1}) {
      cairo_move_to(cr, bx - 2, by + 2);
      cairo_line_to(cr, bx + s * 10 - 2, by + 30);
      cairo_line_to(cr, bx + s * 3, by + 28);
      cairo_close_path(cr);
    }
    fabric(cr, L, L.trim, bx - 12, bx + 12, by, by + 30, false);
    cairo_arc(cr, bx, by, 5, 0, 2 * M_PI);
    fabric(cr, L, darken(L.trim, 0.1), bx - 5, bx + 5, by - 5, by + 5, false);
  }
}

// The skirt's inside seen below the front hem: drawn on the back layer, a little longer and darker.
void skirtLining(cairo_t* cr, const Look& L, double waistY, double hemY, double hemHW, int waves) {
  // The front hem is lifted in the middle while the lining sags there. For the a-line skirt the
  // front centre is at 838 and the lining at 876, so 38 of the inside shows. It is 4 narrower on
  // each side to stay behind the front at the edges.
  skirtPath(cr, waistY + 20, hemY + 10, hemHW - 4, -6, waves, 0);
  Col c = darken(L.main, 0.3);
  detail::fillVertical(cr, darken(c, 0.2), c, waistY, hemY);
  detail::strokeOutline(cr, darken(L.main, 0.55), 1.5);
  cairo_new_path(cr);
}

void highlight(cairo_t* cr, double x, double y0, double y1, double w) {
  cairo_move_to(cr, x, y0);
  cairo_curve_to(cr, x + 3, (y0 + y1) / 2, x + 2, (y0 + y1) / 2, x - 2, y1);
  cairo_set_line_width(cr, w);
  cairo_set_source_rgba(cr, 1, 1, 1, 0.22);
  cairo_stroke(cr);
}

// A sleeveT of 0 means no sleeves; other values are the position along the arm where the sleeve
// ends. fitted runs from 0 (flared) to 1 (following the hip), and longLen decides whether
// drawDress makes a back layer.
struct DressDef {
  const char* name;
  Neck neck;
  double sleeveT, sleevePuff, hemY, hemHW, lift;
  int waves;
  double fitted;
  bool sashBow, longLen;
};
// drawDress tests positions 4 and 7 by number for the flare and the plain sash, so new dresses
// belong at the end of the table.
const DressDef kDresses[] = {
    {"slip mini dress", Straps, 0, 0, 700, 112, 10, 1, 0.0, false, false},
    {"a-line party dress", Scoop, 0.16, 5, 860, 175, 26, 4, 0.0, true, false},
    {"sweetheart midi dress", Sweetheart, 0, 0, 990, 170, 26, 5, 0.0, true, false},
    {"ball gown", Sweetheart, 0, 0, 1318, 255, 40, 6, 0.0, false, true},
    {"mermaid gown", Halter, 0, 0, 1318, 175, 22, 4, 0.85, false, true},
    {"puff-sleeve babydoll", Crew, 0.22, 11, 720, 150, 18, 3, 0.0, false, false},
    {"off-shoulder maxi dress", OffShoulder, 0, 0, 1300, 200, 30, 5, 0.0, true, true},
    {"sheath dress", VNeck, 0.5, 0, 905, 70, 6, 1, 1.0, false, false},
};
}  // namespace

int dressCount() { return int(std::size(kDresses)); }

Drawn drawDress(int v, const Look& L) {
  // v is used as an index without a check and must lie in 0 to dressCount() - 1.
  const DressDef& d = kDresses[v];
  Drawn out;
  out.name = d.name;
  out.front = makeSurface(1);
  cairo_t* cr = out.front->cr();
  double hemHW = d.fitted > 0.5 && v == 4 ? d.hemHW : d.hemHW;
  if (d.sleeveT > 0) sleeves(cr, L, L.main, d.sleeveT, 3, d.sleevePuff);
  if (d.neck == OffShoulder) {
    // Off-shoulder band over the upper arms
    for (bool r : {false, true}) {
      sleevePath(cr, r, 0.18, 4, 4);
      fabric(cr, L, L.main, CX - 140, CX + 140, 300, 420);
    }
  }
  // The skirt starts at 474 and the bodice, painted later, ends at 484, so they overlap by 10 and
  // leave no gap at the waist.
  skirtPath(cr, WAIST_Y - 4, d.hemY, hemHW, d.lift, d.waves, d.fitted);
  fabric(cr, L, L.main, CX - hemHW, CX + hemHW, WAIST_Y, d.hemY, true, 38);
  if (d.waves > 1) skirtFolds(cr, L.main, WAIST_Y, d.hemY, hemHW, d.lift, d.waves + 1);
  if (v == 4) {  // mermaid flare ruffle
    // The flare is a separate shape from 920 to the floor, painted over the skirt so that it hides
    // the skirt's narrow lower part.
    double y = KNEE_Y + 40;
    std::vector<P> r = {{CX, y}, {CX + legOuter(y) + 10, y}, {CX + 175, 1318}, {CX, 1300}};
    smooth(cr, symmetric(r, true), true, 0.6);
    fabric(cr, L, lighten(L.main, 0.06), CX - 175, CX + 175, y, 1318, true, 38);
    skirtFolds(cr, L.main, y - 40, 1318, 175, 18, 7);
  }
  bodicePath(cr, d.neck, WAIST_Y + 6, 2.5);
  fabric(cr, L, L.main, CX - 80, CX + 80, 300, WAIST_Y, true, 30);
  if (d.neck == Straps) {
    strapsPath(cr, 358, 3.5);
    detail::setColor(cr, darken(L.main, 0.15));
    cairo_stroke(cr);
  }
  if (d.neck == Halter) {
    for (int s : {-1, 1}) {
      cairo_move_to(cr, CX + s * 34, 350);
      cairo_curve_to(cr, CX + s * 28, 320, CX + s * 22, 290, CX + s * 17, 262);
      cairo_line_to(cr, CX + s * 9, 264);
      cairo_curve_to(cr, CX + s * 12, 300, CX + s * 14, 330, CX + s * 10, 356);
      cairo_close_path(cr);
    }
    fabric(cr, L, L.main, CX - 40, CX + 40, 260, 360);
  }
  if (d.neck == OffShoulder) {
    std::vector<P> r = {{CX, 334}, {CX + 60, 330}, {CX + 112, 338}, {CX + 114, 360}, {CX + 60, 358}, {CX, 362}};
    smooth(cr, symmetric(r, true), true, 0.7);
    fabric(cr, L, lighten(L.main, 0.08), CX - 115, CX + 115, 330, 362, false);
  }
  if (d.sashBow || v == 7) sash(cr, L, WAIST_Y + 2, 14, d.sashBow);
  highlight(cr, CX - 30, 370, 460, 5);
  if (d.neck == Sweetheart) {
    cairo_move_to(cr, CX, 372);
    cairo_line_to(cr, CX, 386);
    detail::setColor(cr, withAlpha(darken(L.main, 0.4), 0.5));
    cairo_set_line_width(cr, 1.5);
    cairo_stroke(cr);
  }
  // Long gowns get no back surface and are marked with BlackMarker, while shorter ones receive the
  // lining and use the back picture for the thumbnail.
  if (d.longLen) {
    out.thumbTop = ThumbTop::BlackMarker;
    out.longLength = true;
  } else {
    out.back = makeSurface(1);
    cairo_t* b = out.back->cr();
    skirtLining(b, L, WAIST_Y, d.hemY, hemHW, d.waves);
    // the back of the neckline behind her neck
    std::vector<P> r = {{CX, 296}, {CX + 30, 296}, {CX + 56, 310}, {CX + 40, 318}, {CX, 314}};
    // The strapless-type necklines have no cloth behind the neck, so the piece is drawn just for
    // the three that cover the shoulders.
    if (d.neck == Scoop || d.neck == Crew || d.neck == VNeck) {
      smooth(b, symmetric(r, true), true, 0.7);
      detail::setColor(b, darken(L.main, 0.3));
      cairo_fill(b);
    }
    out.thumbTop = ThumbTop::BackPicture;
  }
  return out;
}

// ---------------------------------------------------------------- tops
namespace {
struct TopDef {
  const char* name;
  Neck neck;
  double sleeveT, puff, hemY, ease, flare;
};
// drawTop picks the bow, the knit details and the peplum by the positions 2, 5 and 7, so the order
// of this table matters.
const TopDef kTops[] = {
    {"crop tank", Scoop, 0, 0, 455, 2.5, 0},        {"tee", Crew, 0.2, 1, 545, 5, 0},
    {"bow blouse", VNeck, 1.0, 4, 530, 5, 5},        {"off-shoulder top", OffShoulder, 0, 0, 500, 3, 0},
    {"tube top", Tube, 0, 0, 450, 2, 0},             {"cosy sweater", Crew, 1.0, 2, 560, 9, 2},
    {"lace camisole", Straps, 0, 0, 520, 3, 0},      {"ruffle peplum top", Sweetheart, 0, 0, 545, 3, 0},
};
}  // namespace

int topCount() { return int(std::size(kTops)); }

Drawn drawTop(int v, const Look& L) {
  const TopDef& d = kTops[v];
  Drawn out;
  out.name = d.name;
  out.front = makeSurface(2);
  cairo_t* cr = out.front->cr();
  // Sleeves take 0.6 of the body's ease: the sweater's 9 becomes 5.4 around the arm.
  if (d.sleeveT > 0) sleeves(cr, L, L.main, d.sleeveT, d.ease * 0.6, d.puff, d.flare);
  if (d.neck == OffShoulder)
    for (bool r : {false, true}) {
      sleevePath(cr, r, 0.3, 4, 6);
      fabric(cr, L, L.main, CX - 140, CX + 140, 300, 440);
    }
  double hem = d.hemY;
  bodicePath(cr, d.neck, hem, d.ease);
  fabric(cr, L, L.main, CX - 85, CX + 85, 300, hem, true, 30);
  if (v == 5) {  // ribbed hem and cuffs
    std::vector<P> r = {{CX, hem - 16}};
    torsoEdge(r, hem - 16, hem, d.ease + 1, 2);
    r.push_back({CX, hem + 1});
    smooth(cr, symmetric(r, true), true, 0.5);
    fabric(cr, L, darken(L.main, 0.08), CX - 80, CX + 80, hem - 16, hem, false);
    for (double x = CX - 70; x <= CX + 70; x += 6) {
      cairo_move_to(cr, x, hem - 14);
      cairo_line_to(cr, x, hem - 1);
    }
    detail::setColor(cr, withAlpha(darken(L.main, 0.35), 0.4));
    cairo_set_line_width(cr, 1.2);
    cairo_stroke(cr);
    // a cable down the front
    for (double y = 330; y < hem - 20; y += 18) {
      for (int s : {-1, 1}) {
        cairo_move_to(cr, CX + s * 8, y);
        cairo_curve_to(cr, CX + s * 8, y + 9, CX - s * 8, y + 9, CX - s * 8, y + 18);
      }
    }
    detail::setColor(cr, withAlpha(darken(L.main, 0.3), 0.45));
    cairo_set_line_width(cr, 2);
    cairo_stroke(cr);
  }
  if (v == 2) {  // pussy-bow
    Look b = L;
    b.trim = L.second;
    double bx = CX, by = 330;
    for (int s : {-1, 1}) {
      cairo_move_to(cr, bx, by);
      cairo_curve_to(cr, bx + s * 16, by - 14, bx + s * 26, by - 6, bx + s * 22, by + 4);
      cairo_curve_to(cr, bx + s * 18, by + 10, bx + s * 8, by + 6, bx, by);
      cairo_close_path(cr);
      cairo_move_to(cr, bx, by + 2);
      cairo_line_to(cr, bx + s * 12, by + 44);
      cairo_line_to(cr, bx + s * 20, by + 40);
      cairo_close_path(cr);
    }
    fabric(cr, L, L.second, bx - 26, bx + 26, by - 14, by + 44, false);
    cairo_arc(cr, bx, by + 1, 5, 0, 2 * M_PI);
    fabric(cr, L, darken(L.second, 0.1), bx - 5, bx + 5, by - 4, by + 6, false);
  }
  if (d.neck == Straps) {
    strapsPath(cr, 358, 3);
    detail::setColor(cr, darken(L.main, 0.15));
    cairo_stroke(cr);
    // lace trim along the top edge
    for (double x = CX - 68; x <= CX + 68; x += 9) {
      double y = 356 + std::abs(x - CX) * 0.02;
      // Starts each loop separately; without it cairo would draw a line from the end of one circle
      // to the start of the next.
      cairo_new_sub_path(cr);
      cairo_arc(cr, x, y, 4.5, 0, M_PI * 2);
    }
    detail::setColor(cr, withAlpha(lighten(L.trim, 0.5), 0.9));
    cairo_set_line_width(cr, 1.3);
    cairo_stroke(cr);
  }
  if (d.neck == OffShoulder) {
    std::vector<P> r = {{CX, 334}, {CX + 60, 330}, {CX + 116, 338}, {CX + 118, 366}, {CX + 60, 362}, {CX, 366}};
    smooth(cr, symmetric(r, true), true, 0.7);
    fabric(cr, L, lighten(L.main, 0.08), CX - 118, CX + 118, 330, 366, false);
  }
  if (v == 7) {  // peplum
    // The hem at 560 is above HIP_Y + 20, so skirtPath adds no hip point and the peplum flares
    // straight from waist to hem.
    skirtPath(cr, WAIST_Y - 2, 560, 122, 8, 4, 0);
    fabric(cr, L, L.main, CX - 122, CX + 122, WAIST_Y, 560, true, 30);
    skirtFolds(cr, L.main, WAIST_Y, 560, 122, 8, 5);
    sash(cr, L, WAIST_Y, 10, false);
  }
  highlight(cr, CX - 32, 365, 440, 5);
  // Tops have a back layer whatever the neckline; what changes is the shape, either the rear of
  // the collar or the inside of the upper edge.
  out.back = makeSurface(2);
  cairo_t* b = out.back->cr();
  if (d.neck == Crew || d.neck == VNeck || d.neck == Scoop) {
    std::vector<P> r = {{CX, 292}, {CX + 28, 292}, {CX + 58, 308}, {CX + 40, 318}, {CX, 316}};
    smooth(b, symmetric(r, true), true, 0.7);
  } else {
    // the inside of the top's upper edge, seen just above it at the back
    std::vector<P> r = {{CX, 344}, {CX + 60, 342}, {CX + torsoHalf(345) + 1, 350}, {CX + 60, 356}, {CX, 356}};
    smooth(b, symmetric(r, true), true, 0.7);
  }
  detail::setColor(b, darken(L.main, 0.32));
  cairo_fill(b);
  out.thumbTop = ThumbTop::BackPicture;
  return out;
}

// ---------------------------------------------------------------- bottoms
namespace {
enum BottomKind { Skirt, Shorts, Trousers };
// hemHW, lift, waves and fitted count for skirts alone. Shorts and trousers take their width from
// ease and wide, which drawBottom picks by kind and position.
struct BottomDef {
  const char* name;
  BottomKind kind;
  double waistY, hemY, hemHW, lift;
  int waves;
  double fitted;
  bool longLen;
};
// Several positions have their own details in drawBottom, such as 0 for the dense pleats, 2 and 5
// for denim and 7 for the vent, so entries cannot be reordered on their own.
const BottomDef kBottoms[] = {
    {"pleated mini skirt", Skirt, WAIST_Y, 690, 128, 10, 6, 0, false},
    {"a-line skirt", Skirt, WAIST_Y, 860, 160, 22, 4, 0, false},
    {"denim shorts", Shorts, WAIST_Y + 16, 690, 0, 0, 0, 0, false},
    {"straight trousers", Trousers, WAIST_Y, 1232, 0, 0, 0, 0, true},
    {"wide-leg trousers", Trousers, WAIST_Y - 6, 1262, 0, 0, 0, 0, true},
    {"skinny jeans", Trousers, WAIST_Y + 18, 1212, 0, 0, 0, 0, true},
    {"maxi skirt", Skirt, WAIST_Y, 1300, 200, 26, 5, 0, true},
    {"pencil skirt", Skirt, WAIST_Y - 4, 880, 66, 4, 1, 1.0, false},
};

void trouserLeg(cairo_t* cr, bool right, double waistY, double hemY, double ease, double wide) {
  std::vector<P> r;
  r.push_back({CX, waistY});
  r.push_back({CX + torsoHalf(waistY) + 2, waistY});
  r.push_back({CX + torsoHalf(HIP_Y) + ease, HIP_Y});
  // Stops at the first height on or below the hem. Shorts ending at 690 take none of these, and
  // the skinny jeans, whose last height equals their hem at 1212, do not get that point twice.
  for (double y : {700.0, 800.0, KNEE_Y, CALF_Y, 1100.0, std::min(hemY, ANKLE_Y + 20.0)}) {
    if (y >= hemY) break;
    // The extra width grows evenly from 0 at the hip to wide at the hem. For the wide-leg trousers
    // u at the knee is 300 / 682, about 0.44, which adds about 35 to the outer edge.
    double u = (y - HIP_Y) / (hemY - HIP_Y);
    r.push_back({CX + legOuter(y) + ease + wide * u, y});
  }
  double u1 = 1.0;
  double outerHem = CX + legOuter(std::min(hemY, ANKLE_Y)) + ease + wide * u1;
  double innerHem = CX + std::max(2.0, legInner(std::min(hemY, ANKLE_Y)) - ease - wide * 0.35);
  r.push_back({outerHem, hemY});
  r.push_back({innerHem, hemY + 2});
  for (double y : {1100.0, CALF_Y, KNEE_Y, 760.0}) {
    // These heights run upwards, so the ones past the hem have to be skipped instead of ending the
    // loop.
    if (y >= hemY) continue;
    double u = (y - HIP_Y) / (hemY - HIP_Y);
    // The inner edge takes 35 percent of the extra width and is held at least 1.5 from the centre,
    // or a wide leg would cross into the other one. At the knee of the wide-leg trousers the sum
    // is about -5.3 and becomes 1.5.
    r.push_back({CX + std::max(1.5, legInner(y) - ease - wide * 0.35 * u), y});
  }
  r.push_back({CX, CROTCH_Y + 4});
  if (!right)
    for (auto& p : r) p.x = 2 * CX - p.x;
  smooth(cr, r, true, 0.7);
}
}  // namespace

int bottomCount() { return int(std::size(kBottoms)); }

Drawn drawBottom(int v, const Look& L) {
  const BottomDef& d = kBottoms[v];
  Drawn out;
  out.name = d.name;
  out.front = makeSurface(3);
  cairo_t* cr = out.front->cr();
  Col c = L.main;
  if (d.kind == Skirt) {
    skirtPath(cr, d.waistY, d.hemY, d.hemHW, d.lift, d.waves, d.fitted);
    fabric(cr, L, c, CX - d.hemHW, CX + d.hemHW, d.waistY, d.hemY, true, 38);
    if (d.waves > 1) skirtFolds(cr, c, d.waistY, d.hemY, d.hemHW, d.lift, v == 0 ? 12 : d.waves + 1);
    if (v == 7) {  // back vent and waist darts
      cairo_move_to(cr, CX + 20, d.hemY - 2);
      cairo_line_to(cr, CX + 20, d.hemY - 60);
      detail::setColor(cr, withAlpha(darken(c, 0.4), 0.6));
      cairo_set_line_width(cr, 1.5);
      cairo_stroke(cr);
    }
  } else {
    double ease = d.kind == Shorts ? 4 : v == 5 ? 1.5 : 4;
    double wide = v == 4 ? 80 : d.kind == Shorts ? 5 : v == 3 ? 10 : 0;
    for (bool r : {false, true}) {
      trouserLeg(cr, r, d.waistY, d.hemY, ease, wide);
      double sx = r ? 1 : -1;
      fabric(cr, L, c, CX + sx * 0, CX + sx * (90 + wide), d.waistY, d.hemY, true, 32);
    }
    // centre seam and creases
    cairo_move_to(cr, CX, d.waistY + 14);
    cairo_curve_to(cr, CX, d.waistY + 60, CX + 1, CROTCH_Y - 20, CX, CROTCH_Y);
    for (int s : {-1, 1}) {
      double x = CX + s * 34;
      cairo_move_to(cr, x, HIP_Y + 30);
      cairo_line_to(cr, x + s * (wide * 0.4), d.hemY - 8);
    }
    detail::setColor(cr, withAlpha(darken(c, 0.4), 0.45));
    cairo_set_line_width(cr, 1.4);
    cairo_stroke(cr);
    if (v == 2 || v == 5) {  // denim: pockets and stitching
      for (int s : {-1, 1}) {
        cairo_move_to(cr, CX + s * 62, d.waistY + 16);
        cairo_curve_to(cr, CX + s * 50, d.waistY + 30, CX + s * 44, d.waistY + 36, CX + s * 30, d.waistY + 36);
      }
      detail::setColor(cr, withAlpha(lighten(L.trim, 0.4), 0.9));
      cairo_set_line_width(cr, 1.2);
      double dash[] = {3, 2.5};
      cairo_set_dash(cr, dash, 2, 0);
      cairo_stroke(cr);
      // Turns dashing off again, since it would otherwise carry over to the frayed hems and later
      // strokes on this context.
      cairo_set_dash(cr, nullptr, 0, 0);
    }
    if (v == 2) {  // frayed hems
      for (int s : {-1, 1})
        for (int i = 0; i < 9; ++i) {
          double x = CX + s * (12 + i * 8.5);
          cairo_move_to(cr, x, d.hemY - 1);
          cairo_line_to(cr, x + 1, d.hemY + 5);
        }
      detail::setColor(cr, lighten(c, 0.4));
      cairo_set_line_width(cr, 1.5);
      cairo_stroke(cr);
    }
  }
  // waistband
  {
    // Painted last so that the band covers the upper edge of the skirt or of both legs.
    double wy = d.waistY;
    std::vector<P> r = {{CX, wy - 1}};
    torsoEdge(r, wy - 1, wy + 13, 3, 2);
    r.push_back({CX, wy + 14});
    smooth(cr, symmetric(r, true), true, 0.5);
    fabric(cr, L, darken(c, 0.1), CX - 80, CX + 80, wy, wy + 14, false);
    if (d.kind != Skirt || v == 7) {
      cairo_arc(cr, CX, wy + 7, 3.5, 0, 2 * M_PI);
      detail::setColor(cr, L.trim);
      cairo_fill(cr);
    }
  }
  // Shorts match neither branch: they get no back surface, and thumbTop keeps the value Drawn
  // starts with.
  if (d.longLen) {
    out.thumbTop = ThumbTop::BlackMarker;
    out.longLength = true;
  } else if (d.kind == Skirt) {
    out.back = makeSurface(3);
    skirtLining(out.back->cr(), L, d.waistY, d.hemY, d.hemHW, d.waves);
    out.thumbTop = ThumbTop::BackPicture;
  }
  return out;
}

// ---------------------------------------------------------------- jackets
namespace {
// A collar of 0 means no lapels, and a value above 2 makes them wider, 58 instead of 50. The
// values 1 and 2 give the same shape.
struct JacketDef {
  const char* name;
  double hemY, ease, collar;
  bool belt, quilted;
};
const JacketDef kJackets[] = {
    {"cropped denim jacket", 500, 8, 1, false, false},
    {"tailored blazer", 620, 8, 2, false, false},
    {"biker jacket", 540, 8, 3, true, false},
    {"long cardigan", 830, 10, 0, false, false},
    {"trench coat", 980, 12, 2, true, false},
    {"puffer jacket", 560, 16, 0, false, true},
};

void jacketPanel(cairo_t* cr, bool right, double hemY, double ease, double open) {
  std::vector<P> r;
  r.push_back({CX + open * 0.2, 300});
  r.push_back({CX + 30, 294});
  r.push_back({CX + 58, 305});
  r.push_back({CX + 84, 316});
  r.push_back({CX + 92, 336});
  for (double y = 360; y < hemY; y += 40) {
    // Below the hip the half width grows by 0.22 for each unit of height, as there is no torso to
    // follow. The trench coat's hem at 980 gives 81 + 400 * 0.22 = 169, plus its ease of 12.
    double hw = y < HIP_Y ? torsoHalf(y) : torsoHalf(HIP_Y) + (y - HIP_Y) * 0.22;
    // From the waist to the hip the width is held at the hip's 81 or more, so the cloth hangs
    // straight instead of hugging the narrow part below the waist.
    r.push_back({CX + std::max(hw, y > WAIST_Y ? torsoHalf(HIP_Y) : 0.0) + ease, y});
  }
  double hw = hemY < HIP_Y ? torsoHalf(hemY) : torsoHalf(HIP_Y) + (hemY - HIP_Y) * 0.22;
  r.push_back({CX + hw + ease, hemY});
  // The front edge climbs back to the neck and closes towards the top. With open = 26 the gap from
  // the centre is 26 at the hem, 18.2 at the waist, 10.4 at 380 and 5.2 at the collar, which
  // leaves the clothes beneath visible.
  r.push_back({CX + open, hemY + 3});
  r.push_back({CX + open * 0.7, WAIST_Y});
  r.push_back({CX + open * 0.4, 380});
  if (!right)
    for (auto& p : r) p.x = 2 * CX - p.x;
  smooth(cr, r, true, 0.6);
}
}  // namespace

int jacketCount() { return int(std::size(kJackets)); }

Drawn drawJacket(int v, const Look& L) {
  const JacketDef& d = kJackets[v];
  Drawn out;
  out.name = d.name;
  out.front = makeSurface(28);
  cairo_t* cr = out.front->cr();
  // Jackets take the second colour of the look, whereas dresses, tops and bottoms are built on
  // L.main.
  Col c = L.second;
  // Ending at 0.99 passes the 0.9 test in sleeves, so each jacket gets cuffs.
  sleeves(cr, L, c, 0.99, d.ease * 0.55, d.quilted ? 5 : 1.5, 2);
  double open = v == 3 ? 30 : 26;
  for (bool r : {false, true}) {
    jacketPanel(cr, r, d.hemY, d.ease, open);
    double sx = r ? 1 : -1;
    fabric(cr, L, c, CX + sx * 10, CX + sx * 110, 290, d.hemY, true, 34);
  }
  if (d.quilted) {
    for (double y = 350; y < d.hemY; y += 34) {
      cairo_move_to(cr, CX - 100, y);
      cairo_curve_to(cr, CX - 60, y + 6, CX + 60, y + 6, CX + 100, y);
    }
    for (double y = 360; y < 700; y += 40)
      for (int s : {-1, 1}) {
        cairo_move_to(cr, CX + s * 92, y);
        cairo_line_to(cr, CX + s * 122, y + 8);
      }
    detail::setColor(cr, withAlpha(darken(c, 0.4), 0.5));
    cairo_set_line_width(cr, 1.6);
    cairo_stroke(cr);
  }
  if (d.collar > 0) {  // lapels
    for (int s : {-1, 1}) {
      std::vector<P> lp = {{CX + s * 22, 296}, {CX + s * 44, 302}, {CX + s * (d.collar > 2 ? 58 : 50), 340},
                           {CX + s * 30, 395},  {CX + s * open * 0.45, 410}, {CX + s * 16, 330}};
      smooth(cr, lp, true, 0.4);
      fabric(cr, L, darken(c, 0.1), CX - 60, CX + 60, 296, 410, false);
    }
  }
  if (v == 0 || v == 2 || v == 4) {  // buttons / zip
    detail::setColor(cr, L.trim);
    // Rows are 55 apart and end 20 above the hem: the denim jacket with its hem at 500 gets two,
    // at 420 and 475.
    for (double y = 420; y < d.hemY - 20; y += 55)
      for (int s : {-1, 1}) {
        cairo_arc(cr, CX + s * (open + 8), y, 4, 0, 2 * M_PI);
        cairo_fill(cr);
      }
  }
  if (d.belt) {
    // The trench coat is belted at the waist and the biker jacket just above its hem, at 522. The
    // width below is read no lower than HIP_Y, where the torso profile still fits the jacket.
    double y = v == 4 ? WAIST_Y + 4 : d.hemY - 18;
    std::vector<P> r = {{CX, y - 7}};
    for (double yy : {y - 7, y + 7}) r.push_back({CX + torsoHalf(std::min(yy, HIP_Y)) + d.ease + 1, yy});
    r.push_back({CX, y + 7});
    smooth(cr, symmetric(r, true), true, 0.4);
    fabric(cr, L, darken(c, 0.2), CX - 90, CX + 90, y - 7, y + 7, false);
    detail::roundRect(cr, CX - 9, y - 9, 18, 18, 3);
    detail::setColor(cr, L.trim);
    cairo_set_line_width(cr, 3);
    cairo_stroke(cr);
  }
  // pockets
  for (int s : {-1, 1}) {
    // Pockets sit at 518 on longer jackets and move up with a short hem: a hem at 500 puts them at
    // 440.
    double y = std::min(d.hemY - 60, WAIST_Y + 40);
    cairo_move_to(cr, CX + s * 50, y);
    cairo_line_to(cr, CX + s * 80, y - 4);
  }
  detail::setColor(cr, withAlpha(darken(c, 0.45), 0.6));
  cairo_set_line_width(cr, 2);
  cairo_stroke(cr);
  // back: the jacket's inside and back panel behind her body
  out.back = makeSurface(28);
  cairo_t* b = out.back->cr();
  std::vector<P> r = {{CX, 292}, {CX + 30, 290}, {CX + 60, 302}, {CX + 86, 318}};
  for (double y = 360; y <= d.hemY; y += 40) {
    // Uses the width rule of jacketPanel, less 2 on each side and at the hem, so the back stays
    // hidden behind the front panels. A change to one of the two has to be made in the other.
    double hw = y < HIP_Y ? torsoHalf(y) : torsoHalf(HIP_Y) + (y - HIP_Y) * 0.22;
    r.push_back({CX + std::max(hw, y > WAIST_Y ? torsoHalf(HIP_Y) : 0.0) + d.ease - 2, y});
  }
  r.push_back({CX, d.hemY - 2});
  smooth(b, symmetric(r, true), true, 0.6);
  detail::setColor(b, darken(c, 0.35));
  cairo_fill(b);
  out.thumbTop = ThumbTop::BackPicture;
  return out;
}

// ---------------------------------------------------------------- socks
namespace {
// A topY above CROTCH_Y turns the sock into tights that cover hip and waist. fishnet has an effect
// just when sheer is set as well.
struct SockDef {
  const char* name;
  double topY;
  bool sheer, fishnet;
};
const SockDef kSocks[] = {
    {"ankle socks", 1170, false, false}, {"knee socks", 850, false, false},
    {"thigh-high socks", 740, false, false}, {"sheer tights", WAIST_Y + 10, true, false},
    {"fishnet tights", WAIST_Y + 10, true, true},
};
void sockPath(cairo_t* cr, bool right, double topY) {
  std::vector<P> r;
  // The leg samples start at 660 or lower, because the legs are not separate above that. Tights
  // add their waist and hip points first and finish at the crotch on the centre line.
  double y0 = std::max(topY, CROTCH_Y + 20);
  if (topY < CROTCH_Y) {
    r.push_back({CX, topY});
    r.push_back({CX + torsoHalf(topY) + 1, topY});
    r.push_back({CX + torsoHalf(HIP_Y) + 1, HIP_Y});
  }
  for (double y = y0; y < ANKLE_Y; y += 45) r.push_back({CX + legOuter(y) + 1.5, y});
  // The loop goes in steps of 45 and usually misses the ankle: from 850 it ends at 1165. The ankle
  // point is added by itself so the foot starts at the right place.
  r.push_back({CX + legOuter(ANKLE_Y) + 1.5, ANKLE_Y});
  // These are the foot points of legRight moved outwards by 0.5 to 1, enough to cover the skin. If
  // the foot changes there, they must follow.
  r.push_back({CX + 35, 1238});
  r.push_back({CX + 35, 1272});
  r.push_back({CX + 27.5, FLOOR_Y + 1});
  r.push_back({CX + 14.5, FLOOR_Y + 1});
  r.push_back({CX + 8, 1272});
  r.push_back({CX + 10, 1236});
  for (double y = ANKLE_Y; y > y0; y -= 45) r.push_back({CX + std::max(0.5, legInner(y) - 1.5), y});
  if (topY < CROTCH_Y) r.push_back({CX, CROTCH_Y + 6});
  else r.push_back({CX + legInner(y0) - 1.5, y0});
  if (!right)
    for (auto& p : r) p.x = 2 * CX - p.x;
  smooth(cr, r, true, 0.7);
}
}  // namespace

int socksCount() { return int(std::size(kSocks)); }

Drawn drawSocks(int v, const Look& L) {
  const SockDef& d = kSocks[v];
  Drawn out;
  out.name = d.name;
  out.front = makeSurface(26);
  cairo_t* cr = out.front->cr();
  // Sheer tights are a see-through shade of the trim colour that lets the skin show; solid socks
  // use the accent colour.
  Col c = d.sheer ? withAlpha(darken(L.trim, 0.25), 0.42) : L.accent;
  for (bool r : {false, true}) {
    sockPath(cr, r, d.topY);
    double sx = r ? 1 : -1;
    if (d.sheer) {
      detail::setColor(cr, c);
      cairo_fill_preserve(cr);
      if (d.fishnet) {
        // The clip keeps the net inside this leg. It must be undone before the next pass, since a
        // further clip can only shrink the area and the other leg would stay empty.
        cairo_save(cr);
        cairo_clip_preserve(cr);
        cairo_new_path(cr);
        for (double k = -1400; k < 1400; k += 9) {
          cairo_move_to(cr, CX - 200, d.topY + k);
          cairo_line_to(cr, CX + 200, d.topY + k + 400);
          cairo_move_to(cr, CX - 200, d.topY + k + 400);
          cairo_line_to(cr, CX + 200, d.topY + k);
        }
        detail::setColor(cr, withAlpha(darken(L.trim, 0.6), 0.85));
        cairo_set_line_width(cr, 1.1);
        cairo_stroke(cr);
        cairo_restore(cr);
      }
      detail::strokeOutline(cr, withAlpha(darken(L.trim, 0.5), 0.5), 1);
      cairo_new_path(cr);
    } else {
      fabric(cr, L, c, CX + sx * 5, CX + sx * 60, d.topY, FLOOR_Y, v != 0, 22);
      // ribbed cuff
      double y = std::max(d.topY, CROTCH_Y + 20);
      double xo = CX + sx * (legOuter(y) + 2), xi = CX + sx * (legInner(y) - 2);
      // On the left leg the outer edge has the smaller x, so min and abs give a valid rectangle
      // for both sides.
      cairo_rectangle(cr, std::min(xo, xi), y, std::abs(xo - xi), 16);
      fabric(cr, L, lighten(c, 0.15), std::min(xo, xi), std::max(xo, xi), y, y + 16, false);
      if (v == 1 || v == 2) {  // two sporty stripes
        cairo_rectangle(cr, std::min(xo, xi), y + 22, std::abs(xo - xi), 5);
        cairo_rectangle(cr, std::min(xo, xi), y + 32, std::abs(xo - xi), 5);
        detail::setColor(cr, L.trim);
        cairo_fill(cr);
      }
    }
  }
  out.thumbOnBody = true;
  return out;
}

// ---------------------------------------------------------------- skins
Drawn drawSkin(int v, const Look&) {
  static const char* names[] = {"porcelain skin", "warm ivory skin", "honey skin", "caramel skin", "mocha skin",
                                "ebony skin"};
  Drawn out;
  // The names follow the order of the tones in skinTone, and both wrap after 6. Here v must not be
  // negative, as % would then give an index before the array.
  out.name = names[v % 6];
  out.front = makeSurface(41);
  drawBody(out.front->cr(), skinTone(v));
  out.thumbMaxY = 520;  // her head and shoulders show the tone better than the whole tiny figure
  return out;
}

}  // namespace art::items
