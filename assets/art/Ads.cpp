// House-ad art: the backdrop a full-screen video creative plays on. The creative's own pictures (topic
// cards, event banners, the model, the other games' pictures) move over it.
#include <cmath>

#include "assets/art/Draw.h"

namespace art {

using namespace detail;

Picture drawAdBackdrop(const Palette& pal, int motif, uint32_t seed) {
  const double W = kCanvasWidth, H = kCanvasHeight, cx = W / 2, cy = H * 0.42;
  // Half resolution: a soft backdrop loses nothing, and the picture costs a quarter of the bytes.
  Surface s(0, 0, W, H, 0.5);
  cairo_t* cr = s.cr();
  Col m = toCol(pal.main), sec = toCol(pal.second), acc = toCol(pal.accent);
  m.a = sec.a = acc.a = 1;
  Rng rng(seed);

  // A glow from the middle into the deep second colour.
  cairo_pattern_t* g = cairo_pattern_create_radial(cx, cy, 40, cx, cy, H * 0.75);
  Col inner = lighten(m, 0.35), outer = darken(sec, 0.45);
  cairo_pattern_add_color_stop_rgb(g, 0, inner.r, inner.g, inner.b);
  cairo_pattern_add_color_stop_rgb(g, 0.55, m.r, m.g, m.b);
  cairo_pattern_add_color_stop_rgb(g, 1, outer.r, outer.g, outer.b);
  cairo_rectangle(cr, 0, 0, W, H);
  cairo_set_source(cr, g);
  cairo_fill(cr);
  cairo_pattern_destroy(g);

  // Rays of a sunburst behind the hero picture.
  const int rays = 18;
  for (int i = 0; i < rays; i += 2) {
    double a0 = 2 * M_PI * i / rays, a1 = 2 * M_PI * (i + 1) / rays;
    cairo_move_to(cr, cx, cy);
    cairo_line_to(cr, cx + std::cos(a0) * H, cy + std::sin(a0) * H);
    cairo_line_to(cr, cx + std::cos(a1) * H, cy + std::sin(a1) * H);
    cairo_close_path(cr);
  }
  cairo_pattern_t* rg = cairo_pattern_create_radial(cx, cy, 0, cx, cy, H * 0.7);
  cairo_pattern_add_color_stop_rgba(rg, 0, 1, 1, 1, 0.28);
  cairo_pattern_add_color_stop_rgba(rg, 1, 1, 1, 1, 0.0);
  cairo_set_source(cr, rg);
  cairo_fill(cr);
  cairo_pattern_destroy(rg);

  // The topic's motif, faint, over the lower half.
  cairo_rectangle(cr, 0, H * 0.62, W, H * 0.38);
  cairo_save(cr);
  drawMotif(cr, motif, withAlpha(lighten(m, 0.6), 0.18), withAlpha(acc, 0.12), 0, H * 0.62, W, H, 70, seed);
  cairo_restore(cr);
  cairo_new_path(cr);

  // A stage floor: a soft ellipse where the hero stands.
  cairo_save(cr);
  cairo_translate(cr, cx, H * 0.70);
  cairo_scale(cr, 1, 0.22);
  cairo_arc(cr, 0, 0, 300, 0, 2 * M_PI);
  cairo_restore(cr);
  setColor(cr, {1, 1, 1, 0.16});
  cairo_fill(cr);

  // Sparkles.
  for (int i = 0; i < 26; ++i) {
    double x = rng.range(30, W - 30), y = rng.range(60, H * 0.66), r = rng.range(6, 18);
    starPath(cr, x, y, r, r * 0.38, 4, rng.range(0, 0.6));
    setColor(cr, withAlpha(i % 3 ? Col{1, 1, 1, 1} : lighten(acc, 0.3), rng.range(0.35, 0.85)));
    cairo_fill(cr);
  }
  return encodeSurface(s, true, true);
}

}  // namespace art
