// The main menu's own pictures: the boutique backdrop, the top bar's plates and "+" buttons, the
// bottom bar and its icons, the badge, the hint hand, the pop-up window and dimmer, the topic-card
// frames and the two no-connection icons.
#include <cmath>

#include "assets/art/Draw.h"

namespace art {
using namespace detail;

namespace {

// Paints the main menu's pictures with cairo and writes them as PNG files below a given folder.
// Each builder opens a surface of its own, stacks shapes from back to front and returns the
// encoded picture, so the builders share no state and can run in any order. Colours, sizes and the
// sparkle seed are fixed in the code. Within a builder the path often outlives a fill so that the
// rim can be stroked along it, which is why many steps begin by clearing the path. writeMenuArt is
// the only entry point; it pairs each picture with its file name.
void glow(cairo_t* cr, double x, double y, double r, Col c, double a) {
  cairo_pattern_t* p = cairo_pattern_create_radial(x, y, 0, x, y, r);
  cairo_pattern_add_color_stop_rgba(p, 0, c.r, c.g, c.b, a);
  cairo_pattern_add_color_stop_rgba(p, 1, c.r, c.g, c.b, 0);
  cairo_set_source(cr, p);
  cairo_arc(cr, x, y, r, 0, 2 * M_PI);
  cairo_fill(cr);
  cairo_pattern_destroy(p);
}

// A dress silhouette hanging from a rail.
void hangingDress(cairo_t* cr, double x, double top, double h, Col c) {
  // All widths follow from the height. With h = 150, w is 82.5 and the hem spreads about 45 to
  // each side, so dresses hung 62 apart overlap and the later ones lie in front.
  double w = h * 0.55;
  cairo_new_path(cr);
  cairo_set_line_width(cr, 3);
  setColor(cr, {0.55, 0.45, 0.5, 1});
  // The hanger is a triangle whose tip is 18 above the neckline, so callers place top that far
  // below the rail.
  cairo_move_to(cr, x, top - 18);
  cairo_line_to(cr, x - w * 0.32, top);
  cairo_line_to(cr, x + w * 0.32, top);
  cairo_close_path(cr);
  cairo_stroke(cr);
  cairo_new_path(cr);
  cairo_move_to(cr, x - w * 0.22, top);
  cairo_line_to(cr, x + w * 0.22, top);
  cairo_line_to(cr, x + w * 0.14, top + h * 0.35);
  cairo_curve_to(cr, x + w * 0.4, top + h * 0.6, x + w * 0.5, top + h * 0.85, x + w * 0.55, top + h);
  cairo_line_to(cr, x - w * 0.55, top + h);
  cairo_curve_to(cr, x - w * 0.5, top + h * 0.85, x - w * 0.4, top + h * 0.6, x - w * 0.14, top + h * 0.35);
  cairo_close_path(cr);
  fillVertical(cr, lighten(c, 0.25), darken(c, 0.15), top, top + h);
  cairo_new_path(cr);
}

// Layers the scene from the wall forwards: stripes, windows with dresses, spotlight, podium, floor
// tint and finally sparkles. Moving a step changes what covers what.
Picture backdrop() {
  const double W = kCanvasWidth, H = kCanvasHeight;
  Surface s(0, 0, W, H, 1);
  cairo_t* cr = s.cr();
  cairo_rectangle(cr, 0, 0, W, H);
  fillVertical(cr, {1.0, 0.86, 0.92, 1}, {0.86, 0.62, 0.9, 1}, 0, H);
  cairo_new_path(cr);
  // Wallpaper stripes and a soft diamond pattern.
  for (int i = 0; i < 16; ++i) {
    cairo_rectangle(cr, i * 50.0, 0, 22, H * 0.62);
    setColor(cr, {1, 1, 1, 0.12});
    cairo_fill(cr);
  }
  // Two arched boutique windows with clothes rails.
  for (int side = 0; side < 2; ++side) {
    // The windows sit 150 from either side. Their walls rise to top + w / 2 = 360, where a half
    // circle of radius 110 closes the arch; with y pointing down, going from pi to 2 pi passes
    // over the top.
    double cx = side ? W - 150 : 150, top = 250, w = 220, h = 420;
    cairo_new_path(cr);
    cairo_move_to(cr, cx - w / 2, top + h);
    cairo_line_to(cr, cx - w / 2, top + w / 2);
    cairo_arc(cr, cx, top + w / 2, w / 2, M_PI, 2 * M_PI);
    cairo_line_to(cr, cx + w / 2, top + h);
    cairo_close_path(cr);
    fillVertical(cr, {0.99, 0.95, 0.98, 1}, {0.93, 0.8, 0.93, 1}, top, top + h);
    strokeOutline(cr, {1, 0.83, 0.5, 1}, 8);
    cairo_new_path(cr);
    cairo_set_line_width(cr, 6);
    setColor(cr, {0.78, 0.62, 0.5, 1});
    // The rail lies at top + 170 = 420. The dresses below start at top + 188 and their hangers
    // reach 18 higher, so the tips touch the rail.
    cairo_move_to(cr, cx - w / 2 + 14, top + 170);
    cairo_line_to(cr, cx + w / 2 - 14, top + 170);
    cairo_stroke(cr);
    const Col dresses[] = {{0.96, 0.42, 0.62, 1}, {0.55, 0.7, 0.98, 1}, {0.99, 0.78, 0.35, 1}, {0.6, 0.85, 0.7, 1}};
    // Shifting by two per side gives colours 0, 1, 2 on the left and 2, 3, 0 on the right, so the
    // windows differ while sharing one list.
    for (int d = 0; d < 3; ++d) hangingDress(cr, cx - 62 + d * 62, top + 188, 150, dresses[(d + side * 2) % 4]);
  }
  // A centre spotlight and a round podium where the look is shown.
  glow(cr, W / 2, 620, 360, {1, 1, 1, 1}, 0.6);
  cairo_new_path(cr);
  // Restoring the matrix before the fill keeps the gradient in canvas pixels. The ellipse is 300 *
  // 0.28 = 84 high on each side of 1010, which fits the gradient's range of 920 to 1100.
  cairo_save(cr);
  cairo_translate(cr, W / 2, 1010);
  cairo_scale(cr, 1, 0.28);
  cairo_arc(cr, 0, 0, 300, 0, 2 * M_PI);
  cairo_restore(cr);
  fillVertical(cr, {1, 0.8, 0.9, 1}, {0.85, 0.45, 0.7, 1}, 920, 1100);
  cairo_new_path(cr);
  // The upper disc is smaller and centred 20 higher, so the darker one shows below it as the
  // podium's side.
  cairo_save(cr);
  cairo_translate(cr, W / 2, 990);
  cairo_scale(cr, 1, 0.26);
  cairo_arc(cr, 0, 0, 270, 0, 2 * M_PI);
  cairo_restore(cr);
  fillVertical(cr, {1, 0.95, 0.98, 1}, {0.98, 0.78, 0.9, 1}, 920, 1060);
  cairo_new_path(cr);
  // Floor.
  cairo_rectangle(cr, 0, H * 0.78, W, H * 0.22);
  fillVertical(cr, {0.82, 0.55, 0.82, 0.0}, {0.55, 0.3, 0.62, 0.55}, H * 0.78, H);
  cairo_new_path(cr);
  // The constant seed repeats the same sparkle pattern on every run. Sparkles keep to the upper
  // three quarters, above most of the floor.
  Rng rng(5);
  for (int i = 0; i < 36; ++i)
    sparkle(cr, rng.range(0, W), rng.range(0, H * 0.75), rng.range(5, 15), {1, 1, 1, rng.range(0.4, 0.9)});
  return encodeSurface(s, true, true);
}

// The balance plate of the top bar: a dark pill with a light rim.
Picture barPlate() {
  Surface s(0, 0, 230, 64, 1);
  cairo_t* cr = s.cr();
  // A radius of 28 is half the 56 height, which turns the ends into full half circles. The inset
  // leaves room for the outer half of the rim.
  roundRect(cr, 2, 4, 226, 56, 28);
  fillVertical(cr, {0.45, 0.2, 0.45, 0.85}, {0.3, 0.1, 0.32, 0.85}, 4, 60);
  strokeOutline(cr, {1, 0.85, 0.95, 0.9}, 3);
  return encodeSurface(s);
}

Picture plusButton() {
  Surface s(0, 0, 60, 60, 1);
  cairo_t* cr = s.cr();
  cairo_arc(cr, 30, 31, 26, 0, 2 * M_PI);
  fillVertical(cr, {0.55, 0.92, 0.45, 1}, {0.2, 0.68, 0.25, 1}, 5, 57);
  strokeOutline(cr, {1, 1, 1, 1}, 3);
  cairo_new_path(cr);
  cairo_set_line_width(cr, 8);
  // Round caps add half the line width at each end, so the 26-long arms become 34 long. Both are
  // centred on 30, 31, the same centre as the disc.
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  setColor(cr, {1, 1, 1, 1});
  cairo_move_to(cr, 30, 18);
  cairo_line_to(cr, 30, 44);
  cairo_move_to(cr, 17, 31);
  cairo_line_to(cr, 43, 31);
  cairo_stroke(cr);
  return encodeSurface(s);
}

Picture bottomBar() {
  Surface s(0, 0, 750, 150, 1);
  cairo_t* cr = s.cr();
  // The shape is 160 high from y = 10 and so runs 20 past the surface. Its lower edge is cut off,
  // and the bar appears to continue below the screen.
  roundRect(cr, 0, 10, 750, 160, 40);
  fillVertical(cr, {1, 1, 1, 0.96}, {0.98, 0.88, 0.95, 0.96}, 10, 150);
  strokeOutline(cr, {0.95, 0.6, 0.8, 1}, 4);
  return encodeSurface(s);
}

// Round icon background with a drawn glyph.
Picture roundIcon(int kind) {
  Surface s(0, 0, 110, 110, 1);
  cairo_t* cr = s.cr();
  const Col bg[] = {{0.98, 0.55, 0.72, 1}, {0.55, 0.62, 0.98, 1}, {0.99, 0.72, 0.3, 1}, {0.45, 0.8, 0.6, 1}};
  // The background colour also serves as the colour of details inside the white glyph, which makes
  // them look cut out. Kinds 0 to 2 have their own glyph; other values get the gear.
  Col c = bg[kind % 4];
  cairo_arc(cr, 55, 56, 50, 0, 2 * M_PI);
  fillVertical(cr, lighten(c, 0.3), darken(c, 0.1), 6, 106);
  strokeOutline(cr, {1, 1, 1, 1}, 4);
  cairo_new_path(cr);
  setColor(cr, {1, 1, 1, 1});
  if (kind == 0) {  // shop: a shopping bag
    roundRect(cr, 30, 44, 50, 42, 8);
    cairo_fill(cr);
    cairo_set_line_width(cr, 6);
    cairo_arc(cr, 55, 44, 13, M_PI, 2 * M_PI);
    cairo_stroke(cr);
    setColor(cr, c);
    heartPath(cr, 55, 64, 14);
    cairo_fill(cr);
  } else if (kind == 1) {  // missions: a clipboard with ticks
    roundRect(cr, 32, 26, 46, 60, 8);
    cairo_fill(cr);
    setColor(cr, c);
    cairo_set_line_width(cr, 5);
    for (int i = 0; i < 3; ++i) {
      cairo_move_to(cr, 40, 44 + i * 14);
      cairo_line_to(cr, 70, 44 + i * 14);
    }
    cairo_stroke(cr);
  } else if (kind == 2) {  // events: a trophy cup
    cairo_move_to(cr, 34, 30);
    cairo_line_to(cr, 76, 30);
    cairo_curve_to(cr, 76, 60, 64, 68, 55, 68);
    cairo_curve_to(cr, 46, 68, 34, 60, 34, 30);
    cairo_fill(cr);
    cairo_rectangle(cr, 50, 66, 10, 12);
    cairo_rectangle(cr, 40, 78, 30, 8);
    cairo_fill(cr);
  } else {  // settings: a gear
    // Eight teeth stand 45 degrees apart, reaching from radius 20 to 34. The hub drawn afterwards
    // has radius 24 and covers their inner ends, so the gear reads as one piece.
    for (int i = 0; i < 8; ++i) {
      double a = i * M_PI / 4;
      cairo_save(cr);
      cairo_translate(cr, 55, 56);
      cairo_rotate(cr, a);
      cairo_rectangle(cr, -6, -34, 12, 14);
      cairo_restore(cr);
      cairo_fill(cr);
    }
    cairo_arc(cr, 55, 56, 24, 0, 2 * M_PI);
    cairo_fill(cr);
    setColor(cr, c);
    cairo_arc(cr, 55, 56, 10, 0, 2 * M_PI);
    cairo_fill(cr);
  }
  return encodeSurface(s);
}

Picture badge() {
  Surface s(0, 0, 36, 36, 1);
  cairo_t* cr = s.cr();
  cairo_arc(cr, 18, 18, 15, 0, 2 * M_PI);
  fillVertical(cr, {1, 0.4, 0.35, 1}, {0.85, 0.1, 0.15, 1}, 3, 33);
  strokeOutline(cr, {1, 1, 1, 1}, 3);
  cairo_new_path(cr);
  setColor(cr, {1, 1, 1, 1});
  // The bar's centre is 15.5 + 2.5 = 18, in line with the dot below, and together they form an
  // exclamation mark.
  roundRect(cr, 15.5, 8, 5, 13, 2.5);
  cairo_fill(cr);
  cairo_arc(cr, 18, 26, 2.6, 0, 2 * M_PI);
  cairo_fill(cr);
  return encodeSurface(s);
}

// The pointing hand of the hints.
Picture hand() {
  Surface s(0, 0, 120, 150, 1);
  cairo_t* cr = s.cr();
  Col skin{1, 0.86, 0.76, 1}, line{0.55, 0.32, 0.3, 1};
  cairo_new_path(cr);
  roundRect(cr, 44, 8, 26, 80, 13);  // the finger
  roundRect(cr, 22, 66, 80, 70, 26); // the palm
  setColor(cr, skin);
  cairo_fill_preserve(cr);
  setColor(cr, line);
  cairo_set_line_width(cr, 4);
  cairo_stroke(cr);
  // The folded fingers sit at y 70, 88 and 106, each 18 high, so they touch. Filling and outlining
  // them one at a time lets each cover the lower half of the previous line.
  for (int i = 0; i < 3; ++i) {
    roundRect(cr, 70 + i * 0.0, 70 + i * 18, 34, 18, 9);
    setColor(cr, skin);
    cairo_fill_preserve(cr);
    setColor(cr, line);
    cairo_stroke(cr);
  }
  cairo_new_path(cr);
  // The sleeve is painted last because it hides the lower edge of the palm, which ends at 136.
  cairo_rectangle(cr, 22, 132, 80, 16);
  setColor(cr, {0.98, 0.45, 0.65, 1});
  cairo_fill(cr);
  return encodeSurface(s);
}

// The pop-up window: white card with a pink rim, nine-sliced in the scene. One flat colour inside:
// a gradient would be cut into a step where the slices stretch.
Picture window() {
  Surface s(0, 0, 200, 200, 1);
  cairo_t* cr = s.cr();
  // The corner curves end at 4 + 44 = 48. Slice margins in the scene must be at least that large,
  // otherwise the stretched strips would distort the curves.
  roundRect(cr, 4, 4, 192, 192, 44);
  setColor(cr, {1, 0.98, 0.99, 1});
  cairo_fill_preserve(cr);
  strokeOutline(cr, {0.97, 0.55, 0.75, 1}, 6);
  return encodeSurface(s);
}

// A single colour at 62% opacity has no detail to lose, so 8 by 8 pixels can be stretched over a
// whole screen.
Picture dim() {
  Surface s(0, 0, 8, 8, 1);
  cairo_t* cr = s.cr();
  cairo_rectangle(cr, 0, 0, 8, 8);
  setColor(cr, {0.2, 0.05, 0.2, 0.62});
  cairo_fill(cr);
  return encode(s.surface(), false);
}

// Draws only the rim and leaves the inside transparent for the card's picture. Both states have
// the same surface size, so swapping them does not shift the card.
Picture cardFrame(bool selected) {
  Surface s(0, 0, 160, 200, 1);
  cairo_t* cr = s.cr();
  roundRect(cr, 5, 5, 150, 190, 22);
  if (selected) {
    // The gold line is 10 wide on a path inset by 5, so it covers 0 to 10. The white line, inset
    // by 11 and 3 wide, covers 9.5 to 12.5 and overlaps slightly, leaving no gap.
    strokeOutline(cr, {1, 0.85, 0.3, 1}, 10);
    cairo_new_path(cr);
    roundRect(cr, 11, 11, 138, 178, 18);
    strokeOutline(cr, {1, 1, 1, 1}, 3);
  } else {
    strokeOutline(cr, {1, 1, 1, 1}, 6);
  }
  return encodeSurface(s);
}

Picture comingSoon() {
  Surface s(0, 0, 150, 190, 1);
  cairo_t* cr = s.cr();
  roundRect(cr, 2, 2, 146, 186, 20);
  fillVertical(cr, {0.85, 0.8, 0.92, 1}, {0.7, 0.62, 0.82, 1}, 2, 188);
  cairo_new_path(cr);
  setColor(cr, {1, 1, 1, 0.7});
  cairo_set_line_width(cr, 9);
  cairo_arc(cr, 75, 80, 30, 0, 2 * M_PI);
  cairo_stroke(cr);
  // The clock hands share one stroke, so the translucent white does not double where they meet at
  // the centre.
  cairo_move_to(cr, 75, 80);
  cairo_line_to(cr, 75, 60);
  cairo_move_to(cr, 75, 80);
  cairo_line_to(cr, 90, 88);
  cairo_stroke(cr);
  return encodeSurface(s);
}

Picture tooltip() {
  Surface s(0, 0, 120, 80, 1);
  cairo_t* cr = s.cr();
  roundRect(cr, 2, 2, 116, 62, 16);
  // The pointer starts at 63, just inside the box that ends at 64. It needs no closing line,
  // because cairo_fill closes open shapes by itself.
  cairo_move_to(cr, 52, 63);
  cairo_line_to(cr, 60, 78);
  cairo_line_to(cr, 68, 63);
  setColor(cr, {0.3, 0.12, 0.32, 0.92});
  cairo_fill(cr);
  return encodeSurface(s);
}

// A wifi fan, crossed out when `crossed`; a cloud with a bolt otherwise.
Picture connectionIcon(bool wifi) {
  Surface s(0, 0, 180, 160, 1);
  cairo_t* cr = s.cr();
  Col c{0.96, 0.45, 0.62, 1};
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  if (wifi) {
    cairo_set_line_width(cr, 14);
    setColor(cr, c);
    // The arcs have radii 30, 62 and 94 and open about 101 degrees, evenly around straight up.
    // Clearing the path each time matters because cairo_arc would otherwise draw a line from the
    // previous arc.
    for (int i = 0; i < 3; ++i) {
      cairo_new_path(cr);
      cairo_arc(cr, 90, 130, 30 + i * 32, M_PI * 1.22, M_PI * 1.78);
      cairo_stroke(cr);
    }
    cairo_new_path(cr);
    cairo_arc(cr, 90, 130, 10, 0, 2 * M_PI);
    cairo_fill(cr);
    cairo_set_line_width(cr, 12);
    setColor(cr, {0.85, 0.15, 0.2, 1});
    cairo_move_to(cr, 30, 20);
    cairo_line_to(cr, 150, 140);
    cairo_stroke(cr);
  } else {
    cairo_new_path(cr);
    cairo_arc(cr, 62, 90, 36, 0, 2 * M_PI);
    // Starts a separate shape so that no line links the end of one circle to the start of the
    // next. The overlapping parts then fill together as a single cloud.
    cairo_new_sub_path(cr);
    cairo_arc(cr, 105, 72, 46, 0, 2 * M_PI);
    cairo_new_sub_path(cr);
    cairo_arc(cr, 140, 98, 28, 0, 2 * M_PI);
    cairo_new_sub_path(cr);
    roundRect(cr, 30, 90, 136, 38, 19);
    setColor(cr, {0.75, 0.78, 0.92, 1});
    cairo_fill(cr);
    cairo_new_path(cr);
    // The bolt goes over the cloud and runs down to y = 156, past the cloud's bottom at 128, so
    // its point hangs free.
    cairo_move_to(cr, 100, 88);
    cairo_line_to(cr, 80, 122);
    cairo_line_to(cr, 98, 122);
    cairo_line_to(cr, 86, 156);
    cairo_line_to(cr, 122, 112);
    cairo_line_to(cr, 104, 112);
    cairo_line_to(cr, 116, 88);
    cairo_close_path(cr);
    setColor(cr, {1, 0.8, 0.2, 1});
    cairo_fill(cr);
  }
  return encodeSurface(s);
}

// The free-coin button: a coin stack with a video mark.
Picture freeCoin() {
  Surface s(0, 0, 120, 120, 1);
  cairo_t* cr = s.cr();
  cairo_arc(cr, 60, 62, 54, 0, 2 * M_PI);
  fillVertical(cr, {1, 0.9, 0.5, 1}, {0.98, 0.62, 0.2, 1}, 8, 116);
  strokeOutline(cr, {1, 1, 1, 1}, 4);
  // Stacks coins upwards at y 82, 68 and 54, each covering the back of the one below. Shifting the
  // gradient by the same 14 gives every coin identical shading.
  for (int i = 0; i < 3; ++i) {
    cairo_new_path(cr);
    cairo_save(cr);
    cairo_translate(cr, 52, 82 - i * 14);
    cairo_scale(cr, 1, 0.4);
    cairo_arc(cr, 0, 0, 26, 0, 2 * M_PI);
    cairo_restore(cr);
    fillVertical(cr, {1, 0.95, 0.55, 1}, {0.9, 0.65, 0.15, 1}, 70 - i * 14, 94 - i * 14);
    strokeOutline(cr, {0.75, 0.45, 0.1, 1}, 2);
  }
  cairo_new_path(cr);
  roundRect(cr, 70, 26, 36, 26, 6);
  setColor(cr, {0.95, 0.3, 0.45, 1});
  cairo_fill(cr);
  cairo_move_to(cr, 83, 32);
  cairo_line_to(cr, 95, 39);
  cairo_line_to(cr, 83, 46);
  cairo_close_path(cr);
  setColor(cr, {1, 1, 1, 1});
  cairo_fill(cr);
  return encodeSurface(s);
}

// The big round-cornered play button.
Picture playButton() {
  Surface s(0, 0, 420, 140, 1);
  cairo_t* cr = s.cr();
  // This darker slab reaches down to 136 while the face above it ends at 122, so 14 pixels stay
  // visible as the button's thickness.
  roundRect(cr, 4, 14, 412, 122, 60);
  setColor(cr, {0.72, 0.2, 0.45, 1});
  cairo_fill(cr);
  roundRect(cr, 4, 4, 412, 118, 58);
  fillVertical(cr, {1, 0.62, 0.8, 1}, {0.95, 0.32, 0.58, 1}, 4, 122);
  strokeOutline(cr, {1, 1, 1, 1}, 5);
  cairo_new_path(cr);
  roundRect(cr, 40, 14, 340, 36, 18);
  setColor(cr, {1, 1, 1, 0.28});
  cairo_fill(cr);
  return encodeSurface(s);
}

}  // namespace

// Draws and writes all the pictures and returns the relative paths that succeeded. A failed write
// is left out of the list and the rest still run, so a result shorter than 20 entries tells the
// caller that something is missing.
std::vector<std::string> writeMenuArt(const std::filesystem::path& resourceRoot) {
  std::vector<std::string> written;
  // The picture is already rendered when this is called, so only the writing can be skipped. The
  // path is recorded relative to the root, exactly as it was passed in.
  auto put = [&](const std::string& rel, const Picture& p) {
    if (writePicture(p, resourceRoot / rel)) written.push_back(rel);
  };
  put("ui/menu/backdrop.png", backdrop());
  put("ui/menu/bar_plate.png", barPlate());
  put("ui/menu/plus.png", plusButton());
  put("ui/menu/bottom_bar.png", bottomBar());
  put("ui/menu/icon_shop.png", roundIcon(0));
  put("ui/menu/icon_missions.png", roundIcon(1));
  put("ui/menu/icon_events.png", roundIcon(2));
  put("ui/menu/icon_settings.png", roundIcon(3));
  put("ui/menu/badge.png", badge());
  put("ui/menu/hand.png", hand());
  put("ui/menu/window.png", window());
  put("ui/menu/dim.png", dim());
  put("ui/menu/card_frame.png", cardFrame(false));
  put("ui/menu/card_selected.png", cardFrame(true));
  put("ui/menu/coming_soon.png", comingSoon());
  put("ui/menu/tooltip.png", tooltip());
  put("ui/menu/no_wifi.png", connectionIcon(true));
  put("ui/menu/no_connection.png", connectionIcon(false));
  put("ui/menu/free_coin.png", freeCoin());
  put("ui/menu/play_button.png", playButton());
  return written;
}

}  // namespace art
