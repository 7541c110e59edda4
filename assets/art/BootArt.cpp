// The boot screen's branded backgrounds (one per country group), its emblem, and the versus card
// of the match transition.
#include <cmath>

#include "assets/art/Draw.h"

namespace art {
using namespace detail;

namespace {

// Sizes run from 0.3 * rmax to rmax, so an rmax of 16 gives sparkles of 4.8 to 16. The seed is
// passed in, not taken from a clock.
void sparkleField(cairo_t* cr, double w, double h, int n, uint32_t seed, double rmax) {
  Rng rng(seed);
  for (int i = 0; i < n; ++i)
    sparkle(cr, rng.range(0, w), rng.range(0, h), rng.range(rmax * 0.3, rmax), {1, 1, 1, rng.range(0.35, 0.85)});
}

// Soft glowing discs (bokeh) that give depth behind the card.
void bokeh(cairo_t* cr, double w, double h, int n, uint32_t seed, Col tint) {
  // Each disc takes its values from one sequence, so an extra draw inside the loop would move and
  // recolour the discs after it.
  Rng rng(seed);
  for (int i = 0; i < n; ++i) {
    double x = rng.range(0, w), y = rng.range(0, h), r = rng.range(30, 110);
    cairo_pattern_t* p = cairo_pattern_create_radial(x, y, 0, x, y, r);
    Col c = lighten(tint, rng.range(0.2, 0.6));
    cairo_pattern_add_color_stop_rgba(p, 0, c.r, c.g, c.b, rng.range(0.18, 0.35));
    cairo_pattern_add_color_stop_rgba(p, 1, c.r, c.g, c.b, 0);
    cairo_set_source(cr, p);
    cairo_arc(cr, x, y, r, 0, 2 * M_PI);
    cairo_fill(cr);
    // The context holds its own reference to the pattern it uses as source, so the local one has
    // to be dropped in each pass.
    cairo_pattern_destroy(p);
  }
}

// A dress on a hanger: the brand's emblem.
void hangerDress(cairo_t* cr, double x, double y, double r, Col dress, Col trim) {
  cairo_new_path(cr);
  cairo_set_line_width(cr, r * 0.05);
  setColor(cr, trim);
  // The hook starts at its left, goes over the top and ends 72 degrees past its right side, close
  // to the tip of the triangle that follows.
  cairo_arc(cr, x, y - r * 1.12, r * 0.1, M_PI, 2.4 * M_PI);
  cairo_stroke(cr);
  cairo_move_to(cr, x, y - r * 1.0);
  cairo_line_to(cr, x - r * 0.55, y - r * 0.72);
  cairo_line_to(cr, x + r * 0.55, y - r * 0.72);
  cairo_close_path(cr);
  cairo_stroke(cr);
  double top = y - r * 0.72, waist = y - r * 0.2, hem = y + r * 0.9;
  cairo_new_path(cr);
  cairo_move_to(cr, x - r * 0.28, top);
  cairo_curve_to(cr, x - r * 0.1, top + r * 0.12, x + r * 0.1, top + r * 0.12, x + r * 0.28, top);
  cairo_curve_to(cr, x + r * 0.32, top + r * 0.25, x + r * 0.2, waist, x + r * 0.18, waist);
  cairo_curve_to(cr, x + r * 0.45, y + r * 0.25, x + r * 0.75, y + r * 0.6, x + r * 0.8, hem);
  // Six scallops run from right to left, each 1.6 * r / 6 wide. With r = 80 that is about 21.3,
  // taking the hem from x + 64 to x - 64, where the left side of the skirt picks up.
  for (int i = 0; i < 6; ++i) {
    double x0 = x + r * 0.8 - i * r * 1.6 / 6, x1 = x0 - r * 1.6 / 6;
    cairo_curve_to(cr, x0 - r * 0.04, hem + r * 0.12, x1 + r * 0.04, hem + r * 0.12, x1, hem);
  }
  cairo_curve_to(cr, x - r * 0.75, y + r * 0.6, x - r * 0.45, y + r * 0.25, x - r * 0.18, waist);
  cairo_curve_to(cr, x - r * 0.2, waist, x - r * 0.32, top + r * 0.25, x - r * 0.28, top);
  cairo_close_path(cr);
  fillVertical(cr, lighten(dress, 0.25), darken(dress, 0.15), top, hem);
  cairo_new_path(cr);
  // the belt
  roundRect(cr, x - r * 0.21, waist - r * 0.05, r * 0.42, r * 0.1, r * 0.04);
  setColor(cr, trim);
  cairo_fill(cr);
}

// A row of rooftops and towers along the bottom: a different skyline per country group.
void skyline(cairo_t* cr, double w, double h, int kind, Col c) {
  cairo_new_path(cr);
  setColor(cr, c);
  // The whole city is one closed shape. Roofs rise from this line, and the gaps between houses
  // stay 10 to 40 above it, so the strip below is filled without holes.
  double base = h - 180;
  cairo_move_to(cr, 0, h);
  cairo_line_to(cr, 0, base);
  Rng rng(40 + kind);
  double x = 0;
  while (x < w) {
    // Both values are drawn before the landmark tests, even when a landmark then ignores them. The
    // landmarks depend on x landing in a narrow window, so a new seed or range can let a house
    // step right over it. With w = 750 the first window is 465 to 525, while a house may be 90
    // wide.
    double bw = rng.range(40, 90), bh = rng.range(40, 150);
    if (kind == 0 && x > w * 0.62 && x < w * 0.7) {  // a lattice tower
      cairo_line_to(cr, x, base - 60);
      cairo_line_to(cr, x + 30, base - 330);
      cairo_line_to(cr, x + 36, base - 330);
      cairo_line_to(cr, x + 66, base - 60);
      // The step of 66 is wider than the window of 0.08 * w on a 750 canvas, so the tower cannot
      // appear twice. The palace and the twin towers rely on the same effect.
      x += 66;
      continue;
    }
    if (kind == 1 && x > w * 0.3 && x < w * 0.4) {  // a domed palace with minarets
      cairo_line_to(cr, x, base - 200);
      cairo_line_to(cr, x + 10, base - 200);
      cairo_line_to(cr, x + 10, base - 90);
      cairo_curve_to(cr, x + 30, base - 230, x + 130, base - 230, x + 150, base - 90);
      cairo_line_to(cr, x + 150, base - 200);
      cairo_line_to(cr, x + 160, base - 200);
      cairo_line_to(cr, x + 160, base - 40);
      x += 160;
      continue;
    }
    if (kind == 2 && x > w * 0.45 && x < w * 0.55) {  // twin towers with spires
      for (int t = 0; t < 2; ++t) {
        cairo_line_to(cr, x, base - 260);
        cairo_line_to(cr, x + 20, base - 300);
        cairo_line_to(cr, x + 40, base - 260);
        cairo_line_to(cr, x + 40, base - 40);
        x += 50;
        cairo_line_to(cr, x, base - 40);
      }
      continue;
    }
    cairo_line_to(cr, x, base - bh);
    if (kind == 1) cairo_curve_to(cr, x + bw * 0.2, base - bh - 30, x + bw * 0.8, base - bh - 30, x + bw, base - bh);
    else if (kind == 2) { cairo_line_to(cr, x + bw / 2, base - bh - 34); cairo_line_to(cr, x + bw, base - bh); }
    else cairo_line_to(cr, x + bw, base - bh);
    cairo_line_to(cr, x + bw, base - rng.range(10, 40));
    x += bw;
  }
  // The last house may reach past w. The outline then comes back to the corner, and the excess
  // lies off the canvas.
  cairo_line_to(cr, w, h);
  cairo_close_path(cr);
  cairo_fill(cr);
}

// A repeating folk pattern in the upper sky, very light.
void pattern(cairo_t* cr, double w, double h, int kind, Col c) {
  // Rows are 120 apart and odd rows shift by half a step: y = 60 starts at x = 30, y = 180 at x =
  // 90, y = 300 at 30 again.
  for (double y = 60; y < h * 0.55; y += 120)
    for (double x = (int(y / 120) % 2) * 60 + 30; x < w; x += 120) {
      cairo_new_path(cr);
      setColor(cr, c);
      if (kind == 1) flowerPath(cr, x, y, 26, 8, 0.1);
      else if (kind == 2) {  // a kawung-like four-petal
        for (int i = 0; i < 4; ++i) {
          double a = i * M_PI / 2 + M_PI / 4;
          // The rotation and squash are undone before the fill. Cairo has already transformed the
          // path points by then, so the shape keeps its form and later motifs start from the plain
          // axes.
          cairo_save(cr);
          cairo_translate(cr, x + std::cos(a) * 14, y + std::sin(a) * 14);
          cairo_rotate(cr, a);
          cairo_scale(cr, 1.0, 0.55);
          cairo_arc(cr, 0, 0, 14, 0, 2 * M_PI);
          cairo_restore(cr);
        }
      } else heartPath(cr, x, y, 18);
      cairo_fill(cr);
    }
}

// kind indexes the themes directly and must be 0, 1 or 2. It also picks the motif, the landmark
// and the random seeds. The layers go from back to front: sky, motifs, discs, halo, city, runway,
// sparkles.
Picture loadingBackground(int kind) {
  const double W = kCanvasWidth, H = kCanvasHeight;
  Surface s(0, 0, W, H, 1);
  cairo_t* cr = s.cr();
  struct Theme { Col top, bottom, city, motif, dress, trim; };
  const Theme themes[] = {
      {{0.99, 0.74, 0.86, 1}, {0.62, 0.45, 0.86, 1}, {0.43, 0.28, 0.62, 0.9}, {1, 1, 1, 0.10}, {0.96, 0.36, 0.6, 1}, {0.98, 0.82, 0.4, 1}},
      {{1.0, 0.80, 0.45, 1}, {0.86, 0.27, 0.5, 1}, {0.55, 0.14, 0.32, 0.9}, {1, 1, 1, 0.12}, {0.9, 0.2, 0.45, 1}, {1.0, 0.85, 0.3, 1}},
      {{0.62, 0.9, 0.88, 1}, {0.86, 0.33, 0.38, 1}, {0.5, 0.14, 0.2, 0.9}, {1, 1, 1, 0.13}, {0.95, 0.45, 0.35, 1}, {0.99, 0.86, 0.45, 1}},
  };
  const Theme& t = themes[kind];
  cairo_rectangle(cr, 0, 0, W, H);
  fillVertical(cr, t.top, t.bottom, 0, H);
  // The sky rectangle may still be the current path after fillVertical; ribbon relies on exactly
  // that to stroke its outline after filling.
  cairo_new_path(cr);
  pattern(cr, W, H, kind, t.motif);
  bokeh(cr, W, H, 18, 7 + kind, t.top);
  // A spotlight halo behind the emblem.
  cairo_pattern_t* halo = cairo_pattern_create_radial(W / 2, 520, 20, W / 2, 520, 330);
  cairo_pattern_add_color_stop_rgba(halo, 0, 1, 1, 1, 0.55);
  cairo_pattern_add_color_stop_rgba(halo, 1, 1, 1, 1, 0);
  cairo_set_source(cr, halo);
  cairo_arc(cr, W / 2, 520, 330, 0, 2 * M_PI);
  cairo_fill(cr);
  cairo_pattern_destroy(halo);
  (void)t.dress;
  skyline(cr, W, H, kind, t.city);
  // A runway of light along the bottom.
  cairo_new_path(cr);
  // The far edge sits at H - 180, the height skyline uses as its base, and the strip widens from
  // 0.24 to 0.8 of the width towards the viewer.
  cairo_move_to(cr, W * 0.38, H - 180);
  cairo_line_to(cr, W * 0.62, H - 180);
  cairo_line_to(cr, W * 0.9, H);
  cairo_line_to(cr, W * 0.1, H);
  cairo_close_path(cr);
  fillVertical(cr, {1, 1, 1, 0.05}, {1, 1, 1, 0.3}, H - 180, H);
  cairo_new_path(cr);
  sparkleField(cr, W, H * 0.8, 40, 11 + kind, 16);
  return encodeSurface(s, true, true);
}

// The versus card: two diagonal halves, pink for the player and lilac-blue for the opponent.
Picture versusBackground() {
  // The halves share the slanted edge from 0.58 * H on the left to 0.42 * H on the right. The gold
  // line repeats these two points to cover the join, so the three places must change together.
  const double W = kCanvasWidth, H = kCanvasHeight;
  Surface s(0, 0, W, H, 1);
  cairo_t* cr = s.cr();
  cairo_move_to(cr, 0, 0);
  cairo_line_to(cr, W, 0);
  cairo_line_to(cr, W, H * 0.42);
  cairo_line_to(cr, 0, H * 0.58);
  cairo_close_path(cr);
  fillVertical(cr, {0.55, 0.55, 0.95, 1}, {0.36, 0.3, 0.78, 1}, 0, H * 0.58);
  cairo_new_path(cr);
  cairo_move_to(cr, 0, H * 0.58);
  cairo_line_to(cr, W, H * 0.42);
  cairo_line_to(cr, W, H);
  cairo_line_to(cr, 0, H);
  cairo_close_path(cr);
  fillVertical(cr, {0.98, 0.48, 0.7, 1}, {0.85, 0.22, 0.5, 1}, H * 0.42, H);
  cairo_new_path(cr);
  // speed lines from the centre
  for (int i = 0; i < 48; ++i) {
    // Wedges every 7.5 degrees, with the tip 150 from the centre. Their far ends at 1100 lie
    // outside the canvas, whose corners are about 765 away at 750 x 1334.
    double a = i * 2 * M_PI / 48;
    cairo_move_to(cr, W / 2 + std::cos(a) * 150, H / 2 + std::sin(a) * 150);
    cairo_line_to(cr, W / 2 + std::cos(a + 0.03) * 1100, H / 2 + std::sin(a + 0.03) * 1100);
    cairo_line_to(cr, W / 2 + std::cos(a - 0.03) * 1100, H / 2 + std::sin(a - 0.03) * 1100);
    cairo_close_path(cr);
  }
  setColor(cr, {1, 1, 1, 0.07});
  cairo_fill(cr);
  // the gold seam between the halves
  cairo_move_to(cr, 0, H * 0.58);
  cairo_line_to(cr, W, H * 0.42);
  cairo_set_line_width(cr, 10);
  setColor(cr, {1, 0.84, 0.4, 1});
  cairo_stroke(cr);
  sparkleField(cr, W, H, 30, 5, 14);
  return encodeSurface(s, true, true);
}

// A ribbon banner for the task name.
Picture ribbon() {
  const double W = 640, H = 130;
  Surface s(0, 0, W, H, 1);
  cairo_t* cr = s.cr();
  for (int side = 0; side < 2; ++side) {  // folded tails
    double x = side ? W - 80 : 0, dir = side ? 1 : -1;
    // On the left this traces x = 80, 0, 20, 0, 80 and on the right 560, 640, 620, 640, 560, which
    // cuts a notch 20 deep into each tail. The band drawn afterwards covers the inner 40 of both.
    cairo_move_to(cr, x + (side ? 0 : 80), 40);
    cairo_line_to(cr, x + (side ? 80 : 0), 40);
    cairo_line_to(cr, x + (side ? 60 : 20) + dir * 0, 80);
    cairo_line_to(cr, x + (side ? 80 : 0), 120);
    cairo_line_to(cr, x + (side ? 0 : 80), 120);
    cairo_close_path(cr);
    setColor(cr, {0.72, 0.18, 0.42, 1});
    cairo_fill(cr);
  }
  roundRect(cr, 40, 14, W - 80, 90, 18);
  fillVertical(cr, {1, 0.55, 0.75, 1}, {0.9, 0.3, 0.55, 1}, 14, 104);
  strokeOutline(cr, {1, 0.85, 0.45, 1}, 5);
  return encodeSurface(s);
}

// The round emblem over the wordmark on the boot screen.
Picture emblem() {
  const double S = 260;
  Surface s(0, 0, S, S, 1);
  cairo_t* cr = s.cr();
  // The discs of radius 122 and 108 leave a gold rim 14 wide, so the larger one has to be painted
  // first.
  cairo_arc(cr, S / 2, S / 2, 122, 0, 2 * M_PI);
  fillVertical(cr, {1, 0.9, 0.55, 1}, {0.95, 0.6, 0.25, 1}, 8, S - 8);
  cairo_new_path(cr);
  cairo_arc(cr, S / 2, S / 2, 108, 0, 2 * M_PI);
  fillVertical(cr, {1, 0.7, 0.84, 1}, {0.8, 0.3, 0.6, 1}, 22, S - 22);
  cairo_new_path(cr);
  hangerDress(cr, S / 2, S / 2 + 14, 80, {1, 1, 1, 1}, {1, 0.85, 0.4, 1});
  sparkle(cr, S * 0.76, S * 0.26, 16, {1, 1, 1, 0.95});
  sparkle(cr, S * 0.22, S * 0.7, 10, {1, 1, 1, 0.85});
  return encodeSurface(s);
}

}  // namespace

std::vector<std::string> writeBootArt(const std::filesystem::path& resourceRoot) {
  std::vector<std::string> written;
  // Adds a path to the result just when writePicture reports success, so a failed picture is
  // missing from the list and the remaining ones are still attempted.
  auto put = [&](const std::string& rel, const Picture& p) {
    if (writePicture(p, resourceRoot / rel)) written.push_back(rel);
  };
  // The numbers are the positions in the themes table of loadingBackground; reordering that table
  // would put the wrong art under these names.
  put("ui/boot/loading_international.png", loadingBackground(0));
  put("ui/boot/loading_india.png", loadingBackground(1));
  put("ui/boot/loading_indonesia.png", loadingBackground(2));
  put("ui/boot/versus.png", versusBackground());
  put("ui/boot/ribbon.png", ribbon());
  put("ui/boot/emblem.png", emblem());
  return written;
}

}  // namespace art
