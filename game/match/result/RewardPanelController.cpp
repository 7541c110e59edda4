/*
 * Presents the result of a match and pays its rewards. RewardPanelShow resets the flags and starts
 * Sequence, which reveals the banner, on a win the trophy strip, and then the chest; events of the
 * chest animation bring out the reward buttons. A tap credits the profile first and animates
 * afterwards. When the coins, and on a win the key, have been received, PrizeBottomButtonShow
 * offers a rewarded video whose multiplier runs until it is tapped. RewardPanelClose passes a
 * winner's score to the gift box or else shows the way home. Links to the rest of the match go
 * through matchSeams(), and callbacks that may arrive late check alive_ before touching the panel.
 */
#include "game/match/result/RewardPanelController.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Log.h"
#include "engine/device/Device.h"
#include "engine/motion/Particles.h"
#include "engine/motion/Tween.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/SceneManager.h"
#include "engine/store/PrefStore.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Widgets.h"
#include "game/data/loading/LoadData.h"
#include "game/data/profile/PrefCodec.h"
#include "game/data/profile/PrefKeys.h"
#include "game/data/settings/FirebaseController.h"
#include "game/judging/scoring/ScoreController.h"
#include "game/judging/show/ShowFades.h"
#include "game/match/flow/MatchSeams.h"
#include "game/match/result/RewardRules.h"
#include "game/services/ads/Ads.h"
#include "game/services/sound/SoundController.h"
#include "game/services/tracking/AdjustManager.h"
#include "game/services/tracking/LogTrackingEvent.h"
#include "game/services/tracking/TrackingEvents.h"
#include "game/ui/Counting.h"
#include "game/ui/CurrencyFly.h"
#include "game/ui/PanelTransition.h"

namespace stylora {

namespace {

// Anchored x at which the trophy strip waits: it slides in from here to 0 and goes back here
// afterwards.
constexpr float kStripOut = -850.f;
const eng::Color kGrey{0.5f, 0.5f, 0.5f, 1.f};

// An empty path stands for a part the scene does not have and gives nullptr, which the callers
// skip.
eng::Node* findUnder(const eng::Node& from, std::string_view path) { return path.empty() ? nullptr : from.find(path); }

void setAnchoredX(eng::Node& n, float x) {
  if (auto* rt = n.getComponent<eng::RectTransform>()) rt->setAnchoredX(x);
}

// Slides a widget along its anchored x.
eng::Tween slideX(eng::Node& n, float to, float seconds) {
  // A node without a RectTransform has no anchored x to move, so the caller gets an empty tween.
  auto* rt = n.getComponent<eng::RectTransform>();
  if (!rt) return {};
  return eng::tweenFloat([rt] { return rt->anchoredPosition().x; }, [rt](float x) { rt->setAnchoredX(x); }, to, seconds)
      .target(&n);
}

void trigger(eng::Node* n, const char* name) {
  if (!n) return;
  if (auto* a = n->getComponent<eng::Animator>()) a->setTrigger(name);
}

void setSprite(eng::Node* n, const std::string& picture) {
  // An empty picture name leaves the current sprite in place.
  if (!n || picture.empty()) return;
  if (auto* img = n->getComponent<eng::UiImage>()) img->setSprite(eng::loadUiSprite(picture));
}

}  // namespace

// ---------------------------------------------------------------- MultipleGemAds

void MultipleGemAds::onAwake() {
  // The event name must match the one the animation sends, spelling included. A report without a
  // number becomes -1, which matches no zone text and so greys them all.
  if (eng::Animator* a = animator()) a->on("PossitionChanged", [this](std::optional<int> i) { PossitionChanged(i.value_or(-1)); });
}

// The quoted keys are the names under which the scene data holds these values; renaming one would
// cut it off from its stored value.
void MultipleGemAds::fields(eng::FieldList& f) {
  f("arrow", arrow), f("lineX", lineX), f("rewardText", rewardText), f("multiValueText", multiValueText);
  f("valueTexts", valueTexts);
}

eng::Animator* MultipleGemAds::animator() const {
  eng::Node* a = findUnder(node(), arrow);
  return a ? a->getComponent<eng::Animator>() : nullptr;
}

// A second way in for the same report. Both ways end in PossitionChanged, which gives the same
// result when it runs twice with one index. The return value tells whether the event was one of
// ours.
bool MultipleGemAds::onAnimationEvent(std::string_view function, std::optional<int> intArg) {
  if (function != "PossitionChanged") return false;
  PossitionChanged(intArg.value_or(-1));
  return true;
}

void MultipleGemAds::PossitionChanged(int index) {
  // A report that arrives after the freeze (the same frame's event) must not change the deal shown.
  if (frozen_) return;
  // The text shows the product, not the factor: with a tempReward of 100 and a zone that pays 3,
  // it reads "300".
  multiValue = reward::ZoneMultiplier(index);
  if (eng::Node* t = findUnder(node(), rewardText))
    if (auto* l = t->getComponent<eng::Label>()) l->setText(std::to_string(tempReward * multiValue));
  ChangeTextColor(index);
}

// Compares positions in valueTexts with the zone index: index 1 turns the second text white and
// the others grey. Empty or missing paths are skipped but still keep their position.
void MultipleGemAds::ChangeTextColor(int index) {
  for (size_t i = 0; i < valueTexts.size(); ++i)
    if (eng::Node* t = findUnder(node(), valueTexts[i]))
      if (auto* l = t->getComponent<eng::Label>()) l->setColor(int(i) == index ? eng::Color::white() : kGrey);
}

// Called by Freeze to pop up the final factor, such as "3x"; Run hides it again for the next
// round.
void MultipleGemAds::ChangeMultiValueText() {
  eng::Node* t = findUnder(node(), multiValueText);
  if (!t) return;
  if (auto* l = t->getComponent<eng::Label>()) l->setText(std::to_string(multiValue) + "x");
  t->setActive(true);
  t->setLocalScale({0, 0});
  eng::tweenScale(*t, 1.f, 0.3f).ease(eng::Ease::OutBack);
}

// tempReward must be set before this call, because the text is computed here: 100 shows "200". The
// factor starts at 2, so a tap before the arrow's first report still has a valid deal.
void MultipleGemAds::Run() {
  frozen_ = false;
  multiValue = 2;
  if (eng::Node* t = findUnder(node(), multiValueText)) t->setActive(false);
  if (eng::Node* t = findUnder(node(), rewardText))
    if (auto* l = t->getComponent<eng::Label>()) l->setText(std::to_string(tempReward * multiValue));
  if (eng::Animator* a = animator()) {
    a->play("Run");
    a->resume();
  }
}

// From here on multiValue is fixed. ShowAds reads it a second later, so the factor shown and the
// factor paid are the same.
void MultipleGemAds::Freeze() {
  if (eng::Animator* a = animator()) a->stop();
  frozen_ = true;
  ChangeMultiValueText();
}

// ---------------------------------------------------------------- TrophyAnim

void TrophyAnim::fields(eng::FieldList& f) {
  f("nodeActive", nodeActive), f("nodeInactive", nodeInactive), f("roadmapReacher", roadmapReacher);
}

void TrophyAnim::SetUp() {
  // The strip is built once per component. Later calls keep the win count, the numbers and the
  // destination of the first one.
  if (setUp_) return;
  setUp_ = true;
  winCount = GameManager::winCount();
  nodes.clear();
  // The second child holds the strip's nodes. Only children with an image count, and their order
  // gives their numbers.
  if (eng::Node* holder = node().child(1))
    for (auto& ch : holder->children())
      if (auto* img = ch->getComponent<eng::UiImage>()) nodes.push_back(img);
  auto strip = reward::TrophyStripFor(winCount);
  beginNode = strip.beginNode;
  endNode = strip.endNode;
  destination = nullptr;
  auto on = eng::loadUiSprite(nodeActive), off = eng::loadUiSprite(nodeInactive);
  for (size_t i = 0; i < nodes.size(); ++i) {
    // With beginNode 5 and 7 wins, nodes 5 and 6 are lit, 7 becomes the destination and stays
    // unlit until Reach, and 8 and above stay unlit.
    int number = beginNode + int(i);
    eng::UiImage* img = nodes[i];
    img->setSprite(number < winCount ? on : off);
    if (auto* rt = img->node().getComponent<eng::RectTransform>()) rt->setSizeDelta({41, 41});
    if (eng::Node* label = img->node().find("Label"))
      if (auto* l = label->getComponent<eng::Label>()) l->setText(std::to_string(number));
    // If no node carries the current win count, destination stays null; the trophy's flight and
    // Reach are then skipped.
    if (number == winCount) destination = img;
  }
}

// Needs SetUp first. Sequence calls it when the trophy has arrived: the node gets the effect, the
// lit picture and a larger size, from 41 by 41 to 55 by 58.
void TrophyAnim::Reach() {
  if (!destination) return;
  if (eng::Node* fx = findUnder(node(), roadmapReacher)) {
    fx->setPosition(destination->node().position());
    if (auto* ps = fx->getComponent<eng::ParticleSystem>()) ps->play();
  }
  destination->setSprite(eng::loadUiSprite(nodeActive));
  if (auto* rt = destination->node().getComponent<eng::RectTransform>()) rt->setSizeDelta({55, 58});
}

// ---------------------------------------------------------------- ChestOpenAnimation

void ChestOpenAnimation::fields(eng::FieldList& f) {
  f("PreviewIdlePS", PreviewIdlePS), f("ItemFly", ItemFly), f("lostRowShift", lostRowShift);
}

// The events set the timing here: the rewards fly out when the animation says so, not after a wait
// in Sequence.
bool ChestOpenAnimation::onAnimationEvent(std::string_view function, std::optional<int>) {
  if (function == "PlayParticle") return PlayParticle(), true;
  if (function == "ItemFlyOut") return ItemFlyOut(), true;
  return false;
}

void ChestOpenAnimation::PlayParticle() {
  eng::Node* fx = findUnder(node(), PreviewIdlePS);
  if (!fx) return;
  fx->setActive(true);
  if (auto* ps = fx->getComponent<eng::ParticleSystem>()) ps->play();
}

void ChestOpenAnimation::ItemFlyOut() {
  // A leading slash means a path in the whole scene, otherwise one under this node. If neither
  // finds the group, the panel's own button group is used.
  eng::Node* group = ItemFly.starts_with("/") ? eng::scenes().findNode(ItemFly.substr(1)) : findUnder(node(), ItemFly);
  RewardPanelController* panel = RewardPanelController::instance();
  if (!group && panel) group = panel->node().find("Pieces/RewardButtonGroup");
  if (!group) return;
  // Without a panel to ask, the chest opens as for a win.
  bool win = !panel || panel->won();
  group->setActive(true);
  // Only a win brings the key; the clip then presents whichever buttons are there.
  for (const char* keyPart : {"RewardKeyBtn", "KeyReward"})
    if (eng::Node* n = group->find(keyPart)) n->setActive(win);
  if (panel)
    for (const char* part : {"Pieces/SoftRewardText", "Pieces/SoftIcon"})
      if (eng::Node* n = panel->node().find(part)) {
        n->setActive(true);
        // Without the key beside them the coins take the middle of the row.
        if (!win && !shifted_)
          if (auto* rt = n->getComponent<eng::RectTransform>()) rt->setAnchoredX(rt->anchoredPosition().x + lostRowShift);
      }
  // Set after the loop, so text and icon both move. The shift is relative and must happen only
  // once: from x 100 with a shift of 50 the part goes to 150, and a second loss would take it to
  // 200.
  shifted_ = shifted_ || !win;
  trigger(group, win ? "Win" : "Lost");
}

// ---------------------------------------------------------------- RewardPanelController

void RewardPanelController::fields(eng::FieldList& f) {
  // The scene key "pieces" fills piecesPath, the root under which the panel's parts are looked up.
  f("pieces", piecesPath), f("currencyBar", currencyBar), f("disableButton", disableButton);
}

void RewardPanelController::onInstanceAwake() {
  pieces_ = bind<eng::Node>(piecesPath);
  // Without the pieces nothing is wired, and RewardPanelShow returns early for the same reason.
  if (!pieces_) return;
  if (auto* n = bind<eng::Node>(piecesPath + "/MultipleGemAds")) gemAds_ = n->getComponent<MultipleGemAds>();
  if (auto* n = bind<eng::Node>(piecesPath + "/TrophyAnim")) trophy_ = n->getComponent<TrophyAnim>();
  softCurrencyFly_ = bind<CurrencyFly>(piecesPath + "/SoftFly");
  bonusFly_ = bind<CurrencyFly>(piecesPath + "/GetAdsReward/BonusFly");
  if (auto* b = bind<eng::Button>(piecesPath + "/RewardButtonGroup/RewardSoftButton")) b->setOnClick([this] { CollectCurrencyReward(); });
  if (auto* b = bind<eng::Button>(piecesPath + "/RewardButtonGroup/RewardKeyBtn")) b->setOnClick([this] { CollectKey(); });
  if (auto* b = bind<eng::Button>(piecesPath + "/CloseButton")) b->setOnClick([this] { RewardPanelClose(); });
  if (GameManager* gm = GameManager::instance()) gm->addObserver(this);
  // Gives other match code the factor on offer; without the offer widget it is 2, the same
  // fallback ShowAds uses.
  matchSeams().multiValue = [this] { return gemAds_ ? gemAds_->multiValue : 2; };
  ApplySafeArea();
}

void RewardPanelController::onDestroy() {
  *alive_ = false;
  // Only the current instance clears the hook, so a panel destroyed after its successor awoke does
  // not remove the successor's hook.
  if (instance() == this) matchSeams().multiValue = nullptr;
  sequence_.stop();
  if (GameManager* gm = GameManager::instance()) gm->removeObserver(this);
}

void RewardPanelController::ApplySafeArea() {
  // The key counter hangs just under the top edge, below any notch.
  if (eng::Node* hole = piece("KeyHole"))
    if (auto* rt = hole->getComponent<eng::RectTransform>()) rt->setAnchoredY(-95.f);
}

eng::Node* RewardPanelController::piece(const char* path) const { return pieces_ ? pieces_->find(path) : nullptr; }

// Searches the loaded scenes first and then the panel's own root, which also covers a panel that
// hangs outside them. The leading slash is cut for both.
eng::Node* RewardPanelController::findInScene(const std::string& path) const {
  if (path.empty()) return nullptr;
  std::string_view p = path;
  if (p.starts_with("/")) p.remove_prefix(1);
  if (eng::Node* n = eng::scenes().findNode(p)) return n;
  return node().root()->find(p);
}

// A hook overrides the scores. A tie counts as a win, 80 against 80 for example, and so does a
// match without a score controller.
bool RewardPanelController::won() const {
  if (hooks.playerWon) return hooks.playerWon();
  ScoreController* sc = ScoreController::instance();
  return !sc || sc->playerScore >= sc->competitorScore;
}

// Computed anew on each call for the text, the credit and the offer. The hooks and scores must
// therefore stay the same while the panel is up, or the amount shown and the amount paid would
// differ. The reward comes from the panel's hook, then the match's, else 0.
int RewardPanelController::baseReward() const {
  int value = hooks.rewardValue ? hooks.rewardValue() : matchSeams().rewardValue ? matchSeams().rewardValue() : 0;
  float lost = FirebaseController::instance() ? FirebaseController::instance()->lost_percent_reward : 0.25f;
  return reward::BaseReward(won(), value, lost);
}

std::string RewardPanelController::placement() const {
  LoadData* data = LoadData::instance();
  return data && data->isEventMode ? "event_result" : "normal_result";
}

std::string RewardPanelController::topicName() const {
  LoadData* data = LoadData::instance();
  return data ? data->topic.name : std::string();
}

void RewardPanelController::onMatchKeys(int key) { lightSlots(key); }

// A count of 2 lights Slot0 and Slot1. A count of 0 or less lights none, and anything from 3 up
// lights all three.
void RewardPanelController::lightSlots(int key) {
  eng::Node* hole = piece("KeyHole");
  if (!hole) return;
  for (int i = 0; i < 3; ++i)
    if (eng::Node* on = hole->find("Slot" + std::to_string(i) + "/On")) on->setActive(i < key);
}

// `done` runs with or without a slide hook: the hook receives it, or it is called at once. Steps
// that wait for the bar, such as the coin flight, therefore still happen on a screen with no hook.
void RewardPanelController::slideCurrencyBar(bool in, std::function<void()> done) {
  if (eng::Node* bar = findInScene(currencyBar)) bar->setActive(true);
  auto& hook = in ? matchSeams().moveOnCurrencyBar : matchSeams().moveOffCurrencyBar;
  if (hook)
    hook(std::move(done));
  else if (done)
    done();
}

void RewardPanelController::RewardPanelShow() {
  if (!pieces_) return;
  // These flags allow each reward one tap and decide when the ad offer appears, so every showing
  // must start with them cleared.
  receivedSoftCurrency = receivedKey = false;
  collectedSoft_ = collectedKey_ = closed_ = offerBound_ = false;
  // An earlier sequence still running would hide and show the same pieces as the new one.
  sequence_.stop();
  // The coins land on the currency bar, so it draws over the panel's backdrop.
  if (eng::Node* bar = findInScene(currencyBar); bar && bar->parent() == node().parent())
    if (bar->siblingIndex() < node().siblingIndex()) bar->setSiblingIndex(node().siblingIndex());
  // The sequence belongs to the panel: shown (still clear) before it starts, it stops when the
  // panel closes or the match scene goes.
  show::setAlpha(node(), 0.f);
  node().setActive(true);
  sequence_ = eng::startRoutine(Sequence(), &node());
}

eng::Routine RewardPanelController::Sequence() {
  // Read once, so the banner, the sound and the win steps agree to the end.
  bool win = won();
  eng::Node* chest = piece("Chest");
  if (chest) chest->setLocalScale({0, 0});
  // Starts at 1: the first child stays as it is, and the others are hidden until their step
  // switches them on.
  for (size_t i = 1; i < pieces_->childCount(); ++i) pieces_->child(i)->setActive(false);
  show::setAlpha(node(), 0.f);
  node().setActive(true);
  playSfx("open_popup_result");
  show::fade(node(), 1.f, 0.4f);
  // Slightly longer than the 0.4 s fade, so the banner starts on a fully visible panel.
  co_await eng::waitSeconds(0.5);

  int base = baseReward();
  if (eng::Node* t = piece("SoftRewardText"))
    if (auto* c = t->getComponent<Counting>()) c->SetValue(base);
  eng::Node* banner = piece(win ? "WinLostPanel/Win" : "WinLostPanel/Lose");
  if (eng::Node* other = piece(win ? "WinLostPanel/Lose" : "WinLostPanel/Win")) other->setActive(false);
  if (banner) {
    banner->setActive(true);
    banner->setLocalScale({0, 0});
    eng::tweenScale(*banner, 1.f, 0.4f).ease(eng::Ease::OutBack);
  }
  playSfx(win ? "you_win" : "you_lose");
  co_await eng::waitSeconds(0.4);

  eng::Node* trophyPic = piece("WinLostPanel/Win/Trophy");
  if (win) {
    if (trophyPic) trophyPic->setActive(true);
    playSfx("collect_trophy");
    co_await eng::waitSeconds(1.2);
    // The trophy's own animation stops before the tweens below move and scale the same node, so
    // the two do not compete.
    if (trophyPic)
      if (auto* a = trophyPic->getComponent<eng::Animator>()) a->stop();

    eng::Node* strip = trophy_ ? &trophy_->node() : nullptr;
    if (strip) {
      strip->setActive(true);
      // Must come before the flight, which needs the destination, and before the slide, so the
      // strip comes into view with its numbers in place.
      trophy_->SetUp();
      setAnchoredX(*strip, kStripOut);
      slideX(*strip, 0.f, 0.4f).ease(eng::Ease::OutBack);
      // The flight below reads the destination's position once. Taken while the strip is still
      // sliding, it would send the trophy to the wrong spot.
      co_await eng::waitSeconds(0.4);
      if (trophyPic && trophy_->destination) {
        eng::tweenScale(*trophyPic, 0.3f, 0.5f);
        eng::tweenMove(*trophyPic, trophy_->destination->node().position(), 0.5f).ease(eng::Ease::InBack);
      }
      // As long as the flight itself, so the node lights up as the trophy lands on it.
      co_await eng::waitSeconds(0.5);
      trophy_->Reach();
      if (trophyPic) trophyPic->setActive(false);
      co_await eng::waitSeconds(3.0);
    }

    // Without the settings controller the daily spin's level counts as 7.
    int spinLevel = FirebaseController::instance() ? FirebaseController::instance()->levelUnlockDailySpin : 7;
    if (reward::UnlocksDailySpin(GameManager::winCount(), spinLevel)) {
      // Stored whether or not the pop-up exists: the spin's introduction is due either way.
      setBool(PrefKeys::DAILY_SPIN_TUT_SHOW, true);
      if (matchSeams().openUnlockSpinPopup) {
        matchSeams().openUnlockSpinPopup();
        // Holds the sequence while the pop-up is open. If there is no closedPopupSpin hook the
        // wait ends at once, so the panel cannot hang here.
        co_await eng::waitUntil([] { return !matchSeams().closedPopupSpin || matchSeams().closedPopupSpin(); });
      }
    }

    if (strip) {
      slideX(*strip, kStripOut, 0.4f).ease(eng::Ease::InBack);
      // Leaves the 0.4 s slide time to finish before the chest appears.
      co_await eng::waitSeconds(0.5);
    }
  } else {
    co_await eng::waitSeconds(1.0);
  }

  if (chest) {
    chest->setActive(true);
    eng::tweenScale(*chest, 1.f, 0.4f);
  }
  co_await eng::waitSeconds(0.5);

  playSfx("open_chest_result");
  if (eng::Node* banners = piece("WinLostPanel"))
    for (auto& ch : banners->children()) ch->setActive(false);
  if (chest) {
    // The chest's first child carries the animator. "Open" is triggered only once the chest has
    // risen into place. This routine does not show the reward buttons itself; ItemFlyOut does.
    eng::Node* opening = chest->child(0);
    eng::tweenMoveY(*chest, 1.5f, 0.5f).onComplete([opening] { trigger(opening, "Open"); });
  }
  co_await eng::waitSeconds(1.5);

  GameManager* gm = GameManager::instance();
  // The haptic tick respects the player's vibration setting and needs a loaded profile.
  if (gm && gm->isVibrationOn) eng::device().haptic(eng::HapticPreset::Selection);
  co_await eng::waitSeconds(1.0);
}

void RewardPanelController::CollectCurrencyReward() {
  // The flag is set before the credit, so a second tap cannot pay twice.
  if (collectedSoft_) return;
  collectedSoft_ = true;
  // Taken once, so credit, counter and flight use the same amount. With 500 coins and a reward of
  // 120 the balance becomes 620 at once, while the counter is set to 620 - 120 = 500 until the
  // coins land.
  int amount = baseReward();
  // Granted at the tap: the flight below only shows it.
  reward::CreditCoins({amount, placement(), topicName(), GameManager::winCount()});
  // The counter told of the credit holds the old balance until the coins land on it.
  if (eng::Node* text = findInScene(currencyBar + "/Coin/Text"))
    if (auto* counter = text->getComponent<Counting>())
      counter->SetValue((GameManager::instance() ? GameManager::instance()->softCurrency : 0) - amount);
  if (eng::Node* b = piece("RewardButtonGroup/RewardSoftButton")) b->setActive(false);
  if (softCurrencyFly_ && softCurrencyFly_->startIcon) {
    eng::Node* icon = softCurrencyFly_->startIcon;
    eng::tweenScale(*icon, 1.5f, 0.25f).ease(eng::Ease::OutBack).onComplete([icon] { eng::tweenScale(*icon, 1.f, 0.25f); });
  }
  // The bar's slide may finish after the panel is destroyed; the weak pointer has expired by then
  // and the callback does nothing.
  std::weak_ptr<bool> alive = alive_;
  // The flight starts from the callback, so the bar is already in place when the coins head for
  // it.
  slideCurrencyBar(true, [this, alive, amount] {
    if (alive.expired()) return;
    eng::startRoutine(FlyingCurrency(amount), &node());
  });
}

// Expects the full reward, as the loss rule is applied here; an already reduced amount would be
// cut twice. It does not look at collectedSoft_, so each call pays.
void RewardPanelController::CurrencyFlying(int rewardCoin) {
  // The plain form for callers that did not credit yet: the loss rule, the credit, the flight.
  int amount = reward::BaseReward(won(), rewardCoin,
                                  FirebaseController::instance() ? FirebaseController::instance()->lost_percent_reward : 0.25f);
  reward::CreditCoins({amount, placement(), topicName(), GameManager::winCount()});
  eng::startRoutine(FlyingCurrency(amount), &node());
}

eng::Routine RewardPanelController::FlyingCurrency(int amount) {
  if (softCurrencyFly_) {
    // The effects were put away with the rest of the pieces when the panel opened.
    softCurrencyFly_->node().setActive(true);
    landOnCoinCounter();
    softCurrencyFly_->Show(amount, true, nullptr);
  }
  co_await eng::waitSeconds(1.0);
  receivedSoftCurrency = true;
  // On a win the coins and the key can be collected in either order, and whichever is received
  // last opens the offer: this check and the one in ReceiveKey cover both orders. A loss has no
  // key, so the coins alone are enough.
  if (!won() || receivedKey) PrizeBottomButtonShow();
}

void RewardPanelController::landOnCoinCounter() {
  // The landing burst sits on the gameplay screen's coin counter, wherever its bar has slid to.
  eng::Node* landing = piece("CoinLanding");
  if (!landing) return;
  landing->setActive(true);
  // The position is read just before the flight, after the bar has moved. Without a coin node the
  // burst keeps its own place.
  if (eng::Node* coin = findInScene(currencyBar + "/Coin")) landing->setPosition(coin->position());
}

void RewardPanelController::CollectKey() {
  // As with the coins, the flag comes before the credit, so a double tap gives one key.
  if (collectedKey_) return;
  collectedKey_ = true;
  playSfx("claim_key");
  if (eng::Node* b = piece("RewardButtonGroup/RewardKeyBtn")) b->setActive(false);
  if (eng::Node* fx = piece("KeyClaim")) {
    fx->setActive(true);
    if (auto* ps = fx->getComponent<eng::ParticleSystem>()) ps->play();
  }
  KeyFlying();
}

void RewardPanelController::KeyFlying() {
  // Read before the credit: the animation starts from the old count. With 1 key held, one slot is
  // lit at first and two after the landing.
  int held = eng::prefs().getInt(GameManager::KEY, 0);
  // Granted at the tap: the slot lights when the key arrives.
  reward::CreditKey();
  // Two routines run side by side: Key is the visible flight of 0.5 + 0.6 = 1.1 s, and ReceiveKey
  // sets the flag after 1.0 s. The offer therefore does not depend on the flight's nodes being
  // there.
  eng::startRoutine(Key(held), &node());
  eng::startRoutine(ReceiveKey(), &node());
}

eng::Routine RewardPanelController::Key(int held) {
  eng::Node* hole = piece("KeyHole");
  eng::Node* key = piece("Key");
  eng::Node* icon = piece("KeyReward");
  if (hole) {
    hole->setActive(true);
    lightSlots(held);
  }
  // The target slot comes from the old count. If it is missing, the key only grows and shrinks
  // where it is.
  eng::Node* slot = hole ? hole->find("Slot" + std::to_string(reward::KeySlot(held))) : nullptr;
  if (key) {
    if (icon) key->setPosition(icon->position());
    key->setLocalScale({0, 0});
    key->setActive(true);
    eng::tweenScale(*key, 2.f, 0.5f);
  }
  co_await eng::waitSeconds(0.5);
  if (key) {
    eng::tweenScale(*key, 1.f, 0.5f);
    if (slot) eng::tweenMove(*key, slot->position(), 0.6f).ease(eng::Ease::InBack);
  }
  if (icon) show::fade(*icon, 0.f, 0.6f);
  co_await eng::waitSeconds(0.6);

  if (icon) show::setAlpha(*icon, 1.f);
  // The profile lights the match screen's own key images; the panel's counter is lit here.
  if (GameManager* gm = GameManager::instance()) {
    // Uses held + 1, the count this flight shows, so the match screen and the panel's slots light
    // the same number.
    gm->SetKey(held + 1);
    gm->GetRewardItem();
  }
  lightSlots(held + 1);
  if (slot) slot->setActive(true);
  if (key) key->setActive(false);
}

eng::Routine RewardPanelController::ReceiveKey() {
  co_await eng::waitSeconds(1.0);
  receivedKey = true;
  if (receivedSoftCurrency) PrizeBottomButtonShow();
}

void RewardPanelController::PrizeBottomButtonShow() {
  Ads* ads = Ads::instance();
  // Asked once and handed on to Bottom, so the button's state and its motion agree even if an ad
  // loads in between.
  bool available = ads && ads->RewardedVideoAvailable(RewardedPlacement::DoubleCoin);
  eng::Node* offer = piece("GetAdsReward");
  if (available) {
    LogTrackingEvent::LogEvent(tracking::kAdRewardPrompt,
                               {{"placement", Ads::GetRewardedPlacementName(RewardedPlacement::DoubleCoin)},
                                {"topic_value", topicName()}});
    if (eng::Node* u = piece("GetAdsReward/Unavailable")) u->setActive(false);
    if (offer)
      if (auto* b = offer->getComponent<eng::Button>()) {
        b->setInteractable(true);
        b->setOnClick([this] { freezeOffer(); });
      }
  } else {
    greyOffer();
  }
  if (gemAds_) {
    // Must be set before Run, which multiplies it for the first text.
    gemAds_->tempReward = baseReward();
    gemAds_->node().setActive(true);
    gemAds_->Run();
  }
  eng::startRoutine(Bottom(available), &node());
}

// Serves two cases: no ad is available, or the offer has just been taken. In the second case the
// disabled button keeps a further tap from asking for another ad.
void RewardPanelController::greyOffer() {
  if (eng::Node* u = piece("GetAdsReward/Unavailable")) u->setActive(true);
  eng::Node* offer = piece("GetAdsReward");
  if (!offer) return;
  setSprite(offer, disableButton);
  if (auto* b = offer->getComponent<eng::Button>()) b->setInteractable(false);
}

eng::Routine RewardPanelController::Bottom(bool available) {
  eng::Node* offer = piece("GetAdsReward");
  if (offer) {
    offer->setActive(true);
    offer->setLocalScale({0, 0});
    eng::tweenScale(*offer, 1.f, 0.5f).ease(eng::Ease::OutBack).onComplete([offer, available] {
      // Only an offer that can be taken swells to 1.1; a grey one stays at its normal size.
      if (available) eng::tweenScale(*offer, 1.1f, 0.5f);
    });
  }
  // The close button follows 1.5 s after the offer starts to appear.
  co_await eng::waitSeconds(1.5);
  if (eng::Node* close = piece("CloseButton")) {
    close->setActive(true);
    close->setLocalScale({0, 0});
    eng::tweenScale(*close, 1.f, 0.5f).ease(eng::Ease::OutBack);
  }
}

void RewardPanelController::freezeOffer() {
  // Freezing comes first, so the arrow cannot change the factor during the second before the ad.
  if (gemAds_) gemAds_->Freeze();
  greyOffer();
  WaitToShowAds();
}

void RewardPanelController::WaitToShowAds() { eng::startRoutine(ShowAds(), &node()); }

eng::Routine RewardPanelController::ShowAds() {
  // Leaves the frozen factor on screen for a second before the ad covers it.
  co_await eng::waitSeconds(1.0);
  Ads* ads = Ads::instance();
  // Without an ad service nothing is paid and the offer stays grey.
  if (!ads) co_return;
  // Takes the full reward, not baseReward(), because BonusReward receives the win flag and the
  // loss share itself.
  int value = hooks.rewardValue ? hooks.rewardValue() : matchSeams().rewardValue ? matchSeams().rewardValue() : 0;
  float lost = FirebaseController::instance() ? FirebaseController::instance()->lost_percent_reward : 0.25f;
  int multi = gemAds_ ? gemAds_->multiValue : 2;
  int bonus = reward::BonusReward(won(), value, multi, lost);
  // The level is 0 only until the payout: apply puts in the win count of that moment, which is why
  // its lambda is mutable.
  reward::Payout payout{bonus, placement(), topicName(), 0};
  eng::Node* offer = piece("GetAdsReward");
  CurrencyFly* fly = bonusFly_;
  RewardedReward r;
  r.owner = offer ? offer : &node();
  // Stored whether or not the panel is still up when the network pays.
  r.apply = [payout]() mutable {
    // Works on its own copy of the payout and never touches the panel, so the coins are credited
    // even after the panel is gone.
    payout.level = GameManager::winCount();
    reward::CreditCoins(payout);
  };
  std::weak_ptr<bool> alive = alive_;
  // Only the show on screen depends on the panel. The raw pointers to the flight and the offer are
  // used after the alive check, since they belong to the panel's tree.
  r.display = [this, alive, fly, offer, bonus] {
    if (!fly || alive.expired()) return;
    landOnCoinCounter();
    fly->Show(bonus, true, [offer] {
      if (offer) eng::tweenScale(*offer, 0.f, 0.4f).ease(eng::Ease::InBack);
    });
  };
  ads->ShowRewardedAdsToGetItem(RewardedPlacement::DoubleCoin, std::move(r));
  std::string topic = topicName();
  if (AdjustManager* adjust = AdjustManager::instance()) {
    if (LoadData::instance() && LoadData::instance()->isEventMode)
      adjust->PushEvent_Event_x3_soft(topic);
    else
      adjust->PushEvent_Normal_x3_soft(topic);
  }
}

void RewardPanelController::RewardPanelClose() {
  // A second tap on the close button must not hand the score to the gift box again.
  if (closed_) return;
  closed_ = true;
  std::weak_ptr<bool> alive = alive_;
  // The bar is sent off from the callback, so that move starts after the slide in has ended rather
  // than against it.
  slideCurrencyBar(true, [alive] {
    if (alive.expired()) return;
    if (matchSeams().moveOffCurrencyBar) matchSeams().moveOffCurrencyBar(nullptr);
  });
  setBool(PrefKeys::FIRST_WIN, false);
  ClosePanel(node());
  float score = hooks.playerScore ? hooks.playerScore()
                                  : ScoreController::instance() ? ScoreController::instance()->playerScore : 0.f;
  if (won() && matchSeams().giftBoxAddScore) {
    // The gift box takes whole points and the cast drops the fraction: 79.9 becomes 79. The early
    // return leaves the home button hidden, as the gift box carries on from here.
    matchSeams().giftBoxAddScore(int(score));
    return;
  }
  // No gift box in this match (or a loss): the way home.
  if (eng::Node* bottom = findInScene("/Canvas/BottomButton")) bottom->setActive(true);
}

void BottomButton::onAwake() {
  if (auto* home = bind<eng::Button>("HomeButton"))
    home->setOnClick([] {
      // The match's own way home goes first; without that hook the button plays the tap sound and
      // loads scene 1 directly. The hook is looked up at the tap, so it may be set after this
      // component awakes.
      if (matchSeams().returnHome) {
        matchSeams().returnHome(false);
        return;
      }
      playSfx("sfx_tap");
      eng::scenes().loadScene(1);
    });
}

// Must run before a scene that uses these types is loaded. The strings are the type names in scene
// files, so changing one would leave existing scenes without that component.
void registerResultComponents() {
  eng::registerComponentType<BottomButton>("BottomButton");
  eng::registerComponentType<RewardPanelController>("RewardPanelController");
  eng::registerComponentType<MultipleGemAds>("MultipleGemAds");
  eng::registerComponentType<TrophyAnim>("TrophyAnim");
  eng::registerComponentType<ChestOpenAnimation>("ChestOpenAnimation");
}

}  // namespace stylora
