// Bags, glasses, flowers, tattoos, earrings, necklaces and face masks.
#include <algorithm>
#include <cmath>

#include "assets/art/Items.h"

namespace art::items {
using namespace body;
using detail::darken;
using detail::lighten;
using detail::withAlpha;

namespace {
// Paints accessories straight onto body coordinates, so each piece already sits where the model
// wears it. Each draw method takes a shape number and a Look, picks the English name, opens a
// surface by type number (7 for bags, 25 for glasses), paints it and returns a Drawn. The shape
// number indexes the name table unchecked, so callers must keep it in range. Bags and earrings
// have separate paint helpers because their customThumb callbacks run the same painting again.
// Within a picture the cairo context is shared state: current path, source and line width carry
// over from step to step, and later shapes cover earlier ones.
const P kHand{CX + 117, 692};   // her left hand (viewer's right), where bags are held

// Sets a gold gradient as the source and leaves the current path alone, so callers can build the
// path before or after it. y0 and y1 should span the shape being painted, because the dark band
// sits halfway between them. Destroying the pattern here only drops this method's reference; the
// context keeps its own.
void metal(cairo_t* cr, double y0, double y1) {
  cairo_pattern_t* g = cairo_pattern_create_linear(0, y0, 0, y1);
  cairo_pattern_add_color_stop_rgb(g, 0, 1.0, 0.93, 0.62);
  cairo_pattern_add_color_stop_rgb(g, 0.5, 0.86, 0.68, 0.26);
  cairo_pattern_add_color_stop_rgb(g, 1, 0.98, 0.85, 0.5);
  cairo_set_source(cr, g);
  cairo_pattern_destroy(g);
}

// Paints a round stone whose highlight is shifted up and left by 0.35 r, so it looks lit from
// there. It starts and ends with an empty path: stroke or fill anything pending before the call,
// or it is lost. Only the red, green and blue of c reach the gradient, so a translucent colour
// still gives a solid fill.
void gem(cairo_t* cr, double x, double y, double r, Col c) {
  cairo_new_path(cr);
  cairo_arc(cr, x, y, r, 0, 2 * M_PI);
  cairo_pattern_t* g = cairo_pattern_create_radial(x - r * 0.35, y - r * 0.35, r * 0.1, x, y, r);
  Col l = lighten(c, 0.6), d = darken(c, 0.25);
  cairo_pattern_add_color_stop_rgb(g, 0, l.r, l.g, l.b);
  cairo_pattern_add_color_stop_rgb(g, 0.5, c.r, c.g, c.b);
  cairo_pattern_add_color_stop_rgb(g, 1, d.r, d.g, d.b);
  cairo_set_source(cr, g);
  cairo_fill_preserve(cr);
  cairo_pattern_destroy(g);
  detail::strokeOutline(cr, darken(c, 0.5), r * 0.12);
  cairo_new_path(cr);
}

void pearl(cairo_t* cr, double x, double y, double r) { gem(cr, x, y, r, {0.96, 0.93, 0.9, 1}); }
}  // namespace

// ---------------------------------------------------------------- bags
int bagCount() { return 5; }

namespace {
// Paints bag v around the hand anchor. The hand flag only controls the finger patch at the end, so
// the worn picture and the thumbnail share the rest of the drawing.
void paintBag(cairo_t* cr, int v, const Look& L, bool hand) {
  Col c = L.second;
  P h = kHand;
  // Strokes one curve twice, first wide and dark, then at 35% width and lighter, which makes the
  // handle look rounded. Both control points lie at top, so the curve climbs only three quarters
  // of the way there: for the handbag, from h.y + 38 towards h.y - 30, it peaks at h.y - 13.
  auto handle = [&](double x0, double x1, double top, double y, double w) {
    cairo_move_to(cr, x0, y);
    cairo_curve_to(cr, x0, top, x1, top, x1, y);
    cairo_set_line_width(cr, w);
    detail::setColor(cr, darken(c, 0.25));
    cairo_stroke_preserve(cr);
    cairo_set_line_width(cr, w * 0.35);
    detail::setColor(cr, lighten(c, 0.2));
    cairo_stroke(cr);
  };
  auto clasp = [&](double x, double y) {
    detail::roundRect(cr, x - 7, y - 5, 14, 10, 3);
    metal(cr, y - 5, y + 5);
    cairo_fill_preserve(cr);
    detail::strokeOutline(cr, {0.5, 0.38, 0.1, 1}, 1);
    cairo_new_path(cr);
  };
  switch (v) {
    case 0: {
      double x = h.x + 4, top = h.y + 34, w = 96, hh = 72;
      // The handle goes first and ends 4 units below the bag's top edge, so the body painted next
      // covers its ends.
      handle(x - 26, x + 26, h.y - 30, top + 4, 5);
      std::vector<P> b = {{x - w / 2 + 8, top}, {x + w / 2 - 8, top}, {x + w / 2, top + hh}, {x - w / 2, top + hh}};
      smooth(cr, b, true, 0.25);
      fabric(cr, L, c, x - w / 2, x + w / 2, top, top + hh, true, 24);
      cairo_move_to(cr, x - w / 2 + 6, top + 22);
      cairo_curve_to(cr, x - 10, top + 30, x + 10, top + 30, x + w / 2 - 6, top + 22);
      detail::setColor(cr, darken(c, 0.3));
      cairo_set_line_width(cr, 1.5);
      cairo_stroke(cr);
      clasp(x, top + 28);
      break;
    }
    case 1: {
      double x = h.x - 6, y = h.y + 18;
      // Cairo stores path points already transformed and does not include the path in
      // save/restore. The rounded rectangle therefore stays tilted after the restore, while fabric
      // works in upright coordinates again.
      cairo_save(cr);
      cairo_translate(cr, x, y);
      cairo_rotate(cr, -0.25);
      detail::roundRect(cr, -44, -20, 88, 40, 8);
      cairo_restore(cr);
      // The box is taller than the 40-unit clutch because of the tilt: at 0.25 radians the rounded
      // corners reach about 46 units sideways and 29 up or down from the centre, which x ± 46 and
      // y ± 30 still hold.
      fabric(cr, L, c, x - 46, x + 46, y - 30, y + 30, true, 18);
      cairo_save(cr);
      cairo_translate(cr, x, y);
      cairo_rotate(cr, -0.25);
      cairo_move_to(cr, -44, -18);
      cairo_line_to(cr, 0, 8);
      cairo_line_to(cr, 44, -18);
      cairo_restore(cr);
      detail::setColor(cr, darken(c, 0.3));
      cairo_set_line_width(cr, 1.6);
      cairo_stroke(cr);
      clasp(x + 2, y + 6);
      break;
    }
    case 2: {
      // strap from the opposite shoulder across the body to a bag at the hip
      cairo_move_to(cr, CX - 50, 306);
      cairo_curve_to(cr, CX - 10, 400, CX + 60, 520, CX + 104, 580);
      cairo_set_line_width(cr, 5);
      detail::setColor(cr, darken(c, 0.3));
      cairo_stroke(cr);
      double x = CX + 112, y = 612;
      detail::roundRect(cr, x - 40, y - 32, 80, 62, 14);
      fabric(cr, L, c, x - 40, x + 40, y - 32, y + 30, true, 20);
      std::vector<P> flap = {{x - 40, y - 30}, {x + 40, y - 30}, {x + 38, y}, {x, y + 8}, {x - 38, y}};
      smooth(cr, flap, true, 0.3);
      // The flap is 8% darker than the body beneath it, which sets it apart without an outline of
      // its own.
      fabric(cr, L, darken(c, 0.08), x - 40, x + 40, y - 30, y + 8, false);
      clasp(x, y + 6);
      break;
    }
    case 3: {
      double x = h.x + 2, top = h.y - 10;
      // Unlike the handbag, the tote starts 10 units above the hand anchor, so its handles rise
      // well over the hand, peaking at h.y - 47.
      handle(x - 22, x + 22, h.y - 60, top + 2, 4);
      std::vector<P> b = {{x - 44, top}, {x + 44, top}, {x + 52, top + 110}, {x - 52, top + 110}};
      smooth(cr, b, true, 0.15);
      fabric(cr, L, c, x - 52, x + 52, top, top + 110, true, 26);
      cairo_rectangle(cr, x - 30, top + 40, 60, 34);
      detail::setColor(cr, withAlpha(L.trim, 0.85));
      cairo_fill(cr);
      break;
    }
    default: {
      double x = h.x + 4, top = h.y + 40;
      cairo_move_to(cr, x - 30, top + 6);
      // The control points at h.y - 40 bring the strap's peak to h.y - 18.5, just above the finger
      // patch, which spans h.y - 8 to h.y + 8.
      cairo_curve_to(cr, x - 28, h.y - 40, x + 28, h.y - 40, x + 30, top + 6);
      cairo_set_line_width(cr, 3);
      detail::setColor(cr, darken(c, 0.35));
      cairo_stroke(cr);
      std::vector<P> b = {{x - 36, top}, {x + 36, top}, {x + 42, top + 60}, {x + 30, top + 86},
                          {x - 30, top + 86}, {x - 42, top + 60}};
      smooth(cr, b, true, 0.6);
      fabric(cr, L, c, x - 42, x + 42, top, top + 86, true, 22);
      cairo_move_to(cr, x - 36, top + 10);
      cairo_curve_to(cr, x - 10, top + 18, x + 10, top + 18, x + 36, top + 10);
      detail::setColor(cr, L.trim);
      cairo_set_line_width(cr, 3);
      cairo_stroke(cr);
    }
  }
  // her fingers over the handle
  if (hand && (v == 0 || v == 3 || v == 4)) {
    detail::roundRect(cr, h.x - 8, h.y - 8, 14, 16, 6);
    Col skin = skinTone(0);
    detail::setColor(cr, skin);
    cairo_fill_preserve(cr);
    detail::strokeOutline(cr, darken(skin, 0.42), 1.2);
    cairo_new_path(cr);
  }
}
}  // namespace

// Returns the worn picture plus a callback that makes the list thumbnail.
Drawn drawBag(int v, const Look& L) {
  static const char* names[] = {"top-handle handbag", "clutch", "shoulder bag", "tote", "bucket bag"};
  Drawn out;
  out.name = names[v];
  out.front = makeSurface(7);
  paintBag(out.front->cr(), v, L, true);
  // the list shows the bag on its own, without her fingers on the handle
  out.customThumb = [v, L] {
    auto bare = makeSurface(7);
    paintBag(bare->cr(), v, L, false);
    return detail::makeThumb({bare.get()}, detail::opaqueBounds(bare->surface(), 24), 128);
  };
  return out;
}

// ---------------------------------------------------------------- glasses
int glassCount() { return 5; }

// Builds both lenses in one mirrored loop, then joins them with the bridge. Shapes 1 to 3 are
// sunglasses with a dark lens at 0.72 opacity and a main-coloured frame; 0 and 4 have a nearly
// clear lens at 0.22, so the eyes stay visible, and a frame in darkened trim.
Drawn drawGlass(int v, const Look& L) {
  static const char* names[] = {"round glasses", "cat-eye sunglasses", "aviators", "heart sunglasses",
                                "square frames"};
  Drawn out;
  out.name = names[v];
  out.front = makeSurface(25);
  cairo_t* cr = out.front->cr();
  Col frame = v == 0 || v == 4 ? darken(L.trim, 0.2) : L.main;
  bool tinted = v == 1 || v == 2 || v == 3;
  Col lens = tinted ? withAlpha(darken(L.second, 0.35), 0.72) : Col{0.85, 0.92, 1, 0.22};
  // s is -1 for the left lens and 1 for the right. Horizontal offsets multiplied by s point away
  // from the nose when positive, so the cat-eye tip at x + s * 20 flares outwards on both sides.
  for (int s : {-1, 1}) {
    double x = CX + s * EYE_DX, y = EYE_Y + 1;
    cairo_new_path(cr);
    switch (v) {
      case 0: cairo_arc(cr, x, y, 16, 0, 2 * M_PI); break;
      case 1: {
        std::vector<P> p = {{x - s * 18, y - 4}, {x + s * 2, y - 11}, {x + s * 20, y - 14}, {x + s * 18, y + 6},
                            {x, y + 12},         {x - s * 16, y + 8}};
        smooth(cr, p, true, 0.7);
        break;
      }
      case 2: {
        std::vector<P> p = {{x - s * 17, y - 10}, {x + s * 18, y - 10}, {x + s * 16, y + 10}, {x + s * 2, y + 16},
                            {x - s * 14, y + 6}};
        smooth(cr, p, true, 0.7);
        break;
      }
      case 3: detail::heartPath(cr, x, y, 17); break;
      default: detail::roundRect(cr, x - 17, y - 12, 34, 24, 5); break;
    }
    detail::setColor(cr, lens);
    cairo_fill_preserve(cr);
    detail::setColor(cr, frame);
    cairo_set_line_width(cr, v == 2 ? 2 : 3.2);
    cairo_stroke_preserve(cr);
    // The preserved stroke leaves the lens outline as the current path. Without this reset the
    // glint's stroke would trace the whole rim in white.
    cairo_new_path(cr);
    // glint
    cairo_move_to(cr, x - 8, y - 4);
    cairo_line_to(cr, x - 3, y - 9);
    cairo_set_source_rgba(cr, 1, 1, 1, 0.7);
    cairo_set_line_width(cr, 2);
    cairo_stroke(cr);
    // temple arms to the ears
    cairo_move_to(cr, CX + s * (EYE_DX + 17), y - 4);
    cairo_line_to(cr, CX + s * (EAR_X + 1), EAR_Y - 8);
    detail::setColor(cr, frame);
    cairo_set_line_width(cr, 2.5);
    cairo_stroke(cr);
  }
  cairo_move_to(cr, CX - 8, EYE_Y - 2);
  cairo_curve_to(cr, CX - 4, EYE_Y - 6, CX + 4, EYE_Y - 6, CX + 8, EYE_Y - 2);
  // Aviators get a second, straight bar above the curved bridge. It joins the same path, so the
  // single stroke below paints both.
  if (v == 2) {
    cairo_move_to(cr, CX - 12, EYE_Y - 9);
    cairo_line_to(cr, CX + 12, EYE_Y - 9);
  }
  detail::setColor(cr, frame);
  cairo_set_line_width(cr, 2.5);
  cairo_stroke(cr);
  return out;
}

// ---------------------------------------------------------------- flowers
int flowersCount() { return 4; }

namespace {
// Paints one flower, fading from a pale middle to c at the petal tips, with a yellow centre of
// 0.22 r that does not depend on the Look. Like gem, it discards any pending path on entry.
void bloom(cairo_t* cr, double x, double y, double r, Col c, double rot, int petals = 5) {
  cairo_new_path(cr);
  detail::flowerPath(cr, x, y, r, petals, rot);
  cairo_pattern_t* g = cairo_pattern_create_radial(x, y, r * 0.1, x, y, r);
  Col l = lighten(c, 0.45);
  cairo_pattern_add_color_stop_rgb(g, 0, l.r, l.g, l.b);
  cairo_pattern_add_color_stop_rgb(g, 1, c.r, c.g, c.b);
  cairo_set_source(cr, g);
  cairo_fill_preserve(cr);
  cairo_pattern_destroy(g);
  detail::strokeOutline(cr, darken(c, 0.4), 1);
  cairo_new_path(cr);
  cairo_arc(cr, x, y, r * 0.22, 0, 2 * M_PI);
  detail::setColor(cr, {1, 0.86, 0.35, 1});
  cairo_fill(cr);
}
// The greens are fixed, so leaves look the same under every palette. A pending path is dropped
// here too.
void leaf(cairo_t* cr, double x, double y, double len, double rot) {
  cairo_new_path(cr);
  detail::leafPath(cr, x, y, len, rot);
  detail::setColor(cr, {0.36, 0.66, 0.36, 1});
  cairo_fill_preserve(cr);
  detail::strokeOutline(cr, {0.2, 0.42, 0.22, 1}, 1);
  cairo_new_path(cr);
}
}  // namespace

// Paints the chosen arrangement from back to front: leaves go down before the blooms that overlap
// them.
Drawn drawFlowers(int v, const Look& L) {
  static const char* names[] = {"hair flowers", "flower crown", "wrist corsage", "bouquet"};
  Drawn out;
  out.name = names[v];
  out.front = makeSurface(23);
  cairo_t* cr = out.front->cr();
  Col a = L.accent, b = L.main, c = lighten(L.second, 0.2);
  switch (v) {
    case 0:
      leaf(cr, CX + 64, 150, 26, 0.9);
      leaf(cr, CX + 40, 126, 22, -0.6);
      bloom(cr, CX + 52, 132, 20, a, 0.2);
      bloom(cr, CX + 68, 160, 14, b, 0.6);
      bloom(cr, CX + 38, 150, 11, c, 1.0);
      break;
    case 1:
      for (int i = 0; i <= 10; ++i) {
        // The angles run from 1.08π to 1.92π. Sine is negative there and y grows downwards, so the
        // leaves follow the upper arc of an ellipse centred at y = 150. Its radii, 66 by 38, are
        // slightly larger than the blooms' 64 by 36, which lets leaf tips show behind the flowers.
        double t = M_PI * (1.08 + i * 0.084);
        double x = CX + std::cos(t) * 66, y = 150 + std::sin(t) * 38;
        leaf(cr, x, y - 2, 16, t + 1.2);
      }
      for (int i = 0; i <= 8; ++i) {
        double t = M_PI * (1.1 + i * 0.1);
        double x = CX + std::cos(t) * 64, y = 150 + std::sin(t) * 36;
        Col col = i % 3 == 0 ? a : i % 3 == 1 ? b : c;
        // Bloom 4 is at 1.5π, the top of the arc (x = CX, y = 114), and gets radius 14 as the
        // centrepiece; the other eight get 11.
        bloom(cr, x, y, i == 4 ? 14 : 11, col, i * 0.4);
      }
      break;
    case 2: {
      // The corsage hangs entirely on this arm point near the far end of the arm, so it follows if
      // the arm geometry changes.
      P w = armPoint(0.97);
      double x = w.x, y = w.y;
      cairo_move_to(cr, x - 11, y);
      cairo_line_to(cr, x + 11, y - 2);
      cairo_set_line_width(cr, 5);
      detail::setColor(cr, L.trim);
      cairo_stroke(cr);
      leaf(cr, x + 12, y + 4, 18, 0.6);
      leaf(cr, x - 12, y - 6, 18, -2.4);
      bloom(cr, x, y - 2, 15, a, 0.3);
      bloom(cr, x + 10, y + 10, 9, c, 0.8);
      break;
    }
    default: {
      P h{CX + 117, 680};
      // The stems spread downwards: they are 3 units apart at the top and 5 at the bottom, so the
      // outer ones go from ±6 to ±10. The wrap, painted later, hides them down to h.y + 30 and
      // leaves the last 40 units showing.
      for (int i = 0; i < 5; ++i) {
        cairo_move_to(cr, h.x - 6 + i * 3, h.y - 20);
        cairo_line_to(cr, h.x - 10 + i * 5, h.y + 70);
      }
      cairo_set_line_width(cr, 2.2);
      detail::setColor(cr, {0.3, 0.55, 0.3, 1});
      // Stroke the stems before any leaf is drawn, because leaf clears the current path.
      cairo_stroke(cr);
      for (int i = 0; i < 6; ++i) leaf(cr, h.x - 26 + i * 10, h.y - 40 + (i % 2) * 8, 20, -1.6 + i * 0.6);
      // Offsets from the bouquet's anchor. Entry 1 is the highest and gets the larger radius in
      // the loop below, so reordering the table changes which flower stands out.
      const double pos[][2] = {{-18, -52}, {4, -62}, {22, -48}, {-6, -36}, {14, -30}, {-26, -34}};
      for (int i = 0; i < 6; ++i)
        bloom(cr, h.x + pos[i][0], h.y + pos[i][1], i == 1 ? 16 : 12, i % 3 == 0 ? a : i % 3 == 1 ? b : c, i * 0.7);
      std::vector<P> wrap = {{h.x - 20, h.y - 24}, {h.x + 20, h.y - 24}, {h.x + 8, h.y + 30}, {h.x - 8, h.y + 30}};
      smooth(cr, wrap, true, 0.2);
      fabric(cr, L, lighten(L.trim, 0.3), h.x - 20, h.x + 20, h.y - 24, h.y + 30, false);
      cairo_arc(cr, h.x, h.y - 4, 6, 0, 2 * M_PI);
      detail::setColor(cr, L.trim);
      cairo_fill(cr);
    }
  }
  return out;
}

// ---------------------------------------------------------------- tattoos
int tattooCount() { return 5; }

// Paints ink marks only, with no skin under them. Both colours are translucent (0.85 for lines,
// 0.6 for fills), so the body shows through when the picture lies over it.
Drawn drawTattoo(int v, const Look& L) {
  static const char* names[] = {"rose tattoo", "butterfly tattoo", "arm band tattoo", "star trail tattoo",
                                "ankle vine tattoo"};
  Drawn out;
  out.name = names[v];
  out.front = makeSurface(27);
  cairo_t* cr = out.front->cr();
  Col ink = withAlpha(darken(L.trim, 0.35), 0.85);
  Col tint = withAlpha(L.accent, 0.6);
  cairo_set_line_width(cr, 1.3);
  switch (v) {
    case 0: {  // rose on her upper arm
      P a = armPoint(0.3);
      detail::setColor(cr, tint);
      cairo_arc(cr, a.x, a.y, 8, 0, 2 * M_PI);
      cairo_fill(cr);
      detail::setColor(cr, ink);
      for (int i = 0; i < 3; ++i) {
        // Three arcs of radius 2.5, 5.3 and 8.1, each sweeping 4.6 radians and starting 1.3
        // further round, suggest curled petals.
        cairo_arc(cr, a.x, a.y, 2.5 + i * 2.8, i * 1.3, i * 1.3 + 4.6);
        // Without a new sub-path cairo would join the end of one arc to the start of the next with
        // a straight line.
        cairo_new_sub_path(cr);
      }
      cairo_stroke(cr);
      detail::leafPath(cr, a.x - 6, a.y + 12, 10, 2.2);
      detail::leafPath(cr, a.x + 6, a.y + 12, 10, 0.9);
      cairo_stroke(cr);
      break;
    }
    case 1: {  // butterfly on the shoulder blade line
      double x = CX - 58, y = 332;
      // Both wings go into one path as mirrored sub-paths, so a single fill and a single stroke
      // colour them alike.
      for (int s : {-1, 1}) {
        cairo_move_to(cr, x, y);
        cairo_curve_to(cr, x + s * 14, y - 14, x + s * 18, y - 2, x + s * 8, y + 2);
        cairo_curve_to(cr, x + s * 14, y + 10, x + s * 6, y + 14, x, y + 2);
      }
      detail::setColor(cr, tint);
      cairo_fill_preserve(cr);
      detail::setColor(cr, ink);
      cairo_stroke(cr);
      break;
    }
    case 2: {  // band around the upper arm
      for (double t : {0.34, 0.38}) {
        P a = armPoint(t);
        // The half width is read at each line's own position, so both edges of the band reach the
        // arm's sides even where the arm tapers.
        double hw = armHalf(t);
        cairo_move_to(cr, a.x - hw, a.y - 2);
        cairo_curve_to(cr, a.x - hw * 0.4, a.y + 3, a.x + hw * 0.4, a.y + 3, a.x + hw, a.y - 2);
      }
      detail::setColor(cr, ink);
      cairo_set_line_width(cr, 2);
      // The edges are stroked before the slanted ticks are added, since cairo applies one line
      // width to the whole path: 2 for the edges, 1.2 for the ticks.
      cairo_stroke(cr);
      P a = armPoint(0.36);
      for (int i = -2; i <= 2; ++i) {
        cairo_move_to(cr, a.x + i * 5, a.y - 3);
        cairo_line_to(cr, a.x + i * 5 + 2.5, a.y + 3);
      }
      cairo_set_line_width(cr, 1.2);
      cairo_stroke(cr);
      break;
    }
    case 3: {  // stars along the collarbone
      for (int i = 0; i < 4; ++i) {
        cairo_new_path(cr);
        // Each star is 11 units further out, 3 higher and 0.8 larger than the last: from radius 3
        // at y = 318 to 5.4 at y = 309.
        detail::starPath(cr, CX + 24 + i * 11, 318 - i * 3, 3 + i * 0.8, 0.45, 5, 0.2 * i);
        detail::setColor(cr, i % 2 ? tint : ink);
        cairo_fill(cr);
      }
      break;
    }
    default: {  // vine around the ankle
      double y = ANKLE_Y - 26;
      // The leg's inner and outer edges are looked up at the vine's own height, so the line spans
      // the leg there. Changing y moves the ends with it.
      double x0 = CX + legInner(y), x1 = CX + legOuter(y);
      cairo_move_to(cr, x0, y + 6);
      cairo_curve_to(cr, x0 + 5, y - 6, x1 - 5, y + 12, x1, y);
      detail::setColor(cr, ink);
      cairo_stroke(cr);
      for (int i = 0; i < 3; ++i) {
        cairo_new_path(cr);
        detail::leafPath(cr, x0 + 3 + i * 5, y + 1 + (i % 2) * 4, 6, i % 2 ? 0.7 : -0.7);
        detail::setColor(cr, tint);
        cairo_fill(cr);
      }
    }
  }
  // The picture has no body in it, so the thumbnail is flagged to be shown on one. No other
  // accessory here sets this.
  out.thumbOnBody = true;
  return out;
}

// ---------------------------------------------------------------- earrings (4x)
int earringsCount() { return 5; }

namespace {
// Paints one earring for each entry in sides, -1 for the left ear and 1 for the right. Every shape
// hangs from the point (x, y) in body coordinates, so the same code serves the worn pair, the
// measuring pass and the enlarged thumbnail.
void paintEarrings(cairo_t* cr, int v, const Look& L, const std::vector<int>& sides) {
  for (int s : sides) {
    double x = CX + s * (EAR_X + 1), y = EAR_Y + 13;
    switch (v) {
      case 0: gem(cr, x, y, 3.4, L.accent); break;
      case 1:
        cairo_new_path(cr);
        // The centre is one radius below the hanging point, so the top of the hoop touches the
        // ear.
        cairo_arc(cr, x, y + 9, 9, 0, 2 * M_PI);
        metal(cr, y, y + 18);
        cairo_set_line_width(cr, 1.8);
        cairo_stroke(cr);
        break;
      case 2: {
        gem(cr, x, y, 2, {0.95, 0.95, 1, 1});
        cairo_new_path(cr);
        cairo_move_to(cr, x, y + 2);
        cairo_line_to(cr, x, y + 8);
        cairo_set_source_rgb(cr, 0.85, 0.7, 0.3);
        cairo_set_line_width(cr, 0.8);
        cairo_stroke(cr);
        // The drop's tip is at y + 7, one unit above the end of its wire, so the two overlap
        // without a gap.
        cairo_move_to(cr, x, y + 7);
        cairo_curve_to(cr, x + 6, y + 14, x + 5, y + 20, x, y + 21);
        cairo_curve_to(cr, x - 5, y + 20, x - 6, y + 14, x, y + 7);
        cairo_close_path(cr);
        Col c = L.accent;
        cairo_pattern_t* g = cairo_pattern_create_linear(x - 5, 0, x + 5, 0);
        Col l = lighten(c, 0.6);
        cairo_pattern_add_color_stop_rgb(g, 0, c.r, c.g, c.b);
        cairo_pattern_add_color_stop_rgb(g, 0.4, l.r, l.g, l.b);
        cairo_pattern_add_color_stop_rgb(g, 1, darken(c, 0.2).r, darken(c, 0.2).g, darken(c, 0.2).b);
        cairo_set_source(cr, g);
        cairo_fill_preserve(cr);
        cairo_pattern_destroy(g);
        detail::strokeOutline(cr, darken(c, 0.5), 0.5);
        cairo_new_path(cr);
        break;
      }
      case 3: {
        gem(cr, x, y, 2.2, L.trim);
        cairo_new_path(cr);
        for (int i = -3; i <= 3; ++i) {
          // Seven threads spread from 3 units wide at the top to 7.8 at the bottom. The metal cap
          // is drawn afterwards to cover where they gather.
          cairo_move_to(cr, x + i * 0.5, y + 3);
          cairo_line_to(cr, x + i * 1.3, y + 24);
        }
        detail::setColor(cr, L.main);
        cairo_set_line_width(cr, 1.0);
        cairo_stroke(cr);
        detail::roundRect(cr, x - 2.5, y + 2, 5, 4, 1);
        metal(cr, y + 2, y + 6);
        cairo_fill(cr);
        break;
      }
      default:
        cairo_new_path(cr);
        cairo_move_to(cr, x, y);
        cairo_line_to(cr, x, y + 10);
        metal(cr, y, y + 10);
        cairo_set_line_width(cr, 0.9);
        cairo_stroke(cr);
        // The pearls come after the wire and hide both its ends; the lower one reaches up to about
        // y + 9, past the wire's end at y + 10.
        pearl(cr, x, y, 2);
        pearl(cr, x, y + 13, 3.8);
    }
  }
}
}  // namespace

// Paints the pair for the model and supplies a callback that renders a single earring for the
// list.
Drawn drawEarrings(int v, const Look& L) {
  static const char* names[] = {"gem studs", "gold hoops", "crystal drops", "tassel earrings", "pearl dangles"};
  Drawn out;
  out.name = names[v];
  out.front = makeSurface(5);
  paintEarrings(out.front->cr(), v, L, {-1, 1});
  // drawn again as vectors, large: one earring fills the thumbnail
  out.customThumb = [v, L] {
    // A first pass at normal size is only measured. The earring is then painted afresh at the
    // larger scale, which keeps edges sharp where enlarging pixels would blur them.
    auto probe = makeSurface(5);
    paintEarrings(probe->cr(), v, L, {1});
    detail::PixelBox b = detail::opaqueBounds(probe->surface(), 24);
    double sc = probe->scale();
    // Converts the centre of the pixel box back to body coordinates: divide by the surface's
    // scale, then add its origin.
    double bx = probe->x0() + (b.x + b.w / 2.0) / sc, by = probe->y0() + (b.y + b.h / 2.0) / sc;
    // The minimum of one unit keeps the divisions below from hitting zero if the measured box is
    // empty.
    double bw = std::max(1.0, b.w / sc), bh = std::max(1.0, b.h / sc);
    const int S = 128;
    // Fits the earring into 80% of the square, 102.4 pixels, but enlarges at most 7 times. A hoop
    // about 20 units across gets roughly 5.2; a stud about 7 across would get over 14, so the cap
    // holds it to about 50 pixels and it still looks small.
    double k = std::min({S * 0.8 / bw, S * 0.8 / bh, 7.0});
    detail::Surface s(0, 0, S, S, 1);
    cairo_t* cr = s.cr();
    // Cairo applies these to points in reverse order: move the earring's centre to the origin,
    // scale it, then shift it to the middle of the square.
    cairo_translate(cr, S / 2.0, S / 2.0);
    cairo_scale(cr, k, k);
    cairo_translate(cr, -bx, -by);
    paintEarrings(cr, v, L, {1});
    return detail::encodeSurface(s);
  };
  return out;
}

// ---------------------------------------------------------------- necklaces (4x)
int necklaceCount() { return 5; }

Drawn drawNecklace(int v, const Look& L) {
  static const char* names[] = {"pendant chain", "pearl strand", "velvet choker", "layered chains",
                                "statement collar"};
  Drawn out;
  out.name = names[v];
  out.front = makeSurface(15);
  cairo_t* cr = out.front->cr();
  // Adds a chain's path without painting it; the caller sets the source and strokes. Both halves
  // have a control point level with the lowest point, 290 + depth, so they meet at CX without a
  // kink.
  auto chainPath = [&](double depth, double spread) {
    cairo_move_to(cr, CX - spread, 290);
    cairo_curve_to(cr, CX - spread, 290 + depth * 0.8, CX - spread * 0.45, 290 + depth, CX, 290 + depth);
    cairo_curve_to(cr, CX + spread * 0.45, 290 + depth, CX + spread, 290 + depth * 0.8, CX + spread, 290);
  };
  switch (v) {
    case 0: {
      // This chain bottoms out at y = 342, and the pendant's tip starts at 339, so the stone
      // covers the join.
      chainPath(52, 20);
      metal(cr, 290, 345);
      cairo_set_line_width(cr, 1.1);
      cairo_stroke(cr);
      cairo_move_to(cr, CX, 339);
      cairo_line_to(cr, CX + 7, 348);
      cairo_line_to(cr, CX, 362);
      cairo_line_to(cr, CX - 7, 348);
      cairo_close_path(cr);
      detail::setColor(cr, L.accent);
      cairo_fill_preserve(cr);
      detail::strokeOutline(cr, {0.75, 0.58, 0.2, 1}, 1.2);
      cairo_new_path(cr);
      cairo_move_to(cr, CX - 2, 346);
      cairo_line_to(cr, CX + 1, 343);
      cairo_set_source_rgba(cr, 1, 1, 1, 0.8);
      cairo_set_line_width(cr, 1);
      cairo_stroke(cr);
      break;
    }
    case 1: {
      for (int i = 0; i <= 22; ++i) {
        double t = i / 22.0;
        // The angle stops 0.05π short of each side, leaving the strand open at the neck. Pearl 11
        // falls at π/2, the lowest point (CX, 336).
        double a = M_PI * (0.05 + 0.9 * t);
        double x = CX - std::cos(a) * 22, y = 292 + std::sin(a) * 44;
        pearl(cr, x, y, 2.6);
      }
      break;
    }
    case 2: {
      // The ends reach one unit past the neck's half width on each side so that no skin shows at
      // the edge. The lower edge sags to 281.5 in the middle, which is why the gem sits at 282.
      cairo_move_to(cr, CX - NECK_HW - 1, 268);
      cairo_curve_to(cr, CX - 8, 274, CX + 8, 274, CX + NECK_HW + 1, 268);
      cairo_line_to(cr, CX + NECK_HW + 1, 277);
      cairo_curve_to(cr, CX + 8, 283, CX - 8, 283, CX - NECK_HW - 1, 277);
      cairo_close_path(cr);
      fabric(cr, L, L.trim, CX - 20, CX + 20, 268, 283, false);
      gem(cr, CX, 282, 3.5, L.accent);
      break;
    }
    case 3: {
      for (int i = 0; i < 3; ++i) {
        // The chains bottom out at y = 316, 336 and 356, each wider than the one above so they do
        // not cross. The bead at 318 and the star at 340 are placed against the first two, so
        // changing the depths means moving them as well.
        chainPath(26 + i * 20, 19 + i * 4);
        metal(cr, 290, 360);
        cairo_set_line_width(cr, 1.0 + (i == 1) * 0.5);
        cairo_stroke(cr);
      }
      cairo_new_path(cr);
      detail::starPath(cr, CX, 340, 5, 0.45, 5, 0);
      metal(cr, 334, 346);
      cairo_fill(cr);
      cairo_arc(cr, CX, 318, 2.5, 0, 2 * M_PI);
      metal(cr, 315, 321);
      cairo_fill(cr);
      break;
    }
    default: {
      std::vector<P> bib = {{CX - 22, 290}, {CX, 300}, {CX + 22, 290}, {CX + 30, 306}, {CX + 12, 330},
                            {CX, 336},      {CX - 12, 330}, {CX - 30, 306}};
      smooth(cr, bib, true, 0.6);
      metal(cr, 290, 336);
      cairo_fill_preserve(cr);
      detail::strokeOutline(cr, {0.6, 0.45, 0.12, 1}, 1);
      cairo_new_path(cr);
      for (int i = 0; i < 5; ++i) {
        // Gives heights of 306, 312, 318, 312 and 306, a V that follows the collar's lower edge,
        // with the largest stone at its point.
        double x = CX - 18 + i * 9, y = 306 + (2 - std::abs(i - 2)) * 6;
        gem(cr, x, y, i == 2 ? 5 : 3.5, i % 2 ? L.main : L.accent);
      }
    }
  }
  return out;
}

// ---------------------------------------------------------------- face masks (4x)
int facemaskCount() { return 4; }

// Paints the ear loops first so the mask covers their starting points, then fills one shared
// outline in the chosen style.
Drawn drawFacemask(int v, const Look& L) {
  static const char* names[] = {"pleated face mask", "printed face mask", "lace veil mask", "sparkle face mask"};
  Drawn out;
  out.name = names[v];
  out.front = makeSurface(24);
  cairo_t* cr = out.front->cr();
  // ear loops
  for (int s : {-1, 1}) {
    cairo_move_to(cr, CX + s * 40, 214);
    cairo_curve_to(cr, CX + s * 52, 196, CX + s * 60, 200, CX + s * 56, EAR_Y + 6);
    cairo_move_to(cr, CX + s * 38, 250);
    cairo_curve_to(cr, CX + s * 54, 240, CX + s * 60, 222, CX + s * 56, EAR_Y + 10);
  }
  detail::setColor(cr, darken(L.trim, 0.1));
  cairo_set_line_width(cr, 1.2);
  cairo_stroke(cr);
  std::vector<P> m = {{CX, 208},      {CX + 26, 210}, {CX + 44, 214}, {CX + 42, 240},
                      {CX + 24, 262}, {CX, 268},      {CX - 24, 262}, {CX - 42, 240},
                      {CX - 44, 214}, {CX - 26, 210}};
  smooth(cr, m, true, 0.7);
  if (v == 2) {
    // The veil is sheer: main colour at 0.55 opacity, with lace over it. The fill preserves the
    // path because the outline is still needed afterwards.
    detail::setColor(cr, withAlpha(L.main, 0.55));
    cairo_fill_preserve(cr);
    Col lace = withAlpha(lighten(L.trim, 0.6), 0.9);
    detail::drawMotif(cr, 8, lace, lace, CX - 46, 206, CX + 46, 270, 12, L.seed);
    detail::strokeOutline(cr, darken(L.main, 0.3), 0.8);
    cairo_new_path(cr);
  } else {
    // Works on a copy because L is const. The pleated mask is forced to plain, and the printed one
    // swaps a plain motif for polka dots (4) so that it always has a print; a motif such as hearts
    // (5) is kept.
    Look l2 = L;
    if (v == 0) l2.motif = 0;
    if (v == 1 && l2.motif == 0) l2.motif = 4;
    fabric(cr, l2, v == 3 ? darken(L.trim, 0.3) : L.main, CX - 44, CX + 44, 208, 268, true, 14);
    if (v == 0)
      for (double y : {222.0, 234.0, 246.0}) {
        cairo_move_to(cr, CX - 40, y);
        cairo_curve_to(cr, CX - 15, y + 3, CX + 15, y + 3, CX + 40, y);
      }
    detail::setColor(cr, withAlpha(darken(L.main, 0.35), 0.55));
    cairo_set_line_width(cr, 0.8);
    cairo_stroke(cr);
    if (v == 3) {
      // Seeding from the Look gives the same sparkles on every render of an item. Each pass draws
      // x, y and then size from one sequence, so adding or reordering a draw shifts all the
      // sparkles after it.
      detail::Rng rng(L.seed);
      for (int i = 0; i < 26; ++i) {
        double x = CX + rng.range(-36, 36), y = rng.range(214, 258);
        cairo_new_path(cr);
        detail::starPath(cr, x, y, rng.range(1, 2.4), 0.4, 4, 0);
        detail::setColor(cr, i % 2 ? Col{1, 0.95, 0.7, 1} : lighten(L.accent, 0.3));
        cairo_fill(cr);
      }
    }
  }
  return out;
}

}  // namespace art::items
