/*
 * Plays the grading show of a match: items zoom one after another, their sparks fly to the score
 * labels and the labels count up, first for the player, then for the competitor. GetValue collects
 * the nodes, StartGrading runs Show once, and Show drives Grade, which starts an overlapping
 * PlayAnim per node and then sends off the sparks. These share bulletFly, which must be cleared
 * between groups because a flight moves every spark in it. After the verdict come the winner
 * banner and the result panel.
 */
#include "game/judging/show/GradingScoreAnim.h"

#include <algorithm>

#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/motion/Particles.h"
#include "engine/motion/Tween.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/SceneLoader.h"
#include "engine/scene/SceneManager.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Widgets.h"
#include "game/boot/SortingLayers.h"
#include "game/data/loading/LoadData.h"
#include "game/judging/competitor/CompetitorModel.h"
#include "game/judging/scoring/ScoreController.h"
#include "game/judging/show/ShowFades.h"
#include "game/match/flow/MatchSeams.h"
#include "game/match/result/RewardPanelController.h"
#include "game/match/wardrobe/ItemController.h"
#include "game/services/sound/SoundController.h"
#include "game/ui/Counting.h"
#include "game/ui/CurrencyFly.h"

namespace stylora {

namespace {
constexpr float kFade = 0.5f;
// Longer than the 0.4 s wait in BulletParticleFly, so the label starts to swell 0.2 s before the
// sparks finish their path.
constexpr float kFlight = 0.6f;
}  // namespace

void GradingScoreAnim::onInstanceAwake() {
  // Both callbacks capture `this`, which is why onDestroy has to take them back.
  matchSeams().startGrading = [this] { StartGrading(); };
  matchSeams().prepareGrading = [this] { GetValue(); };
}

void GradingScoreAnim::onDestroy() {
  // The show stops first because it is what adds new steps and sparks; after that the running
  // steps and the remaining sparks can be cleared.
  show_.stop();
  for (auto& s : steps_) s.stop();
  ClearBulletFly();
  // If another copy has become the instance, the callbacks are its own and must stay.
  if (instance() == this) matchSeams().startGrading = matchSeams().prepareGrading = nullptr;
}

void GradingScoreAnim::fields(eng::FieldList& f) {
  f("bulletBlue", bulletBlue), f("bulletRed", bulletRed);
  f("playerScore", playerScore), f("competitorScore", competitorScore);
  f("playerHead", playerHead), f("competitorHead", competitorHead);
  f("countingPanel", countingPanel), f("winnersObject", winnersObject);
  f("playerBody", playerBody), f("playerShadow", playerShadow);
  f("gentleZoomTypes", gentleZoomTypes);
}

eng::Node* GradingScoreAnim::find(const std::string& path) const {
  if (path.empty()) return nullptr;
  if (eng::Scene* s = eng::scenes().activeScene())
    if (eng::Node* n = s->root().find(path)) return n;
  // Built alone (a test, the prefab check): the tree this node is in.
  return node().root()->find(path);
}

Counting* GradingScoreAnim::label(bool isPlayer) const {
  eng::Node* n = node().find(isPlayer ? playerScore : competitorScore);
  return n ? n->getComponent<Counting>() : nullptr;
}

// Follows the task file's type order, which sets the order of the zooms, and looks at the first
// kGradedTypes types at most.
std::vector<eng::Node*> GradingScoreAnim::defaultWorn(bool isPlayer) const {
  std::vector<eng::Node*> out;
  LoadData* data = LoadData::instance();
  if (!data) return out;
  const auto& types = data->taskData.types;
  for (size_t i = 0; i < types.size() && i < size_t(kGradedTypes); ++i) {
    int type = types[i].id;
    eng::SpriteRenderer* r = nullptr;
    if (isPlayer) {
      ItemController* items = ItemController::instance();
      if (!items) break;
      auto worn = items->idItemSelected.find(type);
      // The player's map holds item ids, where 0 means none, while the competitor's holds list
      // indexes, where 0 is the first item and a negative value means none.
      if (worn == items->idItemSelected.end() || worn->second <= 0) continue;
      r = items->renderer(type);
    } else {
      CompetitorModel* bot = CompetitorModel::instance();
      if (!bot) break;
      auto chosen = bot->items.find(type);
      if (chosen == bot->items.end() || chosen->second < 0) continue;
      r = bot->shownOn(type);
    }
    if (r) out.push_back(&r->node());
  }
  return out;
}

// The head goes first because PlayAnim gives index 0 a spark without a zoom. If the head is
// missing, the first worn item moves to index 0 and is not zoomed. The two counts include the
// head.
void GradingScoreAnim::GetValue() {
  valueTaken_ = true;
  auto collect = [this](bool isPlayer) {
    std::vector<eng::Node*> list;
    if (eng::Node* head = find(isPlayer ? playerHead : competitorHead))
      list.push_back(head);
    else
      eng::logWarning("Grading: no head at \"", isPlayer ? playerHead : competitorHead, "\"; its spark starts at the first item");
    auto worn = hooks.wornRenderers ? hooks.wornRenderers(isPlayer) : defaultWorn(isPlayer);
    list.insert(list.end(), worn.begin(), worn.end());
    return list;
  };
  playerItemSelected = collect(true);
  competitorItemSelected = collect(false);
  playerNumberItem = int(playerItemSelected.size());
  competitorNumberItem = int(competitorItemSelected.size());
}

float GradingScoreAnim::scoreOf(bool isPlayer) const {
  if (hooks.score) return hooks.score(isPlayer);
  ScoreController* sc = ScoreController::instance();
  if (!sc) return 0.f;
  return isPlayer ? sc->playerScore : sc->competitorScore;
}

void GradingScoreAnim::StartGrading() {
  if (started_) {
    eng::logWarning("Grading: the show has already run in this match");
    return;
  }
  started_ = true;
  // If prepareGrading has already collected the nodes, that selection is kept, even if the looks
  // have changed since.
  if (!valueTaken_) GetValue();
  show_ = eng::startSceneRoutine(Show());
}

void GradingScoreAnim::countTo(bool isPlayer, float value) {
  Counting* c = label(isPlayer);
  if (!c) return;
  // Through scoring when it knows the labels, so its view and the screen agree.
  if (ScoreController* sc = ScoreController::instance()) {
    // A reference to the controller's own pointer, so the label found here is registered there and
    // used again by the next count.
    ScoreCounter*& text = isPlayer ? sc->playerScoreText : sc->competitorScoreText;
    if (!text) text = c;
    sc->StartCounting(text, value);
    return;
  }
  c->destination = value;
  c->StartCounting(true, "", "", -1);
}

// Handles the entries from `from` up to but not including `to`. The steps are started, not
// awaited, so zooms overlap when kZoomPause is shorter than one step. An empty range still sends
// off whatever sparks are left and waits once.
eng::Routine GradingScoreAnim::Grade(bool isPlayer, int from, int to) {
  auto& list = isPlayer ? playerItemSelected : competitorItemSelected;
  eng::Node* target = node().find(isPlayer ? playerScore : competitorScore);
  for (int i = from; i < to && i < int(list.size()); ++i) {
    steps_.push_back(eng::startSceneRoutine(PlayAnim(i, list[size_t(i)], target, isPlayer)));
    co_await eng::waitSeconds(kZoomPause);
  }
  BulletParticleFly(target, isPlayer);
  co_await eng::waitSeconds(kZoomPause);
}

eng::Routine GradingScoreAnim::Show() {
  co_await eng::waitSeconds(0.5);

  eng::Node* panel = find(countingPanel);
  eng::Node* group = &node();
  eng::Node* playerLabel = node().find(playerScore);
  eng::Node* competitorLabel = node().find(competitorScore);
  if (panel) {
    show::setAlpha(*panel, 0.f);
    panel->setActive(true);
    show::fade(*panel, 1.f, kFade);
  }
  // Alpha is set to 0 while the group is inactive, so it cannot flash at full strength before the
  // fade.
  group->setActive(false);
  show::setAlpha(*group, 0.f);
  group->setActive(true);
  show::fade(*group, 1.f, kFade).onComplete([playerLabel, competitorLabel] {
    if (playerLabel) playerLabel->setActive(true);
    if (competitorLabel) competitorLabel->setActive(true);
  });
  co_await eng::waitSeconds(0.2);

  // The player: the first half, a share r of the score, the rest, the full score.
  co_await Grade(true, 0, playerNumberItem / 2);
  // Example: with r at 0.4, a player score of 300 counts to 120 and then 300, and a competitor
  // score of 280 counts to 168 and then 280.
  r = hooks.split ? hooks.split() : eng::random().range(0.2f, 0.7f);
  // Removes the first half's sparks; otherwise the next flight would send them off again.
  ClearBulletFly();
  // Read once and used for the labels and the verdict alike, so a later change in scoring cannot
  // make them disagree.
  float player = scoreOf(true), competitor = scoreOf(false);
  countTo(true, player * r);
  co_await Grade(true, playerNumberItem / 2, playerNumberItem);
  ClearBulletFly();
  countTo(true, player);
  co_await eng::waitSeconds(kCountPause);

  // Done between the two halves of the show, so that the player's look is on the PlayerLose layer
  // before the competitor's items zoom.
  movePlayerBehind();

  // The competitor, with the other share, so the two labels never rise in step.
  co_await Grade(false, 0, competitorNumberItem / 2);
  ClearBulletFly();
  countTo(false, competitor * (1.f - r));
  co_await Grade(false, competitorNumberItem / 2, competitorNumberItem);
  ClearBulletFly();
  countTo(false, competitor);
  co_await eng::waitSeconds(kCountPause);

  // An equal score counts as a win for the player.
  bool playerWins = player >= competitor;
  if (hooks.winner)
    hooks.winner(playerWins);
  else if (matchSeams().winner)
    matchSeams().winner(playerWins);
  else
    eng::logWarning("Grading: no match flow to record the winner");
  co_await eng::waitSeconds(1.0);

  if (panel) show::fade(*panel, 0.f, kFade);
  co_await eng::waitSeconds(kFade);
  // Switches off up to three children once the fade ends and leaves the group node itself active.
  show::fade(*group, 0.f, kFade).onComplete([group] {
    for (size_t i = 0; i < 3 && i < group->childCount(); ++i) group->child(i)->setActive(false);
  });
  co_await eng::waitSeconds(kFade + 1.0);

  playSfx("display_text_winner");
  if (eng::Node* banner = find(winnersObject)) banner->setActive(true);
  co_await eng::waitSeconds(3.0);

  if (hooks.showResult)
    hooks.showResult();
  else if (RewardPanelController* panelController = RewardPanelController::instance())
    panelController->RewardPanelShow();
  else
    eng::logWarning("Grading: no result panel in this match");
}

void GradingScoreAnim::movePlayerBehind() {
  // A hook replaces the whole default, body and shadow included.
  if (hooks.movePlayerBehind) {
    hooks.movePlayerBehind();
    return;
  }
  if (ItemController* items = ItemController::instance()) items->SetOrderLayerResultScene(layers::PlayerLose);
  for (const std::string* path : {&playerBody, &playerShadow})
    if (eng::Node* n = find(*path))
      if (auto* r = n->getComponent<eng::SpriteRenderer>()) r->setSortingLayer(layers::PlayerLose);
}

eng::Node* GradingScoreAnim::spark(bool isPlayer, eng::Vec2 at) {
  eng::Node* templ = node().find(isPlayer ? bulletBlue : bulletRed);
  if (!templ) return nullptr;
  // Sparks fly in the world, over both models: never under the score group's canvas.
  eng::Node& made = eng::instantiate(*templ, *node().root());
  // Stays hidden until PlayAnim lights it, but is listed in bulletFly at once, so a clear also
  // removes sparks that were not lit yet.
  made.setActive(false);
  made.setPosition(at);
  bulletFly.push_back(&made);
  return &made;
}

// One item's step: 0.2 s growing, 0.4 s for the scan, then the spark lights at 0.6 s while the
// item shrinks back over 0.2 s.
eng::Routine GradingScoreAnim::PlayAnim(int i, eng::Node* renderer, eng::Node* target, bool isPlayer) {
  (void)target;
  if (!renderer) co_return;
  eng::Node* sparkNode = spark(isPlayer, renderer->position());
  // Everything below may outlive the spark (a clear) or the item (a scene change stops us first).
  auto light = [this, sparkNode] {
    // The list is searched for the address before it is used, since ClearBulletFly may have
    // destroyed the node during the waits.
    if (!sparkNode || std::find(bulletFly.begin(), bulletFly.end(), sparkNode) == bulletFly.end()) return;
    sparkNode->setActive(true);
    if (auto* ps = sparkNode->getComponent<eng::ParticleSystem>()) ps->play();
  };
  if (i == 0) {
    light();
    co_return;
  }
  playSfx("zoom_item");
  // Remembered before the zoom, so the item returns to its own scale and not to 1.
  eng::Vec2 scale = renderer->localScale();
  bool gentle = std::find(gentleZoomTypes.begin(), gentleZoomTypes.end(), renderer->name()) != gentleZoomTypes.end();
  float by = gentle ? 1.05f : 1.2f;
  eng::tweenScale(*renderer, eng::Vec2{scale.x * by, scale.y * by}, 0.2f);
  co_await eng::waitSeconds(0.2);

  if (eng::Node* scan = renderer->child(1)) {
    scan->setLocalPosition({scan->localPosition().x, 0.f});
    scan->setActive(true);
    eng::tweenMoveLocal(*scan, {-5.f, 0.f}, 0.4f);
  }
  // Waited out even when the item has no second child, so sparks keep the same rhythm.
  co_await eng::waitSeconds(0.4);

  light();
  eng::tweenScale(*renderer, scale, 0.2f);
}

void GradingScoreAnim::BulletParticleFly(eng::Node* target, bool isPlayer) {
  if (!target) return;
  eng::Vec2 end = target->position();
  for (eng::Node* b : bulletFly) {
    playSfx("bullet_fly");
    // A random arc per spark, so sparks bound for the same label spread out on the way.
    float height = eng::random().range(0.5f, 1.5f);
    eng::tweenPath(*b, CurrencyFly::ListPoint(b->position(), end, height), kFlight);
  }
  // The label swells as the first sparks reach it.
  steps_.push_back(eng::startSceneRoutine([](GradingScoreAnim* self, bool isPlayer) -> eng::Routine {
    // Uses parameters instead of captures: they are kept with the suspended routine, while a
    // temporary lambda's captures would be gone when it resumes. Being in steps_ lets onDestroy
    // stop it before `self` goes away.
    co_await eng::waitSeconds(0.4);
    self->ScalingText(isPlayer);
  }(this, isPlayer)));
}

void GradingScoreAnim::ScalingText(bool isPlayer) {
  eng::Node* text = node().find(isPlayer ? playerScore : competitorScore);
  if (!text) return;
  // The second tween starts when the first completes and ends at a fixed scale of 1, whatever the
  // label had before.
  eng::tweenScale(*text, 1.5f, 0.7f).onComplete([text] { eng::tweenScale(*text, 1.f, 0.7f); });
}

void GradingScoreAnim::ClearBulletFly() {
  // Emptying the list matters as much as destroying the nodes, because a waiting PlayAnim looks
  // there to learn whether its spark still exists.
  for (eng::Node* b : bulletFly) b->destroy();
  bulletFly.clear();
}

void registerGradingComponents() { eng::registerComponentType<GradingScoreAnim>("GradingScoreAnim"); }

}  // namespace stylora
