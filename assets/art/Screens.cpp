// Match backgrounds, task covers, topic cards, event pictures and avatars.
#include <algorithm>
#include <cmath>

#include "assets/art/Items.h"

namespace art {
using namespace detail;
using body::CX;

namespace {
// Alpha is forced to 1, so palette colours always paint opaque; see-through tones are made later
// with withAlpha.
Col C(Rgba c) { Col k = toCol(c); k.a = 1; return k; }

// fillVertical leaves the rectangle as the current path, so the path is cleared here; otherwise
// the next shape drawn would include it.
void gradientRect(cairo_t* cr, double x, double y, double w, double h, Col a, Col b) {
  cairo_rectangle(cr, x, y, w, h);
  fillVertical(cr, a, b, y, y + h);
  cairo_new_path(cr);
}

// Scatters n sparkles with centres inside the box; their arms may reach past it. Sizes run from
// 0.35 * rmax to rmax, so rmax 10 gives 3.5 to 10. The generator is local, so the scatter takes no
// numbers from a caller's own Rng.
void sparkles(cairo_t* cr, double x0, double y0, double x1, double y1, int n, uint32_t seed, double rmax) {
  Rng rng(seed);
  for (int i = 0; i < n; ++i)
    sparkle(cr, rng.range(x0, x1), rng.range(y0, y1), rng.range(rmax * 0.35, rmax), {1, 1, 1, rng.range(0.5, 0.95)});
}

// A wallpaper of the motif at low contrast over the current clip.
void wallpaper(cairo_t* cr, int motif, Col base, double x0, double y0, double x1, double y1, double cell,
               uint32_t seed) {
  // Zero or a negative motif means a plain surface, and the current path is then left as it was.
  if (motif <= 0) return;
  cairo_rectangle(cr, x0, y0, x1 - x0, y1 - y0);
  // One tone is a little lighter than the base and one a little darker, both about half
  // transparent, which keeps the pattern behind whatever is drawn over it.
  Col a = withAlpha(lighten(base, 0.35), 0.5), b = withAlpha(darken(base, 0.12), 0.4);
  drawMotif(cr, motif, a, b, x0, y0, x1, y1, cell, seed);
  cairo_new_path(cr);
}

// A little dress: straps, a sweetheart bodice, a cinched waist and a flared, scalloped skirt.
void dressShape(cairo_t* cr, double x, double y, double r) {
  // Only builds the path; the caller picks the colour and fills or strokes it. The dress spans r
  // above and below y, with the waist at 0.2 r above the centre: y 180 and r 95 give a top at 85,
  // a waist at 161 and a hem at 275.
  double top = y - r, waist = y - r * 0.2, hem = y + r;
  cairo_new_sub_path(cr);
  cairo_move_to(cr, x - r * 0.22, top);
  cairo_line_to(cr, x - r * 0.16, top);
  cairo_line_to(cr, x - r * 0.12, y - r * 0.62);
  cairo_curve_to(cr, x - r * 0.06, y - r * 0.66, x - r * 0.02, y - r * 0.62, x, y - r * 0.56);
  cairo_curve_to(cr, x + r * 0.02, y - r * 0.62, x + r * 0.06, y - r * 0.66, x + r * 0.12, y - r * 0.62);
  cairo_line_to(cr, x + r * 0.16, top);
  cairo_line_to(cr, x + r * 0.22, top);
  cairo_line_to(cr, x + r * 0.24, y - r * 0.55);
  cairo_curve_to(cr, x + r * 0.26, y - r * 0.4, x + r * 0.18, waist, x + r * 0.17, waist);
  cairo_curve_to(cr, x + r * 0.4, y + r * 0.2, x + r * 0.7, y + r * 0.6, x + r * 0.8, hem);
  // The hem runs from right to left so that it joins the right side of the skirt to the left one
  // in a single outline. Five scallops share the 1.6 r width, 0.32 r each, and sag slightly below
  // the hem line.
  int n = 5;
  for (int i = 0; i < n; ++i) {
    double x0 = x + r * 0.8 - i * r * 1.6 / n, x1 = x0 - r * 1.6 / n;
    cairo_curve_to(cr, x0 - r * 0.04, hem + r * 0.1, x1 + r * 0.04, hem + r * 0.1, x1, hem);
  }
  cairo_curve_to(cr, x - r * 0.7, y + r * 0.6, x - r * 0.4, y + r * 0.2, x - r * 0.17, waist);
  cairo_curve_to(cr, x - r * 0.18, waist, x - r * 0.26, y - r * 0.4, x - r * 0.24, y - r * 0.55);
  cairo_close_path(cr);
}

// The big symbol of a motif, for cards and badges.
void emblem(cairo_t* cr, int motif, double x, double y, double r, Col c) {
  // Drops any path left by the caller, which the fills below would otherwise paint too. The colour
  // is set once here and shared by the cases.
  cairo_new_path(cr);
  setColor(cr, c);
  // Motifs repeat every ten: 13 draws the stripes of 3, while 0, 10, 20 and negative numbers reach
  // the default dress.
  switch (motif % 10) {
    case 1: flowerPath(cr, x, y, r, 6, 0.2); cairo_fill(cr); setColor(cr, {1, 0.9, 0.5, 1}); cairo_arc(cr, x, y, r * 0.25, 0, 2 * M_PI); cairo_fill(cr); break;
    case 2: starPath(cr, x, y, r, 0.45, 5, 0); cairo_fill(cr); break;
    // Five bars, each 0.24 r high and 0.36 r apart, leave gaps of 0.12 r and together span 0.84 r
    // above and below the centre.
    case 3: for (int i = -2; i <= 2; ++i) cairo_rectangle(cr, x - r, y + i * r * 0.36 - r * 0.12, 2 * r, r * 0.24); cairo_fill(cr); break;
    // Six dots sit on a ring and the seventh, with rr at 0, in the middle. A new sub-path before
    // each arc stops cairo from joining the dots with straight lines.
    case 4: for (int i = 0; i < 7; ++i) { double a = i * 2 * M_PI / 6; double rr = i == 6 ? 0 : r * 0.62; cairo_new_sub_path(cr); cairo_arc(cr, x + std::cos(a) * rr, y + std::sin(a) * rr, r * 0.24, 0, 2 * M_PI); } cairo_fill(cr); break;
    case 5: heartPath(cr, x, y, r * 0.8); cairo_fill(cr); break;
    case 6: snowflake(cr, x, y, r, r * 0.12); break;
    case 7: leafPath(cr, x, y, r * 1.8, -0.7); cairo_fill(cr); break;
    // Eight outlined circles centred on a ring of 0.6 r overlap into a lattice. They reach 0.95 r
    // plus half the line width, so they stay within r.
    case 8: cairo_set_line_width(cr, r * 0.08); for (int i = 0; i < 8; ++i) { double a = i * M_PI / 4; cairo_new_sub_path(cr); cairo_arc(cr, x + std::cos(a) * r * 0.6, y + std::sin(a) * r * 0.6, r * 0.35, 0, 2 * M_PI); } cairo_stroke(cr); break;
    // Keeps the cells where i + j is even: the four corners and the centre of a three by three
    // grid.
    case 9: for (int i = 0; i < 3; ++i) for (int j = 0; j < 3; ++j) if ((i + j) % 2 == 0) cairo_rectangle(cr, x - r + i * r * 0.667, y - r + j * r * 0.667, r * 0.667, r * 0.667); cairo_fill(cr); break;
    default:
      dressShape(cr, x, y, r);
      cairo_fill(cr);
  }
}

// A small fashion icon (dress, bag, heel, hat, lipstick) for task covers.
void fashionIcon(cairo_t* cr, int kind, double x, double y, double s, Col c, Col line) {
  cairo_new_path(cr);
  // The dress, the shoe and the default only build a path and share the fill and outline after the
  // switch. The bag and the hat have several layers in different colours, so they paint themselves
  // and return. A negative kind would land in the default, which is why callers that take a
  // variant wrap it first.
  switch (kind % 5) {
    case 0:
      dressShape(cr, x, y, s);
      break;
    case 1:  // handbag: a trapezoid body, a flap and a slim handle
      cairo_move_to(cr, x - s * 0.55, y - s * 0.25);
      cairo_line_to(cr, x + s * 0.55, y - s * 0.25);
      cairo_line_to(cr, x + s * 0.8, y + s * 0.75);
      cairo_line_to(cr, x - s * 0.8, y + s * 0.75);
      cairo_close_path(cr);
      setColor(cr, c);
      cairo_fill_preserve(cr);
      setColor(cr, line);
      cairo_set_line_width(cr, s * 0.06);
      cairo_stroke(cr);
      cairo_move_to(cr, x - s * 0.35, y - s * 0.25);
      cairo_curve_to(cr, x - s * 0.35, y - s * 0.95, x + s * 0.35, y - s * 0.95, x + s * 0.35, y - s * 0.25);
      cairo_set_line_width(cr, s * 0.09);
      cairo_stroke(cr);
      // The flap goes over the finished body, in a darker shade so that it stands out, and the
      // clasp goes on top of it. Each stroke empties the path, so the next part starts clean.
      cairo_move_to(cr, x - s * 0.6, y - s * 0.2);
      cairo_line_to(cr, x + s * 0.6, y - s * 0.2);
      cairo_line_to(cr, x + s * 0.5, y + s * 0.2);
      cairo_line_to(cr, x, y + s * 0.32);
      cairo_line_to(cr, x - s * 0.5, y + s * 0.2);
      cairo_close_path(cr);
      setColor(cr, darken(c, 0.12));
      cairo_fill_preserve(cr);
      setColor(cr, line);
      cairo_set_line_width(cr, s * 0.05);
      cairo_stroke(cr);
      cairo_arc(cr, x, y + s * 0.26, s * 0.09, 0, 2 * M_PI);
      setColor(cr, {1, 0.85, 0.4, 1});
      cairo_fill(cr);
      return;
    case 2:
      // A shoe in profile with the toe at the left; the narrow heel at the right goes down to 0.9
      // s below the centre, lower than the sole at the toe.
      cairo_move_to(cr, x - s * 0.8, y + s * 0.6);
      cairo_curve_to(cr, x - s * 0.2, y + s * 0.5, x + s * 0.1, y - s * 0.2, x + s * 0.5, y - s * 0.7);
      cairo_line_to(cr, x + s * 0.8, y - s * 0.5);
      cairo_line_to(cr, x + s * 0.75, y + s * 0.9);
      cairo_line_to(cr, x + s * 0.62, y + s * 0.9);
      cairo_line_to(cr, x + s * 0.6, y + s * 0.1);
      cairo_curve_to(cr, x + s * 0.2, y + s * 0.4, x, y + s * 0.8, x - s * 0.8, y + s * 0.8);
      cairo_close_path(cr);
      break;
    case 3: {  // sun hat: a wide brim, a round crown and a ribbon
      // The scale turns a unit circle into the brim's ellipse. It is undone before the outline is
      // stroked, because cairo scales the pen as well and the line would come out uneven; the path
      // itself survives the restore.
      cairo_save(cr);
      cairo_translate(cr, x, y + s * 0.25);
      cairo_scale(cr, s * 1.05, s * 0.3);
      cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
      cairo_restore(cr);
      setColor(cr, c);
      cairo_fill_preserve(cr);
      setColor(cr, line);
      cairo_set_line_width(cr, s * 0.05);
      cairo_stroke(cr);
      cairo_move_to(cr, x - s * 0.5, y + s * 0.22);
      cairo_curve_to(cr, x - s * 0.55, y - s * 0.75, x + s * 0.55, y - s * 0.75, x + s * 0.5, y + s * 0.22);
      cairo_curve_to(cr, x + s * 0.2, y + s * 0.32, x - s * 0.2, y + s * 0.32, x - s * 0.5, y + s * 0.22);
      cairo_close_path(cr);
      setColor(cr, lighten(c, 0.1));
      cairo_fill_preserve(cr);
      // The line width still holds from the brim's outline, so changing it there changes the
      // crown's edge too.
      setColor(cr, line);
      cairo_stroke(cr);
      cairo_move_to(cr, x - s * 0.52, y + s * 0.05);
      cairo_curve_to(cr, x - s * 0.2, y + s * 0.16, x + s * 0.2, y + s * 0.16, x + s * 0.52, y + s * 0.05);
      cairo_set_line_width(cr, s * 0.14);
      setColor(cr, line);
      cairo_stroke(cr);
      return;
    }
    default:
      // Two sub-paths, the tube and the slanted stick above it, which meet at y and get one common
      // fill and outline.
      roundRect(cr, x - s * 0.3, y, s * 0.6, s, s * 0.08);
      cairo_new_sub_path(cr);
      cairo_move_to(cr, x - s * 0.22, y);
      cairo_line_to(cr, x - s * 0.22, y - s * 0.6);
      cairo_line_to(cr, x + s * 0.22, y - s * 0.9);
      cairo_line_to(cr, x + s * 0.22, y);
      cairo_close_path(cr);
  }
  // The winding rule fills sub-paths that run the same way as one solid, without holes where they
  // overlap. The setting stays on the context after the return.
  cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
  setColor(cr, c);
  cairo_fill_preserve(cr);
  setColor(cr, line);
  cairo_set_line_width(cr, s * 0.06);
  cairo_stroke(cr);
}

// The outer line is 6 wide and centred 3 inside the edge, so it covers 0 to 6 and ends flush with
// the picture. The thin light line covers 8 to 10, which leaves a gap of 2 between them.
void cardFrame(cairo_t* cr, double w, double h, double r, Col edge) {
  roundRect(cr, 3, 3, w - 6, h - 6, r);
  setColor(cr, edge);
  cairo_set_line_width(cr, 6);
  cairo_stroke(cr);
  roundRect(cr, 9, 9, w - 18, h - 18, r - 5);
  setColor(cr, {1, 1, 1, 0.55});
  cairo_set_line_width(cr, 2);
  cairo_stroke(cr);
}
}  // namespace

// Paints one of five scenes from back to front over the whole canvas. Edges follow W and H, but
// many positions such as floor lines and arches are fixed numbers, so a new canvas size means
// going through those as well.
Picture drawBackground(const Palette& pal, int motif, int variant, uint32_t seed) {
  const double W = kCanvasWidth, H = kCanvasHeight;
  Surface s(0, 0, W, H, 1);
  cairo_t* cr = s.cr();
  Col m = C(pal.main), sec = C(pal.second), acc = C(pal.accent);
  Col wall = lighten(mix(m, sec, 0.3), 0.55);
  // Wraps any variant into 0 to 4, negatives included: 7 gives 2, and -1 gives -1, then 4. The
  // default case below is therefore reached only for 4.
  int v = ((variant % 5) + 5) % 5;
  // The scene number is part of the seed, so scenes sharing a seed draw different numbers. Only
  // the garden and the city take numbers from this generator; the wallpaper and sparkles get the
  // plain seed.
  Rng rng(seed * 7 + uint32_t(v));
  switch (v) {
    case 0: {  // boutique: wallpaper, wainscot, curtains, a warm floor
      gradientRect(cr, 0, 0, W, H, lighten(wall, 0.3), wall);
      // Motif 0 falls back to 4 here, so the boutique wall isn't left bare; the runway passes 0 on
      // and stays plain.
      wallpaper(cr, motif ? motif : 4, wall, 0, 0, W, 900, 70, seed);
      // The bands overlap on purpose of order: the wainscot hides the wallpaper's last 40 units,
      // and the floor at 1100 hides the wainscot's last 20, so no seam shows between them.
      gradientRect(cr, 0, 860, W, 260, darken(wall, 0.05), darken(wall, 0.15));
      for (double x = 40; x < W; x += 135) {
        roundRect(cr, x, 890, 100, 190, 8);
        setColor(cr, {1, 1, 1, 0.25});
        cairo_set_line_width(cr, 4);
        cairo_stroke(cr);
      }
      gradientRect(cr, 0, 1100, W, H - 1100, lighten(sec, 0.2), darken(sec, 0.2));
      for (int side : {-1, 1}) {  // curtains
        double x0 = side < 0 ? 0 : W;
        // sd points inwards from the edge: 1 for the left curtain, -1 for the right one. The same
        // offsets then draw both as mirror images, 170 wide at the top and 60 at the bottom.
        int sd = -side;
        cairo_move_to(cr, x0, 0);
        cairo_line_to(cr, x0 + sd * 170, 0);
        cairo_curve_to(cr, x0 + sd * 120, 300, x0 + sd * 40, 500, x0 + sd * 60, 1150);
        cairo_line_to(cr, x0, 1150);
        cairo_close_path(cr);
        fillCloth(cr, darken(m, 0.1), side < 0 ? 0 : W - 170, side < 0 ? 170 : W);
        cairo_new_path(cr);
      }
      // Comes after the curtains so that it covers their top edges.
      gradientRect(cr, 0, 0, W, 60, darken(m, 0.25), darken(m, 0.1));
      break;
    }
    case 1: {  // runway with spotlights
      gradientRect(cr, 0, 0, W, H, darken(m, 0.55), darken(sec, 0.35));
      wallpaper(cr, motif, darken(m, 0.5), 0, 0, W, 950, 90, seed);
      for (int i = 0; i < 3; ++i) {
        double x = 125 + i * 250;
        cairo_move_to(cr, x - 30, 0);
        cairo_line_to(cr, x + 30, 0);
        // Each beam widens from 60 to 400 and leans to the middle, keeping 0.3 of its offset from
        // CX. A lamp 250 to the right of CX lands 75 to the right, covering CX - 125 to CX + 275.
        // Beams are filled one by one, so they brighten where they cross.
        cairo_line_to(cr, CX + (x - CX) * 0.3 + 200, 1300);
        cairo_line_to(cr, CX + (x - CX) * 0.3 - 200, 1300);
        cairo_close_path(cr);
        cairo_pattern_t* g = cairo_pattern_create_linear(0, 0, 0, 1300);
        cairo_pattern_add_color_stop_rgba(g, 0, 1, 1, 0.95, 0.35);
        cairo_pattern_add_color_stop_rgba(g, 1, 1, 1, 0.95, 0.02);
        cairo_set_source(cr, g);
        cairo_fill(cr);
        cairo_pattern_destroy(g);
      }
      // The catwalk is painted after the beams and hides the part of them that falls on it; the
      // spot below puts light back on the floor.
      cairo_move_to(cr, 0, H);
      cairo_line_to(cr, 230, 1000);
      cairo_line_to(cr, 520, 1000);
      cairo_line_to(cr, W, H);
      cairo_close_path(cr);
      fillVertical(cr, darken(sec, 0.2), lighten(sec, 0.1), 1000, H);
      cairo_new_path(cr);
      cairo_pattern_t* spot = cairo_pattern_create_radial(CX, 1290, 10, CX, 1290, 260);
      cairo_pattern_add_color_stop_rgba(spot, 0, 1, 1, 1, 0.5);
      cairo_pattern_add_color_stop_rgba(spot, 1, 1, 1, 1, 0);
      cairo_set_source(cr, spot);
      // Paints the whole surface, but only the spot shows: past its outer circle a cairo gradient
      // keeps its last colour, which is fully transparent. A last stop with any alpha would tint
      // the entire scene.
      cairo_paint(cr);
      cairo_pattern_destroy(spot);
      sparkles(cr, 0, 0, W, 900, 40, seed, 10);
      break;
    }
    case 2: {  // garden: sky, clouds, hills, flowers
      gradientRect(cr, 0, 0, W, H, lighten(sec, 0.45), lighten(m, 0.6));
      for (int i = 0; i < 5; ++i) {
        double x = rng.range(0, W), y = rng.range(80, 500);
        // Four puffs at -54, -18, 18 and 54 around x; the odd ones are 14 higher and 10 larger.
        // They share one fill, so the overlaps don't turn more opaque than the rest.
        for (int k = 0; k < 4; ++k) {
          cairo_new_sub_path(cr);
          cairo_arc(cr, x + k * 36 - 54, y + (k % 2) * -14, 36 + (k % 2) * 10, 0, 2 * M_PI);
        }
        setColor(cr, {1, 1, 1, 0.85});
        cairo_fill(cr);
      }
      for (int i = 0; i < 3; ++i) {
        double y = 860 + i * 110;
        cairo_move_to(cr, 0, y + 60);
        cairo_curve_to(cr, W * 0.3, y - 60 + i * 20, W * 0.7, y + 80, W, y);
        cairo_line_to(cr, W, H);
        cairo_line_to(cr, 0, H);
        cairo_close_path(cr);
        Col g = mix({0.55, 0.8, 0.5, 1}, acc, 0.15);
        // Later hills lie lower and cover the earlier ones. The tops are lightened by 0.25, 0.13
        // and 0.01 and the bottoms darkened by 0, 0.08 and 0.16, so the nearest hill is the
        // deepest green.
        fillVertical(cr, lighten(g, 0.25 - i * 0.12), darken(g, i * 0.08), y - 60, H);
        cairo_new_path(cr);
      }
      for (int i = 0; i < 60; ++i) {
        double x = rng.range(0, W), y = rng.range(1000, H);
        cairo_new_path(cr);
        flowerPath(cr, x, y, rng.range(6, 12), 5, rng.range(0, 3));
        setColor(cr, i % 3 == 0 ? lighten(m, 0.2) : i % 3 == 1 ? acc : Col{1, 1, 1, 1});
        cairo_fill(cr);
      }
      break;
    }
    case 3: {  // city evening
      gradientRect(cr, 0, 0, W, H, mix(darken(sec, 0.3), m, 0.25), lighten(m, 0.35));
      // The first layer is the far skyline, 300 to 700 high and partly transparent. The second is
      // 150 lower and opaque, so the far roofs rise behind it. Buildings start at -20, so the row
      // is already under way at the left edge.
      for (int layer = 0; layer < 2; ++layer) {
        double x = -20;
        while (x < W) {
          double bw = rng.range(70, 140), bh = rng.range(300, 700) - layer * 150;
          // Buildings stand on 1120, 10 below the top of the street that is painted later, which
          // hides their feet.
          double top = 1120 - bh;
          cairo_rectangle(cr, x, top, bw, bh);
          setColor(cr, layer == 0 ? withAlpha(darken(sec, 0.45), 0.6) : darken(sec, 0.3));
          cairo_fill(cr);
          // Roughly 55 of 100 windows are lit and the others are not drawn at all. A building 100
          // wide gets columns at 12, 36 and 60. The draws share the generator with the building
          // sizes, so another window grid also changes every building after it.
          for (double wy = top + 20; wy < 1100; wy += 34)
            for (double wx = x + 12; wx < x + bw - 16; wx += 24)
              if (rng.uni() < 0.55) {
                cairo_rectangle(cr, wx, wy, 10, 16);
                setColor(cr, withAlpha(lighten(acc, 0.4), layer == 0 ? 0.35 : 0.8));
                cairo_fill(cr);
              }
          x += bw + rng.range(4, 20);
        }
      }
      gradientRect(cr, 0, 1110, W, H - 1110, darken(m, 0.25), darken(m, 0.45));
      sparkles(cr, 0, 0, W, 400, 30, seed, 6);
      break;
    }
    default: {  // ballroom: arches, chandeliers, checker floor
      gradientRect(cr, 0, 0, W, H, lighten(m, 0.5), lighten(sec, 0.3));
      wallpaper(cr, motif ? motif : 8, lighten(m, 0.45), 0, 0, W, 1000, 80, seed);
      for (int i = 0; i < 3; ++i) {
        double x = 60 + i * 230;
        cairo_move_to(cr, x, 1050);
        cairo_line_to(cr, x, 420);
        // With y pointing down, going from pi to 2 pi passes over the top, so the arc links the
        // left post to the right one and peaks at 335.
        cairo_arc(cr, x + 85, 420, 85, M_PI, 2 * M_PI);
        cairo_line_to(cr, x + 170, 1050);
        cairo_close_path(cr);
        fillVertical(cr, withAlpha(lighten(sec, 0.6), 0.8), withAlpha(lighten(m, 0.3), 0.8), 340, 1050);
        strokeOutline(cr, {1, 0.9, 0.6, 1}, 6);
        cairo_new_path(cr);
      }
      for (double y = 1050; y < H; y += 48)
        for (double x = 0; x < W; x += 96) {
          cairo_rectangle(cr, x + (int((y - 1050) / 48) % 2) * 48, y, 48, 48);
        }
      gradientRect(cr, 0, 1050, W, H - 1050, lighten(sec, 0.5), lighten(sec, 0.2));
      // Odd rows are shifted by one 48-unit tile: the row at 1098 starts at 48, the one at 1146 at
      // 0 again. The tiles are filled together in a translucent shade, so the floor's gradient
      // shows through.
      for (double y = 1050; y < H; y += 48)
        for (double x = 0; x < W; x += 96) cairo_rectangle(cr, x + (int((y - 1050) / 48) % 2) * 48, y, 48, 48);
      setColor(cr, withAlpha(darken(sec, 0.2), 0.35));
      cairo_fill(cr);
      for (double x : {150.0, 600.0}) {
        cairo_move_to(cr, x, 0);
        cairo_line_to(cr, x, 110);
        setColor(cr, {0.8, 0.65, 0.3, 1});
        cairo_set_line_width(cr, 3);
        cairo_stroke(cr);
        // Seven lights hang on the lower half of an ellipse, from 0.1 pi to 0.9 pi. The middle
        // one, k = 3, is straight below the centre at y 156.
        for (int k = 0; k < 7; ++k) {
          double a = M_PI * (0.1 + k * 0.8 / 6);
          sparkle(cr, x + std::cos(a) * 60, 120 + std::sin(a) * 36, 12, {1, 0.97, 0.8, 0.95});
        }
        cairo_arc(cr, x, 120, 14, 0, 2 * M_PI);
        setColor(cr, {1, 0.9, 0.55, 1});
        cairo_fill(cr);
      }
    }
  }
  return encodeSurface(s, true, true);
}

Picture drawTaskCover(const Palette& pal, int motif, int variant, uint32_t seed) {
  const double W = 320, H = 420;
  Surface s(0, 0, W, H, 1);
  cairo_t* cr = s.cr();
  Col m = C(pal.main), sec = C(pal.second), acc = C(pal.accent), trim = C(pal.trim);
  roundRect(cr, 0, 0, W, H, 28);
  cairo_save(cr);
  // The preserved path is both the clip and the shape of the background fill. Everything up to the
  // restore is cut to the rounded card, so wallpaper and ribbon can be drawn as plain rectangles.
  cairo_clip_preserve(cr);
  fillVertical(cr, lighten(m, 0.35), mix(m, sec, 0.4), 0, H);
  cairo_new_path(cr);
  wallpaper(cr, motif, lighten(m, 0.2), 0, 0, W, H, 46, seed);
  cairo_pattern_t* glow = cairo_pattern_create_radial(W / 2, 180, 10, W / 2, 180, 150);
  cairo_pattern_add_color_stop_rgba(glow, 0, 1, 1, 1, 0.75);
  cairo_pattern_add_color_stop_rgba(glow, 1, 1, 1, 1, 0);
  cairo_set_source(cr, glow);
  cairo_paint(cr);
  cairo_pattern_destroy(glow);
  int kind = ((variant % 5) + 5) % 5;
  fashionIcon(cr, kind, W / 2, 180, 95, lighten(acc, 0.1), darken(trim, 0.2));
  // The offset gives the sparkles a seed of their own, apart from the wallpaper's.
  sparkles(cr, 20, 20, W - 20, 320, 12, seed + 3, 12);
  // ribbon
  cairo_move_to(cr, 0, 330);
  cairo_curve_to(cr, W * 0.3, 310, W * 0.7, 350, W, 330);
  cairo_line_to(cr, W, H);
  cairo_line_to(cr, 0, H);
  cairo_close_path(cr);
  fillVertical(cr, trim, darken(trim, 0.25), 320, H);
  cairo_new_path(cr);
  for (int i = 0; i < 5; ++i) {
    cairo_new_path(cr);
    starPath(cr, W / 2 - 80 + i * 40, 378, 13, 0.45, 5, 0);
    setColor(cr, {1, 0.85, 0.3, 1});
    cairo_fill(cr);
  }
  cairo_restore(cr);
  cardFrame(cr, W, H, 28, darken(trim, 0.1));
  return encodeSurface(s);
}

Picture drawTopicCard(const Palette& pal, int motif, uint32_t seed) {
  const double W = 320, H = 420;
  Surface s(0, 0, W, H, 1);
  cairo_t* cr = s.cr();
  Col m = C(pal.main), sec = C(pal.second), acc = C(pal.accent), trim = C(pal.trim);
  roundRect(cr, 0, 0, W, H, 30);
  cairo_save(cr);
  cairo_clip_preserve(cr);
  fillVertical(cr, mix(m, sec, 0.2), darken(sec, 0.1), 0, H);
  cairo_new_path(cr);
  wallpaper(cr, motif, m, 0, 0, W, H, 52, seed);
  // rays
  for (int i = 0; i < 16; ++i) {
    double a = i * M_PI / 8;
    cairo_move_to(cr, W / 2, 190);
    cairo_line_to(cr, W / 2 + std::cos(a) * 400, 190 + std::sin(a) * 400);
    cairo_line_to(cr, W / 2 + std::cos(a + 0.15) * 400, 190 + std::sin(a + 0.15) * 400);
    cairo_close_path(cr);
  }
  setColor(cr, {1, 1, 1, 0.12});
  cairo_fill(cr);
  cairo_arc(cr, W / 2, 190, 108, 0, 2 * M_PI);
  // The inner circle is shifted 30 up and left of the disc's centre, which puts the highlight
  // off-centre and makes the disc look round.
  cairo_pattern_t* g = cairo_pattern_create_radial(W / 2 - 30, 160, 10, W / 2, 190, 108);
  Col l = lighten(acc, 0.6);
  cairo_pattern_add_color_stop_rgb(g, 0, l.r, l.g, l.b);
  cairo_pattern_add_color_stop_rgb(g, 1, acc.r, acc.g, acc.b);
  cairo_set_source(cr, g);
  cairo_fill_preserve(cr);
  cairo_pattern_destroy(g);
  strokeOutline(cr, {1, 1, 1, 0.9}, 6);
  cairo_new_path(cr);
  // Drawn after the disc's path is cleared, in a darkened main colour so that it reads against the
  // accent disc.
  emblem(cr, motif, W / 2, 190, 62, darken(m, 0.15));
  sparkles(cr, 20, 20, W - 20, 340, 14, seed + 11, 13);
  roundRect(cr, 30, 330, W - 60, 60, 30);
  fillVertical(cr, lighten(trim, 0.15), darken(trim, 0.15), 330, 390);
  strokeOutline(cr, {1, 1, 1, 0.8}, 3);
  cairo_new_path(cr);
  cairo_restore(cr);
  cardFrame(cr, W, H, 30, darken(trim, 0.05));
  return encodeSurface(s);
}

Picture drawEventBanner(const Palette& pal, int motif, uint32_t seed) {
  const double W = 690, H = 300;
  Surface s(0, 0, W, H, 1);
  cairo_t* cr = s.cr();
  Col m = C(pal.main), sec = C(pal.second), acc = C(pal.accent), trim = C(pal.trim);
  roundRect(cr, 0, 0, W, H, 34);
  cairo_save(cr);
  cairo_clip_preserve(cr);
  cairo_pattern_t* g = cairo_pattern_create_linear(0, 0, W, H);
  cairo_pattern_add_color_stop_rgb(g, 0, m.r, m.g, m.b);
  cairo_pattern_add_color_stop_rgb(g, 1, sec.r, sec.g, sec.b);
  cairo_set_source(cr, g);
  cairo_fill(cr);
  cairo_pattern_destroy(g);
  wallpaper(cr, motif, m, 0, 0, W, H, 60, seed);
  // From first to last the strokes narrow from 14 to 5 while their alpha rises from 0.12 to 0.21.
  // They start and end 20 outside the banner, so the clip hides the line ends.
  for (int i = 0; i < 4; ++i) {  // swooshes
    cairo_move_to(cr, -20, 200 + i * 30);
    cairo_curve_to(cr, 200, 120 + i * 40, 420, 320 - i * 20, W + 20, 140 + i * 25);
    setColor(cr, {1, 1, 1, 0.12 + i * 0.03});
    cairo_set_line_width(cr, 14 - i * 3);
    cairo_stroke(cr);
  }
  // trophy on the right
  double tx = 560, ty = 150;
  cairo_move_to(cr, tx - 60, ty - 80);
  cairo_line_to(cr, tx + 60, ty - 80);
  cairo_curve_to(cr, tx + 60, ty, tx + 30, ty + 25, tx + 10, ty + 30);
  cairo_line_to(cr, tx + 10, ty + 60);
  cairo_line_to(cr, tx + 40, ty + 85);
  cairo_line_to(cr, tx - 40, ty + 85);
  cairo_line_to(cr, tx - 10, ty + 60);
  cairo_line_to(cr, tx - 10, ty + 30);
  cairo_curve_to(cr, tx - 30, ty + 25, tx - 60, ty, tx - 60, ty - 80);
  cairo_close_path(cr);
  // The gradient runs across the cup, with its brightest stop left of the middle, for a metallic
  // sheen.
  cairo_pattern_t* gold = cairo_pattern_create_linear(tx - 60, 0, tx + 60, 0);
  cairo_pattern_add_color_stop_rgb(gold, 0, 0.85, 0.6, 0.15);
  cairo_pattern_add_color_stop_rgb(gold, 0.4, 1, 0.92, 0.55);
  cairo_pattern_add_color_stop_rgb(gold, 1, 0.8, 0.55, 0.12);
  cairo_set_source(cr, gold);
  cairo_fill_preserve(cr);
  cairo_pattern_destroy(gold);
  strokeOutline(cr, {0.55, 0.35, 0.05, 1}, 3);
  cairo_new_path(cr);
  for (int sd : {-1, 1}) {
    // The angles pick the half circle facing away from the cup: through the left for -1, through
    // the right for 1.
    cairo_arc(cr, tx + sd * 62, ty - 50, 22, sd < 0 ? M_PI * 0.5 : -M_PI * 0.5, sd < 0 ? M_PI * 1.5 : M_PI * 0.5);
    setColor(cr, {0.9, 0.7, 0.25, 1});
    cairo_set_line_width(cr, 7);
    cairo_stroke(cr);
  }
  emblem(cr, motif, tx, ty - 35, 26, acc);
  // seed is unsigned, so the remainder is already 0 to 4 and needs no wrapping.
  fashionIcon(cr, int(seed % 5), 150, 150, 80, lighten(acc, 0.2), darken(trim, 0.2));
  sparkles(cr, 10, 10, W - 10, H - 10, 22, seed + 5, 14);
  // ribbon label area at the bottom
  roundRect(cr, 40, 232, 380, 48, 24);
  fillVertical(cr, trim, darken(trim, 0.25), 232, 280);
  strokeOutline(cr, {1, 1, 1, 0.85}, 3);
  cairo_new_path(cr);
  cairo_restore(cr);
  cardFrame(cr, W, H, 34, {1, 1, 1, 0.9});
  return encodeSurface(s);
}

Picture drawEventIcon(const Palette& pal, int motif, uint32_t seed) {
  const double S = 160;
  Surface s(0, 0, S, S, 1);
  cairo_t* cr = s.cr();
  Col m = C(pal.main), acc = C(pal.accent), trim = C(pal.trim);
  // Twelve circles of radius 22 on a ring of 56 reach 78, just inside the half size of 80.
  // Neighbours are about 29 apart and so overlap into a closed scalloped edge; the disc of 62
  // covers the inner part.
  for (int i = 0; i < 12; ++i) {  // rosette edge
    double a = i * M_PI / 6;
    cairo_new_sub_path(cr);
    cairo_arc(cr, S / 2 + std::cos(a) * 56, S / 2 + std::sin(a) * 56, 22, 0, 2 * M_PI);
  }
  setColor(cr, trim);
  cairo_fill(cr);
  cairo_arc(cr, S / 2, S / 2, 62, 0, 2 * M_PI);
  cairo_pattern_t* g = cairo_pattern_create_radial(S / 2 - 20, S / 2 - 20, 5, S / 2, S / 2, 62);
  Col l = lighten(m, 0.5);
  cairo_pattern_add_color_stop_rgb(g, 0, l.r, l.g, l.b);
  cairo_pattern_add_color_stop_rgb(g, 1, m.r, m.g, m.b);
  cairo_set_source(cr, g);
  cairo_fill_preserve(cr);
  cairo_pattern_destroy(g);
  strokeOutline(cr, {1, 1, 1, 0.95}, 5);
  cairo_new_path(cr);
  emblem(cr, motif, S / 2, S / 2, 34, acc);
  sparkles(cr, 20, 20, S - 20, S - 20, 5, seed, 10);
  return encodeSurface(s);
}

Picture drawEventThumb(const Palette& pal, int motif, uint32_t seed) {
  const double W = 320, H = 200;
  Surface s(0, 0, W, H, 1);
  cairo_t* cr = s.cr();
  Col m = C(pal.main), sec = C(pal.second), acc = C(pal.accent), trim = C(pal.trim);
  roundRect(cr, 0, 0, W, H, 24);
  cairo_save(cr);
  cairo_clip_preserve(cr);
  fillVertical(cr, lighten(m, 0.2), mix(m, sec, 0.5), 0, H);
  cairo_new_path(cr);
  wallpaper(cr, motif, m, 0, 0, W, H, 40, seed);
  cairo_arc(cr, W / 2, H / 2 - 6, 62, 0, 2 * M_PI);
  setColor(cr, withAlpha(lighten(acc, 0.5), 0.9));
  cairo_fill(cr);
  emblem(cr, motif, W / 2, H / 2 - 6, 38, darken(m, 0.2));
  sparkles(cr, 10, 10, W - 10, H - 10, 10, seed + 9, 10);
  cairo_restore(cr);
  cardFrame(cr, W, H, 24, darken(trim, 0.05));
  return encodeSurface(s);
}

// ---------------------------------------------------------------- avatars
namespace {
// Draws in strict layers: back hair, body, top, face, cheeks, front hair, then the ring. Moving
// the first hair call after the body, or the last one before the face, would put hair on the wrong
// side of the head.
void portrait(cairo_t* cr, double S, int skin, int hair, Col hairCol, Col iris, Col bg, Col lips, Col top) {
  cairo_arc(cr, S / 2, S / 2, S / 2 - 2, 0, 2 * M_PI);
  cairo_save(cr);
  cairo_clip_preserve(cr);
  cairo_pattern_t* g = cairo_pattern_create_radial(S / 2, S * 0.35, 5, S / 2, S / 2, S * 0.6);
  Col l = lighten(bg, 0.5);
  cairo_pattern_add_color_stop_rgb(g, 0, l.r, l.g, l.b);
  cairo_pattern_add_color_stop_rgb(g, 1, bg.r, bg.g, bg.b);
  cairo_set_source(cr, g);
  cairo_fill(cr);
  cairo_pattern_destroy(g);
  // head and shoulders of the model, framed on the face
  double k = S / 250.0;
  // Moves the model's point (CX, 200) to the centre of the disc and shows 250 model units across
  // it. With S = 160 the scale is 0.64, so the shoulders at y 300 land at 144 and the lower part
  // of the top falls outside the picture.
  cairo_translate(cr, S / 2, S * 0.5);
  cairo_scale(cr, k, k);
  cairo_translate(cr, -CX, -200);
  items::drawHairPieces(cr, hair, hairCol, true);
  body::drawBody(cr, body::skinTone(skin));
  // a simple top
  cairo_move_to(cr, CX - 100, 340);
  cairo_curve_to(cr, CX - 90, 300, CX - 40, 300, CX - 28, 300);
  cairo_curve_to(cr, CX - 20, 330, CX + 20, 330, CX + 28, 300);
  cairo_curve_to(cr, CX + 40, 300, CX + 90, 300, CX + 100, 340);
  cairo_line_to(cr, CX + 110, 420);
  cairo_line_to(cr, CX - 110, 420);
  cairo_close_path(cr);
  fillCloth(cr, top, CX - 100, CX + 100);
  strokeOutline(cr, darken(top, 0.45), 1.6);
  cairo_new_path(cr);
  items::drawEyes(cr, iris, 0);
  // Brow and lip shapes follow from the hair number, so a hairstyle always comes with the same
  // pair.
  items::drawBrows(cr, darken(hairCol, 0.1), hair % 4);
  items::drawLips(cr, lips, hair % 3);
  cairo_save(cr);
  for (int s : {-1, 1}) {
    // The blush fades to zero alpha at radius 14, the same radius as the filled arc, so the cheek
    // has no visible edge.
    cairo_pattern_t* b = cairo_pattern_create_radial(CX + s * body::CHEEK_DX, body::CHEEK_Y, 1, CX + s * body::CHEEK_DX,
                                                     body::CHEEK_Y, 14);
    cairo_pattern_add_color_stop_rgba(b, 0, 1, 0.5, 0.55, 0.45);
    cairo_pattern_add_color_stop_rgba(b, 1, 1, 0.5, 0.55, 0);
    cairo_set_source(cr, b);
    cairo_arc(cr, CX + s * body::CHEEK_DX, body::CHEEK_Y, 14, 0, 2 * M_PI);
    cairo_fill(cr);
    cairo_pattern_destroy(b);
  }
  cairo_restore(cr);
  items::drawHairPieces(cr, hair, hairCol, false);
  // Ends both the clip and the model's scale. The ring is therefore measured in picture units and,
  // covering 74.5 to 79.5 from the centre at S = 160, hides the disc's edge at 78.
  cairo_restore(cr);
  cairo_arc(cr, S / 2, S / 2, S / 2 - 3, 0, 2 * M_PI);
  setColor(cr, {1, 1, 1, 0.95});
  cairo_set_line_width(cr, 5);
  cairo_stroke(cr);
}
}  // namespace

Picture drawAvatar(int index) {
  const double S = 160;
  Surface s(0, 0, S, S, 1);
  // Unsigned arithmetic wraps round on overflow, so any index gives a valid seed.
  uint32_t u = uint32_t(index) * 2654435761u + 12345u;
  Rng rng(u);
  // The casts keep the remainder from going negative. Skin steps by one per index and hair by one
  // and a half rounded down (0, 1, 3, 4, 6), so the two don't move in step.
  int skin = int(uint32_t(index) % uint32_t(body::skinToneCount()));
  int hair = int((uint32_t(index) / 2 + uint32_t(index)) % uint32_t(items::hairCount()));
  // The draws below share one sequence, so adding, removing or moving one changes the colours that
  // come after it for every avatar.
  Col hairCol = items::hairColour(uint32_t(index) * 3 + 1, hsv(rng.range(0, 360), 0.6, 0.8), rng.range(0, 0.35));
  Col iris = hsv(rng.range(0, 360), 0.55, 0.6);
  // Neighbouring indexes lie 47 degrees apart in hue, so avatars next to each other get clearly
  // different backgrounds; index 8 gives 376, which becomes 16.
  Col bg = hsv(double(index * 47 % 360), 0.35, 0.95);
  // The range crosses 360 to cover the reds on both sides of it, so hsv is handed hues up to 370.
  Col lips = hsv(rng.range(330, 370), 0.6, 0.85);
  Col top = hsv(rng.range(0, 360), 0.45, 0.9);
  portrait(s.cr(), S, skin, hair, hairCol, iris, bg, lips, top);
  return encodeSurface(s);
}

const std::vector<std::string>& namedAvatarNames() {
  // Built on the first call and kept until the program ends, so the returned reference stays
  // valid.
  static const std::vector<std::string> n = {"blank-picture-holder", "Layer-1", "Layer-3", "Layer-4", "Layer-5",
                                             "Layer-6",              "Layer-8", "Layer-9", "Layer-10"};
  return n;
}

Picture drawNamedAvatar(const std::string& name) {
  if (name.rfind("Layer-", 0) == 0) {
    // Layer-1 becomes avatar 107 and Layer-10 avatar 170. If no number follows the prefix, atoi
    // returns 0 and the result is avatar 100.
    int n = std::atoi(name.c_str() + 6);
    return drawAvatar(100 + n * 7);
  }
  // The placeholder: a soft silhouette on a neutral disc.
  const double S = 160;
  Surface s(0, 0, S, S, 1);
  cairo_t* cr = s.cr();
  cairo_arc(cr, S / 2, S / 2, S / 2 - 2, 0, 2 * M_PI);
  fillVertical(cr, {0.9, 0.9, 0.93, 1}, {0.78, 0.78, 0.84, 1}, 0, S);
  cairo_save(cr);
  // fillVertical kept the disc as the path; the clip takes it over and clears it, so the head
  // starts on an empty path.
  cairo_clip(cr);
  cairo_arc(cr, S / 2, S * 0.4, S * 0.18, 0, 2 * M_PI);
  setColor(cr, {1, 1, 1, 0.9});
  cairo_fill(cr);
  // The upper half of a circle centred on the bottom edge forms the shoulders. They peak at about
  // 102 and the head ends at about 93, which leaves a small gap as the neck.
  cairo_arc(cr, S / 2, S * 1.0, S * 0.36, M_PI, 2 * M_PI);
  cairo_fill(cr);
  cairo_restore(cr);
  cairo_arc(cr, S / 2, S / 2, S / 2 - 3, 0, 2 * M_PI);
  setColor(cr, {1, 1, 1, 0.95});
  cairo_set_line_width(cr, 5);
  cairo_stroke(cr);
  return encodeSurface(s);
}

}  // namespace art
