// A 1,000-row recycling list scrolling: per frame the scroll moves, the list lays out and
// recycles its cells, and the canvas draws (into a counting painter, and into the software
// renderer for the whole frame's cost).
#include <benchmark/benchmark.h>

#include <SDL2/SDL.h>

#include "engine/core/Resources.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/ScrollView.h"
#include "engine/ui/UiPainter.h"
#include "engine/ui/Widgets.h"

using namespace eng;

namespace {

// Builds a canvas holding one list view and its template cell, then times scrolling through it.
// Both benchmarks pass their own position and direction to scrollFrame, which moves the list and
// lays out its cells before the canvas draws. They differ in the painter: one counts batches, the
// other draws into an off-screen surface. The list pointer is borrowed from the tree that root
// owns.
struct ListScene {
  std::unique_ptr<Node> root = std::make_unique<Node>("Canvas");
  RecyclingList* list = nullptr;
  ListScene() {
    setResourceRoot(STYLORA_BINARY_DIR "/resources");
    auto& canvas = root->addComponent<Canvas>();
    canvas.place();
    Node& view = root->createChild("List");
    auto& vrt = rectOf(view);
    vrt.setSizeDelta({700, 1000});
    view.addComponent<UiImage>();
    Node& content = view.createChild("Content");
    rectOf(content);
    Node& cell = content.createChild("Cell");
    rectOf(cell).setSizeDelta({680, 90});
    cell.addComponent<UiImage>();
    Node& label = cell.createChild("Label");
    rectOf(label).setSizeDelta({600, 60});
    label.addComponent<Label>().setFontSize(30);
    list = &view.addComponent<RecyclingList>();
    list->spacing = 6;
    list->setTemplate(&cell);
    // Rows are numbered from zero, so row 0 reads "Row 1" and row 999 "Row 1000". The label is
    // looked up as the cell's first child, so nothing may be added to the template ahead of it.
    list->onDrawCell = [](Node& c, int i, bool) {
      c.child(0)->getComponent<Label>()->setText("Row " + std::to_string(i + 1));
    };
    list->onStart();
    list->setCount(1000);
  }
};

void scrollFrame(ListScene& s, float& pos, float& dir) {
  // A full sweep takes about 250 frames, since each moves 0.004 of the range. The direction flips
  // only after pos has passed an end, so pos may overshoot by a step, and the list gets the
  // clamped value.
  pos += dir * 0.004f;
  if (pos > 1.f || pos < 0.f) dir = -dir;
  s.list->setVerticalNormalizedPosition(std::clamp(pos, 0.f, 1.f));
  s.list->layoutCells();
}

}  // namespace

static void BM_RecyclingListScrollLayoutAndDraw(benchmark::State& state) {
  ListScene s;
  CountingUiPainter painter;
  float pos = 1.f, dir = -1.f;
  for (auto _ : state) {
    scrollFrame(s, pos, dir);
    s.root->getComponent<Canvas>()->drawUi(painter);
  }
  state.counters["cells_created"] = s.list->cellsCreated();
  // The painter outlives the loop and its count adds up over all frames, hence the division: 50
  // batches over 10 frames report 5.
  state.counters["triangle_batches_per_frame"] = double(painter.drawCalls) / double(state.iterations());
}
BENCHMARK(BM_RecyclingListScrollLayoutAndDraw);

static void BM_RecyclingListScrollFrameSoftwareRenderer(benchmark::State& state) {
  SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, 750, 1334, 32, SDL_PIXELFORMAT_RGBA32);
  SDL_Renderer* r = SDL_CreateSoftwareRenderer(surface);
  ListScene s;
  // world -> design pixels of the off-screen canvas (camera at the origin).
  Affine2 worldToTarget{100, 0, 0, -100, 375, 667};
  float pos = 1.f, dir = -1.f;
  for (auto _ : state) {
    scrollFrame(s, pos, dir);
    SDL_SetRenderDrawColor(r, 255, 255, 255, 255);
    SDL_RenderClear(r);
    // The matrix puts the world origin at the surface's centre and flips y: world (1, 1) lands on
    // pixel (475, 567).
    SdlUiPainter painter(r, worldToTarget);
    s.root->getComponent<Canvas>()->drawUi(painter);
  }
  state.counters["cells_created"] = s.list->cellsCreated();
  // The renderer draws into the surface's pixels, so it has to go first.
  SDL_DestroyRenderer(r);
  SDL_FreeSurface(surface);
}
BENCHMARK(BM_RecyclingListScrollFrameSoftwareRenderer)->Unit(benchmark::kMillisecond);
