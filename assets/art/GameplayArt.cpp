// The match screen's own pictures: the round button icons of the editing and preview phases, the
// submit button, the countdown plate, the pictures of the match pop-ups, and the idle-eye layers that
// sit on the model's face (eyelids for the blink; whites and lash lines so the lens can move inside
// the eye without sliding over the skin).
#include <cmath>

#include "assets/art/Body.h"
#include "assets/art/Draw.h"

namespace art {
using namespace detail;

namespace {

constexpr Col kWhite{1, 1, 1, 1};

// The round plate every screen button of the match shares: a gradient disc with a drop edge, a white
// rim and a glossy cap, in the button's colour.
void roundPlate(cairo_t* cr, double S, Col c) {
  const double cx = S / 2, r = S / 2 - 5;
  cairo_new_path(cr);
  cairo_arc(cr, cx, cx + 3, r, 0, 2 * M_PI);
  setColor(cr, darken(c, 0.35));
  cairo_fill(cr);
  cairo_arc(cr, cx, cx, r, 0, 2 * M_PI);
  fillVertical(cr, lighten(c, 0.35), darken(c, 0.05), cx - r, cx + r);
  strokeOutline(cr, kWhite, 4);
  cairo_new_path(cr);
  cairo_save(cr);
  cairo_translate(cr, cx, cx - r * 0.5);
  cairo_scale(cr, r * 0.72, r * 0.32);
  cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
  cairo_restore(cr);
  setColor(cr, {1, 1, 1, 0.22});
  cairo_fill(cr);
}

void strokeWhite(cairo_t* cr, double width) {
  setColor(cr, kWhite);
  cairo_set_line_width(cr, width);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  cairo_stroke(cr);
}

// An eye: preview shows the look the judges will see.
void glyphPreview(cairo_t* cr, double c, Col bg) {
  cairo_new_path(cr);
  cairo_move_to(cr, c - 32, c);
  cairo_curve_to(cr, c - 18, c - 22, c + 18, c - 22, c + 32, c);
  cairo_curve_to(cr, c + 18, c + 22, c - 18, c + 22, c - 32, c);
  cairo_close_path(cr);
  setColor(cr, kWhite);
  cairo_fill(cr);
  cairo_arc(cr, c, c, 12, 0, 2 * M_PI);
  setColor(cr, bg);
  cairo_fill(cr);
  cairo_arc(cr, c, c, 5.5, 0, 2 * M_PI);
  setColor(cr, darken(bg, 0.55));
  cairo_fill(cr);
  cairo_arc(cr, c - 4, c - 4, 3, 0, 2 * M_PI);
  setColor(cr, kWhite);
  cairo_fill(cr);
}

void glyphHome(cairo_t* cr, double c, Col bg) {
  cairo_new_path(cr);
  cairo_move_to(cr, c - 30, c - 2);
  cairo_line_to(cr, c, c - 28);
  cairo_line_to(cr, c + 30, c - 2);
  strokeWhite(cr, 8);
  roundRect(cr, c - 20, c - 6, 40, 34, 5);
  setColor(cr, kWhite);
  cairo_fill(cr);
  roundRect(cr, c - 7, c + 8, 14, 20, 4);
  setColor(cr, bg);
  cairo_fill(cr);
  heartPath(cr, c, c - 12, 7);
  cairo_fill(cr);
}

void glyphSettings(cairo_t* cr, double c, Col bg) {
  setColor(cr, kWhite);
  for (int i = 0; i < 8; ++i) {
    cairo_save(cr);
    cairo_translate(cr, c, c);
    cairo_rotate(cr, i * M_PI / 4);
    roundRect(cr, -6.5, -33, 13, 15, 3);
    cairo_restore(cr);
    cairo_fill(cr);
  }
  cairo_arc(cr, c, c, 23, 0, 2 * M_PI);
  cairo_fill(cr);
  setColor(cr, bg);
  cairo_arc(cr, c, c, 9.5, 0, 2 * M_PI);
  cairo_fill(cr);
}

// A lipstick beside a little sparkle: the make-up room.
void glyphMakeup(cairo_t* cr, double c, Col bg) {
  cairo_save(cr);
  cairo_translate(cr, c - 2, c + 4);
  cairo_rotate(cr, 0.42);
  setColor(cr, kWhite);
  roundRect(cr, -12, 2, 24, 28, 4);          // case
  cairo_fill(cr);
  roundRect(cr, -9, -8, 18, 12, 2);           // ferrule
  cairo_fill(cr);
  cairo_move_to(cr, -7, -8);                  // the bullet, cut on a slant
  cairo_line_to(cr, -7, -24);
  cairo_line_to(cr, 7, -32);
  cairo_line_to(cr, 7, -8);
  cairo_close_path(cr);
  setColor(cr, darken(bg, 0.42));
  cairo_fill_preserve(cr);
  strokeOutline(cr, kWhite, 2.5);
  cairo_new_path(cr);
  setColor(cr, bg);
  cairo_rectangle(cr, -12, 2, 24, 3.5);
  cairo_fill(cr);
  cairo_restore(cr);
  sparkle(cr, c + 24, c - 22, 10, kWhite);
  sparkle(cr, c - 24, c - 18, 6, kWhite);
}

// A dress on a hanger: the dress-up room.
void glyphDressup(cairo_t* cr, double c, Col bg) {
  cairo_new_path(cr);
  cairo_arc(cr, c, c - 30, 4.5, M_PI, 2.3 * M_PI);
  strokeWhite(cr, 3.5);
  cairo_move_to(cr, c, c - 25);
  cairo_line_to(cr, c - 20, c - 15);
  cairo_line_to(cr, c + 20, c - 15);
  cairo_close_path(cr);
  strokeWhite(cr, 3.5);
  cairo_move_to(cr, c - 10, c - 15);
  cairo_curve_to(cr, c - 4, c - 10, c + 4, c - 10, c + 10, c - 15);
  cairo_curve_to(cr, c + 11, c - 6, c + 7, c + 1, c + 7, c + 1);
  cairo_curve_to(cr, c + 16, c + 10, c + 24, c + 22, c + 26, c + 31);
  cairo_line_to(cr, c - 26, c + 31);
  cairo_curve_to(cr, c - 24, c + 22, c - 16, c + 10, c - 7, c + 1);
  cairo_curve_to(cr, c - 7, c + 1, c - 11, c - 6, c - 10, c - 15);
  cairo_close_path(cr);
  setColor(cr, kWhite);
  cairo_fill(cr);
  roundRect(cr, c - 8, c - 1, 16, 4, 2);
  setColor(cr, bg);
  cairo_fill(cr);
}

void glyphBack(cairo_t* cr, double c, Col) {
  cairo_new_path(cr);
  cairo_move_to(cr, c + 24, c);
  cairo_line_to(cr, c - 20, c);
  cairo_move_to(cr, c - 4, c - 18);
  cairo_line_to(cr, c - 22, c);
  cairo_line_to(cr, c - 4, c + 18);
  strokeWhite(cr, 10);
}

// A door left ajar with an arrow going out: leaving the match.
void glyphExit(cairo_t* cr, double c, Col bg) {
  cairo_new_path(cr);
  roundRect(cr, c - 26, c - 30, 34, 60, 5);
  strokeWhite(cr, 6);
  cairo_move_to(cr, c - 26, c - 30);          // the door swung open
  cairo_line_to(cr, c - 6, c - 22);
  cairo_line_to(cr, c - 6, c + 36);
  cairo_line_to(cr, c - 26, c + 30);
  cairo_close_path(cr);
  setColor(cr, kWhite);
  cairo_fill(cr);
  cairo_arc(cr, c - 11, c + 4, 2.8, 0, 2 * M_PI);
  setColor(cr, bg);
  cairo_fill(cr);
  cairo_move_to(cr, c + 2, c);
  cairo_line_to(cr, c + 30, c);
  cairo_move_to(cr, c + 20, c - 10);
  cairo_line_to(cr, c + 31, c);
  cairo_line_to(cr, c + 20, c + 10);
  strokeWhite(cr, 7);
}

void glyphSubmit(cairo_t* cr, double c, Col) {
  cairo_new_path(cr);
  cairo_move_to(cr, c - 24, c + 1);
  cairo_line_to(cr, c - 7, c + 18);
  cairo_line_to(cr, c + 25, c - 16);
  strokeWhite(cr, 11);
  sparkle(cr, c + 25, c + 20, 8, kWhite);
}

enum class Glyph { Preview, Home, Settings, Makeup, Dressup, Back, Exit, Submit };

Picture roundButton(Glyph g) {
  const double S = 110, c = S / 2;
  Surface s(0, 0, S, S, 1);
  cairo_t* cr = s.cr();
  Col bg;
  switch (g) {
    case Glyph::Preview: bg = {0.62, 0.45, 0.96, 1}; break;
    case Glyph::Home: bg = {0.42, 0.62, 0.98, 1}; break;
    case Glyph::Settings: bg = {0.45, 0.8, 0.62, 1}; break;
    case Glyph::Makeup: bg = {0.98, 0.45, 0.66, 1}; break;
    case Glyph::Dressup: bg = {0.98, 0.6, 0.4, 1}; break;
    case Glyph::Back: bg = {0.99, 0.72, 0.3, 1}; break;
    case Glyph::Exit: bg = {0.95, 0.42, 0.45, 1}; break;
    case Glyph::Submit: bg = {0.35, 0.78, 0.45, 1}; break;
  }
  roundPlate(cr, S, bg);
  switch (g) {
    case Glyph::Preview: glyphPreview(cr, c, bg); break;
    case Glyph::Home: glyphHome(cr, c, bg); break;
    case Glyph::Settings: glyphSettings(cr, c, bg); break;
    case Glyph::Makeup: glyphMakeup(cr, c, bg); break;
    case Glyph::Dressup: glyphDressup(cr, c, bg); break;
    case Glyph::Back: glyphBack(cr, c, bg); break;
    case Glyph::Exit: glyphExit(cr, c, bg); break;
    case Glyph::Submit: glyphSubmit(cr, c, bg); break;
  }
  return encodeSurface(s);
}

// The wide submit button of the preview: a green-to-gold pill with a check at its left end, room on
// the right for the label.
Picture submitButton() {
  const double W = 320, H = 112;
  Surface s(0, 0, W, H, 1);
  cairo_t* cr = s.cr();
  roundRect(cr, 3, 10, W - 6, H - 12, (H - 12) / 2);
  setColor(cr, {0.15, 0.5, 0.25, 1});
  cairo_fill(cr);
  roundRect(cr, 3, 3, W - 6, H - 14, (H - 14) / 2);
  cairo_pattern_t* g = cairo_pattern_create_linear(0, 3, 0, H - 11);
  cairo_pattern_add_color_stop_rgb(g, 0, 0.6, 0.95, 0.5);
  cairo_pattern_add_color_stop_rgb(g, 1, 0.22, 0.7, 0.35);
  cairo_set_source(cr, g);
  cairo_fill_preserve(cr);
  cairo_pattern_destroy(g);
  strokeOutline(cr, kWhite, 4);
  cairo_new_path(cr);
  roundRect(cr, 22, 10, W - 44, 30, 15);
  setColor(cr, {1, 1, 1, 0.3});
  cairo_fill(cr);
  cairo_arc(cr, 54, H / 2 - 4, 30, 0, 2 * M_PI);
  setColor(cr, {1, 1, 1, 0.95});
  cairo_fill(cr);
  cairo_move_to(cr, 40, H / 2 - 4);
  cairo_line_to(cr, 51, H / 2 + 7);
  cairo_line_to(cr, 70, H / 2 - 15);
  setColor(cr, {0.22, 0.7, 0.35, 1});
  cairo_set_line_width(cr, 8);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  cairo_stroke(cr);
  sparkle(cr, W - 30, 20, 9, kWhite);
  sparkle(cr, W - 52, H - 30, 5, {1, 1, 1, 0.8});
  return encodeSurface(s);
}

// A stopwatch: the badge of the countdown plate.
void stopwatch(cairo_t* cr, double x, double y, double r) {
  cairo_new_path(cr);
  roundRect(cr, x - r * 0.22, y - r * 1.38, r * 0.44, r * 0.3, r * 0.08);
  setColor(cr, {0.98, 0.78, 0.3, 1});
  cairo_fill(cr);
  cairo_save(cr);
  cairo_translate(cr, x, y);
  cairo_rotate(cr, M_PI / 4);
  roundRect(cr, -r * 0.12, -r * 1.25, r * 0.24, r * 0.3, r * 0.06);
  cairo_restore(cr);
  cairo_fill(cr);
  cairo_arc(cr, x, y, r, 0, 2 * M_PI);
  fillVertical(cr, {1, 0.9, 0.5, 1}, {0.96, 0.6, 0.2, 1}, y - r, y + r);
  strokeOutline(cr, kWhite, 4);
  cairo_new_path(cr);
  cairo_arc(cr, x, y, r * 0.76, 0, 2 * M_PI);
  setColor(cr, kWhite);
  cairo_fill(cr);
  // a third of the face already run out
  cairo_move_to(cr, x, y);
  cairo_arc(cr, x, y, r * 0.66, -M_PI / 2, -M_PI / 2 + 2 * M_PI / 3);
  cairo_close_path(cr);
  setColor(cr, {1, 0.72, 0.82, 1});
  cairo_fill(cr);
  cairo_move_to(cr, x, y);
  cairo_line_to(cr, x, y - r * 0.58);
  setColor(cr, {0.55, 0.2, 0.45, 1});
  cairo_set_line_width(cr, r * 0.1);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_stroke(cr);
  cairo_arc(cr, x, y, r * 0.1, 0, 2 * M_PI);
  cairo_fill(cr);
}

// The countdown plate that pops in after submitting: a plum pill with a gold rim, the stopwatch at its
// left; the time label sits on the right two thirds.
Picture countdownPanel() {
  const double W = 360, H = 150;
  Surface s(0, 0, W, H, 1);
  cairo_t* cr = s.cr();
  roundRect(cr, 4, 24, W - 8, H - 30, (H - 30) / 2);
  setColor(cr, {0.3, 0.08, 0.3, 0.5});
  cairo_fill(cr);
  roundRect(cr, 4, 18, W - 8, H - 30, (H - 30) / 2);
  fillVertical(cr, {0.62, 0.3, 0.62, 0.96}, {0.42, 0.14, 0.44, 0.96}, 18, H - 12);
  strokeOutline(cr, {1, 0.82, 0.4, 1}, 5);
  cairo_new_path(cr);
  roundRect(cr, 110, 32, W - 140, H - 58, (H - 58) / 2);
  setColor(cr, {0.2, 0.04, 0.2, 0.35});
  cairo_fill(cr);
  stopwatch(cr, 66, 82, 40);
  Rng rng(17);
  for (int i = 0; i < 6; ++i) sparkle(cr, rng.range(130, W - 20), rng.range(22, 36), rng.range(3, 6), {1, 1, 1, 0.8});
  return encodeSurface(s);
}

// A cloud with a broken hanger: the competitor's look did not come through.
Picture lostConnection() {
  const double W = 220, H = 180;
  Surface s(0, 0, W, H, 1);
  cairo_t* cr = s.cr();
  cairo_new_path(cr);
  cairo_arc(cr, 70, 100, 40, 0, 2 * M_PI);
  cairo_new_sub_path(cr);
  cairo_arc(cr, 118, 78, 52, 0, 2 * M_PI);
  cairo_new_sub_path(cr);
  cairo_arc(cr, 160, 106, 34, 0, 2 * M_PI);
  cairo_new_sub_path(cr);
  roundRect(cr, 34, 100, 160, 44, 22);
  fillVertical(cr, {0.86, 0.88, 0.98, 1}, {0.7, 0.74, 0.92, 1}, 26, 144);
  cairo_new_path(cr);
  // the hanger, snapped in two
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  setColor(cr, {0.96, 0.45, 0.62, 1});
  cairo_set_line_width(cr, 7);
  cairo_arc(cr, 112, 66, 8, M_PI, 2.3 * M_PI);
  cairo_stroke(cr);
  cairo_move_to(cr, 112, 74);
  cairo_line_to(cr, 78, 100);
  cairo_line_to(cr, 100, 100);
  cairo_stroke(cr);
  cairo_move_to(cr, 112, 74);
  cairo_line_to(cr, 146, 100);
  cairo_line_to(cr, 124, 100);
  cairo_stroke(cr);
  // a red badge with an exclamation mark
  cairo_new_path(cr);
  cairo_arc(cr, 176, 146, 26, 0, 2 * M_PI);
  fillVertical(cr, {1, 0.45, 0.4, 1}, {0.86, 0.15, 0.2, 1}, 120, 172);
  strokeOutline(cr, kWhite, 4);
  cairo_new_path(cr);
  setColor(cr, kWhite);
  roundRect(cr, 172, 130, 8, 20, 4);
  cairo_fill(cr);
  cairo_arc(cr, 176, 159, 4.5, 0, 2 * M_PI);
  cairo_fill(cr);
  sparkle(cr, 30, 40, 9, {1, 0.8, 0.9, 1});
  sparkle(cr, 196, 30, 6, {1, 0.8, 0.9, 1});
  return encodeSurface(s);
}

// The badge in a pop-up's corner: a question mark on pink, or an exclamation mark on gold.
void cornerBadge(cairo_t* cr, double x, double y, bool question) {
  cairo_new_path(cr);
  cairo_arc(cr, x, y, 28, 0, 2 * M_PI);
  if (question) fillVertical(cr, {1, 0.6, 0.76, 1}, {0.9, 0.3, 0.52, 1}, y - 28, y + 28);
  else fillVertical(cr, {1, 0.86, 0.4, 1}, {0.96, 0.6, 0.15, 1}, y - 28, y + 28);
  strokeOutline(cr, kWhite, 4);
  cairo_new_path(cr);
  setColor(cr, kWhite);
  if (question) {
    cairo_arc(cr, x, y - 6, 10, M_PI * 1.05, M_PI * 2.35);
    cairo_line_to(cr, x, y + 8);
    cairo_set_line_width(cr, 6.5);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_stroke(cr);
    cairo_arc(cr, x, y + 17, 4, 0, 2 * M_PI);
    cairo_fill(cr);
  } else {
    roundRect(cr, x - 4, y - 17, 8, 22, 4);
    cairo_fill(cr);
    cairo_arc(cr, x, y + 13, 4.5, 0, 2 * M_PI);
    cairo_fill(cr);
  }
}

// An empty hanger under a half-drawn dress outline: the look is not complete.
Picture noticeDress() {
  const double S = 200;
  Surface s(0, 0, S, S, 1);
  cairo_t* cr = s.cr();
  cairo_new_path(cr);
  cairo_arc(cr, 96, 104, 80, 0, 2 * M_PI);
  setColor(cr, {1, 0.9, 0.95, 1});
  cairo_fill(cr);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  setColor(cr, {0.72, 0.46, 0.66, 1});
  cairo_set_line_width(cr, 6);
  cairo_arc(cr, 96, 40, 9, M_PI, 2.3 * M_PI);
  cairo_stroke(cr);
  cairo_move_to(cr, 96, 49);
  cairo_line_to(cr, 52, 74);
  cairo_line_to(cr, 140, 74);
  cairo_close_path(cr);
  cairo_stroke(cr);
  // the dress, only dashed in
  static const double dash[] = {9, 8};
  cairo_set_dash(cr, dash, 2, 0);
  cairo_set_line_width(cr, 5);
  setColor(cr, {0.96, 0.45, 0.62, 1});
  cairo_move_to(cr, 78, 74);
  cairo_curve_to(cr, 88, 84, 104, 84, 114, 74);
  cairo_curve_to(cr, 116, 92, 108, 104, 108, 104);
  cairo_curve_to(cr, 124, 122, 138, 146, 142, 172);
  cairo_line_to(cr, 50, 172);
  cairo_curve_to(cr, 54, 146, 68, 122, 84, 104);
  cairo_curve_to(cr, 84, 104, 76, 92, 78, 74);
  cairo_close_path(cr);
  cairo_stroke(cr);
  cairo_set_dash(cr, nullptr, 0, 0);
  cornerBadge(cr, 160, 52, true);
  sparkle(cr, 26, 150, 8, {0.98, 0.6, 0.78, 1});
  return encodeSurface(s);
}

// A lipstick and an open powder compact: the face still needs its make-up.
Picture noticeMakeup() {
  const double S = 200;
  Surface s(0, 0, S, S, 1);
  cairo_t* cr = s.cr();
  cairo_new_path(cr);
  cairo_arc(cr, 96, 104, 80, 0, 2 * M_PI);
  setColor(cr, {1, 0.9, 0.95, 1});
  cairo_fill(cr);
  // the compact: lid up behind, pan in front
  cairo_save(cr);
  cairo_translate(cr, 118, 92);
  cairo_scale(cr, 1, 0.9);
  cairo_arc(cr, 0, 0, 40, 0, 2 * M_PI);
  cairo_restore(cr);
  fillVertical(cr, {0.85, 0.75, 0.95, 1}, {0.62, 0.5, 0.82, 1}, 56, 128);
  strokeOutline(cr, kWhite, 4);
  cairo_new_path(cr);
  cairo_arc(cr, 118, 92, 27, 0, 2 * M_PI);
  setColor(cr, {0.9, 0.95, 1, 1});
  cairo_fill(cr);
  cairo_save(cr);
  cairo_translate(cr, 118, 142);
  cairo_scale(cr, 1, 0.42);
  cairo_arc(cr, 0, 0, 40, 0, 2 * M_PI);
  cairo_restore(cr);
  fillVertical(cr, {0.85, 0.75, 0.95, 1}, {0.55, 0.42, 0.75, 1}, 125, 159);
  strokeOutline(cr, kWhite, 4);
  cairo_new_path(cr);
  cairo_save(cr);
  cairo_translate(cr, 118, 140);
  cairo_scale(cr, 1, 0.4);
  cairo_arc(cr, 0, 0, 28, 0, 2 * M_PI);
  cairo_restore(cr);
  setColor(cr, {1, 0.62, 0.7, 1});
  cairo_fill(cr);
  // the lipstick, leaning in front
  cairo_save(cr);
  cairo_translate(cr, 62, 118);
  cairo_rotate(cr, -0.3);
  roundRect(cr, -15, 4, 30, 48, 5);
  fillVertical(cr, {1, 0.86, 0.45, 1}, {0.88, 0.6, 0.15, 1}, 4, 52);
  strokeOutline(cr, kWhite, 3);
  cairo_new_path(cr);
  roundRect(cr, -11, -10, 22, 15, 2);
  setColor(cr, {0.95, 0.95, 0.98, 1});
  cairo_fill(cr);
  cairo_move_to(cr, -9, -10);
  cairo_line_to(cr, -9, -34);
  cairo_line_to(cr, 9, -46);
  cairo_line_to(cr, 9, -10);
  cairo_close_path(cr);
  fillVertical(cr, {1, 0.4, 0.55, 1}, {0.82, 0.12, 0.32, 1}, -46, -10);
  cairo_new_path(cr);
  cairo_restore(cr);
  cornerBadge(cr, 162, 40, false);
  sparkle(cr, 30, 60, 9, {0.98, 0.6, 0.78, 1});
  sparkle(cr, 170, 178, 6, {0.98, 0.6, 0.78, 1});
  return encodeSurface(s);
}

// A little house with an arrow curving back to it: leaving the match for the menu.
Picture confirmBack() {
  const double S = 200;
  Surface s(0, 0, S, S, 1);
  cairo_t* cr = s.cr();
  cairo_new_path(cr);
  cairo_arc(cr, 100, 104, 80, 0, 2 * M_PI);
  setColor(cr, {0.9, 0.93, 1, 1});
  cairo_fill(cr);
  cairo_move_to(cr, 100, 44);
  cairo_line_to(cr, 152, 92);
  cairo_line_to(cr, 140, 92);
  cairo_line_to(cr, 140, 150);
  cairo_line_to(cr, 60, 150);
  cairo_line_to(cr, 60, 92);
  cairo_line_to(cr, 48, 92);
  cairo_close_path(cr);
  fillVertical(cr, {0.62, 0.74, 1, 1}, {0.38, 0.52, 0.92, 1}, 44, 150);
  strokeOutline(cr, kWhite, 5);
  cairo_new_path(cr);
  roundRect(cr, 88, 116, 24, 34, 5);
  setColor(cr, kWhite);
  cairo_fill(cr);
  heartPath(cr, 100, 88, 10);
  setColor(cr, {1, 0.55, 0.72, 1});
  cairo_fill(cr);
  cornerBadge(cr, 158, 44, true);
  sparkle(cr, 34, 64, 8, {0.55, 0.65, 1, 1});
  return encodeSurface(s);
}

// The match pop-ups' card, nine-sliced in the scene: a flat white middle (a gradient would band where
// the slices stretch it), a pink rim and a soft blush along the top edge, inside the slice border.
Picture popupWindow() {
  const double S = 200;
  Surface s(0, 0, S, S, 1);
  cairo_t* cr = s.cr();
  roundRect(cr, 4, 8, S - 8, S - 10, 44);
  setColor(cr, {0.85, 0.42, 0.62, 0.45});
  cairo_fill(cr);
  roundRect(cr, 4, 4, S - 8, S - 10, 44);
  setColor(cr, {1, 0.985, 0.99, 1});
  cairo_fill_preserve(cr);
  strokeOutline(cr, {0.97, 0.55, 0.75, 1}, 6);
  cairo_new_path(cr);
  roundRect(cr, 14, 14, S - 28, S - 30, 34);
  setColor(cr, {1, 0.8, 0.9, 0.9});
  cairo_set_line_width(cr, 2);
  cairo_stroke(cr);
  return encodeSurface(s);
}

// ---- the idle eyes -------------------------------------------------------------------------------
// Every eye layer covers the same rectangle at four picture pixels per design pixel and is centred on
// the eyes, exactly like the model's default eyes, so each one sits where the Lens renderer sits.
constexpr double kEyeBoxHW = 45, kEyeBoxHH = 20;

Surface eyeSurface() {
  return Surface(kDefaultEyesX - kEyeBoxHW, kDefaultEyesY - kEyeBoxHH, 2 * kEyeBoxHW, 2 * kEyeBoxHH, 4);
}

// The eye opening (the same almond the eyes are drawn in), s = +1 for her left eye (viewer's right).
void almond(cairo_t* cr, double x, double y, int s, double grow) {
  using namespace body;
  double ox = x + s * (EYE_HW + grow), ix = x - s * (EYE_HW - 2 + grow);
  cairo_move_to(cr, ix, y + 1.5);
  cairo_curve_to(cr, ix + s * 5, y - EYE_HH - 1 - grow, ox - s * 8, y - EYE_HH - 2 - grow, ox, y - 2);
  cairo_curve_to(cr, ox - s * 5, y + EYE_HH - 1 + grow, ix + s * 6, y + EYE_HH + 0.5 + grow, ix, y + 1.5);
  cairo_close_path(cr);
}

void eachEye(const std::function<void(double x, double y, int s)>& fn) {
  for (int s : {-1, 1}) fn(body::CX + s * body::EYE_DX, body::EYE_Y, s);
}

// Closed eyelids: skin over the whole opening with a soft lid shade, and the closed lash line curving
// down. The blink fades this in and out, so it must cover every lens style completely.
Picture eyelids() {
  Surface s = eyeSurface();
  cairo_t* cr = s.cr();
  Col skin = body::skinTone(0);
  eachEye([&](double x, double y, int side) {
    cairo_new_path(cr);
    almond(cr, x, y, side, 2.6);
    fillVertical(cr, darken(skin, 0.1), skin, y - body::EYE_HH - 3, y + body::EYE_HH);
    cairo_new_path(cr);
    // the lid's roundness
    cairo_pattern_t* g = cairo_pattern_create_radial(x, y - 3, 1, x, y - 3, body::EYE_HW);
    cairo_pattern_add_color_stop_rgba(g, 0, 1, 1, 1, 0.28);
    cairo_pattern_add_color_stop_rgba(g, 1, 1, 1, 1, 0);
    cairo_set_source(cr, g);
    almond(cr, x, y, side, 2);
    cairo_fill(cr);
    cairo_pattern_destroy(g);
    // the closed lash line with a few lashes
    double ox = x + side * body::EYE_HW, ix = x - side * (body::EYE_HW - 2);
    cairo_move_to(cr, ix, y + 1);
    cairo_curve_to(cr, ix + side * 8, y + 7, ox - side * 8, y + 7, ox + side * 1.5, y + 0.5);
    cairo_set_source_rgb(cr, 0.16, 0.1, 0.12);
    cairo_set_line_width(cr, 2.2);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_stroke(cr);
    for (int k = 0; k < 5; ++k) {
      double u = 0.3 + k * 0.16;
      double lx = ix + side * u * (2 * body::EYE_HW - 2), ly = y + 1 + 5.2 * std::sin(u * M_PI);
      cairo_move_to(cr, lx, ly);
      cairo_line_to(cr, lx + side * 2.2, ly + 3.2);
    }
    cairo_set_line_width(cr, 1.1);
    cairo_stroke(cr);
  });
  return encode(s.surface());
}

// The whites of the open eyes, drawn under the moving lens so the opening never shows skin. Opaque
// exactly over the openings, the same picture is the mask that keeps the lens inside them.
Picture eyeWhites() {
  Surface s = eyeSurface();
  cairo_t* cr = s.cr();
  eachEye([&](double x, double y, int side) {
    cairo_new_path(cr);
    almond(cr, x, y, side, 0);
    fillVertical(cr, {0.82, 0.8, 0.84, 1}, {1, 1, 1, 1}, y - body::EYE_HH, y);
    cairo_new_path(cr);
  });
  return encode(s.surface());
}

// The lash lines and lid creases the eyes are drawn with, on top of the moving lens, so the lens's own
// lines (which move with it) stay hidden under them.
Picture eyeLines() {
  Surface s = eyeSurface();
  cairo_t* cr = s.cr();
  using namespace body;
  eachEye([&](double x, double y, int side) {
    double ox = x + side * EYE_HW, inx = x - side * (EYE_HW - 2);
    cairo_new_path(cr);
    cairo_move_to(cr, inx, y + 1.5);
    cairo_curve_to(cr, inx + side * 5, y - EYE_HH - 1, ox - side * 8, y - EYE_HH - 2, ox, y - 2);
    cairo_line_to(cr, ox + side * 3.5, y - 5);
    cairo_set_source_rgb(cr, 0.16, 0.1, 0.12);
    cairo_set_line_width(cr, 3.2);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_stroke(cr);
    cairo_move_to(cr, ox - side * 2, y + 1);
    cairo_curve_to(cr, ox - side * 6, y + EYE_HH - 1, inx + side * 7, y + EYE_HH, inx + side * 2, y + 3);
    cairo_set_source_rgba(cr, 0.35, 0.2, 0.2, 0.7);
    cairo_set_line_width(cr, 1.2);
    cairo_stroke(cr);
    cairo_move_to(cr, inx + side * 3, y - 7);
    cairo_curve_to(cr, inx + side * 9, y - EYE_HH - 5, ox - side * 8, y - EYE_HH - 6, ox - side * 1, y - 6);
    cairo_set_source_rgba(cr, 0.45, 0.28, 0.25, 0.45);
    cairo_set_line_width(cr, 0.8);
    cairo_stroke(cr);
  });
  return encode(s.surface());
}

}  // namespace

std::vector<std::string> writeGameplayArt(const std::filesystem::path& resourceRoot) {
  std::vector<std::string> written;
  auto put = [&](const std::string& rel, const Picture& p) {
    if (writePicture(p, resourceRoot / rel)) written.push_back(rel);
  };
  put("ui/gameplay/icon_preview.png", roundButton(Glyph::Preview));
  put("ui/gameplay/icon_home.png", roundButton(Glyph::Home));
  put("ui/gameplay/icon_settings.png", roundButton(Glyph::Settings));
  put("ui/gameplay/icon_makeup.png", roundButton(Glyph::Makeup));
  put("ui/gameplay/icon_dressup.png", roundButton(Glyph::Dressup));
  put("ui/gameplay/icon_back.png", roundButton(Glyph::Back));
  put("ui/gameplay/icon_exit.png", roundButton(Glyph::Exit));
  put("ui/gameplay/icon_submit.png", roundButton(Glyph::Submit));
  put("ui/gameplay/submit_button.png", submitButton());
  put("ui/gameplay/countdown_panel.png", countdownPanel());
  put("ui/gameplay/lost_connection.png", lostConnection());
  put("ui/gameplay/notice_dress.png", noticeDress());
  put("ui/gameplay/notice_makeup.png", noticeMakeup());
  put("ui/gameplay/confirm_back.png", confirmBack());
  put("ui/gameplay/window.png", popupWindow());
  put("ui/gameplay/eyelids.png", eyelids());
  put("ui/gameplay/eye_whites.png", eyeWhites());
  put("ui/gameplay/eye_lines.png", eyeLines());
  return written;
}

}  // namespace art
