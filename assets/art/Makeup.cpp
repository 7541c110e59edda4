// Painted make-up (colour pictures and their tools), lenses, and the face pieces the model reuses.
#include <algorithm>
#include <cmath>

#include "assets/art/Items.h"

namespace art::items {
using namespace body;
using detail::darken;
using detail::lighten;
using detail::withAlpha;

namespace {
// Paints make-up, eyes, brows and lips in design coordinates, along with the small tool and
// thumbnail pictures that go with them. drawMakeup derives one colour, paints the chosen variant
// on a surface for its type, then fills in the crop box, the tool picture and a thumbnail
// callback. The thumbnails move and scale the cairo origin and then call the same drawEyes,
// drawBrows and drawLips as the full-size art, so one change to a shape shows in both. Variant
// numbers double as the style argument of those drawers. Cairo's current path and matrix carry
// over from step to step, so the order of fills, clips and restores matters.
enum : int { Blush = 16, Eyebrows = 17, Eyeshadow = 18, Lips = 21, Mascara = 22 };

// Only builds the path; the caller fills and clips with it, and should start from an empty path
// because nothing is cleared here. The inner corner sits at y + 1.5 and the outer one at y - 2,
// which tilts the eye 3.5 up towards the outside. Multiplying the x offsets by s mirrors the shape
// for the other eye.
void eyeAlmond(cairo_t* cr, double x, double y, int s) {
  // s = +1 for her left eye (viewer's right); the outer corner is on the outside.
  double ox = x + s * EYE_HW, ix = x - s * (EYE_HW - 2);
  cairo_move_to(cr, ix, y + 1.5);
  cairo_curve_to(cr, ix + s * 5, y - EYE_HH - 1, ox - s * 8, y - EYE_HH - 2, ox, y - 2);
  cairo_curve_to(cr, ox - s * 5, y + EYE_HH - 1, ix + s * 6, y + EYE_HH + 0.5, ix, y + 1.5);
  cairo_close_path(cr);
}

// Draws a unit circle in a moved, turned and stretched space, with the gradient defined in that
// same space, so the fade follows the ellipse out to its rim. rot is in radians. The save and
// restore keep the stretch away from whatever is drawn next.
void radialBlob(cairo_t* cr, double x, double y, double rx, double ry, Col c, double alpha, double rot = 0) {
  cairo_save(cr);
  cairo_translate(cr, x, y);
  cairo_rotate(cr, rot);
  cairo_scale(cr, rx, ry);
  cairo_pattern_t* g = cairo_pattern_create_radial(0, 0, 0, 0, 0, 1);
  cairo_pattern_add_color_stop_rgba(g, 0, c.r, c.g, c.b, alpha);
  // Holds 60% of the strength just past halfway, so alpha 0.7 becomes 0.42 here before fading to
  // zero at the rim and leaving no visible edge.
  cairo_pattern_add_color_stop_rgba(g, 0.55, c.r, c.g, c.b, alpha * 0.6);
  cairo_pattern_add_color_stop_rgba(g, 1, c.r, c.g, c.b, 0);
  cairo_set_source(cr, g);
  cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
  cairo_fill(cr);
  cairo_pattern_destroy(g);
  cairo_restore(cr);
}

// Every colour of a painted type shares one box, so all its colours sit at the same place and its paint
// canvas (Mask/<name>.png) covers each of them exactly.
struct Box { double x0, y0, x1, y1; };
// Gives left, top, right and bottom in design pixels. The boxes are all centred on x = 375, for
// example (322 + 428) / 2, so a pair of features is framed evenly. Strokes that reach outside a
// box are lost in the crop, so widen the box when a shape grows.
Box paintBox(int type) {
  switch (type) {
    case Blush: return {322, 198, 428, 246};
    case Eyebrows: return {326, 154, 424, 186};
    case Eyeshadow: return {324, 164, 426, 206};
    case Lips: return {350, 228, 400, 258};
    default: return {322, 164, 428, 212};  // mascara
  }
}

// Pulls the palette's main colour towards a shade that suits the feature, so an arbitrary palette
// still gives plausible lips or cheeks. Brows start from the hair colour for the same seed, asked
// for with a tint amount of 0, and then blend with the main colour. Eyeshadow takes the default
// branch and keeps the main colour as it is.
Col makeupColour(int type, const Look& L) {
  switch (type) {
    case Lips: return detail::mix(L.main, {0.85, 0.12, 0.25, 1}, 0.35);
    case Blush: return detail::mix(L.main, {1.0, 0.45, 0.5, 1}, 0.5);
    case Eyebrows: return detail::mix(hairColour(L.seed, L.main, 0), L.main, 0.2);
    case Mascara: return detail::mix({0.08, 0.06, 0.08, 1}, L.main, 0.45);
    default: return L.main;
  }
}

// Draws the tool standing upright in a 72 by 236 picture, centred on x = 36. Parts are painted
// from the handle upwards and overlap by a few pixels, so a later part hides the end of the one
// beneath it.
Picture toolPicture(int type, Col c) {
  const int W = 72, H = 236;
  detail::Surface s(0, 0, W, H, 1);
  cairo_t* cr = s.cr();
  double cx = W / 2.0;
  // Paints one bar of the tool. The gradient runs across the width, dark to light at 35% and back
  // to dark, which makes a flat rectangle read as a cylinder. The path is kept after the fill for
  // the outline and then emptied, so the next shape does not include this bar.
  auto body = [&](double y0, double y1, double hw, Col col) {
    detail::roundRect(cr, cx - hw, y0, hw * 2, y1 - y0, hw * 0.5);
    cairo_pattern_t* g = cairo_pattern_create_linear(cx - hw, 0, cx + hw, 0);
    Col l = lighten(col, 0.4), d = darken(col, 0.3);
    cairo_pattern_add_color_stop_rgb(g, 0, d.r, d.g, d.b);
    cairo_pattern_add_color_stop_rgb(g, 0.35, l.r, l.g, l.b);
    cairo_pattern_add_color_stop_rgb(g, 1, d.r, d.g, d.b);
    cairo_set_source(cr, g);
    cairo_fill_preserve(cr);
    cairo_pattern_destroy(g);
    detail::strokeOutline(cr, darken(col, 0.55), 1.5);
    cairo_new_path(cr);
  };
  Col gold{0.9, 0.74, 0.36, 1}, dark{0.22, 0.2, 0.26, 1};
  switch (type) {
    case Blush:  // fluffy powder brush
      // The handle starts at 120 and the gold collar ends at 126, so the collar covers the joint;
      // the bristles then reach down to 96, over the collar's top at 92.
      body(120, 230, 9, dark);
      body(92, 126, 12, gold);
      cairo_move_to(cr, cx - 12, 96);
      cairo_curve_to(cr, cx - 30, 60, cx - 24, 6, cx, 4);
      cairo_curve_to(cr, cx + 24, 6, cx + 30, 60, cx + 12, 96);
      cairo_close_path(cr);
      {
        cairo_pattern_t* g = cairo_pattern_create_linear(0, 4, 0, 96);
        Col t = c, b = {0.96, 0.9, 0.84, 1};
        cairo_pattern_add_color_stop_rgb(g, 0, t.r, t.g, t.b);
        cairo_pattern_add_color_stop_rgb(g, 0.55, b.r, b.g, b.b);
        cairo_pattern_add_color_stop_rgb(g, 1, darken(b, 0.15).r, darken(b, 0.15).g, darken(b, 0.15).b);
        cairo_set_source(cr, g);
        cairo_fill_preserve(cr);
        cairo_pattern_destroy(g);
      }
      detail::strokeOutline(cr, darken(c, 0.45), 1.5);
      break;
    case Eyebrows:  // pencil
      body(46, 232, 9, c);
      // The sharpened wood is a triangle whose base at 48 lies 2 below the top of the pencil's
      // body, leaving no gap between them.
      cairo_move_to(cr, cx - 9, 48);
      cairo_line_to(cr, cx, 8);
      cairo_line_to(cr, cx + 9, 48);
      cairo_close_path(cr);
      cairo_set_source_rgb(cr, 0.93, 0.8, 0.62);
      cairo_fill_preserve(cr);
      detail::strokeOutline(cr, {0.55, 0.4, 0.25, 1}, 1.3);
      cairo_new_path(cr);
      // The coloured lead shares the tip at y = 8. At y = 24 the wood is 9 * 16 / 40 = 3.6 wide on
      // each side, so the lead's 3.5 just stays inside it.
      cairo_move_to(cr, cx - 3.5, 24);
      cairo_line_to(cr, cx, 8);
      cairo_line_to(cr, cx + 3.5, 24);
      cairo_close_path(cr);
      detail::setColor(cr, darken(c, 0.2));
      cairo_fill(cr);
      break;
    case Eyeshadow:  // sponge applicator
      body(70, 232, 6, dark);
      // The stretch applies only while the circle is added to the path. Restoring before the
      // stroke keeps the outline equally thick all round. The ellipse spans y 6 to 74 and so
      // overlaps the handle, which starts at 70.
      cairo_save(cr);
      cairo_translate(cr, cx, 40);
      cairo_scale(cr, 12, 34);
      cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
      cairo_restore(cr);
      detail::setColor(cr, c);
      cairo_fill_preserve(cr);
      detail::strokeOutline(cr, darken(c, 0.45), 1.5);
      cairo_new_path(cr);
      cairo_arc(cr, cx - 4, 30, 3, 0, 2 * M_PI);
      cairo_set_source_rgba(cr, 1, 1, 1, 0.6);
      cairo_fill(cr);
      break;
    case Lips:  // lipstick
      body(110, 232, 16, dark);
      body(84, 116, 14, gold);
      // The left edge stops at 30 and the right one at 10, which gives the stick its slanted tip.
      // Its foot at 88 overlaps the collar, which starts at 84.
      cairo_move_to(cr, cx - 11, 88);
      cairo_line_to(cr, cx - 11, 30);
      cairo_line_to(cr, cx + 11, 10);
      cairo_line_to(cr, cx + 11, 88);
      cairo_close_path(cr);
      {
        cairo_pattern_t* g = cairo_pattern_create_linear(cx - 11, 0, cx + 11, 0);
        Col l = lighten(c, 0.35), d = darken(c, 0.25);
        cairo_pattern_add_color_stop_rgb(g, 0, d.r, d.g, d.b);
        cairo_pattern_add_color_stop_rgb(g, 0.4, l.r, l.g, l.b);
        cairo_pattern_add_color_stop_rgb(g, 1, d.r, d.g, d.b);
        cairo_set_source(cr, g);
        cairo_fill_preserve(cr);
        cairo_pattern_destroy(g);
      }
      detail::strokeOutline(cr, darken(c, 0.5), 1.4);
      break;
    default:  // mascara wand
      body(96, 232, 13, c);
      body(84, 100, 8, gold);
      // The rod is stroked on its own because the bristles need another width and colour, and a
      // single stroke has only one of each.
      cairo_move_to(cr, cx, 84);
      cairo_line_to(cr, cx, 50);
      cairo_set_line_width(cr, 3);
      cairo_set_source_rgb(cr, 0.3, 0.3, 0.32);
      cairo_stroke(cr);
      // Gives 12 bristles, at y 10 to 48.5, widest near y = 30 and shorter to both ends: the half
      // width is 8 - 20 * 0.12 = 5.6 at y = 10. They share one path, so the stroke after the loop
      // draws them together.
      for (double y = 10; y < 52; y += 3.5) {
        double hw = 8 - std::abs(y - 30) * 0.12;
        cairo_move_to(cr, cx - hw, y);
        cairo_line_to(cr, cx + hw, y + 2);
      }
      cairo_set_line_width(cr, 2.2);
      cairo_set_source_rgb(cr, 0.1, 0.08, 0.1);
      cairo_stroke(cr);
  }
  return detail::encodeSurface(s);
}

// Renders the 128-pixel thumbnail. Lips, brows and mascara show the feature itself enlarged, while
// the other types show a powder compact in the item's colour. Sizes are given on a 144 grid, and
// the first scale shrinks them by 128 / 144.
Picture makeupThumb(int type, Col c, int variant) {
  const int S = 128;
  detail::Surface s(0, 0, S, S, 1);
  cairo_t* cr = s.cr();
  cairo_scale(cr, S / 144.0, S / 144.0);  // drawn on a 144 grid
  double m = 72;
  if (type == Lips || type == Eyebrows || type == Mascara) {
    // The shape itself, enlarged.
    cairo_translate(cr, m, m);
    // Cairo applies the latest transform to the coordinates first. The translate in each branch
    // below therefore moves the feature to the origin, this scale enlarges it, and the earlier
    // translate puts it at the middle, 72, 72.
    double k = type == Lips ? 3.4 : 2.4;
    cairo_scale(cr, k, k);
    if (type == Lips) {
      cairo_translate(cr, -CX, -LIPS_Y);
      drawLips(cr, c, variant);
    } else if (type == Eyebrows) {
      cairo_translate(cr, -(CX + BROW_DX), -BROW_Y);
      drawBrows(cr, c, variant);
    } else {
      cairo_translate(cr, -(CX + EYE_DX), -(EYE_Y - 4));
      // The eye is only a backdrop here, so its iris is a fixed brown in the plain style. The
      // lashes are added by the mascara block at the end, on top of the eye.
      drawEyes(cr, {0.35, 0.25, 0.2, 1}, 0);
      cairo_save(cr);
      cairo_restore(cr);
    }
  } else {
    // A compact with a pressed powder pan.
    cairo_arc(cr, m, m, 60, 0, 2 * M_PI);
    cairo_pattern_t* g = cairo_pattern_create_linear(0, 12, 0, 132);
    cairo_pattern_add_color_stop_rgb(g, 0, 0.98, 0.9, 0.7);
    cairo_pattern_add_color_stop_rgb(g, 1, 0.78, 0.6, 0.3);
    cairo_set_source(cr, g);
    cairo_fill(cr);
    cairo_pattern_destroy(g);
    cairo_arc(cr, m, m, 50, 0, 2 * M_PI);
    // The gradient's inner circle is shifted 15 up and left of the pan's centre, which places the
    // light spot off-centre and makes the powder look lit from that side.
    cairo_pattern_t* p = cairo_pattern_create_radial(m - 15, m - 15, 4, m, m, 50);
    Col l = lighten(c, 0.35), d = darken(c, 0.15);
    cairo_pattern_add_color_stop_rgb(p, 0, l.r, l.g, l.b);
    cairo_pattern_add_color_stop_rgb(p, 1, d.r, d.g, d.b);
    cairo_set_source(cr, p);
    cairo_fill(cr);
    cairo_pattern_destroy(p);
    if (variant == 2 || type == Eyeshadow) {
      // The seed comes from variant and type alone, for example 2 * 31 + 16 = 78 for the third
      // blush, so the glitter does not move when the colour changes. Dots stay within 42 + 2 of
      // the centre, inside the pan's radius of 50.
      detail::Rng rng(uint32_t(variant * 31 + type));
      for (int i = 0; i < 18; ++i) {
        double a = rng.range(0, 2 * M_PI), r = rng.range(0, 42);
        cairo_arc(cr, m + std::cos(a) * r, m + std::sin(a) * r, rng.range(0.8, 2), 0, 2 * M_PI);
        cairo_set_source_rgba(cr, 1, 1, 1, 0.7);
        cairo_fill(cr);
      }
    }
  }
  if (type == Mascara) {
    // lashes over the eye in the mascara's colour
    cairo_identity_matrix(cr);
    cairo_scale(cr, S / 144.0, S / 144.0);
    cairo_translate(cr, m, m);
    cairo_scale(cr, 2.4, 2.4);
    cairo_translate(cr, -(CX + EYE_DX), -(EYE_Y - 4));
    // Nine lash roots run from the inner to the outer corner. The squared term is 1 at both ends
    // and 0 in the middle, so the roots at the corners sit 5 lower and follow the lid. Tips lean
    // further outwards as u grows, and variant 1 lifts them by 4 more.
    for (int i = 0; i < 9; ++i) {
      double u = i / 8.0;
      double x = CX + EYE_DX - EYE_HW + 3 + u * (2 * EYE_HW - 3);
      double y = EYE_Y - EYE_HH + 1 + std::pow(2 * u - 1, 2) * 5;
      cairo_move_to(cr, x, y);
      cairo_curve_to(cr, x + 1, y - 5, x + 3 + u * 3, y - 8, x + 4 + u * 5, y - 10 - (variant == 1) * 4);
    }
    detail::setColor(cr, c);
    cairo_set_line_width(cr, 1.3);
    cairo_stroke(cr);
  }
  return detail::encodeSurface(s);
}
}  // namespace

// Draws both eyes, mirrored about CX. The white, iris, pupil and highlights are painted inside a
// clip shaped like the eye; the lash lines and crease follow after the clip is lifted, since they
// run along and beyond its edge. Styles 1, 2 and 3 add a ringed iris, small stars or a heart
// pupil, and other values give the plain eye.
void drawEyes(cairo_t* cr, Col iris, int style) {
  for (int s : {-1, 1}) {
    double x = CX + s * EYE_DX, y = EYE_Y;
    cairo_save(cr);
    eyeAlmond(cr, x, y, s);
    cairo_pattern_t* w = cairo_pattern_create_linear(0, y - EYE_HH, 0, y + EYE_HH);
    cairo_pattern_add_color_stop_rgb(w, 0, 0.82, 0.8, 0.84);
    cairo_pattern_add_color_stop_rgb(w, 0.5, 1, 1, 1);
    cairo_set_source(cr, w);
    // The path has to survive the fill because the clip below reuses it. cairo_clip then empties
    // it, so the iris starts on a fresh path.
    cairo_fill_preserve(cr);
    cairo_pattern_destroy(w);
    cairo_clip(cr);
    double ix = x + s * 0.5, iy = y + 0.5, r = 9.6;
    cairo_arc(cr, ix, iy, r, 0, 2 * M_PI);
    // The light centre lies 2 below the middle of the iris, so the lower part glows and the upper
    // part darkens beneath the lid.
    cairo_pattern_t* g = cairo_pattern_create_radial(ix, iy + 2, 1, ix, iy, r);
    Col l = lighten(iris, 0.45), d = darken(iris, 0.45);
    cairo_pattern_add_color_stop_rgb(g, 0, l.r, l.g, l.b);
    cairo_pattern_add_color_stop_rgb(g, 0.7, iris.r, iris.g, iris.b);
    cairo_pattern_add_color_stop_rgb(g, 1, d.r, d.g, d.b);
    cairo_set_source(cr, g);
    cairo_fill(cr);
    cairo_pattern_destroy(g);
    if (style == 1) {  // limbal ring with spokes
      // Fourteen spokes, pi / 7 apart, complete the circle. They start at radius 4, just outside
      // the 3.9 pupil, and end at 7.4, under the inner edge of the ring stroked at 7.8 with width
      // 1.
      for (int k = 0; k < 14; ++k) {
        double a = k * M_PI / 7;
        cairo_move_to(cr, ix + std::cos(a) * 4, iy + std::sin(a) * 4);
        cairo_line_to(cr, ix + std::cos(a) * 7.4, iy + std::sin(a) * 7.4);
      }
      detail::setColor(cr, withAlpha(lighten(iris, 0.6), 0.8));
      cairo_set_line_width(cr, 0.6);
      cairo_stroke(cr);
      cairo_arc(cr, ix, iy, 7.8, 0, 2 * M_PI);
      detail::setColor(cr, darken(iris, 0.6));
      cairo_set_line_width(cr, 1);
      cairo_stroke(cr);
    }
    // pupil
    cairo_new_path(cr);
    if (style == 3) detail::heartPath(cr, ix, iy, 3.4);
    else cairo_arc(cr, ix, iy, 3.9, 0, 2 * M_PI);
    cairo_set_source_rgb(cr, 0.08, 0.05, 0.08);
    cairo_fill(cr);
    // lid shadow on the eyeball
    cairo_rectangle(cr, x - 20, y - 14, 40, 6);
    cairo_set_source_rgba(cr, 0.2, 0.1, 0.15, 0.18);
    cairo_fill(cr);
    // highlights
    cairo_arc(cr, ix - 3, iy - 3, 2.2, 0, 2 * M_PI);
    cairo_set_source_rgba(cr, 1, 1, 1, 0.95);
    cairo_fill(cr);
    cairo_arc(cr, ix + 2.5, iy + 3, 1.1, 0, 2 * M_PI);
    cairo_set_source_rgba(cr, 1, 1, 1, 0.8);
    cairo_fill(cr);
    // Places three stars in a zigzag: k = 0 at (-4, +3) from the iris centre, k = 1 at (0, -3) and
    // k = 2 at (4, +3).
    if (style == 2) {
      for (int k = 0; k < 3; ++k) {
        cairo_new_path(cr);
        detail::starPath(cr, ix - 4 + k * 4, iy + 3 - (k % 2) * 6, 1.3, 0.4, 4, 0);
        cairo_set_source_rgba(cr, 1, 1, 0.9, 0.95);
        cairo_fill(cr);
      }
    }
    // Lifts the clip. Without this the lash flick and the crease would be cut off at the eye's
    // edge, and the second eye would be clipped by the first.
    cairo_restore(cr);
    // upper lash line with a small flick, lower lash line
    double ox = x + s * EYE_HW, inx = x - s * (EYE_HW - 2);
    cairo_move_to(cr, inx, y + 1.5);
    cairo_curve_to(cr, inx + s * 5, y - EYE_HH - 1, ox - s * 8, y - EYE_HH - 2, ox, y - 2);
    cairo_line_to(cr, ox + s * 3.5, y - 5);
    cairo_set_source_rgb(cr, 0.16, 0.1, 0.12);
    cairo_set_line_width(cr, 2.2);
    cairo_stroke(cr);
    cairo_move_to(cr, ox - s * 2, y + 1);
    cairo_curve_to(cr, ox - s * 6, y + EYE_HH - 1, inx + s * 7, y + EYE_HH, inx + s * 2, y + 3);
    cairo_set_source_rgba(cr, 0.35, 0.2, 0.2, 0.6);
    cairo_set_line_width(cr, 0.8);
    cairo_stroke(cr);
    // lid crease
    cairo_move_to(cr, inx + s * 3, y - 7);
    cairo_curve_to(cr, inx + s * 9, y - EYE_HH - 5, ox - s * 8, y - EYE_HH - 6, ox - s * 1, y - 6);
    cairo_set_source_rgba(cr, 0.45, 0.28, 0.25, 0.45);
    cairo_set_line_width(cr, 0.8);
    cairo_stroke(cr);
  }
}

// Draws both brows, each as a filled shape with fine strokes over it. Style 1 flattens the arch to
// 2.5, style 2 raises it to 7, and style 3 keeps the normal 5 but thickens the brow from 4.4 to 6.
void drawBrows(cairo_t* cr, Col c, int style) {
  for (int s : {-1, 1}) {
    double in = CX + s * 9, out = CX + s * 43;
    double y = BROW_Y;
    double arch = style == 2 ? 7 : style == 1 ? 2.5 : 5;
    double thick = style == 3 ? 6 : 4.4;
    // The points follow the upper edge outwards to a single tail point and come back along the
    // lower edge. At the peak the offsets -0.35 and +0.55 leave 0.9 of thick, about 4 for the
    // normal brow, while the shared tail point tapers the end.
    std::vector<P> p = {{in, y + 2},
                        {in + s * 10, y - arch * 0.6 - thick * 0.5},
                        {in + s * 21, y - arch - thick * 0.35},
                        {out, y - arch * 0.2 + 3},
                        {in + s * 21, y - arch + thick * 0.55},
                        {in + s * 10, y - arch * 0.6 + thick * 0.7},
                        {in, y + 2 + thick}};
    smooth(cr, p, true, 0.8);
    // Runs from the inner end to the tail, so the mirrored brow fades the same way. The inner end
    // is the most transparent at 0.55, which softens the start of the brow.
    cairo_pattern_t* g = cairo_pattern_create_linear(in, 0, out, 0);
    cairo_pattern_add_color_stop_rgba(g, 0, c.r, c.g, c.b, 0.55);
    cairo_pattern_add_color_stop_rgba(g, 0.35, c.r, c.g, c.b, 0.95);
    cairo_pattern_add_color_stop_rgba(g, 1, c.r, c.g, c.b, 0.85);
    cairo_set_source(cr, g);
    cairo_fill(cr);
    cairo_pattern_destroy(g);
    // hair strokes
    for (int k = 0; k < 9; ++k) {
      double u = k / 8.0;
      double x = in + s * (2 + u * 28);
      // Follows the arch with a quarter sine that reaches its top at u = 1 / 1.4, about 0.71. The
      // cap holds it there for the remaining strokes, where an uncapped sine would start to fall
      // again.
      double yy = y + 2 - arch * std::sin(std::min(1.0, u * 1.4) * M_PI / 2) + thick * 0.5;
      cairo_move_to(cr, x, yy + 1.5);
      cairo_line_to(cr, x + s * 3, yy - 2);
    }
    detail::setColor(cr, withAlpha(darken(c, 0.3), 0.7));
    cairo_set_line_width(cr, 0.6);
    cairo_stroke(cr);
  }
}

// Draws the mouth around CX and LIPS_Y in layers: body gradient, optional ombre, outline, parting
// line, gloss. Style 1 strengthens the gloss, style 2 adds the ombre, and style 3 is 4 narrower on
// each side with slightly taller lips.
void drawLips(cairo_t* cr, Col c, int style) {
  double y = LIPS_Y, hw = style == 3 ? LIPS_HW - 4 : LIPS_HW;
  double up = style == 3 ? 6.5 : 6, low = style == 0 ? 8.5 : style == 3 ? 9 : 8;
  auto mouth = [&]() {
    cairo_move_to(cr, CX - hw, y);
    cairo_curve_to(cr, CX - hw * 0.6, y - up * 0.6, CX - hw * 0.35, y - up - 0.5, CX - 2.5, y - up);
    cairo_curve_to(cr, CX - 1, y - up + 0.5, CX + 1, y - up + 0.5, CX + 2.5, y - up);
    cairo_curve_to(cr, CX + hw * 0.35, y - up - 0.5, CX + hw * 0.6, y - up * 0.6, CX + hw, y);
    cairo_curve_to(cr, CX + hw * 0.6, y + low, CX - hw * 0.6, y + low, CX - hw, y);
    cairo_close_path(cr);
  };
  mouth();
  cairo_pattern_t* g = cairo_pattern_create_linear(0, y - up, 0, y + low);
  Col d = darken(c, 0.18), l = lighten(c, style == 2 ? 0.35 : 0.12);
  cairo_pattern_add_color_stop_rgb(g, 0, d.r, d.g, d.b);
  cairo_pattern_add_color_stop_rgb(g, 0.55, c.r, c.g, c.b);
  cairo_pattern_add_color_stop_rgb(g, 1, l.r, l.g, l.b);
  cairo_set_source(cr, g);
  cairo_fill_preserve(cr);
  cairo_pattern_destroy(g);
  if (style == 2) {  // ombre: deeper edges
    cairo_save(cr);
    // Keeps the path while clipping, since the outline stroke further down still needs it. Cairo's
    // save and restore cover the clip but not the path, so it reaches that stroke in every style.
    cairo_clip_preserve(cr);
    cairo_pattern_t* h = cairo_pattern_create_radial(CX, y, 2, CX, y, hw);
    // Lightens the centre, is fully clear at half the mouth's width and darkens towards the
    // corners. The paint call would cover the whole surface if the clip were not set.
    cairo_pattern_add_color_stop_rgba(h, 0, 1, 1, 1, 0.25);
    cairo_pattern_add_color_stop_rgba(h, 0.5, 1, 1, 1, 0);
    cairo_pattern_add_color_stop_rgba(h, 1, d.r * 0.6, d.g * 0.6, d.b * 0.6, 0.5);
    cairo_set_source(cr, h);
    cairo_paint(cr);
    cairo_pattern_destroy(h);
    cairo_restore(cr);
  }
  cairo_set_line_width(cr, 0.6);
  detail::setColor(cr, withAlpha(darken(c, 0.4), 0.8));
  cairo_stroke(cr);
  // the line between the lips
  cairo_move_to(cr, CX - hw + 0.5, y);
  cairo_curve_to(cr, CX - hw * 0.4, y + 1.2, CX + hw * 0.4, y + 1.2, CX + hw - 0.5, y);
  detail::setColor(cr, darken(c, 0.5));
  cairo_set_line_width(cr, 0.9);
  cairo_stroke(cr);
  // gloss
  double gl = style == 1 ? 0.85 : 0.45;
  // Only the path is built in the stretched space, giving a flat ellipse slightly left of centre
  // on the lower lip. Style 1 makes it wider, 5.5 against 3.5, and nearly twice as opaque.
  cairo_save(cr);
  cairo_translate(cr, CX - 3, y + low * 0.5);
  cairo_scale(cr, style == 1 ? 5.5 : 3.5, 1.4);
  cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
  cairo_restore(cr);
  cairo_set_source_rgba(cr, 1, 1, 1, gl);
  cairo_fill(cr);
}

// Must agree with the name tables in drawMakeup, which are indexed directly by variant. Adding a
// variant means raising the count, extending the table and handling the new number in the drawing
// code.
int makeupCount(int type) {
  switch (type) {
    case Blush: return 3;
    case Eyebrows: return 4;
    case Eyeshadow: return 3;
    case Lips: return 4;
    default: return 3;
  }
}

// Builds the pictures for one make-up item. v has to lie from 0 to makeupCount(type) - 1, because
// it picks the name straight from a table. A type without a case of its own is treated as mascara,
// matching the defaults in paintBox and makeupColour.
Drawn drawMakeup(int type, int v, const Look& L) {
  static const char* blushN[] = {"rosy blush", "contour blush", "sun-kissed blush"};
  static const char* browN[] = {"soft arch brows", "straight brows", "high arch brows", "bold brows"};
  static const char* shadowN[] = {"soft eyeshadow", "smoky wing eyeshadow", "shimmer eyeshadow"};
  static const char* lipN[] = {"full lips", "glossy lips", "ombre lips", "pout lips"};
  static const char* mascN[] = {"natural mascara", "dramatic mascara", "doll lashes"};
  Drawn out;
  Col c = makeupColour(type, L);
  out.front = makeSurface(type);
  cairo_t* cr = out.front->cr();
  switch (type) {
    case Blush:
      out.name = blushN[v];
      for (int s : {-1, 1}) {
        if (v == 0) radialBlob(cr, CX + s * CHEEK_DX, CHEEK_Y, 16, 10, c, 0.7);
        // The angle changes sign with s, so the two streaks, tilted by about 26 degrees, mirror
        // each other across the face.
        if (v == 1) radialBlob(cr, CX + s * (CHEEK_DX + 6), CHEEK_Y - 4, 20, 7, c, 0.65, s * -0.45);
        if (v == 2) {
          radialBlob(cr, CX + s * CHEEK_DX, CHEEK_Y, 15, 9, c, 0.6);
          radialBlob(cr, CX + s * 8, CHEEK_Y - 6, 12, 5, c, 0.45);
        }
      }
      if (v == 2) {  // freckles
        // Seeding from the look repeats the same freckles whenever the item is drawn again. Even
        // and odd i alternate sides, giving eight freckles on each.
        detail::Rng rng(L.seed);
        for (int i = 0; i < 16; ++i) {
          int s = i % 2 ? 1 : -1;
          cairo_arc(cr, CX + s * rng.range(8, 34), CHEEK_Y - 6 + rng.range(-3, 5), rng.range(0.4, 0.8), 0, 2 * M_PI);
          detail::setColor(cr, withAlpha(darken(c, 0.45), 0.6));
          cairo_fill(cr);
        }
      }
      break;
    case Eyebrows:
      out.name = browN[v];
      drawBrows(cr, c, v);
      break;
    case Eyeshadow:
      out.name = shadowN[v];
      for (int s : {-1, 1}) {
        double x = CX + s * EYE_DX, y = EYE_Y;
        // Variant 1 pushes the outer corner 9 past the eye instead of 3, and the curve below lifts
        // it to y - 9 instead of y - 4; together these form the wing.
        double ox = x + s * (EYE_HW + (v == 1 ? 9 : 3)), ix = x - s * (EYE_HW - 1);
        cairo_move_to(cr, ix, y + 1);
        cairo_curve_to(cr, ix + s * 3, y - 12, ox - s * 10, y - 20, ox, y - (v == 1 ? 9 : 4));
        cairo_curve_to(cr, ox - s * 6, y - 2, ix + s * 8, y - 8, ix, y + 1);
        cairo_close_path(cr);
        // Runs upwards from the lash line, so the colour is strongest at the lid and has faded out
        // by y - 20.
        cairo_pattern_t* g = cairo_pattern_create_linear(0, y - 2, 0, y - 20);
        Col deep = v == 1 ? darken(c, 0.35) : c;
        cairo_pattern_add_color_stop_rgba(g, 0, deep.r, deep.g, deep.b, 0.9);
        cairo_pattern_add_color_stop_rgba(g, 0.6, c.r, c.g, c.b, 0.6);
        cairo_pattern_add_color_stop_rgba(g, 1, c.r, c.g, c.b, 0.0);
        cairo_set_source(cr, g);
        cairo_fill(cr);
        cairo_pattern_destroy(g);
        if (v == 2) {
          // Adding s + 5 gives 4 for one eye and 6 for the other, so each has its own sprinkle,
          // and the sum stays positive before the unsigned cast.
          detail::Rng rng(L.seed + uint32_t(s + 5));
          for (int i = 0; i < 14; ++i) {
            double px = x + rng.range(-12, 12), py = y - rng.range(5, 13);
            cairo_arc(cr, px, py, rng.range(0.3, 0.7), 0, 2 * M_PI);
            cairo_set_source_rgba(cr, 1, 1, 1, 0.9);
            cairo_fill(cr);
          }
        }
      }
      break;
    case Lips:
      out.name = lipN[v];
      drawLips(cr, c, v);
      break;
    default:
      out.name = mascN[v];
      for (int s : {-1, 1}) {
        double x = CX + s * EYE_DX, y = EYE_Y;
        int n = v == 1 ? 11 : 8;
        for (int i = 0; i < n; ++i) {
          double u = double(i) / (n - 1);
          // Runs from EYE_HW - 3 inside the centre to EYE_HW - 1 outside it. The lines below lower
          // the roots by up to 6 at the corners and lengthen the lashes outwards, from 4.5 to 7.5
          // normally and from 7 to 10 for variant 1.
          double lx = x - s * (EYE_HW - 3) + s * u * (2 * EYE_HW - 4);
          double ly = y - EYE_HH + 1.5 + std::pow(2 * u - 1, 2) * 6;
          double len = (v == 1 ? 7 : 4.5) + u * 3;
          cairo_move_to(cr, lx, ly);
          cairo_curve_to(cr, lx + s * 0.5, ly - len * 0.6, lx + s * (1 + u * 2), ly - len, lx + s * (2 + u * 4),
                         ly - len - 1);
        }
        // Variant 2 also gets five short lower lashes, listed from the outer corner inwards and
        // pointing down.
        if (v == 2)
          for (int i = 0; i < 5; ++i) {
            double u = i / 4.0;
            double lx = x + s * (EYE_HW - 4) - s * u * (2 * EYE_HW - 8);
            double ly = y + EYE_HH - 2 - std::pow(2 * u - 1, 2) * 3;
            cairo_move_to(cr, lx, ly);
            cairo_line_to(cr, lx + s * 0.6, ly + 3.2);
          }
      }
      // The loops only collect lashes, so this one stroke draws both eyes. Overlapping lashes
      // therefore do not build up into darker spots.
      detail::setColor(cr, c);
      cairo_set_line_width(cr, 0.8);
      cairo_stroke(cr);
  }
  Box b = paintBox(type);
  // Crops to the shared box instead of the painted bounds, which differ between variants.
  out.fixedBox = true;
  out.bx0 = b.x0, out.by0 = b.y0, out.bx1 = b.x1, out.by1 = b.y1;
  out.thumbTop = ThumbTop::ToolPicture;
  Picture tool = toolPicture(type, c);
  out.back.reset();
  // The thumbnail is drawn only when the callback runs, after this function has returned, so it
  // captures its values by copy. The tool picture above is rendered straight away.
  out.customThumb = [type, c, v] { return makeupThumb(type, c, v); };
  // The tool travels in `back` (see finish): keep it as a tiny surface-free picture.
  out.tool = std::make_shared<Picture>(std::move(tool));
  return out;
}

// ---------------------------------------------------------------- lenses (4x)
int lensCount() { return 4; }

// v serves as both the name index and the drawEyes style, so the order of the names must match the
// styles there, and v must stay below lensCount(). No fixed box is set, unlike for make-up.
Drawn drawLens(int v, const Look& L) {
  static const char* names[] = {"clear lenses", "starburst lenses", "sparkle lenses", "heart lenses"};
  Drawn out;
  out.name = names[v];
  out.front = makeSurface(20);
  Col iris = detail::mix(L.main, L.second, 0.25);
  drawEyes(out.front->cr(), iris, v);
  // Captures the blended iris and style by copy for a later call, so the thumbnail matches the
  // full picture. The transforms bring the eye at CX + EYE_DX to the centre, 64, 64, at 3.2 times
  // its size.
  out.customThumb = [iris, v] {
    const int S = 128;
    detail::Surface s(0, 0, S, S, 1);
    cairo_t* cr = s.cr();
    cairo_translate(cr, S / 2.0, S / 2.0);
    cairo_scale(cr, 3.2, 3.2);
    cairo_translate(cr, -(CX + EYE_DX), -EYE_Y);
    drawEyes(cr, iris, v);
    return detail::encodeSurface(s);
  };
  return out;
}

}  // namespace art::items
