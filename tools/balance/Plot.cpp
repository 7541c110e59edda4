/*
 * Draws a balance report as a PNG with two stacked line charts, win rate above and coins below,
 * with one line per skill style. writeBalancePlot smooths the per-match series, finds the scale
 * for the coins, draws the titles and a shared legend, and then calls drawPanel once per chart.
 * The scale is settled before any panel is drawn, because grid, tick labels and lines all divide
 * by it. The helpers share the cairo context, so the colour and font set last stay in force for
 * the next call.
 */
#include "tools/balance/Plot.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <vector>

namespace stylora::balance {

namespace {

constexpr int kWidth = 1200;
constexpr int kHeight = 880;

struct Colour {
  double r, g, b;
};
// One colour per skill style, told apart also in greyscale print.
Colour colourOf(SkillStyle s) {
  switch (s) {
    case SkillStyle::Best: return {0.12, 0.40, 0.75};
    case SkillStyle::Random: return {0.85, 0.45, 0.10};
    case SkillStyle::Cheapest: return {0.20, 0.60, 0.25};
    case SkillStyle::Shopper: return {0.55, 0.20, 0.60};
  }
  // Reached only by a value outside the listed styles; such a line comes out grey.
  return {0.3, 0.3, 0.3};
}

// A trailing mean, so the first matches are not hidden behind a centred window's edge.
std::vector<double> smoothed(const std::vector<double>& v, int window) {
  std::vector<double> out(v.size());
  double sum = 0;
  for (size_t i = 0; i < v.size(); ++i) {
    sum += v[i];
    // Keeps a running sum by dropping the value that has left the window. With a window of 2, the
    // values 1, 3, 5 give 1, 2, 4. The window must be at least 1, since it is also the divisor.
    if (i >= size_t(window)) sum -= v[i - size_t(window)];
    out[i] = sum / double(std::min(i + 1, size_t(window)));
  }
  return out;
}

// A round step giving about `count` ticks over [0, top].
double niceStep(double top, int count) {
  // The logarithm below needs a positive number.
  if (top <= 0) return 1;
  double raw = top / count;
  double mag = std::pow(10.0, std::floor(std::log10(raw)));
  // For a top of 100 and 5 ticks, raw is 20 and mag 10, so the factor 2 gives a step of 20.
  for (double m : {1.0, 2.0, 2.5, 5.0, 10.0})
    if (raw <= m * mag) return m * mag;
  return 10 * mag;
}

std::string label(double v, double step) {
  char buf[32];
  if (step >= 1 || v == 0)
    std::snprintf(buf, sizeof buf, "%.0f", v);
  else
    std::snprintf(buf, sizeof buf, "%.1f", v);
  return buf;
}

// alignX is the share of the text width placed left of x: 0 starts there, 0.5 centres and 1 ends
// there. alignY lowers the baseline by a share of the text height, so 0.5 centres a label on a
// grid line. The colour is the caller's.
void text(cairo_t* cr, double x, double y, const std::string& s, double size, bool bold = false, double alignX = 0,
          double alignY = 0) {
  cairo_select_font_face(cr, "Sans", CAIRO_FONT_SLANT_NORMAL, bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_font_size(cr, size);
  cairo_text_extents_t e;
  cairo_text_extents(cr, s.c_str(), &e);
  cairo_move_to(cr, x - e.x_advance * alignX, y + e.height * alignY);
  cairo_show_text(cr, s.c_str());
}

struct Panel {
  double x, y, w, h;  // the plotting area
};

// yTop must be above 0, because every height is a share of it.
void drawPanel(cairo_t* cr, const Panel& p, const std::string& title, const std::string& yTitle, int matches,
               double yTop, const std::function<std::string(double)>& yLabel,
               const std::vector<std::pair<SkillStyle, std::vector<double>>>& series) {
  // Frame, grid and ticks.
  cairo_set_source_rgb(cr, 0.15, 0.15, 0.15);
  text(cr, p.x, p.y - 14, title, 17, true);
  double yStep = niceStep(yTop, 5);
  cairo_set_line_width(cr, 1);
  // The small allowance keeps the top grid line when repeated adding ends slightly above yTop.
  for (double v = 0; v <= yTop + 1e-9; v += yStep) {
    double y = p.y + p.h - v / yTop * p.h;
    cairo_set_source_rgb(cr, 0.88, 0.88, 0.88);
    // The half pixel centres a one-pixel line on a pixel row, so it is not blurred over two.
    cairo_move_to(cr, p.x, std::round(y) + 0.5);
    cairo_line_to(cr, p.x + p.w, std::round(y) + 0.5);
    cairo_stroke(cr);
    cairo_set_source_rgb(cr, 0.25, 0.25, 0.25);
    text(cr, p.x - 8, y, yLabel(v), 13, false, 1.0, 0.5);
  }
  double xStep = niceStep(matches, 8);
  for (double m = 0; m <= matches + 1e-9; m += xStep) {
    // Matches count from 1, so the tick at 0 is drawn as match 1 on the left edge. With 200
    // matches the step is 25, and tick 25 sits at 24/199 of the width. A single match would divide
    // by zero, hence the check.
    double x = p.x + (matches > 1 ? (std::max(m, 1.0) - 1) / (matches - 1) * p.w : 0);
    cairo_set_source_rgb(cr, 0.25, 0.25, 0.25);
    cairo_move_to(cr, std::round(x) + 0.5, p.y + p.h);
    cairo_line_to(cr, std::round(x) + 0.5, p.y + p.h + 5);
    cairo_stroke(cr);
    text(cr, x, p.y + p.h + 20, label(std::max(m, 1.0), 1), 13, false, 0.5);
  }
  cairo_set_source_rgb(cr, 0.25, 0.25, 0.25);
  cairo_rectangle(cr, p.x + 0.5, p.y + 0.5, p.w, p.h);
  cairo_stroke(cr);
  text(cr, p.x + p.w / 2, p.y + p.h + 42, "match number (each player's own matches)", 14, false, 0.5);
  cairo_save(cr);
  cairo_move_to(cr, 0, 0);
  // Moves the origin to the middle of the axis and turns it a quarter, so the title reads upwards;
  // the restore below undoes both.
  cairo_translate(cr, p.x - 62, p.y + p.h / 2);
  cairo_rotate(cr, -M_PI / 2);
  text(cr, 0, 0, yTitle, 14, false, 0.5);
  cairo_restore(cr);

  // The lines; a line along the top or bottom edge stays visible over the frame.
  cairo_save(cr);
  cairo_rectangle(cr, p.x, p.y - 3, p.w, p.h + 6);
  cairo_clip(cr);
  cairo_set_line_width(cr, 2.2);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  for (const auto& [style, values] : series) {
    Colour c = colourOf(style);
    cairo_set_source_rgb(cr, c.r, c.g, c.b);
    for (size_t i = 0; i < values.size(); ++i) {
      double x = p.x + (values.size() > 1 ? double(i) / double(values.size() - 1) * p.w : p.w / 2);
      // Values above yTop are held at the top edge.
      double y = p.y + p.h - std::min(values[i], yTop) / yTop * p.h;
      if (i == 0)
        cairo_move_to(cr, x, y);
      else
        cairo_line_to(cr, x, y);
    }
    // One value makes no line, so a dot is drawn in the middle instead.
    if (values.size() == 1) cairo_arc(cr, p.x + p.w / 2, p.y + p.h - values[0] / yTop * p.h, 3, 0, 2 * M_PI);
    cairo_stroke(cr);
  }
  cairo_restore(cr);

}

}  // namespace

// Returns false and fills `error` when the PNG cannot be written; on success `error` is left as it
// was.
bool writeBalancePlot(const Report& report, const std::filesystem::path& file, std::string& error) {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kWidth, kHeight);
  cairo_t* cr = cairo_create(surface);
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_paint(cr);

  const int matches = report.options.matches;
  // 200 matches give a window of 5; below 80 matches it is 1, which leaves the values unsmoothed.
  const int window = std::max(1, matches / 40);
  std::vector<std::pair<SkillStyle, std::vector<double>>> rates, coins;
  double coinTop = 0;
  for (const StyleSummary& s : report.styles) {
    std::vector<double> r = smoothed(s.winRateByMatch, window);
    // Turns the share into percent, to fit the panel's fixed top of 100.
    for (double& v : r) v *= 100.0;
    rates.emplace_back(s.style, std::move(r));
    coins.emplace_back(s.style, smoothed(s.coinsByMatch, window));
    // Uses the smoothed values, since those are the ones drawn.
    for (double v : coins.back().second) coinTop = std::max(coinTop, v);
  }
  // Head room above the highest point, up to the next round tick.
  if (coinTop > 0) {
    // A peak of 100 gives a step of 25, and 105 rounded up to whole steps gives a top of 125.
    double step = niceStep(coinTop * 1.15, 5);
    coinTop = std::ceil(coinTop * 1.05 / step) * step;
  } else {
    // With no coins at all the top still has to be above 0 for drawPanel.
    coinTop = 1;
  }

  cairo_set_source_rgb(cr, 0.1, 0.1, 0.1);
  text(cr, kWidth / 2.0, 36, "Balance simulation: win rate and coins over the matches", 22, true, 0.5);
  char sub[200];
  std::snprintf(sub, sizeof sub, "%d players per skill style, %d matches each, seed %llu; each point is the mean over %d match%s",
                report.options.players, matches, static_cast<unsigned long long>(report.options.seed), window,
                window == 1 ? "" : "es");
  cairo_set_source_rgb(cr, 0.35, 0.35, 0.35);
  text(cr, kWidth / 2.0, 62, sub, 14, false, 0.5);

  // One legend for both panels, in a row under the titles, so it never hides a line.
  std::vector<std::string> names;
  double legendWidth = 0;
  for (const StyleSummary& s : report.styles) {
    names.emplace_back(styleName(s.style));
    // Measured in the same font and size as the names are drawn in below, or the row would not be
    // centred.
    cairo_select_font_face(cr, "Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, 15);
    cairo_text_extents_t e;
    cairo_text_extents(cr, names.back().c_str(), &e);
    legendWidth += 40 + e.x_advance + 28;
  }
  double lx = (kWidth - legendWidth) / 2;
  for (size_t i = 0; i < report.styles.size(); ++i) {
    Colour c = colourOf(report.styles[i].style);
    cairo_set_source_rgb(cr, c.r, c.g, c.b);
    cairo_set_line_width(cr, 3.5);
    cairo_move_to(cr, lx, 92);
    cairo_line_to(cr, lx + 32, 92);
    cairo_stroke(cr);
    cairo_set_source_rgb(cr, 0.15, 0.15, 0.15);
    text(cr, lx + 40, 92, names[i], 15, false, 0, 0.4);
    cairo_text_extents_t e;
    cairo_text_extents(cr, names[i].c_str(), &e);
    lx += 40 + e.x_advance + 28;
  }

  // Both panels have fixed positions: the lower one ends at 790 and its axis title sits at 832, so
  // a change to kHeight has to keep room for that.
  const Panel top{110, 150, kWidth - 150.0, 260};
  const Panel bottom{110, 530, kWidth - 150.0, 260};
  drawPanel(cr, top, "Win rate", "win rate (% of players)", matches, 100,
            [](double v) { return label(v, 1) + "%"; }, rates);
  drawPanel(cr, bottom, "Coins per match", "coins per match", matches, coinTop,
            [&](double v) { return label(v, niceStep(coinTop, 5)); }, coins);

  cairo_destroy(cr);
  // The surface holds its own reference and outlives the context. Cairo keeps a drawing or
  // creation error on the object, so this one status is checked at the end.
  cairo_status_t status = cairo_surface_write_to_png(surface, file.c_str());
  cairo_surface_destroy(surface);
  if (status != CAIRO_STATUS_SUCCESS) {
    error = "cannot write the chart to " + file.string() + ": " + cairo_status_to_string(status);
    return false;
  }
  return true;
}

}  // namespace stylora::balance
