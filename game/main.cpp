// The `stylora` executable: parses the flags, starts the App and plugs every module into it.
// A module that needs the frame (a manager to tick, an overlay to draw, an event to see) is wired
// here through the App's hooks, so the loop itself never names game modules.
#include <cstdio>

#include <malloc.h>

#include "engine/ads/HouseAdNetwork.h"
#include "engine/app/App.h"
#include "engine/audio/Audio.h"
#include "engine/automation/Driver.h"
#include "engine/core/HugeHeap.h"
#include "engine/core/Log.h"
#include "engine/motion/Particles.h"
#include "engine/render/RenderSystem.h"
#include "engine/scene/EngineComponents.h"
#include "engine/scene/SceneManager.h"
#include "engine/ui/UiSystem.h"
#include "examples/Showcase.h"
#include "game/GameComponents.h"
#include "game/boot/BootComponents.h"
#include "game/boot/SortingLayers.h"
#include "game/events/leaderboard/LeaderboardGenerator.h"
#include "game/judging/competitor/CompetitorModel.h"
#include "game/match/makeup/DrawController.h"
#include "game/match/makeup/MakeupDriverVerbs.h"
#include "game/match/tutorial/TutorialGameplay.h"
#include "game/match/browser/ItemScrollView.h"
#include "game/match/flow/GameController.h"
#include "game/match/screen/UIController.h"
#include "game/match/result/ResultModule.h"
#include "game/match/screen/parts/ScreenParts.h"
#include "game/match/wardrobe/ItemController.h"
#include "game/match/wardrobe/WardrobeDriverVerbs.h"
#include "game/menu/MenuPopups.h"
#include "game/services/ServiceComponents.h"
#include "game/ui/CurrencyFly.h"

int main(int argc, char** argv) {
  eng::startHugeHeap();
  // Pictures, canvases and their renderer copies come and go in blocks of megabytes; left to adapt
  // its threshold, the allocator keeps freed blocks of that size in the heap for good, so a face
  // zoom or a finished match would stay in the resident size. Large blocks go back when freed.
  mallopt(M_MMAP_THRESHOLD, 128 * 1024);
  eng::AppConfig config;
  std::string error;
  if (!eng::parseAppArgs(argc, argv, config, error)) {
    std::fprintf(stderr, "stylora: %s\n%s", error.c_str(), eng::appUsage());
    return 64;
  }
  if (config.help) {
    std::fputs(eng::appUsage(), stdout);
    return 0;
  }
  stylora::registerGameComponents();
  examples::registerExampleComponents();
  if (!config.adsFill.empty()) eng::ads::HouseAdNetwork::setFillOverride(config.adsFill);

  stylora::registerWardrobeDriverVerbs();
  stylora::registerMakeupDriverVerbs();
  eng::automation::installAutomation(config);  // before init: a script sees the whole run's log

  eng::App app(config);
  if (!app.init(error)) {
    std::fprintf(stderr, "stylora: %s\n", error.c_str());
    return 1;
  }

  eng::RenderSystem renderSystem;
  renderSystem.clearFirst = false;  // the App clears the whole output, bars included
  renderSystem.callerCleared = true;
  app.setSceneRenderer([&renderSystem](SDL_Renderer* r) {
    std::vector<eng::Node*> roots;
    eng::scenes().forEachRoot([&](eng::Node& n) { roots.push_back(&n); });
    renderSystem.render(r, roots);
  });
  app.addShutdownHook([&app] { eng::releaseRenderResources(app.renderer()); });
  app.addShutdownHook([] { eng::ads::resetMediation(); });
  // UI, pointer input, contacts and string tables; music and sounds.
  eng::installUi(app, &renderSystem);
  eng::audio().openWhenNeeded();
  // At the start of the frame after the one that asked: a run that quits after its frame never
  // begins the load, so its exit never waits on the loader.
  app.addFrameHook(eng::FramePhase::BeforeUpdate, [] { eng::audio().pollOpen(); });
  app.addShutdownHook([] { eng::audio().silenceForExit(); });
  app.addFrameHook(eng::FramePhase::EndOfFrame, [] { eng::followHugeHeap(); });
  // The first switch hands the old scene's holes back (SceneManager): small pages from then on.
  static const int heapListener = eng::scenes().activeSceneChanged.add([](const std::string& from, const std::string&) {
    if (!from.empty()) eng::endHugeHeap();
  });
  (void)heapListener;

  // The App starts the device services in init; on the way out it commits and leaves the rest to
  // the kernel.
  app.quitProcess(app.run());
}
