#pragma once
// A real GamePlay scene over the generated content (build/resources): the loader with a task and
// its topic's items, the profile, scoring and the win-rate control, the wardrobe and the competitor
// as the scene file sets them up, and an off-screen software renderer to look at the pixels.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/app/FrameLoop.h"
#include "engine/core/MainThread.h"
#include "engine/core/Resources.h"
#include "engine/render/PictureCache.h"
#include "engine/motion/Particles.h"
#include "engine/render/RenderSystem.h"
#include "engine/scene/SceneLoader.h"
#include "engine/scene/SceneManager.h"
#include "engine/store/PrefStore.h"
#include "game/data/catalog/TypeID.h"
#include "game/data/loading/ContentPath.h"
#include "game/data/loading/LoadData.h"
#include "game/data/profile/GameManager.h"
#include "game/judging/competitor/CompetitorModel.h"
#include "game/judging/competitor/RandomModel.h"
#include "game/judging/scoring/ScoreController.h"
#include "game/judging/scoring/WinRateController.h"
#include "game/match/wardrobe/ItemController.h"
#include "game/services/ServiceComponents.h"
#include "tests/render/RenderFixture.h"

namespace match_test {

namespace fs = std::filesystem;
using stylora::Item;
using stylora::ItemController;
using stylora::CompetitorModel;
namespace T = stylora::TypeID;

inline void registerOnce() {
  static bool done = [] {
    eng::registerRenderComponents();
    eng::registerParticleComponents();
    stylora::registerItemControllerComponent();
    stylora::registerCompetitorComponents();
    stylora::registerServiceComponents();
    return true;
  }();
  (void)done;
}

class MatchTest : public ::testing::Test {
protected:
  void SetUp() override {
    eng::resetEngineForTests();
    eng::setResourceRoot(STYLORA_RESOURCE_DIR);
    eng::clearPrefabCache();
    eng::installPrefs(std::make_unique<eng::MemoryPrefStore>());
    registerOnce();
    // The tutorial match makes everything free; these tests play a normal match unless they say so.
    eng::prefs().setInt("IS_TUT_DONE", 1);
    eng::prefs().setInt(stylora::GameManager::WIN_COUNT, 60);
  }
  void TearDown() override { eng::resetEngineForTests(); }

  // Match setup for `taskId`, the scene, and the match start's prices and defaults. The first
  // scene brings the services up, as whichever scene runs first does.
  void startMatch(int taskId) {
    eng::scenes().setBuildList({"GamePlay"});
    if (!stylora::LoadData::instance()) {
      ASSERT_TRUE(eng::scenes().loadScene("GamePlay"));
      frame();
      frame();
    }
    loader = stylora::LoadData::instance();
    ASSERT_TRUE(loader);
    ASSERT_TRUE(loader->taskDataReady());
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
    winRate = stylora::WinRateController::instance();
    ASSERT_TRUE(profile && winRate);
    profile->GetValue();
    ASSERT_TRUE(eng::scenes().loadScene("GamePlay"));
    frame();
    wardrobe = ItemController::instance();
    bot = CompetitorModel::instance();
    ASSERT_TRUE(wardrobe);
    ASSERT_TRUE(bot);
    scoring = &wardrobe->node().parent()->createChild("ScoreController").addComponent<stylora::ScoreController>(
        stylora::wardrobeScoringContext());
    wardrobe->SetPrice(true);
    wardrobe->SetPrice(false);
    stylora::RandomModel::instance()->LoadDefaultItem();
    settle();
    frame();
  }

  static void frame(double dt = 1.0 / 60) { eng::frameLoop().frame(dt); }
  // Delivers the pictures still being decoded in the background (without sleeping).
  static void settle() {
    do {
      eng::pictures().waitForDecodes();
      eng::runMainThreadTasks();
    } while (eng::pictures().pendingCount() > 0);
  }
  static void advance(double seconds) {
    for (double t = 0; t < seconds; t += 1.0 / 60) frame();
  }

  // The item of that id in the wardrobe's lists, with its type and index.
  struct Found {
    int type = 0, index = -1;
    const Item* item = nullptr;
  };
  Found find(int itemId) const {
    for (const auto& [type, items] : wardrobe->itemData)
      for (size_t i = 0; i < items.size(); ++i)
        if (items[i].id == itemId) return {type, int(i), &items[i]};
    return {};
  }
  // What a cell tap does: open the item's tab (in its mode) and tap the item.
  void wear(int itemId) {
    Found f = find(itemId);
    ASSERT_TRUE(f.item) << "item " << itemId << " is not offered";
    const stylora::Types* t = wardrobe->typeOf(f.type);
    wardrobe->mode = t && t->category == "make_up" ? stylora::Mode::MakeUp : stylora::Mode::DressUp;
    if (wardrobe->typeID != f.type) wardrobe->ChangeType(f.type);
    wardrobe->SelectOnClick(f.index);
    settle();
  }
  // The first item of a type whose thumb_top satisfies the test.
  int firstItem(int type, const std::function<bool(const Item&)>& ok) const {
    auto it = wardrobe->itemData.find(type);
    if (it == wardrobe->itemData.end()) return 0;
    for (const Item& i : it->second)
      if (ok(i)) return i.id;
    return 0;
  }

  eng::Node* node(const std::string& path) const { return eng::scenes().activeScene()->root().find(path); }
  eng::SpriteRenderer* sr(const std::string& path) const {
    eng::Node* n = node(path);
    return n ? n->getComponent<eng::SpriteRenderer>() : nullptr;
  }

  // Draws the scene (persistent root and the scene's roots) into the canvas.
  void render() {
    std::vector<eng::Node*> roots;
    eng::scenes().forEachRoot([&](eng::Node& n) { roots.push_back(&n); });
    SDL_SetRenderDrawColor(canvas.renderer, 0, 0, 0, 255);
    SDL_RenderClear(canvas.renderer);
    system.render(canvas.renderer, roots);
  }
  std::vector<uint32_t> shot() {
    render();
    return canvas.snapshot();
  }
  static eng::Color32 pixel(const std::vector<uint32_t>& s, int x, int y) {
    uint32_t p = s[size_t(y) * 750 + x];
    return {uint8_t(p >> 16), uint8_t(p >> 8), uint8_t(p), 255};
  }
  static bool near(eng::Color32 a, eng::Color32 b, int tol = 3) {
    return std::abs(a.r - b.r) <= tol && std::abs(a.g - b.g) <= tol && std::abs(a.b - b.b) <= tol;
  }
  // Alpha (0..255) of a renderer's own picture at a design pixel; 0 outside it or when hidden.
  static int alphaAt(const eng::SpriteRenderer* r, eng::Vec2 design) {
    if (!r || !r->sprite() || !r->sprite()->texture || !r->node().activeInHierarchy()) return 0;
    eng::Vec2 world{(design.x - 375.f) / 100.f, (667.f - design.y) / 100.f};
    eng::Vec2 img = r->imageToWorld().inverse().apply(world);
    const auto& s = *r->sprite();
    int u = int(std::floor(img.x)), v = int(std::floor(img.y));
    if (u < 0 || v < 0 || u >= s.rect.w || v >= s.rect.h) return 0;
    return s.texture->alphaAt(s.rect.x + u, s.rect.y + v);
  }
  static int alphaAt(const eng::SpriteMask* m, eng::Vec2 design) {
    if (!m || !m->sprite() || !m->node().activeInHierarchy()) return 0;
    eng::Vec2 world{(design.x - 375.f) / 100.f, (667.f - design.y) / 100.f};
    eng::Vec2 img = (m->node().worldMatrix() * m->sprite()->imageToLocal()).inverse().apply(world);
    const auto& s = *m->sprite();
    int u = int(std::floor(img.x)), v = int(std::floor(img.y));
    if (u < 0 || v < 0 || u >= s.rect.w || v >= s.rect.h) return 0;
    return s.texture->alphaAt(s.rect.x + u, s.rect.y + v);
  }

  stylora::LoadData* loader = nullptr;
  stylora::GameManager* profile = nullptr;
  stylora::ScoreController* scoring = nullptr;
  stylora::WinRateController* winRate = nullptr;
  ItemController* wardrobe = nullptr;
  CompetitorModel* bot = nullptr;
  eng::test::OffscreenCanvas canvas;
  eng::RenderSystem system;
};

}  // namespace match_test
