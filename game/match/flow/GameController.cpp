/*
 * Conducts one match: entrance, dressing, submit, the wait for the competitor, the result and the
 * way back to the menu. Waking up binds the models, fills the shared hooks and blocks input;
 * starting sets prices and the reward, then runs the entrance routine that opens input. Other
 * features reach the controller through those hooks, and it falls back to simpler behaviour where
 * a feature has not set its own. A phase value and a few one-time flags keep repeated calls from
 * submitting, grading or recording a winner twice, and a round number ends waits that no longer
 * apply.
 */
#include "game/match/flow/GameController.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "engine/core/Log.h"
#include "engine/device/Device.h"
#include "engine/motion/Animator.h"
#include "engine/motion/Particles.h"
#include "engine/motion/Tween.h"
#include "engine/render/SpriteMask.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/routine/Timers.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/SceneManager.h"
#include "engine/store/PrefStore.h"
#include "engine/time/Time.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Widgets.h"
#include "game/boot/SortingLayers.h"
#include "game/boot/Transistion.h"
#include "game/data/catalog/TypeID.h"
#include "game/data/loading/LoadData.h"
#include "game/data/profile/PrefCodec.h"
#include "game/data/profile/PrefKeys.h"
#include "game/data/settings/FirebaseController.h"
#include "game/judging/competitor/CompetitorModel.h"
#include "game/judging/competitor/RandomModel.h"
#include "game/judging/scoring/ScoreController.h"
#include "game/judging/scoring/WinRateController.h"
#include "game/match/flow/MatchRecords.h"
#include "game/match/flow/MatchSeams.h"
#include "game/match/purchase/ItemPurchase.h"
#include "game/match/screen/UIController.h"
#include "game/match/screen/parts/IdleEyes.h"
#include "game/match/screen/parts/ScreenParts.h"
#include "game/match/wardrobe/ItemController.h"
#include "game/services/sound/SoundController.h"
#include "game/services/tracking/LogTrackingEvent.h"
#include "game/services/tracking/TrackingEvents.h"
#include "game/ui/PanelTransition.h"

namespace stylora {

namespace {

// The pictures the entrance animation brings in: the body and the types that sit on the face and
// head, which would otherwise show before the model is on stage.
constexpr int kEntranceTypes[] = {TypeID::DressSet, TypeID::Eyebrows, TypeID::Hair, TypeID::Lens, TypeID::Lips};

// Changes only the opacity and keeps the colour; a null renderer is ignored, so callers may pass a
// type that has no picture.
void setAlpha(eng::SpriteRenderer* r, float a) {
  if (!r) return;
  eng::Color c = r->color();
  c.a = a;
  r->setColor(c);
}

eng::Tween slideAnchoredX(eng::Node& n, float x, float seconds) {
  auto* rt = eng::RectTransform::of(n);
  if (!rt) return {};
  return eng::tweenFloat([rt] { return rt->anchoredPosition().x; }, [rt](float v) { rt->setAnchoredX(v); }, x, seconds)
      .target(&n);
}

eng::Tween slideAnchored(eng::Node& n, eng::Vec2 to, float seconds) {
  auto* rt = eng::RectTransform::of(n);
  if (!rt) return {};
  return eng::tweenVec2([rt] { return rt->anchoredPosition(); }, [rt](eng::Vec2 v) { rt->setAnchoredPosition(v); }, to,
                        seconds)
      .target(&n);
}

}  // namespace

// ---------------------------------------------------------------- creation

eng::Node* GameController::find(const std::string& path) const {
  // An empty path means the part is not used in this scene, and callers treat it like a node that
  // was not found. Paths are resolved from the root of the node tree, not from this node.
  if (path.empty()) return nullptr;
  return node().root()->find(path);
}

void GameController::fields(eng::FieldList& f) {
  // The stage.
  f("player", playerPath), f("competitor", competitorPath), f("playerShadow", playerShadowPath);
  f("modelAppear", modelAppearPath);
  f("background", backgroundPath), f("backgroundDefault", backgroundDefaultPath);
  f("backgroundCanvas", backgroundCanvasPath);
  // The screen's parts it shows and hides.
  f("rayCast", rayCastPath), f("competitorLoading", competitorLoadingPath);
  f("popupLostConnection", popupLostConnectionPath), f("comfirmBackPopup", comfirmBackPopupPath);
  f("notHaveMakeupPopup", notHaveMakeupPopupPath), f("homeButton", homeButtonPath);
  f("playerInfo", playerInfoPath), f("competitorInfo", competitorInfoPath);
  f("dressUpTabContent", dressUpTabContentPath), f("makeUpTabContent", makeUpTabContentPath);
  f("softCurrencyText", softCurrencyTextPath), f("hardCurrencyText", hardCurrencyTextPath);
  f("keyAvailable", keyAvailablePaths);
  // Timings and the result's moves.
  f("competitorWaitSeconds", competitorWaitSeconds), f("plainResultSeconds", plainResultSeconds);
  f("playerWinX", playerWinX), f("competitorWinX", competitorWinX);
  f("playerLoseX", playerLoseX), f("competitorLoseX", competitorLoseX);
  f("loseDropY", loseDropY), f("loseScale", loseScale), f("infoMoveSeconds", infoMoveSeconds);
}

void GameController::onInstanceAwake() {
  if (eng::Node* p = find(playerPath)) {
    playerAnimator_ = p->getComponent<eng::Animator>();
    playerBody_ = p->getComponent<eng::SpriteRenderer>();
  } else {
    eng::logError("GameController: no player model at \"", playerPath, "\"");
  }
  if (eng::Node* c = find(competitorPath)) competitorAnimator_ = c->getComponent<eng::Animator>();
  // The competitor's entrance (set in the scene) shows her accessories and sends the backdrops back.
  if (competitorAnimator_) {
    // Both events look the competitor up when they fire instead of holding a pointer, so one that
    // has gone is passed over.
    competitorAnimator_->on("ShowSubTypeItem", [](std::optional<int>) {
      if (CompetitorModel* bot = CompetitorModel::instance()) bot->ShowSubTypeItem();
    });
    competitorAnimator_->on("ChangeBGOrder", [](std::optional<int>) {
      if (CompetitorModel* bot = CompetitorModel::instance()) bot->ChangeBGOrder();
    });
  }
  // Scoring is one per match scene; its context is the loader's indexes and this wardrobe.
  if (ScoreController* sc = ScoreController::instance()) {
    // A scorer that already carries type indexes keeps its context; only an empty one is given the
    // wardrobe's.
    if (!sc->context.types) sc->context = wardrobeScoringContext();
    sc->baselinePerMatch = true;
  }
  // The hooks are in place before showItemBrowser runs, so the browser can already call submit or
  // preview.
  fillSeams();
  if (matchSeams().showItemBrowser) matchSeams().showItemBrowser();
  // The tutorial panel shows itself when its feature is in the scene (startTutorial).
  setInputOpen(false);
  if (const FirebaseController* fc = FirebaseController::instance(); fc && fc->sleepMode)
    eng::device().setSleepTimeout(eng::SleepTimeout::NeverSleep);
  // Paired with removeObserver in onDestroy; without that the manager would keep a pointer to a
  // destroyed controller.
  if (GameManager* gm = GameManager::instance()) gm->addObserver(this);
}

void GameController::onDestroy() {
  *alive_ = false;
  clearSeams();
  if (GameManager* gm = GameManager::instance()) gm->removeObserver(this);
}

// The controller's entries ask instance() at call time and capture nothing. A call that comes when
// there is no controller therefore does nothing, or returns 0 or false.
void GameController::fillSeams() {
  MatchSeams& s = matchSeams();
  s.winner = [](bool isPlayer) {
    if (GameController* g = instance()) g->Winner(isPlayer);
  };
  s.scoreCounting = [] {
    if (GameController* g = instance()) g->ScoreCounting();
  };
  s.submit = [] {
    if (GameController* g = instance()) g->Submit();
  };
  s.preview = [] {
    if (GameController* g = instance()) g->Preview();
  };
  s.zoomToFace = [](bool u) {
    if (GameController* g = instance()) g->ZoomToFace(u);
  };
  s.zoomOutFace = [](bool u) {
    if (GameController* g = instance()) g->ZoomOutFace(u);
  };
  s.returnHome = [](bool back) {
    if (GameController* g = instance()) g->ReturnHome(back);
  };
  s.rewardValue = [] {
    GameController* g = instance();
    return g ? g->rewardValue : 0;
  };
  s.isSpecialPlay = [] {
    GameController* g = instance();
    return g && g->isSpecialPlay;
  };
  // The callback is run at once when there is no screen controller, so a sequence waiting on the
  // bar's move still goes on.
  s.moveOnCurrencyBar = [](std::function<void()> done) {
    if (UIController* ui = UIController::instance()) ui->MoveOnCurrencyBar(std::move(done));
    else if (done) done();
  };
  s.moveOffCurrencyBar = [](std::function<void()> done) {
    if (UIController* ui = UIController::instance()) ui->MoveOffCurrencyBar(std::move(done));
    else if (done) done();
  };
  s.stopEyes = [] {
    if (GameController* g = instance()) g->StopEyes();
  };
  s.restartEyes = [] {
    if (GameController* g = instance()) g->RestartEyes();
  };
  if (ItemController* ic = ItemController::instance()) ic->hooks.submit = s.submit;
  if (CompetitorModel* bot = CompetitorModel::instance()) {
    bot->hooks.playCompetitorAppear = [] {
      if (ParticleController* pc = ParticleController::instance()) pc->PlayCompetitorAppear();
    };
    bot->hooks.moveBackdropsBehind = [] {
      if (GameController* g = instance()) g->MoveBackgroundBehind();
    };
  }
}

void GameController::StopEyes() {
  eng::Node* p = find(playerPath);
  if (!p) return;
  if (auto* m = p->getComponent<EyeMotion>()) m->StopEyeMotion();
  if (auto* b = p->getComponent<EyeBlink>()) b->StopEyeBlink();
}

void GameController::RestartEyes() {
  eng::Node* p = find(playerPath);
  if (!p) return;
  if (auto* m = p->getComponent<EyeMotion>()) m->RestartEyeMotion();
  if (auto* b = p->getComponent<EyeBlink>()) b->RestartEyeBlink();
}

void GameController::MoveBackgroundBehind() {
  // Behind both models but on the loser's layer, so the winner's shadow on "Default" shows.
  if (auto* c = bindOptional<eng::Canvas>(backgroundCanvasPath)) {
    c->setSortingLayer(layers::PlayerLose);
    c->setSortingOrder(kBehindModelsOrder);
  }
}

// When another controller has already become the instance, the entries belong to it and clearing
// them would cut off the new match. With no instance left, they are cleared.
void GameController::clearSeams() {
  // Only our own entries: a feature's hooks belong to the feature.
  if (instance() && instance() != this) return;
  MatchSeams& s = matchSeams();
  s.winner = nullptr, s.scoreCounting = nullptr, s.submit = nullptr, s.preview = nullptr;
  s.zoomToFace = nullptr, s.zoomOutFace = nullptr, s.returnHome = nullptr;
  s.rewardValue = nullptr, s.isSpecialPlay = nullptr, s.moveOnCurrencyBar = nullptr, s.moveOffCurrencyBar = nullptr;
  s.stopEyes = nullptr, s.restartEyes = nullptr;
}

// Builds the ordered type lists that openFirstTab falls back on. The tab strips are tried first,
// matching the name of each active tab to a type; a missing strip, or one that gives no match, is
// replaced by the task's own types. Both lists stay empty without a loader.
void GameController::GetFirstType() {
  dressupTypes.clear();
  makeupTypes.clear();
  LoadData* ld = LoadData::instance();
  if (!ld) return;
  auto typeNamed = [&](const std::string& name) -> int {
    for (const Types& t : ld->taskData.types)
      if (t.name == name) return t.id;
    return 0;
  };
  auto fromTabs = [&](const std::string& path, std::vector<int>& out) {
    eng::Node* content = find(path);
    if (!content) return false;
    for (const auto& tab : content->children())
      if (tab->activeSelf())
        if (int id = typeNamed(tab->name())) out.push_back(id);
    // True says only that the strip exists; the list may still be empty, which is why both results
    // are checked below.
    return true;
  };
  // Without the tab strips, the task's own types in the task file's order.
  auto fromTask = [&](bool makeUp, std::vector<int>& out) {
    const auto& f = ld->task.filter_types;
    for (const Types& t : ld->taskData.types) {
      // The accessory group has no tab of its own: its sub-types have.
      if (t.id == TypeID::Accessory || std::find(f.begin(), f.end(), t.id) == f.end()) continue;
      // Types with category "make_up" go to the make-up list; any other category counts as
      // dress-up.
      if ((t.category == "make_up") == makeUp) out.push_back(t.id);
    }
  };
  if (!fromTabs(dressUpTabContentPath, dressupTypes) || dressupTypes.empty()) fromTask(false, dressupTypes);
  if (!fromTabs(makeUpTabContentPath, makeupTypes) || makeupTypes.empty()) fromTask(true, makeupTypes);
}

// ---------------------------------------------------------------- match start

void GameController::onStart() {
  started_ = true;
  GameManager* gm = GameManager::instance();
  if (gm) gm->GetValue();
  CountMatchPlayed();
  // Multi-touch is off for the whole game (one pointer): nothing to switch here.
  if (gm) gm->SetKey(eng::prefs().getInt(GameManager::KEY, 0));
  SetPriceSaveItem();
  SetPriceHireItem();
  if (RandomModel* rm = RandomModel::instance()) rm->LoadDefaultItem();
  if (ScoreController* sc = ScoreController::instance()) eng::startRoutine(sc->DefaultScoreRoutine(), &node());
  if (gm) {
    onSoftCurrencyChanged(gm->softCurrency);
    onHardCurrencyChanged(gm->hardCurrency);
  }
  // The special-match flags go at once: a kill during the entrance must not make the next match
  // special too.
  LoadData* ld = LoadData::instance();
  // Stays empty when there are no settings or no band for the group, which lets TakeMatchReward
  // tell a missing reward from one of zero.
  std::optional<int> bandReward;
  int group = ld ? ld->task.group_level_id : 0;
  if (const FirebaseController* fc = FirebaseController::instance(); fc && fc->groupTaskLevelData)
    if (const GroupTaskLevel* band = fc->groupTaskLevelData->find(group)) bandReward = band->reward;
  MatchReward reward = TakeMatchReward(bandReward, group);
  isSpecialPlay = reward.isSpecialPlay;
  // Held back for now: the rewardValue hook reads rewardValue, which startRoutine fills only after
  // ModelAppear, two seconds in.
  pendingReward_ = reward.rewardValue;
  // The task's background; until (or unless) it arrives the built-in one stays.
  if (ld && !ld->task.background.empty()) {
    std::weak_ptr<bool> alive = alive_;
    ld->LoadSprite(
        ld->task.background, ld->task.in_local,
        [this, alive](std::shared_ptr<eng::Sprite> s) {
          // The life check comes first because everything after it uses this object. A failed load
          // gives null and leaves the built-in background alone.
          if (alive.expired() || !s) return;
          auto* img = bindOptional<eng::UiImage>(backgroundPath);
          if (!img) return;
          img->setSprite(s);
          img->node().setActive(true);
          // Hidden for good under the task's own: its full-screen picture need not stay held.
          if (eng::Node* d = find(backgroundDefaultPath)) {
            d->setActive(false);
            if (auto* under = d->getComponent<eng::UiImage>()) under->setSprite(nullptr);
          }
        },
        100.f);
  }
  phase_ = Phase::Entrance;
  eng::startRoutine(startRoutine(), &node());
}

void GameController::SetPriceSaveItem() {
  if (ItemController* ic = ItemController::instance()) ic->SetPrice(true);
}

void GameController::SetPriceHireItem() {
  // Expired hires are ended before the hire prices are set, so the pricing pass works on the hires
  // that are left.
  if (matchSeams().endExpiredHires) matchSeams().endExpiredHires();
  if (ItemController* ic = ItemController::instance()) ic->SetPrice(false);
}

// The entrance as a timeline: the model is hidden at 0 s, the cover is told the load is done at 1
// s, the model appears at 2 s and input opens straight away. When the guided match runs, three
// more seconds pass and input opens at about 5 s. The blocker set in onInstanceAwake covers all of
// this time.
eng::Routine GameController::startRoutine() {
  // Hidden before the first wait, so nothing is seen of the model when the cover goes.
  setAlpha(playerBody_, 0.f);
  if (ItemController* ic = ItemController::instance())
    for (int t : kEntranceTypes) setAlpha(ic->renderer(t), 0.f);
  // Puts the wardrobe in dress-up mode and opens the first tab while the cover is still up.
  ZoomOutFace(false);
  if (SoundController* sound = SoundController::instance()) sound->PlayMusic("bgm_play");
  co_await eng::waitSeconds(1.0);

  if (Transistion* cover = Transistion::instance()) cover->LoadDone();
  const bool tutorial = eng::prefs().getInt(PrefKeys::IS_TUT_DONE, 0) != 1;
  if (tutorial) {
    if (matchSeams().startTutorial) matchSeams().startTutorial();
    else eng::logDebug("GameController: no guided first match in this build; the first submit finishes it");
  }
  co_await eng::waitSeconds(1.0);

  ModelAppear();
  rewardValue = pendingReward_;
  if (tutorial && matchSeams().startTutorial) co_await eng::waitSeconds(3.0);
  setInputOpen(true);
  phase_ = Phase::Dressing;
}

void GameController::ModelAppear() {
  playSfx("appear_model");
  if (ParticleController* pc = ParticleController::instance()) pc->PlayModelAppear();
  else if (eng::Node* n = find(modelAppearPath))
    if (auto* p = n->getComponent<eng::ParticleSystem>()) p->play();
  trigger(playerAnimator_, "Appear");
  // Without an entrance animation the pictures would stay invisible.
  if (!playerAnimator_) {
    setAlpha(playerBody_, 1.f);
    if (ItemController* ic = ItemController::instance())
      for (int t : kEntranceTypes) setAlpha(ic->renderer(t), 1.f);
  }
}

void GameController::setInputOpen(bool open) {
  // The blocker covers the whole screen while it must not be touched.
  if (eng::Node* r = find(rayCastPath)) r->setActive(!open);
}

void GameController::trigger(eng::Animator* a, const char* name) {
  if (a) a->setTrigger(name);
}

void GameController::resetTrigger(eng::Animator* a, const char* name) {
  if (a) a->resetTrigger(name);
}

// ---------------------------------------------------------------- modes

void GameController::openFirstTab(bool makeUp) {
  // A false result from the hook is treated as nothing opened, so the type lists below still get
  // their turn.
  if (matchSeams().openFirstTab && matchSeams().openFirstTab(makeUp)) return;
  ItemController* ic = ItemController::instance();
  if (!ic) return;
  if (dressupTypes.empty() && makeupTypes.empty()) GetFirstType();
  const auto& list = makeUp ? makeupTypes : dressupTypes;
  if (!list.empty()) ic->ChangeType(list.front());
}

// Goes to the face for make-up. With isUnpreview true the open type is kept, as when the player
// returns from the preview; with false the first make-up tab is opened.
void GameController::ZoomToFace(bool isUnpreview) {
  if (UIController* ui = UIController::instance()) ui->ItemButtonMove(UIController::Strip::MakeUp, UIController::Strip::DressUp);
  if (ItemController* ic = ItemController::instance()) ic->mode = Mode::MakeUp;
  // Both triggers are cleared first: one left pending from quick switching between the modes could
  // otherwise send the view straight back.
  resetTrigger(playerAnimator_, "ZoomIn");
  resetTrigger(playerAnimator_, "ZoomOut");
  trigger(playerAnimator_, "ZoomIn");
  if (!isUnpreview) openFirstTab(true);
}

void GameController::ZoomOutFace(bool isUnpreview) {
  if (UIController* ui = UIController::instance()) ui->ItemButtonMove(UIController::Strip::DressUp, UIController::Strip::MakeUp);
  if (ItemController* ic = ItemController::instance()) ic->mode = Mode::DressUp;
  resetTrigger(playerAnimator_, "ZoomIn");
  resetTrigger(playerAnimator_, "ZoomOut");
  trigger(playerAnimator_, "ZoomOut");
  if (!isUnpreview) openFirstTab(false);
}

// ---------------------------------------------------------------- preview and submit

void GameController::Preview() {
  trigger(playerAnimator_, "Preview");
  if (matchSeams().stopMakeupHint) matchSeams().stopMakeupHint();
  playSfx("sfx_tap");
  if (UIController* ui = UIController::instance()) ui->HideItemForPreview();
  if (ItemController* ic = ItemController::instance()) ic->CheckRequireItem();
}

// Makes the look editable and submittable again. If a wait is running as round 3, raising the
// counter to 4 makes it stop at its next check without touching the pop-up or the grading.
void GameController::BackToEditing() {
  submitted_ = false;
  phase_ = Phase::Dressing;
  ++countingRound_;  // a wait still running belongs to the look that was left
}

// Locks the look in, brings the competitor on and hands over to the submit screen. The win
// probability is computed before RandomItem runs, and GradingModel comes after both; keep that
// order. Until BackToEditing clears submitted_, further calls do nothing.
void GameController::Submit() {
  if (submitted_) {
    eng::logDebug("GameController: this look is already submitted");
    return;
  }
  submitted_ = true;
  phase_ = Phase::Submitted;
  if (WinRateController* wr = WinRateController::instance()) wr->CalculatorWinProbability();
  CompetitorModel* bot = CompetitorModel::instance();
  if (bot) bot->RandomItem();
  playSfx("sfx_tap");
  if (eng::Node* c = find(competitorPath)) c->setActive(true);
  trigger(playerAnimator_, "Submit");
  if (ItemController* ic = ItemController::instance()) ic->SetShoesMask();
  playSfx("move_model");
  if (ScoreController* sc = ScoreController::instance()) sc->GradingModel();
  if (UIController* ui = UIController::instance()) ui->SubmitScene();
  StopEyes();
  copyScanMasks();
  // Has to follow GradingModel, since the event includes playerWon, which compares the scorer's
  // totals.
  logItemsSubmitted();
  // The guided first match ends with its submit; without it the first submit does its last step.
  if (!matchSeams().startTutorial && eng::prefs().getInt(PrefKeys::IS_TUT_DONE, 0) != 1) {
    setBool(PrefKeys::IS_TUT_DONE, true);
    eng::prefs().setInt(PrefKeys::FIRST_TIME_PLAYGAME, 1);
  }
}

void GameController::ReportEventScore() {
  LoadData* ld = LoadData::instance();
  // Sent only for a normal match in event mode, and once per controller even if this is called
  // again.
  if (!ld || !ld->isEventMode || isSpecialPlay || eventScoreReported_) return;
  eventScoreReported_ = true;
  ScoreController* sc = ScoreController::instance();
  // Any fraction is cut, not rounded: 87.9 goes out as 87. Without a scorer the score is 0.
  int score = sc ? int(sc->playerScore) : 0;
  if (matchSeams().reportEventScore) matchSeams().reportEventScore(score);
  else eng::logDebug("GameController: no events feature; the event score ", score, " is not reported");
}

void GameController::copyScanMasks() {
  LoadData* ld = LoadData::instance();
  ItemController* ic = ItemController::instance();
  if (!ld || !ic) return;
  const auto& types = ld->taskData.types;
  // At most the first eight types of the loaded list are copied, in list order, each from its
  // renderer to the mask on the same node.
  for (size_t i = 0; i < types.size() && i < 8; ++i) {
    eng::SpriteRenderer* r = ic->renderer(types[i].id);
    if (!r) {
      eng::logDebug("GameController: no renderer for type ", types[i].id, "; its scan is skipped");
      continue;
    }
    if (auto* m = r->node().getComponent<eng::SpriteMask>()) m->setSprite(r->sprite());
  }
}

bool GameController::playerWon() const {
  ScoreController* sc = ScoreController::instance();
  // A tie goes to the player, so 80 against 80 is a win; so does a match without a scorer.
  return !sc || sc->playerScore >= sc->competitorScore;
}

void GameController::logItemsSubmitted() {
  LoadData* ld = LoadData::instance();
  ItemController* ic = ItemController::instance();
  std::vector<int> types;
  if (ld)
    for (const Types& t : ld->taskData.types) types.push_back(t.id);
  auto worn = [ic](int type) -> std::optional<int> {
    if (!ic) return std::nullopt;
    auto it = ic->idItemSelected.find(type);
    // Ids of zero or less are no real item, such as the remove cell's -1, and are reported as not
    // worn.
    if (it == ic->idItemSelected.end() || it->second <= 0) return std::nullopt;
    return it->second;
  };
  LogTrackingEvent::LogEvent(tracking::event::kItemsSubmitted,
                             ItemsSubmittedParameters(types, worn, ld && ld->isEventMode, playerWon()));
}

// ---------------------------------------------------------------- the competitor's pictures

void GameController::ScoreCounting() {
  // Ignored once grading has begun. A call from LostConnection is allowed, as the retry uses it,
  // and a second call while loading ends the first wait by raising the round.
  if (phase_ == Phase::Grading || phase_ == Phase::Finished) return;
  phase_ = Phase::CompetitorLoading;
  eng::startRoutine(scoreCountingRoutine(++countingRound_), &node());
}

// Waits frame by frame for the competitor's pictures, then starts the grading. Each pass checks
// the round, then the loaded flag, then the pictures, so grading begins one frame after they are
// complete and not at all if the player went back in that frame.
eng::Routine GameController::scoreCountingRoutine(uint64_t round) {
  UIController* ui = UIController::instance();
  if (ui) ui->HideWaittingPanel();
  if (eng::Node* l = find(competitorLoadingPath)) l->setActive(true);
  CompetitorModel* bot = CompetitorModel::instance();
  bool loaded = false;
  double elapsed = 0;
  while (true) {
    if (round != countingRound_) co_return;
    if (loaded) break;
    // No competitor counts as loaded, so the match does not hang on the wait.
    loaded = !bot || bot->allDrawn();
    elapsed += eng::gameTime().deltaTime();
    // The limit is tested only while pictures are missing; if they are complete in the very pass
    // that exceeds it, the match goes on.
    if (!loaded && elapsed > competitorWaitSeconds) {
      lostConnection();
      co_return;
    }
    co_await eng::nextFrame();
  }
  if (eng::Node* l = find(competitorLoadingPath)) l->setActive(false);
  if (SoundController* sound = SoundController::instance()) sound->FadeInMusic();
  trigger(competitorAnimator_, "Submit");
  playSfx("appear_model");
  phase_ = Phase::Grading;
  co_await eng::waitSeconds(1.0);
  if (matchSeams().startGrading) {
    matchSeams().startGrading();
  } else {
    eng::startRoutine(plainGrading(), &node());
  }
}

// Without the grading show: the winner by the totals, then the way home.
eng::Routine GameController::plainGrading() {
  Winner(playerWon());
  co_await eng::waitSeconds(plainResultSeconds);
  if (eng::Node* home = find(homeButtonPath)) {
    if (UIController* ui = UIController::instance()) ui->ShowBottomButton();
    if (auto* b = home->getComponent<eng::Button>()) b->setOnClick([] {
        if (GameController* g = instance()) g->ReturnHome(false);
      });
  } else {
    ReturnHome(false);
  }
}

// Reached from the wait when the limit runs out. The phase is set first because RetryScoreCounting
// accepts a tap only in LostConnection. The retry handler is bound again at each showing.
void GameController::lostConnection() {
  phase_ = Phase::LostConnection;
  eng::logWarning("GameController: the competitor's pictures did not arrive within ", competitorWaitSeconds, " s");
  if (eng::Node* p = find(popupLostConnectionPath)) {
    if (auto* retry = p->find("Box/RetryButton"))
      if (auto* b = retry->getComponent<eng::Button>()) b->setOnClick([] {
          if (GameController* g = instance()) g->RetryScoreCounting();
        });
    if (UIController* ui = UIController::instance()) ui->ShowPanel(*p);
    else ShowPanel(*p);
  }
  if (eng::Node* l = find(competitorLoadingPath)) l->setActive(false);
  if (UIController* ui = UIController::instance()) {
    // The way back to editing sits over the pop-up's backdrop, which would take its taps.
    ui->BringBackButtonToFront();
    ui->SlideBackButton(ui->backNoticeX, true);
  }
}

void GameController::RetryScoreCounting() {
  // ScoreCounting changes the phase, so a second tap on the button is dropped here.
  if (phase_ != Phase::LostConnection) return;
  // The pictures are requested again before the new wait starts; that wait counts its time from
  // zero.
  if (CompetitorModel* bot = CompetitorModel::instance()) bot->LoadRendererItem();
  if (eng::Node* p = find(popupLostConnectionPath)) {
    if (UIController* ui = UIController::instance()) ui->ClosePanel(*p);
    else ClosePanel(*p, 0.2f);
  }
  if (UIController* ui = UIController::instance()) ui->SlideBackButton(ui->backNoticeHiddenX, false);
  ScoreCounting();
}

// ---------------------------------------------------------------- the winner

void GameController::Winner(bool isPlayer) {
  // One record per match: both the winner hook and plainGrading can arrive here, and a second call
  // would count the result twice.
  if (winnerRecorded_) {
    eng::logWarning("GameController: the winner of this match is already recorded");
    return;
  }
  winnerRecorded_ = true;
  phase_ = Phase::Finished;
  playSfx("move_model");
  LoadData* ld = LoadData::instance();
  const FirebaseController* fc = FirebaseController::instance();
  WinnerInput in;
  in.isPlayer = isPlayer;
  in.levelUnlockEvent = fc ? fc->levelUnlockEvent : 0;
  in.eventMode = ld && ld->isEventMode;
  in.specialPlay = isSpecialPlay;
  in.currentEventId = matchSeams().currentEventId ? matchSeams().currentEventId() : 0;
  // Recorded before the panels start to move, so leaving during the animation does not skip it.
  WinnerRecord rec = RecordWinner(in, WinRateController::instance());
  if (rec.levelEvent) LogTrackingEvent::LogEvent(*rec.levelEvent, true);

  eng::Node* playerInfo = find(playerInfoPath);
  eng::Node* competitorInfo = find(competitorInfoPath);
  ItemController* ic = ItemController::instance();
  eng::SpriteRenderer* shadow = nullptr;
  if (eng::Node* s = find(playerShadowPath)) shadow = s->getComponent<eng::SpriteRenderer>();
  auto moveWinner = [&](eng::Node* info, float x) {
    if (!info) return;
    slideAnchoredX(*info, x, infoMoveSeconds);
  };
  // Slides the loser's panel aside and down while shrinking it. The end height is relative: from y
  // 100 with loseDropY at -40 it stops at 60. The x position is absolute.
  auto moveLoser = [&](eng::Node* info, float x) {
    if (!info) return;
    auto* rt = eng::RectTransform::of(*info);
    float y = rt ? rt->anchoredPosition().y : 0.f;
    slideAnchored(*info, {x, y + loseDropY}, infoMoveSeconds);
    eng::tweenScale(*info, loseScale, infoMoveSeconds);
  };
  if (isPlayer) {
    trigger(playerAnimator_, "Winner");
    moveWinner(playerInfo, playerWinX);
    trigger(competitorAnimator_, "Loser");
    moveLoser(competitorInfo, competitorLoseX);
    // Clothes and body share a layer in both branches, or the outfit could sort apart from the
    // model. The winner's shadow goes to Default, above the backdrops that MoveBackgroundBehind
    // puts on PlayerLose; a losing player's shadow stays with the body.
    if (ic) ic->SetOrderLayerResultScene(layers::DressUp);
    if (playerBody_) playerBody_->setSortingLayer(layers::DressUp);
    if (shadow) shadow->setSortingLayer(layers::Default);
  } else {
    moveLoser(playerInfo, playerLoseX);
    trigger(competitorAnimator_, "Winner");
    moveWinner(competitorInfo, competitorWinX);
    if (ic) ic->SetOrderLayerResultScene(layers::PlayerLose);
    if (playerBody_) playerBody_->setSortingLayer(layers::PlayerLose);
    if (shadow) shadow->setSortingLayer(layers::PlayerLose);
    trigger(playerAnimator_, "Loser");
  }
}

// ---------------------------------------------------------------- leaving

void GameController::PrepareBackHome() {
  // Without the pop-up in the scene the match is left at once. Its two handlers are bound each
  // time it opens, and setOnClick replaces the earlier one, so nothing piles up.
  if (eng::Node* p = find(comfirmBackPopupPath)) {
    if (auto* yes = p->find("Box/YesButton"))
      if (auto* b = yes->getComponent<eng::Button>()) b->setOnClick([] {
          if (GameController* g = instance()) g->ReturnHome(true);
        });
    if (auto* no = p->find("Box/NoButton"))
      if (auto* b = no->getComponent<eng::Button>()) b->setOnClick([p] {
          if (UIController* ui = UIController::instance()) ui->ClosePanel(*p);
          else ClosePanel(*p, 0.2f);
        });
    if (UIController* ui = UIController::instance()) ui->ShowPanel(*p);
    else ShowPanel(*p);
    return;
  }
  ReturnHome(true);
}

void GameController::ReturnHome(bool isBackButton) {
  // Several buttons and routines end here; the flag lets the first one through and is not cleared,
  // as the scene is about to be replaced.
  if (leaving_) return;
  leaving_ = true;
  playSfx("sfx_tap");
  eng::logDebug("GameController: back to the menu", isBackButton ? " (the player left the match)" : "");
  // Scene 1 is tried by index, and the name is the fallback when that load is refused.
  if (!eng::scenes().loadScene(1)) eng::scenes().loadScene("MainMenu");
}

// ---------------------------------------------------------------- the currency bar

void GameController::onSoftCurrencyChanged(int value) {
  if (auto* l = bindOptional<eng::Label>(softCurrencyTextPath)) l->setText(std::to_string(value));
}

void GameController::onHardCurrencyChanged(int value) {
  if (auto* l = bindOptional<eng::Label>(hardCurrencyTextPath)) l->setText(std::to_string(value));
}

void GameController::onMatchKeys(int key) {
  // Shows as many key marks as there are keys: with three marks and key 2, marks 0 and 1 are on
  // and 2 is off. Keys beyond the number of marks change nothing more.
  for (size_t i = 0; i < keyAvailablePaths.size(); ++i)
    if (eng::Node* k = find(keyAvailablePaths[i])) k->setActive(int(i) < key);
}

void GameController::BuyItem(int itemIndex, int price, int priceUnit, ItemCellView* itemViewsHolder) {
  purchase::BuyItem(itemIndex, price, priceUnit, itemViewsHolder);
}
void GameController::WatchAds() { purchase::WatchAds(); }
void GameController::HireItem(const Item& item) {
  // A hire is filed under the type open at this moment; without a wardrobe nothing is hired.
  if (ItemController* ic = ItemController::instance()) purchase::HireItem(ic->typeID, item);
}
const Item* GameController::GetItemData() const { return purchase::GetItemData(); }
int64_t GameController::GetDateTimeItem(int itemIndex) const { return purchase::GetDateTimeItem(itemIndex); }
void GameController::GetSprite(int itemIndex, std::function<void()> onCompleted) {
  purchase::GetSprite(itemIndex, std::move(onCompleted));
}

void registerMatchFlowComponents() {
  eng::registerComponentType<GameController>("GameController");
  // Scoring is hosted by the match scene; it reads the loader's indexes and the wardrobe.
  eng::registerComponentTypeName(typeid(ScoreController), "ScoreController");
  // Made by a factory because the scorer is built with its context, taken when the component is
  // created. An empty one is filled again in onInstanceAwake.
  eng::registerComponentType("ScoreController", [] { return std::make_unique<ScoreController>(wardrobeScoringContext()); });
}

}  // namespace stylora
