#pragma once
// The real GamePlay scene over the generated content with every room of the match that is built:
// the match flow, the gameplay screen and its pop-ups, the wardrobe, the competitor and scoring,
// started as match setup starts it. Time is the game clock, advanced frame by frame.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "game/GameComponents.h"
#include "engine/app/FrameLoop.h"
#include "engine/audio/Audio.h"
#include "engine/core/Log.h"
#include "engine/core/MainThread.h"
#include "engine/core/Random.h"
#include "engine/core/Resources.h"
#include "engine/motion/Particles.h"
#include "engine/render/PictureCache.h"
#include "engine/render/RenderSystem.h"
#include "engine/scene/EngineComponents.h"
#include "engine/scene/SceneLoader.h"
#include "engine/scene/SceneManager.h"
#include "engine/store/PrefStore.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiSystem.h"
#include "engine/ui/WidgetBuild.h"
#include "engine/ui/Widgets.h"
#include "game/boot/BootComponents.h"
#include "game/boot/SortingLayers.h"
#include "game/data/catalog/TypeID.h"
#include "game/data/loading/ContentPath.h"
#include "game/data/loading/LoadData.h"
#include "game/data/profile/GameManager.h"
#include "game/data/settings/FirebaseController.h"
#include "game/judging/competitor/CompetitorModel.h"
#include "game/judging/scoring/ScoreController.h"
#include "game/judging/scoring/WinRateController.h"
#include "game/match/browser/ItemScrollView.h"
#include "game/match/flow/GameController.h"
#include "game/match/makeup/DrawController.h"
#include "game/match/tutorial/TutorialGameplay.h"
#include "game/match/result/ResultModule.h"
#include "game/match/flow/MatchSeams.h"
#include "game/match/screen/UIController.h"
#include "game/match/screen/parts/ScreenParts.h"
#include "game/match/wardrobe/ItemController.h"
#include "game/menu/MenuPopups.h"
#include "game/services/ServiceComponents.h"
#include "game/ui/CurrencyFly.h"

namespace flow_test {

using stylora::CompetitorModel;
using stylora::GameController;
using stylora::ItemController;
using stylora::UIController;

inline void registerOnce() {
  static bool done = [] {
    stylora::registerGameComponents();
    return true;
  }();
  (void)done;
}

// The competitor's pictures held back until the test lets them arrive.
struct HeldPictures {
  struct Pending {
    stylora::Item item;
    std::function<void(std::shared_ptr<eng::Sprite>, std::shared_ptr<eng::Sprite>)> done;
  };
  std::vector<Pending> pending;
  void deliverAll() {
    auto now = std::move(pending);
    pending.clear();
    for (auto& p : now)
      if (stylora::LoadData* ld = stylora::LoadData::instance()) ld->LoadItem(p.item, p.done);
  }
};

class FlowTest : public ::testing::Test {
protected:
  void SetUp() override {
    eng::resetEngineForTests();
    eng::setResourceRoot(STYLORA_RESOURCE_DIR);
    eng::clearPrefabCache();
    eng::installPrefs(std::make_unique<eng::MemoryPrefStore>());
    registerOnce();
    stylora::matchSeams() = {};
    eng::random().seed(7);
    eng::prefs().setInt("IS_TUT_DONE", 1);
    eng::prefs().setInt("FIRST_TIME_PLAYGAME", 1);
    // A player past the very first match: its forced win is behind her.
    eng::prefs().setInt("isPlayFirstTime", 0);
    eng::setLogLevel(eng::LogLevel::Debug);
    logSink = eng::addLogSink([this](eng::LogLevel, std::string_view line) { log.emplace_back(line); });
  }
  void TearDown() override {
    eng::removeLogSink(logSink);
    eng::resetEngineForTests();
    stylora::matchSeams() = {};
  }

  // A fresh install for the next case of a table.
  void restart() {
    TearDown();
    log.clear();
    SetUp();
  }

  // Match setup for `taskId`, then the match scene; the first scene brings the services up.
  void startMatch(int taskId = 101, const std::function<void()>& beforeScene = {}) {
    eng::scenes().setBuildList({"Loading", "MainMenu", "GamePlay"});
    if (!stylora::LoadData::instance()) {
      ASSERT_TRUE(eng::scenes().loadScene("GamePlay"));
      frame();
      frame();
    }
    loader = stylora::LoadData::instance();
    ASSERT_TRUE(loader && loader->taskDataReady());
    const stylora::Task* task = nullptr;
    for (const auto& t : loader->taskData.tasks)
      if (t.id == taskId) task = &t;
    ASSERT_TRUE(task) << taskId;
    loader->task = *task;
    loader->GetTopic();
    bool loaded = false;
    loader->GetTopicData(stylora::topicFileName(task->require_topic), [&](const std::string& r) { loaded = !r.empty(); });
    ASSERT_TRUE(loaded);
    profile = stylora::GameManager::instance();
    ASSERT_TRUE(profile);
    // The analytics service is up, as on a device with its services.
    if (auto* fc = stylora::FirebaseController::instance()) fc->dependencyStatus = eng::RemoteConfig::kAvailable;
    profile->GetValue();
    if (beforeScene) beforeScene();
    ASSERT_TRUE(eng::scenes().loadScene("GamePlay"));
    frame();
    // A room of the scene that this fixture does not build would silently leave its nodes inert
    // (an unbuilt overlay even takes every tap).
    for (const auto& l : log) EXPECT_EQ(l.find("Unknown component type"), std::string::npos) << l;
    flow = GameController::instance();
    ui = UIController::instance();
    wardrobe = ItemController::instance();
    bot = CompetitorModel::instance();
    ASSERT_TRUE(flow && ui && wardrobe && bot);
    settle();
  }
  // The entrance is over: the model is on stage and the screen takes taps.
  void startAndEnter(int taskId = 101) {
    startMatch(taskId);
    advance(2.2);
    ASSERT_EQ(flow->phase(), GameController::Phase::Dressing);
  }
  void holdCompetitorPictures() {
    bot->loadItem = [this](const stylora::Item& item, auto done) { held.pending.push_back({item, std::move(done)}); };
  }

  static void frame(double dt = 1.0 / 60) {
    eng::frameLoop().frame(dt);
    settle();
  }
  static void settle() {
    do {
      eng::pictures().waitForDecodes();
      eng::runMainThreadTasks();
    } while (eng::pictures().pendingCount() > 0);
  }
  static void advance(double seconds) {
    for (double t = 0; t < seconds - 1e-9; t += 1.0 / 60) frame();
  }

  // Game time until `done` holds, at most `seconds`.
  static bool advanceUntil(const std::function<bool()>& done, double seconds) {
    for (double t = 0; t < seconds && !done(); t += 1.0 / 60) frame();
    return done();
  }

  void wear(int itemId) {
    for (const auto& [type, items] : wardrobe->itemData)
      for (size_t i = 0; i < items.size(); ++i) {
        if (items[i].id != itemId) continue;
        const stylora::Types* t = wardrobe->typeOf(type);
        wardrobe->mode = t && t->category == "make_up" ? stylora::Mode::MakeUp : stylora::Mode::DressUp;
        if (wardrobe->typeID != type) wardrobe->ChangeType(type);
        wardrobe->SelectOnClick(int(i));
        settle();
        return;
      }
    FAIL() << "item " << itemId << " is not offered";
  }
  // A complete look of task 101 (dress and hair) seen in the preview.
  void dressAndPreview() {
    wear(10101);
    wear(11901);
    advance(0.7);
    tap("Canvas/PreviewButton");
    advance(0.8);
  }

  eng::Node* node(const std::string& path) const { return eng::scenes().activeScene()->root().find(path); }
  bool visible(const std::string& path) const {
    eng::Node* n = node(path);
    return n && n->activeInHierarchy() && n->localScale().x > 0.01f;
  }
  std::string text(const std::string& path) const {
    eng::Node* n = node(path);
    auto* l = n ? n->getComponent<eng::Label>() : nullptr;
    return l ? l->text() : "<no label>";
  }
  float anchoredX(const std::string& path) const {
    eng::Node* n = node(path);
    auto* rt = n ? eng::RectTransform::of(*n) : nullptr;
    return rt ? rt->anchoredPosition().x : -9999.f;
  }
  bool tappable(const std::string& path) const {
    eng::Node* n = node(path);
    auto* b = n ? n->getComponent<eng::Button>() : nullptr;
    return b && b->interactable();
  }
  // A finger's tap at the widget's centre, through the screen's raycast: whatever lies on top
  // there takes it.
  void tap(const std::string& path) {
    eng::Node* n = node(path);
    ASSERT_TRUE(n && n->activeInHierarchy()) << path << " is not on screen";
    eng::tapAt(eng::designCentre(*n));
    frame();
  }
  int pref(const char* key) const { return eng::prefs().getInt(key, 0); }
  std::vector<std::string> events(std::string_view name) const {
    std::vector<std::string> out;
    std::string head = "analytics: event " + std::string(name);
    for (std::string l : log) {
      if (l != head && l.rfind(head + " ", 0) != 0) continue;
      if (auto u = l.find(" user_id="); u != std::string::npos) l.resize(u);  // the install's id
      out.push_back(l);
    }
    return out;
  }

  stylora::LoadData* loader = nullptr;
  stylora::GameManager* profile = nullptr;
  GameController* flow = nullptr;
  UIController* ui = nullptr;
  ItemController* wardrobe = nullptr;
  CompetitorModel* bot = nullptr;
  HeldPictures held;
  std::vector<std::string> log;
  int logSink = 0;
};

}  // namespace flow_test
