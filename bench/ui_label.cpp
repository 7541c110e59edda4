// Label rendering: a cached label costs nothing to draw again; a text change re-renders
// (layout, shaping, rasterising, per-font runs), with and without best fit and Chinese.
#include <benchmark/benchmark.h>

#include "engine/core/Resources.h"
#include "engine/text/Text.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/UiPainter.h"
#include "engine/ui/Widgets.h"

using namespace eng;

namespace {
// Times one label alone under a canvas root, separating the cost of drawing unchanged text from
// that of rendering new text. Each benchmark builds a fresh LabelScene and prepares the label
// before its timed loop. The cached case then calls only drawUi, while the others pair setText
// with refresh and never draw. The label pointer is borrowed from the tree that root owns, so it
// must not outlive the scene.
struct LabelScene {
  std::unique_ptr<Node> root = std::make_unique<Node>("Canvas");
  Label* label = nullptr;
  explicit LabelScene(Vec2 box) {
    setResourceRoot(STYLORA_BINARY_DIR "/resources");
    fonts().loadDefaults();
    root->addComponent<Canvas>().place();
    Node& n = root->createChild("Label");
    rectOf(n).setSizeDelta(box);
    label = &n.addComponent<Label>();
  }
};
}  // namespace

static void BM_LabelCachedRedraw(benchmark::State& state) {
  LabelScene s({600, 80});
  s.label->setText("Score 1234");
  CountingUiPainter p;
  for (auto _ : state) s.label->drawUi(p);
  // The text is set once, before the loop, so a count that rises with the iterations means redraws
  // are re-rendering.
  state.counters["renders"] = double(s.label->renderCount());
}
BENCHMARK(BM_LabelCachedRedraw);

// A counting score label: new digits every frame.
static void BM_LabelRerenderCounter(benchmark::State& state) {
  LabelScene s({300, 80});
  TextStyle st;
  st.fontSize = 48;
  st.hAlign = HAlign::Center;
  s.label->setStyle(st);
  int n = 0;
  for (auto _ : state) {
    // Stays at four digits and differs from the previous text: n = 8999 gives 9999, then n = 9000
    // wraps to 1000.
    s.label->setText(std::to_string(1000 + (n++ % 9000)));
    s.label->refresh();
  }
}
BENCHMARK(BM_LabelRerenderCounter)->Unit(benchmark::kMicrosecond);

static void BM_LabelRerenderMixedScriptsWrapped(benchmark::State& state) {
  LabelScene s({500, 200});
  TextStyle st;
  st.fontSize = 30;
  s.label->setStyle(st);
  int n = 0;
  for (auto _ : state) {
    // Only the digit changes, so the strings repeat every ten iterations but two in a row are
    // never equal.
    s.label->setText(std::string("赢得 ") + std::to_string(n++ % 10) + " 场比赛 · Thắng liên tiếp trận · Win matches in a row");
    s.label->refresh();
  }
}
BENCHMARK(BM_LabelRerenderMixedScriptsWrapped)->Unit(benchmark::kMicrosecond);

static void BM_LabelRerenderBestFit(benchmark::State& state) {
  LabelScene s({300, 90});
  TextStyle st;
  st.fontSize = 48;
  st.bestFit = true;
  st.minFontSize = 14;
  s.label->setStyle(st);
  int n = 0;
  for (auto _ : state) {
    s.label->setText("Une nouvelle version est disponible. Mettez à jour " + std::to_string(n++ % 10));
    s.label->refresh();
  }
}
BENCHMARK(BM_LabelRerenderBestFit)->Unit(benchmark::kMicrosecond);
