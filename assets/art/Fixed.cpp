// The pictures that are not per item: the model's parts, the paint canvases and the screen art.
#include <algorithm>
#include <cmath>

#include "assets/art/Items.h"

namespace art {
using namespace detail;
using body::CX;

namespace {
// Pads a drawn surface so its centre lands exactly on (cx, cy) in design pixels.
Picture encodeCentred(const Surface& s, double cx, double cy) {
  // Pixels with any alpha at all count as drawn here. The box and the centre are then compared in
  // picture pixels, so cx and cy are first shifted by the surface's origin and multiplied by its
  // scale.
  PixelBox b = opaqueBounds(s.surface());
  // A blank drawing gets a one-pixel box, so hw and hh stay at least 0.5 and the output surface
  // never has a zero size.
  if (b.empty()) b = {0, 0, 1, 1};
  double sc = s.scale();
  double pcx = (cx - s.x0()) * sc, pcy = (cy - s.y0()) * sc;
  // Takes the larger distance from the centre to either edge, so a box of that half size on both
  // sides still holds the whole drawing. With pcx 100 and ink from 40 to 140 the distances are 60
  // and 40, so hw is 60 and the picture spans 40 to 160, with 20 transparent columns on the right.
  double hw = std::max(pcx - b.x, b.x + b.w - pcx), hh = std::max(pcy - b.y, b.y + b.h - pcy);
  // Left and top round down and the far edges round up, so a fractional centre never cuts off a
  // drawn pixel. x0 and y0 can be negative when the drawing lies to one side of the centre.
  int x0 = int(std::floor(pcx - hw)), y0 = int(std::floor(pcy - hh));
  int w = int(std::ceil(pcx + hw)) - x0, h = int(std::ceil(pcy + hh)) - y0;
  // keep the centre exact when rounding made the box uneven
  if ((pcx - x0) * 2 != w) w = int(std::ceil((pcx - x0) * 2));
  // Doubling the distance from the top edge to the centre puts the centre at half the height. With
  // a distance of 60.5 the height becomes 121.
  if ((pcy - y0) * 2 != h) h = int(std::ceil((pcy - y0) * 2));
  cairo_surface_t* out = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
  cairo_t* cr = cairo_create(out);
  // The source is moved by minus the box origin, so pixel (x0, y0) lands on (0, 0). Where the box
  // reaches past the source, cairo paints nothing and the new surface stays transparent, which
  // gives the padding.
  cairo_set_source_surface(cr, s.surface(), -x0, -y0);
  cairo_paint(cr);
  cairo_destroy(cr);
  Picture p = encode(out);
  cairo_surface_destroy(out);
  return p;
}

[[maybe_unused]] items::Look neutralLook(Col main) {
  items::Look L;
  L.main = main;
  L.second = lighten(main, 0.2);
  L.accent = {1, 0.8, 0.85, 1};
  L.trim = darken(main, 0.25);
  return L;
}

// Collects the results of a run of picture writes. Paths are kept relative to root, in the order
// they were put.
struct Writer {
  std::filesystem::path root;
  std::vector<std::string> written;
  bool ok = true;
  void put(const std::string& rel, const Picture& p) {
    // A failed write does not stop the run. Its path is left out of written, which is how the
    // caller of writeFixedArt can tell.
    if (writePicture(p, root / rel)) written.push_back(rel);
    else ok = false;
  }
};

// ---------------------------------------------------------------- screen art pieces
Picture button(double W, double H, Col c) {
  Surface s(0, 0, W, H, 1);
  cairo_t* cr = s.cr();
  // The dark base is drawn first and reaches down to H - 2, while the face above it ends at H - 8.
  // For a 100 pixel high button that is 98 against 92, so a 6 pixel lip shows below the face and
  // gives it thickness.
  roundRect(cr, 2, 6, W - 4, H - 8, H * 0.42);
  setColor(cr, darken(c, 0.35));
  cairo_fill(cr);
  roundRect(cr, 2, 2, W - 4, H - 10, H * 0.42);
  fillVertical(cr, lighten(c, 0.3), c, 2, H - 8);
  strokeOutline(cr, darken(c, 0.3), 2.5);
  // fillVertical and strokeOutline both keep the path. Without this reset the white gloss would be
  // filled over the whole face as well as its own strip.
  cairo_new_path(cr);
  roundRect(cr, 12, 8, W - 24, (H - 10) * 0.38, H * 0.2);
  setColor(cr, {1, 1, 1, 0.35});
  cairo_fill(cr);
  return encodeSurface(s);
}

Picture panel(double W, double H) {
  Surface s(0, 0, W, H, 1);
  cairo_t* cr = s.cr();
  roundRect(cr, 4, 4, W - 8, H - 8, 36);
  fillVertical(cr, {1, 0.97, 0.98, 1}, {0.99, 0.9, 0.94, 1}, 0, H);
  strokeOutline(cr, {0.93, 0.55, 0.7, 1}, 6);
  cairo_new_path(cr);
  // The stitched line sits 10 pixels inside the frame, with its corner radius reduced from 36 to
  // 28 to follow the curve. The dash pattern is 8 pixels drawn and 6 skipped.
  roundRect(cr, 14, 14, W - 28, H - 28, 28);
  setColor(cr, {1, 1, 1, 0.9});
  cairo_set_line_width(cr, 2);
  double dash[] = {8, 6};
  cairo_set_dash(cr, dash, 2, 0);
  cairo_stroke(cr);
  return encodeSurface(s);
}

Picture header(double W, double H) {
  Surface s(0, 0, W, H, 1);
  cairo_t* cr = s.cr();
  Col c{0.95, 0.45, 0.62, 1};
  // sd mirrors one tail to both ends: for -1 the tail runs from x 0 to 70 with its notch at 22,
  // for 1 from W to W - 70 with the notch at W - 22. The band drawn afterwards starts at 40, so it
  // must come second to cover the inner 30 pixels of each tail.
  for (int sd : {-1, 1}) {  // ribbon tails
    double x = sd < 0 ? 0 : W;
    cairo_move_to(cr, x, 30);
    cairo_line_to(cr, x - sd * 70, 30);
    cairo_line_to(cr, x - sd * 70, H - 6);
    cairo_line_to(cr, x, H - 6);
    cairo_line_to(cr, x - sd * 22, (30 + H - 6) / 2);
    cairo_close_path(cr);
    setColor(cr, darken(c, 0.2));
    cairo_fill(cr);
  }
  roundRect(cr, 40, 6, W - 80, H - 22, 18);
  fillVertical(cr, lighten(c, 0.25), c, 6, H - 16);
  strokeOutline(cr, darken(c, 0.3), 3);
  cairo_new_path(cr);
  return encodeSurface(s);
}

// Both states share one size and outline, so they can be swapped without moving anything. The
// selected one differs in colour and has an added gloss strip.
Picture tab(bool on) {
  const double W = 130, H = 110;
  Surface s(0, 0, W, H, 1);
  cairo_t* cr = s.cr();
  Col c = on ? Col{0.98, 0.5, 0.68, 1} : Col{0.96, 0.9, 0.93, 1};
  roundRect(cr, 4, 4, W - 8, H - 8, 26);
  fillVertical(cr, lighten(c, 0.25), c, 4, H - 4);
  strokeOutline(cr, on ? darken(c, 0.3) : Col{0.85, 0.7, 0.78, 1}, 3);
  cairo_new_path(cr);
  if (on) {
    roundRect(cr, 14, 10, W - 28, 26, 13);
    setColor(cr, {1, 1, 1, 0.35});
    cairo_fill(cr);
  }
  return encodeSurface(s);
}

// Fills the current path with a horizontal gold gradient, brightest at 45% of the way from x0 to
// x1, and keeps the path so that an outline can follow. Callers that draw another shape without
// outlining must clear the path themselves. Past x0 and x1 the end colours continue.
void goldFill(cairo_t* cr, double x0, double x1) {
  cairo_pattern_t* g = cairo_pattern_create_linear(x0, 0, x1, 0);
  cairo_pattern_add_color_stop_rgb(g, 0, 0.9, 0.62, 0.12);
  cairo_pattern_add_color_stop_rgb(g, 0.45, 1, 0.9, 0.45);
  cairo_pattern_add_color_stop_rgb(g, 1, 0.85, 0.55, 0.1);
  cairo_set_source(cr, g);
  cairo_fill_preserve(cr);
  // The context holds its own reference to the pattern after cairo_set_source, so releasing ours
  // here does not invalidate it.
  cairo_pattern_destroy(g);
}

Picture coin() {
  const double S = 80;
  Surface s(0, 0, S, S, 1);
  cairo_t* cr = s.cr();
  // A darker disc of the same radius, 2 pixels lower, shows as a thin edge under the coin. It has
  // to be drawn before the gold face.
  cairo_arc(cr, S / 2, S / 2 + 2, 34, 0, 2 * M_PI);
  setColor(cr, {0.75, 0.45, 0.05, 1});
  cairo_fill(cr);
  cairo_arc(cr, S / 2, S / 2, 34, 0, 2 * M_PI);
  goldFill(cr, 6, S - 6);
  strokeOutline(cr, {0.7, 0.42, 0.05, 1}, 2.5);
  cairo_new_path(cr);
  cairo_arc(cr, S / 2, S / 2, 25, 0, 2 * M_PI);
  setColor(cr, {0.8, 0.5, 0.08, 0.6});
  cairo_set_line_width(cr, 2.5);
  cairo_stroke(cr);
  starPath(cr, S / 2, S / 2, 16, 0.45, 5, 0);
  setColor(cr, {1, 0.95, 0.7, 1});
  cairo_fill_preserve(cr);
  strokeOutline(cr, {0.8, 0.5, 0.08, 1}, 1.5);
  cairo_new_path(cr);
  cairo_arc(cr, S / 2 - 14, S / 2 - 16, 5, 0, 2 * M_PI);
  setColor(cr, {1, 1, 1, 0.75});
  cairo_fill(cr);
  return encodeSurface(s);
}

Picture cashGem() {
  const double S = 80;
  Surface s(0, 0, S, S, 1);
  cairo_t* cr = s.cr();
  std::vector<body::P> g = {{20, 18}, {60, 18}, {74, 34}, {40, 72}, {6, 34}};
  cairo_move_to(cr, g[0].x, g[0].y);
  for (auto& p : g) cairo_line_to(cr, p.x, p.y);
  cairo_close_path(cr);
  fillVertical(cr, {1, 0.6, 0.85, 1}, {0.8, 0.15, 0.5, 1}, 18, 72);
  strokeOutline(cr, {0.55, 0.05, 0.3, 1}, 2.5);
  // The facet lines reuse the outline's corners from g as literals: the line at y 34 joins the two
  // side corners, and the zigzag runs between the top edge at y 18 and that line. Moving a corner
  // in g means moving the matching points here.
  cairo_new_path(cr);
  cairo_move_to(cr, 6, 34);
  cairo_line_to(cr, 74, 34);
  cairo_move_to(cr, 20, 18);
  cairo_line_to(cr, 30, 34);
  cairo_line_to(cr, 40, 18);
  cairo_line_to(cr, 50, 34);
  cairo_line_to(cr, 60, 18);
  cairo_move_to(cr, 30, 34);
  cairo_line_to(cr, 40, 72);
  cairo_line_to(cr, 50, 34);
  setColor(cr, {1, 0.85, 0.95, 0.8});
  cairo_set_line_width(cr, 1.5);
  cairo_stroke(cr);
  cairo_move_to(cr, 22, 24);
  cairo_line_to(cr, 28, 30);
  setColor(cr, {1, 1, 1, 0.9});
  cairo_set_line_width(cr, 3);
  cairo_stroke(cr);
  return encodeSurface(s);
}

Picture lock() {
  const double S = 72;
  Surface s(0, 0, S, S, 1);
  cairo_t* cr = s.cr();
  // With y pointing down, the arc from pi to 2 pi is the upper half circle, ending on the right,
  // so the right leg can continue from it directly. The left leg needs its own stroke, which
  // reuses the colour and width set here. The body is drawn later from y 32 and hides the leg ends
  // at 36.
  cairo_arc(cr, S / 2, 28, 15, M_PI, 2 * M_PI);
  cairo_line_to(cr, S / 2 + 15, 36);
  setColor(cr, {0.6, 0.6, 0.68, 1});
  cairo_set_line_width(cr, 7);
  cairo_stroke(cr);
  cairo_move_to(cr, S / 2 - 15, 28);
  cairo_line_to(cr, S / 2 - 15, 36);
  cairo_stroke(cr);
  roundRect(cr, 12, 32, S - 24, 34, 8);
  goldFill(cr, 12, S - 12);
  strokeOutline(cr, {0.6, 0.38, 0.05, 1}, 2.5);
  cairo_new_path(cr);
  cairo_arc(cr, S / 2, 46, 5, 0, 2 * M_PI);
  cairo_move_to(cr, S / 2 - 2.5, 48);
  cairo_line_to(cr, S / 2 - 2.5, 57);
  cairo_line_to(cr, S / 2 + 2.5, 57);
  cairo_line_to(cr, S / 2 + 2.5, 48);
  setColor(cr, {0.45, 0.28, 0.05, 1});
  cairo_fill(cr);
  return encodeSurface(s);
}

// The item strip's remove cell: a hanger crossed out, in the strip's thumbnail size.
Picture removeItem() {
  const double S = 128, c = S / 2;
  Surface s(0, 0, S, S, 1);
  cairo_t* cr = s.cr();
  // hanger: hook, shoulders, bar
  cairo_arc(cr, c, 34, 10, M_PI, 2.4 * M_PI);
  // The shoulders start at the lowest point of the hook's circle, 34 + 10 = 44. A move rather than
  // a line begins a separate triangle, so closing it does not run back to the hook's start.
  cairo_move_to(cr, c, 44);
  cairo_line_to(cr, 22, 84);
  cairo_line_to(cr, S - 22, 84);
  cairo_close_path(cr);
  setColor(cr, {0.55, 0.55, 0.62, 1});
  cairo_set_line_width(cr, 6);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_stroke(cr);
  // the no-entry ring and slash over it
  cairo_arc(cr, c, c + 4, 52, 0, 2 * M_PI);
  setColor(cr, {0.93, 0.33, 0.45, 1});
  cairo_set_line_width(cr, 9);
  cairo_stroke(cr);
  // The slash runs from (28, 104) to (100, 32), so its middle is (64, 68), the ring's centre. Half
  // its length is about 51, and the 9 pixel ring covers radii 47.5 to 56.5, so both ends finish
  // inside the ring's band.
  cairo_move_to(cr, c - 36, c + 40);
  cairo_line_to(cr, c + 36, c - 32);
  cairo_stroke(cr);
  return encodeSurface(s);
}

Picture key(bool filled) {
  const double S = 96;
  Surface s(0, 0, S, S, 1);
  cairo_t* cr = s.cr();
  // The key is laid out along the x axis around the origin and turned 45 degrees, bow at the lower
  // left and teeth end at the upper right. cairo keeps the path through the restore, so the shape
  // stays rotated while the gold gradient below runs along the picture's own x axis.
  cairo_save(cr);
  cairo_translate(cr, S / 2, S / 2);
  cairo_rotate(cr, -M_PI / 4);
  cairo_new_path(cr);
  cairo_arc(cr, -20, 0, 16, 0, 2 * M_PI);
  // Starts the inner circle without a line from the outer one, which would otherwise become part
  // of the outline.
  cairo_new_sub_path(cr);
  cairo_arc_negative(cr, -20, 0, 7, 2 * M_PI, 0);
  cairo_rectangle(cr, -5, -5, 42, 10);
  cairo_rectangle(cr, 24, 5, 7, 12);
  cairo_rectangle(cr, 12, 5, 6, 9);
  cairo_restore(cr);
  // Even-odd filling turns the inner circle into the hole of the bow. It is set after the restore
  // because the fill rule belongs to the saved state and would be undone by it.
  cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
  if (filled) {
    goldFill(cr, 10, S - 10);
    strokeOutline(cr, {0.6, 0.38, 0.05, 1}, 2.5);
  } else {
    setColor(cr, {0.5, 0.45, 0.55, 0.35});
    cairo_fill_preserve(cr);
    strokeOutline(cr, {0.5, 0.45, 0.55, 0.6}, 2);
  }
  return encodeSurface(s);
}

Picture chest(bool open) {
  const double W = 220, H = 220;
  Surface s(0, 0, W, H, 1);
  cairo_t* cr = s.cr();
  Col wood{0.78, 0.32, 0.45, 1};
  // The glow is painted over the whole surface and fades to full transparency 100 pixels from its
  // centre, so it must come before the lid and the box to stay behind them.
  if (open) {
    cairo_pattern_t* glow = cairo_pattern_create_radial(W / 2, 100, 5, W / 2, 100, 100);
    cairo_pattern_add_color_stop_rgba(glow, 0, 1, 0.95, 0.6, 0.9);
    cairo_pattern_add_color_stop_rgba(glow, 1, 1, 0.95, 0.6, 0);
    cairo_set_source(cr, glow);
    cairo_paint(cr);
    cairo_pattern_destroy(glow);
    // lid tipped back
    cairo_move_to(cr, 30, 100);
    cairo_line_to(cr, 50, 30);
    cairo_line_to(cr, 170, 30);
    cairo_line_to(cr, 190, 100);
    cairo_close_path(cr);
    fillVertical(cr, darken(wood, 0.2), wood, 30, 100);
    strokeOutline(cr, darken(wood, 0.5), 3);
    cairo_new_path(cr);
  } else {
    cairo_move_to(cr, 24, 110);
    // The control points are at y 40 but the curve itself peaks at a quarter of 110 plus three
    // quarters of 40, which is 57.5.
    cairo_curve_to(cr, 24, 40, 196, 40, 196, 110);
    cairo_close_path(cr);
    fillVertical(cr, lighten(wood, 0.25), wood, 50, 110);
    strokeOutline(cr, darken(wood, 0.5), 3);
    cairo_new_path(cr);
    for (double x : {60.0, 160.0}) {
      cairo_rectangle(cr, x - 8, 58, 16, 52);
      goldFill(cr, x - 8, x + 8);
      cairo_new_path(cr);
    }
  }
  roundRect(cr, 24, 104, W - 48, 92, 10);
  fillVertical(cr, wood, darken(wood, 0.25), 104, 196);
  strokeOutline(cr, darken(wood, 0.5), 3);
  cairo_new_path(cr);
  for (double x : {60.0, 160.0}) {
    cairo_rectangle(cr, x - 8, 104, 16, 92);
    goldFill(cr, x - 8, x + 8);
    // goldFill keeps its path, so without this the second band's fill would also repaint the first
    // band with the wrong gradient span.
    cairo_new_path(cr);
  }
  roundRect(cr, 20, 100, W - 40, 16, 6);
  goldFill(cr, 20, W - 20);
  strokeOutline(cr, {0.6, 0.38, 0.05, 1}, 2);
  cairo_new_path(cr);
  roundRect(cr, W / 2 - 16, 108, 32, 36, 8);
  goldFill(cr, W / 2 - 16, W / 2 + 16);
  strokeOutline(cr, {0.6, 0.38, 0.05, 1}, 2);
  cairo_new_path(cr);
  cairo_arc(cr, W / 2, 122, 5, 0, 2 * M_PI);
  setColor(cr, {0.45, 0.25, 0.05, 1});
  cairo_fill(cr);
  if (open)
    for (int i = 0; i < 8; ++i) {
      // Eight coins 14 pixels apart, from x 60 to 158, whose heights cycle through 95, 85 and 75
      // to look like a heap. They are drawn last, so the lowest ones overlap the gold rim that
      // starts at y 100.
      double x = 60 + i * 14, y = 95 - (i % 3) * 10;
      cairo_arc(cr, x, y, 9, 0, 2 * M_PI);
      goldFill(cr, x - 9, x + 9);
      cairo_new_path(cr);
    }
  return encodeSurface(s);
}

Picture trophy(Col metal) {
  const double W = 140, H = 160;
  Surface s(0, 0, W, H, 1);
  cairo_t* cr = s.cr();
  double x = W / 2;
  for (int sd : {-1, 1}) {
    // cairo_arc runs towards increasing angles, so pi/2 to 3 pi/2 gives the left half circle and
    // -pi/2 to pi/2 the right one. Each handle therefore bulges away from the cup.
    cairo_arc(cr, x + sd * 44, 46, 18, sd < 0 ? M_PI * 0.5 : -M_PI * 0.5, sd < 0 ? M_PI * 1.5 : M_PI * 0.5);
    setColor(cr, darken(metal, 0.1));
    cairo_set_line_width(cr, 7);
    cairo_stroke(cr);
  }
  cairo_move_to(cr, x - 44, 16);
  cairo_line_to(cr, x + 44, 16);
  cairo_curve_to(cr, x + 44, 80, x + 20, 92, x + 8, 96);
  cairo_line_to(cr, x + 8, 118);
  cairo_line_to(cr, x - 8, 118);
  cairo_line_to(cr, x - 8, 96);
  cairo_curve_to(cr, x - 20, 92, x - 44, 80, x - 44, 16);
  cairo_close_path(cr);
  // The gradient is built from the metal argument instead of goldFill, so one shape serves gold,
  // silver and bronze.
  cairo_pattern_t* g = cairo_pattern_create_linear(x - 44, 0, x + 44, 0);
  Col l = lighten(metal, 0.5), d = darken(metal, 0.2);
  cairo_pattern_add_color_stop_rgb(g, 0, d.r, d.g, d.b);
  cairo_pattern_add_color_stop_rgb(g, 0.4, l.r, l.g, l.b);
  cairo_pattern_add_color_stop_rgb(g, 1, d.r, d.g, d.b);
  cairo_set_source(cr, g);
  cairo_fill_preserve(cr);
  cairo_pattern_destroy(g);
  strokeOutline(cr, darken(metal, 0.5), 2.5);
  cairo_new_path(cr);
  roundRect(cr, x - 32, 118, 64, 30, 6);
  setColor(cr, {0.45, 0.25, 0.35, 1});
  cairo_fill(cr);
  roundRect(cr, x - 20, 126, 40, 14, 3);
  setColor(cr, lighten(metal, 0.3));
  cairo_fill(cr);
  starPath(cr, x, 48, 16, 0.45, 5, 0);
  setColor(cr, {1, 1, 1, 0.85});
  cairo_fill(cr);
  return encodeSurface(s);
}

// Draws one 64 pixel icon chosen by number. The numbers are positions in the icons array of
// writeFixedArt, so the cases and that array must keep the same order. Any number without a case
// gives the crown.
Picture simpleIcon(int kind) {
  const double S = 64;
  Surface s(0, 0, S, S, 1);
  cairo_t* cr = s.cr();
  double c = S / 2;
  switch (kind) {
    case 0: {  // sparkle
      cairo_pattern_t* g = cairo_pattern_create_radial(c, c, 1, c, c, 30);
      cairo_pattern_add_color_stop_rgba(g, 0, 1, 1, 1, 0.9);
      cairo_pattern_add_color_stop_rgba(g, 1, 1, 1, 1, 0);
      cairo_set_source(cr, g);
      cairo_paint(cr);
      cairo_pattern_destroy(g);
      cairo_move_to(cr, c, 2);
      // Both control points of each curve sit 3 pixels from the centre, which pulls the sides
      // inwards and leaves four thin points.
      cairo_curve_to(cr, c + 3, c - 3, c + 3, c - 3, S - 2, c);
      cairo_curve_to(cr, c + 3, c + 3, c + 3, c + 3, c, S - 2);
      cairo_curve_to(cr, c - 3, c + 3, c - 3, c + 3, 2, c);
      cairo_curve_to(cr, c - 3, c - 3, c - 3, c - 3, c, 2);
      cairo_close_path(cr);
      setColor(cr, {1, 1, 0.95, 1});
      cairo_fill(cr);
      break;
    }
    case 1:
    case 2:  // star, empty star
      starPath(cr, c, c + 2, 28, 0.45, 5, 0);
      if (kind == 1) {
        goldFill(cr, 4, S - 4);
        strokeOutline(cr, {0.7, 0.42, 0.05, 1}, 2.5);
      } else {
        setColor(cr, {0.6, 0.55, 0.65, 0.35});
        cairo_fill_preserve(cr);
        strokeOutline(cr, {0.6, 0.55, 0.65, 0.8}, 2.5);
      }
      break;
    case 3:  // heart
      heartPath(cr, c, c, 24);
      fillVertical(cr, {1, 0.55, 0.7, 1}, {0.9, 0.2, 0.4, 1}, 8, 56);
      strokeOutline(cr, {0.6, 0.1, 0.25, 1}, 2.5);
      break;
    case 4:  // close (x)
    case 5:  // back arrow
    case 6:  // check
    case 7:  // play (rewarded ad)
    case 8:  // clock
    {
      cairo_arc(cr, c, c, 28, 0, 2 * M_PI);
      // The badge colour depends on the kind, and 5 and 8 share the final blue. The circle, its
      // shading and its white rim are common to all five, and only the white glyph on top differs.
      Col bg = kind == 4 ? Col{0.95, 0.35, 0.45, 1} : kind == 6 ? Col{0.35, 0.8, 0.45, 1}
               : kind == 7 ? Col{0.55, 0.4, 0.95, 1} : Col{0.4, 0.65, 0.95, 1};
      fillVertical(cr, lighten(bg, 0.3), bg, 4, 60);
      strokeOutline(cr, {1, 1, 1, 1}, 3);
      // The circle is still the current path after the outline. Left in place, it would be stroked
      // or filled again together with the glyph.
      cairo_new_path(cr);
      setColor(cr, {1, 1, 1, 1});
      cairo_set_line_width(cr, 6);
      if (kind == 4) {
        cairo_move_to(cr, c - 11, c - 11);
        cairo_line_to(cr, c + 11, c + 11);
        cairo_move_to(cr, c + 11, c - 11);
        cairo_line_to(cr, c - 11, c + 11);
        cairo_stroke(cr);
      } else if (kind == 5) {
        cairo_move_to(cr, c + 10, c);
        cairo_line_to(cr, c - 10, c);
        cairo_move_to(cr, c - 2, c - 9);
        cairo_line_to(cr, c - 11, c);
        cairo_line_to(cr, c - 2, c + 9);
        cairo_stroke(cr);
      } else if (kind == 6) {
        cairo_move_to(cr, c - 12, c);
        cairo_line_to(cr, c - 3, c + 9);
        cairo_line_to(cr, c + 12, c - 9);
        cairo_stroke(cr);
      } else if (kind == 7) {
        // The triangle reaches 7 pixels left of the centre but 13 right, so the average of its
        // corners is about a third of a pixel from the centre and it looks balanced in the circle.
        cairo_move_to(cr, c - 7, c - 12);
        cairo_line_to(cr, c + 13, c);
        cairo_line_to(cr, c - 7, c + 12);
        cairo_close_path(cr);
        cairo_fill(cr);
      } else {
        cairo_arc(cr, c, c, 15, 0, 2 * M_PI);
        cairo_set_line_width(cr, 3);
        cairo_stroke(cr);
        cairo_move_to(cr, c, c - 10);
        cairo_line_to(cr, c, c);
        cairo_line_to(cr, c + 7, c + 5);
        cairo_stroke(cr);
      }
      break;
    }
    default: {  // crown
      cairo_move_to(cr, 8, 48);
      cairo_line_to(cr, 6, 18);
      cairo_line_to(cr, 20, 32);
      cairo_line_to(cr, c, 10);
      cairo_line_to(cr, S - 20, 32);
      cairo_line_to(cr, S - 6, 18);
      cairo_line_to(cr, S - 8, 48);
      cairo_close_path(cr);
      goldFill(cr, 6, S - 6);
      strokeOutline(cr, {0.7, 0.42, 0.05, 1}, 2);
      cairo_new_path(cr);
      cairo_arc(cr, c, 38, 5, 0, 2 * M_PI);
      setColor(cr, {0.9, 0.2, 0.45, 1});
      cairo_fill(cr);
    }
  }
  return encodeSurface(s);
}

Picture giftBox() {
  const double S = 200;
  Surface s(0, 0, S, S, 1);
  cairo_t* cr = s.cr();
  Col box{0.55, 0.45, 0.95, 1}, rib{1, 0.55, 0.7, 1};
  roundRect(cr, 30, 80, 140, 110, 10);
  fillVertical(cr, box, darken(box, 0.25), 80, 190);
  strokeOutline(cr, darken(box, 0.45), 3);
  cairo_new_path(cr);
  roundRect(cr, 20, 60, 160, 34, 8);
  fillVertical(cr, lighten(box, 0.2), box, 60, 94);
  strokeOutline(cr, darken(box, 0.45), 3);
  cairo_new_path(cr);
  cairo_rectangle(cr, 88, 60, 24, 130);
  fillVertical(cr, lighten(rib, 0.2), rib, 60, 190);
  cairo_new_path(cr);
  // Both bow loops go into a single path, mirrored about x 100, and are shaded and outlined
  // together after the loop. They are drawn after the ribbon so the knot covers its top end.
  for (int sd : {-1, 1}) {
    cairo_move_to(cr, 100, 60);
    cairo_curve_to(cr, 100 + sd * 20, 20, 100 + sd * 60, 20, 100 + sd * 50, 50);
    cairo_curve_to(cr, 100 + sd * 44, 62, 100 + sd * 20, 62, 100, 60);
    cairo_close_path(cr);
  }
  fillVertical(cr, lighten(rib, 0.2), rib, 20, 62);
  strokeOutline(cr, darken(rib, 0.4), 2.5);
  return encodeSurface(s);
}

Picture bar(bool fill) {
  const double W = 400, H = 36;
  Surface s(0, 0, W, H, 1);
  cairo_t* cr = s.cr();
  // The radius is half of the bar's 32 pixel inner height, 16, so the ends are full half circles.
  // Background and fill use this same shape and picture size, so one lies exactly on the other.
  roundRect(cr, 2, 2, W - 4, H - 4, H / 2 - 2);
  if (fill) {
    fillVertical(cr, {1, 0.7, 0.82, 1}, {0.92, 0.35, 0.58, 1}, 2, H - 2);
    cairo_new_path(cr);
    roundRect(cr, 10, 6, W - 20, 8, 4);
    setColor(cr, {1, 1, 1, 0.45});
    cairo_fill(cr);
  } else {
    setColor(cr, {0.45, 0.3, 0.42, 0.55});
    cairo_fill_preserve(cr);
    strokeOutline(cr, {1, 1, 1, 0.9}, 3);
  }
  return encodeSurface(s);
}

Picture vsBadge() {
  const double S = 160;
  Surface s(0, 0, S, S, 1);
  cairo_t* cr = s.cr();
  starPath(cr, S / 2, S / 2, 74, 0.72, 12, 0);
  fillVertical(cr, {1, 0.85, 0.35, 1}, {0.95, 0.45, 0.2, 1}, 6, S - 6);
  strokeOutline(cr, {0.7, 0.3, 0.1, 1}, 4);
  cairo_new_path(cr);
  cairo_arc(cr, S / 2, S / 2, 44, 0, 2 * M_PI);
  // The gradient spans 36 to 124, the top and bottom of the 44 pixel disc around 80. The picture
  // holds no lettering.
  fillVertical(cr, {0.98, 0.45, 0.65, 1}, {0.75, 0.2, 0.5, 1}, 36, 124);
  strokeOutline(cr, {1, 1, 1, 1}, 4);
  return encodeSurface(s);
}

Picture spinWheel() {
  const double S = 600;
  Surface s(0, 0, S, S, 1);
  cairo_t* cr = s.cr();
  double c = S / 2;
  cairo_arc(cr, c, c, 292, 0, 2 * M_PI);
  goldFill(cr, 8, S - 8);
  cairo_new_path(cr);
  const Col slices[] = {{1, 0.6, 0.75, 1}, {0.6, 0.75, 1, 1}, {1, 0.85, 0.45, 1}, {0.65, 0.9, 0.7, 1}};
  for (int i = 0; i < 8; ++i) {
    cairo_move_to(cr, c, c);
    // The extra -pi/8 centres slice 0 on the top of the wheel: it runs from -112.5 to -67.5
    // degrees, and the following slices go clockwise. Four colours serve eight slices, so opposite
    // slices match.
    cairo_arc(cr, c, c, 270, -M_PI / 2 + i * M_PI / 4 - M_PI / 8, -M_PI / 2 + (i + 1) * M_PI / 4 - M_PI / 8);
    cairo_close_path(cr);
    setColor(cr, slices[i % 4]);
    cairo_fill_preserve(cr);
    strokeOutline(cr, {1, 1, 1, 1}, 4);
    cairo_new_path(cr);
  }
  for (int i = 0; i < 16; ++i) {
    double a = i * M_PI / 8;
    // The dots sit at radius 281, midway between the slices' edge at 270 and the gold disc's edge
    // at 292. At 22.5 degree steps they fall alternately on slice borders and slice middles.
    cairo_arc(cr, c + std::cos(a) * 281, c + std::sin(a) * 281, 6, 0, 2 * M_PI);
    setColor(cr, {1, 1, 0.9, 1});
    cairo_fill(cr);
  }
  cairo_arc(cr, c, c, 46, 0, 2 * M_PI);
  goldFill(cr, c - 46, c + 46);
  strokeOutline(cr, {0.7, 0.42, 0.05, 1}, 4);
  return encodeSurface(s);
}

Picture pointer() {
  const double W = 80, H = 100;
  Surface s(0, 0, W, H, 1);
  cairo_t* cr = s.cr();
  // The tip points down at y 96. cairo_arc joins the current point to its own start on the left
  // and then runs over the top to the right, and closing the path returns to the tip.
  cairo_move_to(cr, W / 2, H - 4);
  cairo_line_to(cr, 8, 30);
  cairo_arc(cr, W / 2, 34, 32, M_PI, 2 * M_PI);
  cairo_close_path(cr);
  fillVertical(cr, {1, 0.5, 0.65, 1}, {0.85, 0.2, 0.4, 1}, 2, H);
  strokeOutline(cr, {1, 1, 1, 1}, 4);
  return encodeSurface(s);
}

Picture roadNode(bool done) {
  const double S = 90;
  Surface s(0, 0, S, S, 1);
  cairo_t* cr = s.cr();
  cairo_arc(cr, S / 2, S / 2, 40, 0, 2 * M_PI);
  Col c = done ? Col{1, 0.62, 0.75, 1} : Col{0.85, 0.82, 0.9, 1};
  fillVertical(cr, lighten(c, 0.3), c, 5, S - 5);
  strokeOutline(cr, {1, 1, 1, 1}, 5);
  cairo_new_path(cr);
  if (done) {
    starPath(cr, S / 2, S / 2 + 2, 20, 0.45, 5, 0);
    goldFill(cr, S / 2 - 20, S / 2 + 20);
  }
  return encodeSurface(s);
}

Picture avatarFrame() {
  const double S = 180;
  Surface s(0, 0, S, S, 1);
  cairo_t* cr = s.cr();
  cairo_arc(cr, S / 2, S / 2, 84, 0, 2 * M_PI);
  // The inner circle is a separate subpath drawn in the opposite direction, so under cairo's
  // default winding rule the two cancel and the middle stays transparent. The outline follows both
  // circles.
  cairo_new_sub_path(cr);
  cairo_arc_negative(cr, S / 2, S / 2, 72, 2 * M_PI, 0);
  goldFill(cr, 6, S - 6);
  strokeOutline(cr, {0.7, 0.42, 0.05, 1}, 2);
  cairo_new_path(cr);
  for (int i = 0; i < 4; ++i) {
    double a = M_PI / 4 + i * M_PI / 2;
    // Radius 78 is halfway between the ring's edges at 72 and 84, and starting at 45 degrees puts
    // the four stars on the diagonals.
    starPath(cr, S / 2 + std::cos(a) * 78, S / 2 + std::sin(a) * 78, 9, 0.45, 5, 0);
    setColor(cr, {1, 1, 1, 1});
    cairo_fill(cr);
  }
  return encodeSurface(s);
}

Picture paintCanvas(double w, double h) {
  // A transparent canvas the player's strokes fill; 2 canvas pixels per design pixel (50 px per unit
  // under the make-up renderer's 0.25 scale).
  int pw = int(std::lround(w * 2)), ph = int(std::lround(h * 2));
  // cairo clears a newly created image surface, so the canvas is fully transparent without any
  // drawing.
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, pw, ph);
  Picture p = encode(s);
  cairo_surface_destroy(s);
  return p;
}
}  // namespace

// The list is built on the first call and lives until the program ends, so the returned reference
// stays valid. Its paths must match those writeFixedArt puts.
const std::vector<ModelPart>& modelDefaults() {
  static const std::vector<ModelPart> parts = [] {
    std::vector<ModelPart> v;
    auto four = [](int type, double x, double y) {
      // Positions are written in design pixels and multiplied by four for the types that
      // onFourTimesCanvas picks: (375, 170) would become (1500, 680).
      double k = onFourTimesCanvas(type) ? 4 : 1;
      return std::pair<float, float>{float(x * k), float(y * k)};
    };
    auto add = [&](const char* path, int type, double x, double y) {
      auto [px, py] = four(type, x, y);
      v.push_back({path, type, px, py});
    };
    add("uploads/model/body.png", 0, kBodyCentreX, kBodyCentreY);
    // The centres of the dress, top and bottom appear again as literals in writeFixedArt, where
    // encodeCentred pads the pictures around them. Change both together, or the part is placed off
    // its drawn position.
    add("uploads/model/default_dress.png", 1, 347.0, 509.75);
    add("uploads/model/default_top.png", 2, 350.125, 402.875);
    add("uploads/model/default_bottom.png", 3, 343.875, 578.125);
    add("uploads/model/default_shoes.png", 4, 375.0, 1080.0);
    add("uploads/model/default_hair.png", 19, kDefaultHairX, kDefaultHairY);
    add("uploads/model/default_eyes.png", 20, kDefaultEyesX, kDefaultEyesY);
    add("uploads/model/default_eyebrows.png", 17, 375.0, 170.0);
    add("uploads/model/default_lips.png", 21, 375.0, 243.0);
    return v;
  }();
  return parts;
}

// Draws and writes every fixed picture under root and returns the relative paths of those that
// were written, in order. A path missing from the result means its write failed.
std::vector<std::string> writeFixedArt(const std::filesystem::path& root) {
  Writer w{root, {}, true};
  // --- model parts
  {
    Surface s(0, 0, kCanvasWidth, kCanvasHeight, 1);
    body::drawBody(s.cr(), body::skinTone(0));
    w.put("uploads/model/body.png", encodeCentred(s, kBodyCentreX, kBodyCentreY));
  }
  {
    // The default one-piece: a plain ivory slip, and the plain separates under it.
    ItemArtSpec request{1, 0, {{246, 238, 232, 255}, {236, 226, 220, 255}, {250, 220, 230, 255}, {200, 180, 176, 255}}, 0, 0};
    auto draw = [&](int type, int variant, double cx, double cy, const char* path) {
      // The look is derived from the shared request palette, so the three garments differ by type
      // and variant alone. Any type other than 1 or 2 is drawn as a bottom.
      auto L = items::lookOf({type, variant, request.palette, 0, 0});
      items::Drawn d = type == 1 ? items::drawDress(variant, L) : type == 2 ? items::drawTop(variant, L)
                                                                            : items::drawBottom(variant, L);
      w.put(path, encodeCentred(*d.front, cx, cy));
    };
    draw(1, 0, 347.0, 509.75, "uploads/model/default_dress.png");
    draw(2, 4, 350.125, 402.875, "uploads/model/default_top.png");
    draw(3, 2, 343.875, 578.125, "uploads/model/default_bottom.png");
  }
  {
    ItemArt shoes = drawItem({4, 0, {{236, 206, 190, 255}, {220, 190, 176, 255}, {250, 230, 230, 255}, {190, 150, 140, 255}}, 0, 0});
    // Shoes, eyebrows and lips use the front picture as drawItem returns it, without the extra
    // centring the other parts get.
    w.put("uploads/model/default_shoes.png", shoes.front);
  }
  {
    Surface s(0, 0, kCanvasWidth, kCanvasHeight, 1);
    Col hair = items::hairColour(0, {0, 0, 0, 1}, 0);
    // The default hair has no back piece (the game hides it when hair is taken off): an updo whose bun
    // sits in the front picture.
    items::drawHairPieces(s.cr(), 4, hair, true);
    cairo_save(s.cr());
    // The clear operator erases whatever the head shape covers, whatever the source colour. It
    // removes the first pass's hair from the face area, so the second pass must come afterwards to
    // remain whole.
    cairo_set_operator(s.cr(), CAIRO_OPERATOR_CLEAR);
    body::headPath(s.cr());
    cairo_fill(s.cr());
    // Brings back the normal operator. Without it the second hair pass would erase instead of
    // draw.
    cairo_restore(s.cr());
    items::drawHairPieces(s.cr(), 4, hair, false);
    w.put("uploads/model/default_hair.png", encodeCentred(s, kDefaultHairX, kDefaultHairY));
  }
  {
    items::Region r = items::regionFor(20);
    // This surface covers just the eye region at four picture pixels per design pixel.
    // encodeCentred allows for both: a centre 10 design pixels right of r.x0 is found at picture
    // pixel 40.
    Surface s(r.x0, r.y0, r.w, r.h, 4);
    items::drawEyes(s.cr(), {0.42, 0.28, 0.2, 1}, 0);
    w.put("uploads/model/default_eyes.png", encodeCentred(s, kDefaultEyesX, kDefaultEyesY));
  }
  {
    ItemArt brows = drawItem({17, 0, {{110, 72, 52, 255}, {0, 0, 0, 255}, {0, 0, 0, 255}, {0, 0, 0, 255}}, 0, 0});
    w.put("uploads/model/default_eyebrows.png", brows.front);
    ItemArt lips = drawItem({21, 0, {{226, 130, 130, 255}, {0, 0, 0, 255}, {0, 0, 0, 255}, {0, 0, 0, 255}}, 0, 0});
    w.put("uploads/model/default_lips.png", lips.front);
  }
  // --- paint canvases, one per painted type renderer, covering that type's colour pictures
  for (const auto& [name, type] : std::vector<std::pair<const char*, int>>{
           {"Blush", 16}, {"Eyebrows", 17}, {"Eyeshadow", 18}, {"Lips", 21}, {"Mascara", 22}}) {
    // The item is drawn for its picture size alone, so an empty palette is enough.
    ItemArt a = drawItem({type, 0, {}, 0, 0});
    // Dividing by the picture scale brings the size back to design pixels before paintCanvas
    // doubles it. A front 200 pixels wide at scale 4 is 50 design pixels, giving a canvas of 100.
    double k = pictureScale(type);
    w.put(std::string("Mask/") + name + ".png", paintCanvas(a.front.width / k, a.front.height / k));
  }
  // --- screen art
  w.put("ui/panel.png", panel(300, 300));
  w.put("ui/panel_header.png", header(600, 110));
  w.put("ui/button_pink.png", button(280, 100, {0.97, 0.45, 0.65, 1}));
  w.put("ui/button_blue.png", button(280, 100, {0.35, 0.6, 0.98, 1}));
  w.put("ui/button_green.png", button(280, 100, {0.35, 0.8, 0.45, 1}));
  w.put("ui/button_yellow.png", button(280, 100, {1, 0.78, 0.25, 1}));
  w.put("ui/button_grey.png", button(280, 100, {0.7, 0.7, 0.75, 1}));
  w.put("ui/button_round.png", button(110, 110, {0.97, 0.45, 0.65, 1}));
  w.put("ui/tab_on.png", tab(true));
  w.put("ui/tab_off.png", tab(false));
  w.put("ui/lock.png", lock());
  w.put("remove_item.png", removeItem());
  w.put("ui/icon_soft.png", coin());
  w.put("ui/icon_hard.png", cashGem());
  w.put("ui/key.png", key(true));
  w.put("ui/key_slot.png", key(false));
  w.put("ui/chest_closed.png", chest(false));
  w.put("ui/chest_open.png", chest(true));
  w.put("ui/trophy_gold.png", trophy({0.98, 0.78, 0.25, 1}));
  w.put("ui/trophy_silver.png", trophy({0.8, 0.82, 0.88, 1}));
  w.put("ui/trophy_bronze.png", trophy({0.82, 0.52, 0.3, 1}));
  const char* icons[] = {"sparkle", "star", "star_empty", "heart", "close", "back", "check", "ad_video", "clock", "crown"};
  // The count must equal the number of names above, since i both indexes that array and selects
  // the drawing. For example, 3 writes the heart to ui/heart.png.
  for (int i = 0; i < 10; ++i) w.put(std::string("ui/") + icons[i] + ".png", simpleIcon(i));
  w.put("ui/gift_box.png", giftBox());
  w.put("ui/progress_bg.png", bar(false));
  w.put("ui/progress_fill.png", bar(true));
  w.put("ui/vs_badge.png", vsBadge());
  w.put("ui/spin_wheel.png", spinWheel());
  w.put("ui/spin_pointer.png", pointer());
  w.put("ui/road_node.png", roadNode(false));
  w.put("ui/road_node_done.png", roadNode(true));
  w.put("ui/avatar_frame.png", avatarFrame());
  // type tab icons: each type's first shape in a soft neutral palette
  Palette tabPal{{240, 120, 160, 255}, {150, 180, 235, 255}, {255, 225, 140, 255}, {120, 90, 140, 255}};
  // A type that is not in this list gets no tab icon. The icon is the item's thumbnail, not its
  // front picture.
  for (int type : {1, 2, 3, 4, 5, 7, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 32, 41})
    w.put("ui/type_" + std::to_string(type) + ".png", drawItem({type, 0, tabPal, 0, 1}).thumb);
  // The files follow namedAvatarNames, so a name added there gets its picture without a change
  // here.
  for (const std::string& n : namedAvatarNames()) w.put("avatars/" + n + ".png", drawNamedAvatar(n));
  return w.written;
}

}  // namespace art
