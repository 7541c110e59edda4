// The grading show's and the result panel's own pictures (ui/result/): the score plate behind the
// two counters, the scan stripe that sweeps each graded item, the winner ribbon, the win and lose
// banners, the light rays behind the chest, the win-count strip's track, the multiplier bar with its
// six zones and its arrow, and the offer's no-video veil.
#include <cmath>

#include "assets/art/Draw.h"

namespace art {
using namespace detail;

namespace {

const Col kInk{0.45, 0.18, 0.32, 1};

// A ribbon with folded tails: the band across, the tails behind it at both ends.
void ribbon(cairo_t* cr, double w, double h, Col band, Col tail) {
  double tailW = h * 0.7, drop = h * 0.28;
  for (int side = 0; side < 2; ++side) {
    double x = side == 0 ? 0 : w;
    double dir = side == 0 ? 1 : -1;
    cairo_new_path(cr);
    cairo_move_to(cr, x + dir * tailW * 1.2, drop);
    cairo_line_to(cr, x, drop);
    cairo_line_to(cr, x + dir * tailW * 0.35, drop + (h - drop) * 0.5);
    cairo_line_to(cr, x, h);
    cairo_line_to(cr, x + dir * tailW * 1.2, h);
    cairo_close_path(cr);
    setColor(cr, tail);
    cairo_fill_preserve(cr);
    strokeOutline(cr, darken(tail, 0.3), 3);
    cairo_new_path(cr);
  }
  roundRect(cr, tailW * 0.55, 3, w - tailW * 1.1, h - drop - 2, (h - drop) * 0.3);
  fillVertical(cr, lighten(band, 0.25), darken(band, 0.08), 3, h - drop);
  strokeOutline(cr, darken(band, 0.35), 4);
  cairo_new_path(cr);
  // A highlight along the top of the band.
  roundRect(cr, tailW * 0.55 + 14, 10, w - tailW * 1.1 - 28, (h - drop) * 0.22, 8);
  setColor(cr, {1, 1, 1, 0.28});
  cairo_fill(cr);
}

Picture winBanner() {
  Surface s(0, 0, 560, 190, 1);
  cairo_t* cr = s.cr();
  cairo_translate(cr, 0, 50);
  ribbon(cr, 560, 140, {1.0, 0.74, 0.2, 1}, {0.93, 0.45, 0.25, 1});
  cairo_identity_matrix(cr);
  cairo_scale(cr, s.scale(), s.scale());
  // Stars above the band: the middle one the biggest.
  const double xs[] = {170, 280, 390}, rs[] = {26, 38, 26}, ys[] = {40, 30, 40};
  for (int i = 0; i < 3; ++i) {
    starPath(cr, xs[i], ys[i], rs[i], 0.45, 5, 0);
    fillVertical(cr, {1, 0.95, 0.55, 1}, {1, 0.72, 0.15, 1}, ys[i] - rs[i], ys[i] + rs[i]);
    strokeOutline(cr, {0.75, 0.42, 0.1, 1}, 3);
    cairo_new_path(cr);
  }
  sparkle(cr, 92, 38, 10, {1, 1, 1, 1});
  sparkle(cr, 472, 30, 12, {1, 1, 1, 1});
  return encodeSurface(s);
}

Picture loseBanner() {
  Surface s(0, 0, 560, 150, 1);
  cairo_t* cr = s.cr();
  cairo_translate(cr, 0, 10);
  ribbon(cr, 560, 140, {0.56, 0.62, 0.86, 1}, {0.42, 0.44, 0.7, 1});
  return encodeSurface(s);
}

// The winner ribbon over the winning model: a crown on a pink band.
Picture winnerRibbon() {
  Surface s(0, 0, 520, 200, 1);
  cairo_t* cr = s.cr();
  cairo_translate(cr, 0, 60);
  ribbon(cr, 520, 136, {0.98, 0.45, 0.66, 1}, {0.78, 0.3, 0.55, 1});
  cairo_identity_matrix(cr);
  cairo_scale(cr, s.scale(), s.scale());
  // The crown.
  cairo_new_path(cr);
  cairo_move_to(cr, 205, 68);
  cairo_line_to(cr, 198, 18);
  cairo_line_to(cr, 230, 42);
  cairo_line_to(cr, 260, 8);
  cairo_line_to(cr, 290, 42);
  cairo_line_to(cr, 322, 18);
  cairo_line_to(cr, 315, 68);
  cairo_close_path(cr);
  fillVertical(cr, {1, 0.92, 0.45, 1}, {1, 0.66, 0.12, 1}, 8, 68);
  strokeOutline(cr, {0.72, 0.4, 0.08, 1}, 4);
  cairo_new_path(cr);
  for (double x : {198.0, 260.0, 322.0}) {
    cairo_arc(cr, x, x == 260 ? 8 : 18, 7, 0, 2 * M_PI);
    setColor(cr, {1, 0.45, 0.6, 1});
    cairo_fill_preserve(cr);
    strokeOutline(cr, {0.72, 0.4, 0.08, 1}, 2);
    cairo_new_path(cr);
  }
  sparkle(cr, 150, 40, 12, {1, 1, 1, 1});
  sparkle(cr, 372, 34, 10, {1, 1, 1, 1});
  return encodeSurface(s);
}

// Behind the two score counters: a soft plate with a pink end for the player and a red one for
// the competitor.
Picture scorePlate() {
  Surface s(0, 0, 700, 130, 1);
  cairo_t* cr = s.cr();
  roundRect(cr, 4, 4, 692, 122, 56);
  fillVertical(cr, {1, 1, 1, 0.92}, {1, 0.9, 0.96, 0.92}, 4, 126);
  strokeOutline(cr, {0.97, 0.55, 0.75, 1}, 5);
  cairo_new_path(cr);
  for (int side = 0; side < 2; ++side) {
    double cx = side == 0 ? 120 : 580;
    Col c = side == 0 ? Col{0.35, 0.66, 1, 1} : Col{1, 0.38, 0.48, 1};
    roundRect(cr, cx - 100, 18, 200, 94, 46);
    fillVertical(cr, lighten(c, 0.3), c, 18, 112);
    strokeOutline(cr, darken(c, 0.3), 4);
    cairo_new_path(cr);
    roundRect(cr, cx - 84, 26, 168, 26, 13);
    setColor(cr, {1, 1, 1, 0.3});
    cairo_fill(cr);
  }
  return encodeSurface(s);
}

// The scan stripe: a slanted band of light, clear at its edges; the item's mask keeps it inside
// the item's outline.
Picture scanStripe() {
  Surface s(0, 0, 240, 1400, 0.5);
  cairo_t* cr = s.cr();
  cairo_pattern_t* g = cairo_pattern_create_linear(0, 0, 240, 0);
  cairo_pattern_add_color_stop_rgba(g, 0.0, 1, 1, 1, 0);
  cairo_pattern_add_color_stop_rgba(g, 0.35, 0.75, 0.9, 1, 0.35);
  cairo_pattern_add_color_stop_rgba(g, 0.5, 1, 1, 1, 0.85);
  cairo_pattern_add_color_stop_rgba(g, 0.65, 0.75, 0.9, 1, 0.35);
  cairo_pattern_add_color_stop_rgba(g, 1.0, 1, 1, 1, 0);
  cairo_move_to(cr, 70, 0);
  cairo_line_to(cr, 240, 0);
  cairo_line_to(cr, 170, 1400);
  cairo_line_to(cr, 0, 1400);
  cairo_close_path(cr);
  cairo_set_source(cr, g);
  cairo_fill(cr);
  cairo_pattern_destroy(g);
  return encodeSurface(s, true, true);
}

// Light rays behind the trophy and the chest.
Picture rays() {
  Surface s(0, 0, 520, 520, 0.5);
  cairo_t* cr = s.cr();
  const double c = 260;
  const int n = 16;
  for (int i = 0; i < n; ++i) {
    double a0 = 2 * M_PI * i / n, a1 = a0 + M_PI / n;
    cairo_move_to(cr, c, c);
    cairo_line_to(cr, c + std::cos(a0) * 260, c + std::sin(a0) * 260);
    cairo_line_to(cr, c + std::cos(a1) * 260, c + std::sin(a1) * 260);
    cairo_close_path(cr);
  }
  cairo_pattern_t* g = cairo_pattern_create_radial(c, c, 20, c, c, 260);
  cairo_pattern_add_color_stop_rgba(g, 0, 1, 0.95, 0.7, 0.9);
  cairo_pattern_add_color_stop_rgba(g, 1, 1, 0.85, 0.5, 0);
  cairo_set_source(cr, g);
  cairo_fill(cr);
  cairo_pattern_destroy(g);
  cairo_pattern_t* glowP = cairo_pattern_create_radial(c, c, 0, c, c, 150);
  cairo_pattern_add_color_stop_rgba(glowP, 0, 1, 1, 0.9, 0.85);
  cairo_pattern_add_color_stop_rgba(glowP, 1, 1, 0.9, 0.6, 0);
  cairo_set_source(cr, glowP);
  cairo_arc(cr, c, c, 150, 0, 2 * M_PI);
  cairo_fill(cr);
  cairo_pattern_destroy(glowP);
  return encodeSurface(s, true, true);
}

// The win-count strip's track: a plate with a dotted road through the ten nodes.
Picture stripTrack() {
  Surface s(0, 0, 680, 110, 1);
  cairo_t* cr = s.cr();
  roundRect(cr, 4, 4, 672, 102, 40);
  fillVertical(cr, {0.99, 0.93, 1, 0.97}, {0.93, 0.82, 0.97, 0.97}, 4, 106);
  strokeOutline(cr, {0.78, 0.55, 0.9, 1}, 5);
  cairo_new_path(cr);
  cairo_set_line_width(cr, 6);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  double dash[] = {2, 14};
  cairo_set_dash(cr, dash, 2, 0);
  cairo_move_to(cr, 40, 50);
  cairo_line_to(cr, 640, 50);
  setColor(cr, {0.78, 0.55, 0.9, 1});
  cairo_stroke(cr);
  return encodeSurface(s);
}

// The multiplier bar: six zones, their colours warming towards the 5x peak in the middle.
Picture multiplierBar() {
  Surface s(0, 0, 600, 80, 1);
  cairo_t* cr = s.cr();
  const Col zone[] = {{0.55, 0.78, 1, 1}, {0.45, 0.88, 0.65, 1}, {1, 0.8, 0.3, 1},
                      {1, 0.45, 0.45, 1}, {1, 0.8, 0.3, 1},     {0.45, 0.88, 0.65, 1}};
  roundRect(cr, 3, 3, 594, 74, 30);
  cairo_save(cr);
  cairo_clip(cr);
  for (int i = 0; i < 6; ++i) {
    cairo_rectangle(cr, 3 + i * 99, 3, 99, 74);
    fillVertical(cr, lighten(zone[i], 0.25), zone[i], 3, 77);
    cairo_new_path(cr);
    if (i > 0) {
      cairo_rectangle(cr, 3 + i * 99 - 1.5, 3, 3, 74);
      setColor(cr, {1, 1, 1, 0.8});
      cairo_fill(cr);
    }
  }
  cairo_rectangle(cr, 3, 6, 594, 18);
  setColor(cr, {1, 1, 1, 0.22});
  cairo_fill(cr);
  cairo_restore(cr);
  roundRect(cr, 3, 3, 594, 74, 30);
  strokeOutline(cr, kInk, 4);
  return encodeSurface(s);
}

// The arrow that runs along the bar, pointing down at it.
Picture arrow() {
  Surface s(0, 0, 60, 70, 1);
  cairo_t* cr = s.cr();
  cairo_move_to(cr, 6, 6);
  cairo_line_to(cr, 54, 6);
  cairo_line_to(cr, 30, 64);
  cairo_close_path(cr);
  fillVertical(cr, {1, 1, 1, 1}, {1, 0.85, 0.92, 1}, 6, 64);
  strokeOutline(cr, kInk, 5);
  return encodeSurface(s);
}

// Laid over the offer button when no video is ready.
Picture veil() {
  Surface s(0, 0, 80, 80, 1);
  cairo_t* cr = s.cr();
  roundRect(cr, 2, 2, 76, 76, 24);
  setColor(cr, {0.35, 0.3, 0.38, 0.45});
  cairo_fill(cr);
  return encodeSurface(s, false);
}

}  // namespace

std::vector<std::string> writeResultArt(const std::filesystem::path& resourceRoot) {
  std::vector<std::string> written;
  auto put = [&](const std::string& rel, const Picture& p) {
    if (writePicture(p, resourceRoot / rel)) written.push_back(rel);
  };
  put("ui/result/win_banner.png", winBanner());
  put("ui/result/lose_banner.png", loseBanner());
  put("ui/result/winner_ribbon.png", winnerRibbon());
  put("ui/result/score_plate.png", scorePlate());
  put("ui/result/scan.png", scanStripe());
  put("ui/result/rays.png", rays());
  put("ui/result/strip_track.png", stripTrack());
  put("ui/result/multiplier_bar.png", multiplierBar());
  put("ui/result/arrow.png", arrow());
  put("ui/result/veil.png", veil());
  return written;
}

}  // namespace art
