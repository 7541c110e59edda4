/*
 * Drives the match screen's widgets: it finds them by scene path, slides or scales them between
 * the editing, preview, countdown and reward layouts, and leaves the decisions to GameController
 * and ItemController. Waking and starting fill the wardrobe's hooks and bind the buttons, and from
 * then on taps and hooks call back in here. Preview clears the editing widgets away and brings the
 * submit button, submitting starts the countdown, and the fixed step ends it by asking for the
 * scoring. The submit lock, the waiting flag and the list of locked tabs are shared between these
 * steps.
 */
#include "game/match/screen/UIController.h"

#include <algorithm>
#include <cstdio>

#include <nlohmann/json.hpp>

#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/device/Device.h"
#include "engine/motion/Animator.h"
#include "engine/motion/Particles.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollView.h"
#include "engine/ui/Widgets.h"
#include "game/data/catalog/TypeID.h"
#include "game/data/loading/LoadData.h"
#include "game/data/profile/GameManager.h"
#include "game/data/settings/FirebaseController.h"
#include "game/match/browser/TypeTabs.h"
#include "game/match/flow/GameController.h"
#include "game/match/flow/MatchSeams.h"
#include "game/match/screen/parts/ScreenParts.h"
#include "game/match/wardrobe/ItemController.h"
#include "game/menu/MenuPopups.h"
#include "game/menu/MenuSeams.h"
#include "game/services/ads/FreeShopModel.h"
#include "game/services/sound/SoundController.h"
#include "game/ui/Counting.h"
#include "game/ui/CurrencyFly.h"
#include "game/ui/NotEnoughCoinPopup.h"
#include "game/ui/PanelTransition.h"

namespace stylora {

namespace {
constexpr int kStepsPerSecond = 50;  // the fixed step is 0.02 s
}

// ---------------------------------------------------------------- helpers

eng::Node* UIController::find(const std::string& path) const {
  // An empty path counts as a widget the scene does not have, so callers need a single null check
  // for both cases. The lookup starts at the scene root, not at this node.
  if (path.empty()) return nullptr;
  return node().root()->find(path);
}

// Answers an empty tween when the node is null or has no rect, which is why callers test the
// result before chaining onComplete. The node is set as the tween's target so that killTweensOf(n)
// can stop a slide before another one starts on the same node.
eng::Tween UIController::slideX(eng::Node* n, float x, float seconds) {
  auto* rt = n ? eng::RectTransform::of(*n) : nullptr;
  if (!rt) return {};
  return eng::tweenFloat([rt] { return rt->anchoredPosition().x; }, [rt](float v) { rt->setAnchoredX(v); }, x, seconds)
      .target(n);
}

eng::Tween UIController::slideY(eng::Node* n, float y, float seconds) {
  auto* rt = n ? eng::RectTransform::of(*n) : nullptr;
  if (!rt) return {};
  return eng::tweenFloat([rt] { return rt->anchoredPosition().y; }, [rt](float v) { rt->setAnchoredY(v); }, y, seconds)
      .target(n);
}

eng::Tween UIController::scaleTo(eng::Node* n, float s, float seconds) {
  if (!n) return {};
  return eng::tweenScale(*n, s, seconds);
}

void UIController::setX(eng::Node* n, float x) {
  if (auto* rt = n ? eng::RectTransform::of(*n) : nullptr) rt->setAnchoredX(x);
}

// Does nothing for a null node or one without a button, so the result of find() can be passed
// straight in.
void UIController::setTappable(eng::Node* n, bool on) {
  if (auto* b = n ? n->getComponent<eng::Button>() : nullptr) b->setInteractable(on);
}

// The clamp keeps the text at four characters: 7 gives 0:07 and -1 gives 0:00. Seconds are not
// carried into minutes, so 75 reads 0:75 and anything above 99 reads 0:99.
std::string UIController::countdownText(int seconds) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "0:%02d", std::clamp(seconds, 0, 99));
  return buf;
}

std::string UIController::timerText() const {
  eng::Node* t = find(timerTextPath);
  auto* l = t ? t->getComponent<eng::Label>() : nullptr;
  return l ? l->text() : std::string();
}

// ---------------------------------------------------------------- creation

void UIController::fields(eng::FieldList& f) {
  // Where the widgets are.
  f("dressUpTab", dressUpTabPath), f("makeUpTab", makeUpTabPath), f("itemScrollView", itemScrollViewPath);
  f("currencyBar", currencyBarPath), f("submitBtn", submitBtnPath), f("previewBtn", previewBtnPath);
  f("makeupTool", makeupToolPath), f("settingButton", settingButtonPath), f("backButton", backButtonPath);
  f("exitButton", exitButtonPath), f("makeUpButton", makeUpButtonPath), f("dressUpButton", dressUpButtonPath);
  f("playerInfo", playerInfoPath), f("competitorInfo", competitorInfoPath), f("bottomButton", bottomButtonPath);
  f("waittingPanel", waittingPanelPath), f("timerText", timerTextPath);
  f("noticePopup", noticePopupPath), f("notHaveMakeupPopup", notHaveMakeupPopupPath);
  f("popupLostConnection", popupLostConnectionPath), f("competitorLoading", competitorLoadingPath);
  f("shopPanel", shopPanelPath), f("settingPanel", settingPanelPath), f("loadingAdPanel", loadingAdPanelPath);
  f("notEnoughCoinPopup", notEnoughCoinPopupPath), f("softCurrencyFly", softCurrencyFlyPath);
  f("popupUnlockSpin", popupUnlockSpinPath), f("topBar", topBarPath);
  f("player", playerPath), f("competitor", competitorPath), f("avatarPrefix", avatarPrefix);
  f("safeTop", safeTopPaths), f("safeBottom", safeBottomPaths);
  // Positions and timings.
  f("tabShownX", tabShownX), f("tabHiddenX", tabHiddenX);
  f("previewShownX", previewShownX), f("previewHiddenX", previewHiddenX);
  f("currencyEditX", currencyEditX), f("currencyPreviewX", currencyPreviewX);
  f("currencyRewardX", currencyRewardX), f("currencyRewardHiddenX", currencyRewardHiddenX);
  f("settingShownX", settingShownX), f("settingHiddenX", settingHiddenX);
  f("exitShownX", exitShownX), f("exitHiddenX", exitHiddenX);
  f("backShownX", backShownX), f("backHiddenX", backHiddenX), f("backNoticeX", backNoticeX),
      f("backNoticeHiddenX", backNoticeHiddenX);
  f("modeButtonShownX", modeButtonShownX), f("modeButtonHiddenX", modeButtonHiddenX);
  f("toolShownX", toolShownX), f("toolHiddenX", toolHiddenX);
  f("stripShownY", stripShownY), f("stripHiddenY", stripHiddenY);
  f("slideSeconds", slideSeconds), f("toolSeconds", toolSeconds);
  f("countdownMin", countdownMin), f("countdownMax", countdownMax);
  f("tabSelectedColor", tabSelectedColor), f("tabNormalColor", tabNormalColor);
}

void UIController::onInstanceAwake() {
  ChangeTypeScroll();
  wireWardrobe();
}

void UIController::onStart() {
  wireWardrobe();  // a wardrobe that woke after us
  ApplySafeArea();
  bindButtons();
  plugCoinFlight();
  if (GameController* g = GameController::instance()) g->GetFirstType();
}

// The shortage pop-up's free coins are already in the store when they fly; the flight only carries
// the display from the pop-up's reward to the match's coin counter.
void UIController::plugCoinFlight() {
  eng::Node* n = find(notEnoughCoinPopupPath);
  auto* popup = n ? n->getComponent<NotEnoughCoinPopup>() : nullptr;
  if (!popup) return;
  eng::Node* flyNode = find(softCurrencyFlyPath);
  CurrencyFly* fly = flyNode ? flyNode->getComponent<CurrencyFly>() : nullptr;
  if (!fly) return;
  eng::Node* value = n->find("Box/Value");
  Counting* amount = value ? value->getComponent<Counting>() : nullptr;
  eng::Node* coin = find(currencyBarPath + "/Coin");
  Counting* balance = coin && coin->find("Text") ? coin->find("Text")->getComponent<Counting>() : nullptr;
  eng::Node* icon = coin ? coin->find("Icon") : nullptr;
  // The lambda keeps bare pointers to widgets looked up now, so they have to live as long as the
  // pop-up may call it. The two counters and the icon may be null here; without the pop-up or the
  // fly component the hook is left as it was.
  popup->flyCoins = [fly, amount, balance, icon](int coins, eng::Node& from, std::function<void()> landed) {
    fly->ShowCoinsFrom(coins, from, amount, balance, icon, std::move(landed));
  };
}

void UIController::onDestroy() { eng::killTweensOf(&node()); }

// The hooks that reach this screen look it up through instance() at call time, so one that fires
// when there is no screen does nothing. Running this twice is harmless, because the second pass
// assigns the same lambdas again.
void UIController::wireWardrobe() {
  ItemController* ic = ItemController::instance();
  if (!ic) return;
  WardrobeHooks& h = ic->hooks;
  // Through the sound service, so the player's sound switch holds for the wardrobe's taps.
  h.playSound = [](const char* clip) { playSfx(clip); };
  h.makeupToolMoveOn = [] {
    if (UIController* ui = instance()) ui->MakeupToolMoveOn();
  };
  h.makeupToolMoveOff = [] {
    if (UIController* ui = instance()) ui->MakeupToolMoveOff();
  };
  h.refreshItemScrollView = [](float s) {
    if (UIController* ui = instance()) ui->RefreshItemScrollView(s);
  };
  h.setTypeButtonsInteractable = [](bool on) {
    if (UIController* ui = instance()) ui->SetInteracbleTypeButton(on);
  };
  h.enablePreviewButton = [] {
    UIController* ui = instance();
    eng::Node* p = ui ? ui->find(ui->previewBtnPath) : nullptr;
    if (!p) return;
    ui->setTappable(p, true);
    if (eng::Node* lock = p->find("Lock")) lock->setActive(false);
  };
  h.notFullDressedNotice = [] {
    if (UIController* ui = instance()) ui->NotFullDressedNotice();
  };
  h.showNotHaveMakeupPopup = [] {
    if (UIController* ui = instance()) ui->ShowNotHaveMakeupPopup();
  };
  // The sparkle hook is filled only if the particle controller is already awake, which gives the
  // second wiring in onStart a chance to add it. The lambda checks again, since the controller may
  // be gone by the time it is called.
  if (ParticleController::instance())
    h.playDressUpSparkle = [](eng::Vec2 at, eng::Vec2 size) {
      if (ParticleController* pc = ParticleController::instance()) pc->PlayDressUpParticle(at, size);
    };
  h.markCurrentTab = [](Mode, int typeID) {
    if (UIController* ui = instance()) ui->MarkCurrentTab(typeID);
  };
  // The one hook that is not overwritten: a submit action set earlier by someone else is kept.
  if (!h.submit)
    h.submit = [] {
      if (GameController* g = GameController::instance()) g->Submit();
    };
}

void UIController::bindButtons() {
  auto onTap = [this](const std::string& path, std::function<void()> fn) {
    if (eng::Node* n = find(path))
      if (auto* b = n->getComponent<eng::Button>()) b->setOnClick(std::move(fn));
  };
  onTap(previewBtnPath, [] {
    if (GameController* g = GameController::instance()) g->Preview();
  });
  onTap(submitBtnPath, [this] {
    // One submit per look: the button stops taking taps at the first one, before its shrink.
    if (submitLocked_) return;
    // The lock is released where the button is offered again: when the next preview shows it, when
    // the notice is cancelled, or when a notice has no pop-up to show. A new path that brings the
    // button back must clear it too, or the tap returns above without effect.
    submitLocked_ = true;
    setTappable(find(submitBtnPath), false);
    ItemController* ic = ItemController::instance();
    // The wardrobe's action goes first, and the match controller is called directly only when
    // there is no wardrobe or no action, so a tap submits by one way and not by both.
    if (ic && ic->submitAction) {
      ic->submitAction();
    } else if (GameController* g = GameController::instance()) {
      g->Submit();
    }
  });
  onTap(backButtonPath, [this] { ShowPlayScreen(); });
  onTap(exitButtonPath, [] {
    if (GameController* g = GameController::instance()) g->PrepareBackHome();
  });
  onTap(settingButtonPath, [this] { ShowSettingPanel(); });
  // No button that does nothing: without a settings panel the settings button stays away.
  if (eng::Node* s = find(settingButtonPath); s && !hasSettings()) s->setActive(false);
  onTap(makeUpButtonPath, [] {
    playSfx("sfx_tap");
    if (GameController* g = GameController::instance()) g->MakeupModeOnClick();
  });
  onTap(dressUpButtonPath, [] {
    playSfx("sfx_tap");
    if (GameController* g = GameController::instance()) g->DressupModeOnClick();
  });
  if (eng::Node* bar = find(currencyBarPath)) {
    // The bar's child order is fixed: the first child adds coins, the second adds cash. The reward
    // phase relies on the same order.
    if (auto* b = bar->child(0) ? bar->child(0)->getComponent<eng::Button>() : nullptr)
      b->setOnClick([this] { CoinAddOnClick(); });
    if (auto* b = bar->child(1) ? bar->child(1)->getComponent<eng::Button>() : nullptr)
      b->setOnClick([this] { CashAddOnClick(); });
  }
  onTap(noticePopupPath + "/Box/OkButton", [this] { CancelSubmit(); });
  onTap(notHaveMakeupPopupPath + "/Box/GoButton", [this] { GoToMakeup(); });
}

void UIController::ApplySafeArea() {
  eng::SafeAreaInsets in = eng::device().safeArea();
  // The shift is relative to the present position: a widget at y -20 under a top inset of 44 ends
  // at -64. A second call would add the inset again, so this belongs in the one-time start. Bottom
  // widgets move up by their inset in the same way.
  for (const std::string& p : safeTopPaths)
    if (auto* rt = find(p) ? eng::RectTransform::of(*find(p)) : nullptr)
      rt->setAnchoredY(rt->anchoredPosition().y - float(in.top));
  for (const std::string& p : safeBottomPaths)
    if (auto* rt = find(p) ? eng::RectTransform::of(*find(p)) : nullptr)
      rt->setAnchoredY(rt->anchoredPosition().y + float(in.bottom));
  if (auto* rt = find(topBarPath) ? eng::RectTransform::of(*find(topBarPath)) : nullptr) rt->setSizeDelta({0, 100});
  if (auto* rt = find(shopPanelPath) ? eng::RectTransform::of(*find(shopPanelPath)) : nullptr) rt->setOffsetMax({0, 0});
}

// ---------------------------------------------------------------- tabs

std::vector<eng::Node*> UIController::typeButtons() const {
  std::vector<eng::Node*> out;
  // Each child of the two rows' content counts as a tab, the dress-up row first. A row missing
  // from the scene adds nothing.
  for (const std::string& tab : {dressUpTabPath, makeUpTabPath})
    if (eng::Node* content = find(tab + "/Scroll/Content"))
      for (const auto& c : content->children()) out.push_back(c.get());
  return out;
}

bool UIController::tabLocked(const eng::Node& tab) const {
  return std::find(lockedTabs_.begin(), lockedTabs_.end(), &tab) != lockedTabs_.end();
}

// Matches tabs to the task's types by node name. Each tab is hidden first, so one with no type, an
// accessory, or a type outside the task's filter simply stays hidden. Without loaded data the tabs
// are left as the scene has them and the lock list is empty.
void UIController::ChangeTypeScroll() {
  lockedTabs_.clear();
  LoadData* ld = LoadData::instance();
  if (!ld) return;
  const FirebaseController* fc = FirebaseController::instance();
  const auto& filter = ld->task.filter_types;
  for (eng::Node* tab : typeButtons()) {
    tab->setActive(false);
    const Types* type = nullptr;
    for (const Types& t : ld->taskData.types)
      if (t.name == tab->name()) type = &t;
    if (!type || type->id == TypeID::Accessory) continue;
    if (std::find(filter.begin(), filter.end(), type->id) == filter.end()) continue;
    tab->setActive(true);
    const GroupTypeLevel* unlock = fc && fc->groupTypeLevelData ? fc->groupTypeLevelData->find(type->lv_unlock_id) : nullptr;
    // The level itself already unlocks: with an unlock level of 5 a player with 4 wins finds the
    // tab locked and one with 5 finds it open. A type without an unlock entry, or a match without
    // the settings, is open.
    bool locked = unlock && GameManager::winCount() < unlock->level;
    if (locked) lockedTabs_.push_back(tab);
    setTappable(tab, !locked);
    if (eng::Node* lock = tab->find("Lock")) lock->setActive(locked);
  }
}

void UIController::SetInteracbleTypeButton(bool active) {
  // A tab locked by the win count stays locked whatever the browser asks.
  if (!TypeTabs::all().empty()) {
    TypeTabs::setAllInteractable(active);
    return;
  }
  // Without tab rows the lock list built by ChangeTypeScroll decides. Passing true enables only
  // the tabs that are not on it, while false disables them all.
  for (eng::Node* tab : typeButtons()) setTappable(tab, active && !tabLocked(*tab));
}

void UIController::MarkCurrentTab(int typeID) {
  // The tab rows tint their own tabs in their scene colours.
  if (!TypeTabs::all().empty()) {
    ItemController* ic = ItemController::instance();
    Mode mode = ic ? ic->mode : Mode::DressUp;
    // Only the rows of the current mode receive the type; the others get -1 in its place, so a row
    // never receives an id chosen in the other mode. No wardrobe counts as dress-up.
    for (TypeTabs* t : TypeTabs::all()) t->SetCurrentType(t->mode == mode ? typeID : -1);
    return;
  }
  // With no tab rows the id is turned into a type name, and the tab node carrying that name gets
  // the selected colour while the others go back to the normal one.
  LoadData* ld = LoadData::instance();
  std::string name;
  if (ld)
    for (const Types& t : ld->taskData.types)
      if (t.id == typeID) name = t.name;
  for (eng::Node* tab : typeButtons())
    if (auto* img = tab->getComponent<eng::UiImage>()) img->setColor(tab->name() == name ? tabSelectedColor : tabNormalColor);
}

// ---------------------------------------------------------------- pop-ups

void UIController::ShowPanel(eng::Node& panel) {
  // Panels opened through this method stop the make-up hint first. Calling the free function
  // directly would leave the hint running.
  if (matchSeams().stopMakeupHint) matchSeams().stopMakeupHint();
  stylora::ShowPanel(panel);
}

void UIController::ClosePanel(eng::Node& panel) { stylora::ClosePanel(panel, 0.2f); }

// ---------------------------------------------------------------- mode switch and strips

void UIController::ItemButtonMove(Strip rectIn, Strip rectOut) {
  eng::Node* in = stripNode(rectIn);
  eng::Node* out = stripNode(rectOut);
  auto bringIn = [this, in] {
    if (!in) return;
    // A strip that was away comes in from its hidden place, whatever its prefab said.
    if (!in->activeSelf()) setX(in, tabHiddenX);
    in->setActive(true);
    slideX(in, tabShownX, slideSeconds);
  };
  // Both strips use the same shown position, so the incoming one waits until the outgoing one has
  // slid away and been switched off. With nothing to move out it comes in at once.
  if (out && out->activeSelf()) {
    eng::killTweensOf(out);
    if (eng::Tween t = slideX(out, tabHiddenX, slideSeconds)) t.onComplete([out, bringIn] {
        out->setActive(false);
        bringIn();
      });
  } else {
    bringIn();
  }
  // The mode button offers the other mode.
  if (eng::Node* b = find(makeUpButtonPath)) b->setActive(rectIn == Strip::DressUp);
  if (eng::Node* b = find(dressUpButtonPath)) b->setActive(rectIn == Strip::MakeUp);
}

void UIController::showModeButtons(bool show) {
  ItemController* ic = ItemController::instance();
  bool makeUp = ic && ic->mode == Mode::MakeUp;
  for (const std::string& p : {makeUpButtonPath, dressUpButtonPath}) {
    eng::Node* b = find(p);
    if (!b) continue;
    eng::killTweensOf(b);
    // Picks the button for the mode the player is not in. In dress-up makeUp is false, so the
    // make-up button gives true != false and is shown, while the dress-up button gives false !=
    // false and is not. In make-up both results turn round.
    bool mine = (p == makeUpButtonPath) != makeUp;
    if (show) {
      b->setActive(mine);
      // The button that stays switched off slides too. ItemButtonMove later only switches the
      // buttons on and off without moving them, so both have to be waiting at the shown position.
      slideX(b, modeButtonShownX, slideSeconds);
    } else if (eng::Tween t = slideX(b, modeButtonHiddenX, slideSeconds)) {
      t.onComplete([b] { b->setActive(false); });
    }
  }
}

void UIController::RefreshItemScrollView(float duration) {
  eng::Node* strip = find(itemScrollViewPath);
  if (!strip) return;
  eng::killTweensOf(strip);
  // The duration covers the whole trip: 0.4 means 0.2 down and 0.2 up. The way up starts from the
  // first slide's completion, so the two never pull on the strip together.
  float half = duration / 2;
  if (eng::Tween t = slideY(strip, stripHiddenY, half)) t.onComplete([this, strip, half] { slideY(strip, stripShownY, half); });
}

void UIController::HideItemScrollView() {
  eng::Node* strip = find(itemScrollViewPath);
  if (!strip) return;
  eng::killTweensOf(strip);
  if (eng::Tween t = slideY(strip, stripHiddenY, slideSeconds)) t.onComplete([strip] { strip->setActive(false); });
}

void UIController::ShowItemScrollView() {
  // This only switches the strip on. Its height stays where the hiding slide left it until
  // RefreshItemScrollView brings it back up.
  if (eng::Node* strip = find(itemScrollViewPath)) strip->setActive(true);
}

void UIController::MakeupToolMoveOn() {
  eng::Node* tool = find(makeupToolPath);
  if (!tool) return;
  tool->setActive(true);
  eng::killTweensOf(tool);
  if (eng::Tween t = slideX(tool, toolShownX, toolSeconds)) {
    // The tabs become tappable again only once the tool has arrived, and through the method that
    // respects locked tabs rather than by enabling the buttons directly.
    t.ease(eng::Ease::OutQuart).onComplete([] {
      if (UIController* ui = instance()) ui->SetInteracbleTypeButton(true);
    });
  }
}

void UIController::MakeupToolMoveOff() {
  eng::Node* tool = find(makeupToolPath);
  if (!tool) return;
  eng::killTweensOf(tool);
  if (eng::Tween t = slideX(tool, toolHiddenX, slideSeconds)) t.onComplete([tool] {
      // The guided first match has its own step when the tool leaves the face.
      if (matchSeams().makeupToolAway) matchSeams().makeupToolAway();
      tool->setActive(false);
    });
}

// ---------------------------------------------------------------- preview

void UIController::HideItemForPreview() {
  if (eng::Node* p = find(playerPath))
    if (auto* a = p->getComponent<eng::Animator>()) {
      // The opposite trigger is cleared first, so a quick change between preview and editing does
      // not leave both waiting in the animator. ShowPlayScreen does the same the other way round.
      a->resetTrigger("MoveBack");
      a->setTrigger("ZoomOut");
    }
  eng::Node* submit = find(submitBtnPath);
  // Scaled to nothing now, because the button is switched on only after the preview button has
  // left and then grows from zero.
  if (submit) submit->setLocalScale({0, 0});
  eng::Node* preview = find(previewBtnPath);
  auto showSubmit = [this, submit] {
    if (!submit) return;
    submit->setActive(true);
    // The lock opens before the button has grown, but taps are accepted only when the growth ends,
    // so a tap on a half-shown button does not submit.
    submitLocked_ = false;
    if (eng::Tween t = scaleTo(submit, 1.f, 0.3f)) t.ease(eng::Ease::OutBack).onComplete([this, submit] {
        setTappable(submit, true);
      });
  };
  if (preview) {
    eng::killTweensOf(preview);
    if (eng::Tween t = slideX(preview, previewHiddenX, slideSeconds)) t.onComplete([preview, showSubmit] {
        preview->setActive(false);
        showSubmit();
      });
  } else {
    showSubmit();
  }
  for (Strip s : {Strip::DressUp, Strip::MakeUp})
    if (eng::Node* tab = stripNode(s)) {
      eng::killTweensOf(tab);
      if (eng::Tween t = slideX(tab, tabHiddenX, slideSeconds)) t.onComplete([tab] { tab->setActive(false); });
    }
  MakeupToolMoveOff();
  HideItemScrollView();
  showModeButtons(false);
  auto slideAway = [this](eng::Node* n, float x) {
    if (!n) return;
    eng::killTweensOf(n);
    // The node is switched off only after the slide, otherwise it would vanish on the spot.
    // ShowPlayScreen switches these widgets on again before sliding them back.
    if (eng::Tween t = slideX(n, x, slideSeconds)) t.onComplete([n] { n->setActive(false); });
  };
  slideAway(find(currencyBarPath), currencyPreviewX);
  slideAway(find(settingButtonPath), settingHiddenX);
  eng::Node* exit = find(exitButtonPath);
  eng::Node* back = find(backButtonPath);
  // The back button takes over from the exit button and comes in only after that one is gone, so
  // the two are not offered together. Its position is set to the hidden place first, because an
  // earlier notice may have left it somewhere else.
  auto bringBack = [this, back] {
    if (!back) return;
    eng::killTweensOf(back);
    setX(back, backHiddenX);
    back->setActive(true);
    setTappable(back, true);
    slideX(back, backShownX, slideSeconds);
  };
  if (exit) {
    eng::killTweensOf(exit);
    if (eng::Tween t = slideX(exit, exitHiddenX, slideSeconds)) t.onComplete([exit, bringBack] {
        exit->setActive(false);
        bringBack();
      });
  } else {
    bringBack();
  }
}

void UIController::ShowPlayScreen() {
  // This is also a way out of the countdown. The flag is cleared first, since otherwise the fixed
  // step would go on counting and start the scoring while the player is editing again.
  isWaiting = false;
  if (GameController* g = GameController::instance()) g->BackToEditing();
  eng::Node* submit = find(submitBtnPath);
  setTappable(submit, false);
  submitLocked_ = true;  // until the next preview shows it again
  eng::Node* preview = find(previewBtnPath);
  auto previewIn = [this, preview] {
    if (!preview) return;
    preview->setActive(true);
    slideX(preview, previewShownX, slideSeconds);
  };
  // The submit button shrinks for 0.3 s, then a second tween from zero to zero serves as a 0.05 s
  // timer, so the preview button starts to slide in after about 0.35 s. Without a submit button it
  // comes at once.
  if (submit) {
    eng::killTweensOf(submit);
    if (eng::Tween t = scaleTo(submit, 0.f, 0.3f)) t.ease(eng::Ease::InBack).onComplete([this, submit, previewIn] {
        submit->setActive(false);
        // A short beat between the submit button leaving and the preview button coming back.
        if (eng::Tween beat = scaleTo(submit, 0.f, 0.05f)) beat.onComplete(previewIn);
        else previewIn();
      });
  } else {
    previewIn();
  }
  ShowItemScrollView();
  if (eng::Node* p = find(playerPath))
    if (auto* a = p->getComponent<eng::Animator>()) {
      a->resetTrigger("ZoomOut");
      a->setTrigger("MoveBack");
    }
  if (GameController* g = GameController::instance()) g->RestartEyes();
  ItemController* ic = ItemController::instance();
  GameController* g = GameController::instance();
  if (g) {
    // The mode decides the view, so whoever wants to return to the other mode has to set it before
    // calling ShowPlayScreen, as GoToMakeup does. No wardrobe counts as dress-up.
    if (!ic || ic->mode == Mode::DressUp) g->ZoomOutFace(true);
    else g->ZoomToFace(true);
  }
  if (eng::Node* lost = find(popupLostConnectionPath); lost && panelOpen(*lost)) ClosePanel(*lost);
  if (eng::Node* l = find(competitorLoadingPath)) l->setActive(false);
  if (eng::Node* w = find(waittingPanelPath)) w->setActive(false);
  // The competitor leaves with the look that was submitted; the next submit brings her back.
  if (eng::Node* c = find(competitorPath)) c->setActive(false);
  for (const std::string& path : {playerInfoPath, competitorInfoPath})
    if (eng::Node* info = find(path); info && info->activeSelf()) {
      eng::killTweensOf(info);
      if (eng::Tween t = scaleTo(info, 0.f, 0.4f)) t.onComplete([info] { info->setActive(false); });
    }
  // Chooses the current type again, after the strip has been switched back on above.
  if (ic) ic->ChangeType(ic->typeID);
  if (eng::Node* bar = find(currencyBarPath)) {
    eng::killTweensOf(bar);
    bar->setActive(true);
    slideX(bar, currencyEditX, slideSeconds);
  }
  // The same condition as when the buttons were bound, so a settings button that leads nowhere is
  // not brought back here.
  if (eng::Node* s = find(settingButtonPath); s && hasSettings()) {
    eng::killTweensOf(s);
    s->setActive(true);
    slideX(s, settingShownX, slideSeconds);
  }
  showModeButtons(true);
  if (eng::Node* back = find(backButtonPath)) {
    eng::killTweensOf(back);
    setTappable(back, false);
    if (eng::Tween t = slideX(back, backHiddenX, slideSeconds)) t.onComplete([back] { back->setActive(false); });
  }
  if (eng::Node* exit = find(exitButtonPath)) {
    eng::killTweensOf(exit);
    setX(exit, exitHiddenX);
    exit->setActive(true);
    slideX(exit, exitShownX, slideSeconds);
  }
}

void UIController::GoToMakeup() {
  if (eng::Node* p = find(notHaveMakeupPopupPath); p && panelOpen(*p)) ClosePanel(*p);
  // Set before ShowPlayScreen, which reads the mode for the face zoom and for choosing the mode
  // button.
  if (ItemController* ic = ItemController::instance()) ic->mode = Mode::MakeUp;
  ShowPlayScreen();
  // ShowPlayScreen selects the previous type again, so the hair tab has to be chosen after it. The
  // half second also gives the screen's slides time to run.
  eng::after(
      0.5,
      [] {
        if (ItemController* ic = ItemController::instance()) ic->ChangeType(TypeID::Hair);
      },
      &node());
}

// ---------------------------------------------------------------- notices

void UIController::NotFullDressedNotice() {
  playSfx("sfx_tap");
  eng::Node* notice = find(noticePopupPath);
  if (!notice) {
    eng::logDebug("UIController: no notice pop-up in this scene; the look is not complete");
    // The tap on submit has already locked the button. With no pop-up there is no OK button to
    // release it, so it is released here and the player can try again.
    submitLocked_ = false;
    setTappable(find(submitBtnPath), true);
    return;
  }
  ShowPanel(*notice);
  // The submit button is hidden behind the notice, and the back button slides out with its taps
  // off. CancelSubmit brings both back.
  if (eng::Node* s = find(submitBtnPath)) s->setActive(false);
  SlideBackButton(backNoticeHiddenX, false);
}

// Undoes the notice step by step: the pop-up closes if it is open, the submit button is switched
// on, unlocked and grown to full size, and the back button returns to its place beside the notice
// layout.
void UIController::CancelSubmit() {
  eng::Node* back = find(backButtonPath);
  setTappable(back, true);
  if (eng::Node* notice = find(noticePopupPath); notice && panelOpen(*notice)) ClosePanel(*notice);
  if (eng::Node* s = find(submitBtnPath)) {
    eng::killTweensOf(s);
    s->setActive(true);
    submitLocked_ = false;
    setTappable(s, true);
    if (eng::Tween t = scaleTo(s, 1.f, 0.3f)) t.ease(eng::Ease::OutBack);
  }
  if (back) {
    eng::killTweensOf(back);
    slideX(back, backNoticeX, slideSeconds);
  }
}

void UIController::ShowNotHaveMakeupPopup() {
  eng::Node* p = find(notHaveMakeupPopupPath);
  if (!p) {
    eng::logDebug("UIController: no make-up pop-up in this scene; the look has no make-up");
    submitLocked_ = false;
    setTappable(find(submitBtnPath), true);
    return;
  }
  // Submit stays locked while this pop-up is open. Its button leads through GoToMakeup back to
  // editing, and the next preview unlocks submit.
  ShowPanel(*p);
}

void UIController::BringBackButtonToFront() {
  if (eng::Node* back = find(backButtonPath)) back->setSiblingIndex(-1);
}

void UIController::SlideBackButton(float x, bool tappableWhenDone) {
  eng::Node* back = find(backButtonPath);
  if (!back) return;
  eng::killTweensOf(back);
  // With tappableWhenDone false the button stops taking taps at once and stays that way. With true
  // its present state is kept during the slide and taps are switched on at the end.
  if (!tappableWhenDone) setTappable(back, false);
  back->setActive(true);
  if (eng::Tween t = slideX(back, x, slideSeconds); t && tappableWhenDone)
    t.onComplete([this, back] { setTappable(back, true); });
}

// ---------------------------------------------------------------- submit and countdown

void UIController::fillInfo(const std::string& path, int avatar, const std::string& name) {
  eng::Node* info = find(path);
  if (!info) return;
  // The info panel's child order is fixed: the picture first, the name second. If the avatar's
  // picture cannot be loaded the old one stays.
  if (eng::Node* a = info->child(0))
    if (auto* img = a->getComponent<eng::UiImage>())
      if (auto s = eng::loadUiSprite(avatarPrefix + std::to_string(avatar) + ".png")) img->setSprite(s);
  if (eng::Node* n = info->child(1))
    if (auto* l = n->getComponent<eng::Label>()) l->setText(name);
}

void UIController::SubmitScene() { eng::startRoutine(submitRoutine(), &node()); }

eng::Routine UIController::submitRoutine() {
  playSfx("sfx_tap");
  if (eng::Node* s = find(submitBtnPath)) {
    setTappable(s, false);
    eng::killTweensOf(s);
    if (eng::Tween t = scaleTo(s, 0.f, 0.3f)) t.ease(eng::Ease::InBack).onComplete([s] { s->setActive(false); });
  }
  if (GameController* g = GameController::instance()) g->ReportEventScore();
  if (eng::Node* back = find(backButtonPath)) {
    eng::killTweensOf(back);
    setTappable(back, false);
    // Unlike the other outgoing slides, this one leaves the button switched on, merely out at the
    // notice's hidden position and not tappable. SlideBackButton can bring it back and enable it.
    if (eng::Tween t = slideX(back, backNoticeHiddenX, slideSeconds)) t.onComplete([back] { back->setActive(true); });
  }
  if (GameManager* gm = GameManager::instance()) {
    fillInfo(competitorInfoPath, gm->competitorAvatar, gm->competitorName);
    fillInfo(playerInfoPath, gm->playerAvatarChange(), gm->playerName);
  }
  // The submit button's 0.3 s shrink ends within this wait. The info panels are filled before it,
  // so they already carry the right names and pictures when they appear.
  co_await eng::waitSeconds(1.0);

  for (const std::string& path : {playerInfoPath, competitorInfoPath})
    if (eng::Node* info = find(path)) {
      eng::killTweensOf(info);
      // The scale goes to zero before the panel is switched on, so it is not seen at full size
      // before it grows. The waiting panel and the bottom button keep the same order.
      info->setLocalScale({0, 0});
      info->setActive(true);
      scaleTo(info, 1.f, 0.5f).ease(eng::Ease::OutBack);
    }
  tempStep = 0;
  // The flag goes up before the new count is drawn, which works because the routine does not pause
  // between the two. Putting a co_await in between would let the fixed step count down from an old
  // value.
  isWaiting = true;
  if (eng::Node* w = find(waittingPanelPath)) {
    eng::killTweensOf(w);
    w->setLocalScale({0, 0});
    w->setActive(true);
    scaleTo(w, 1.f, 0.4f).ease(eng::Ease::OutBack);
  }
  waitingTime = eng::random().range(countdownMin, countdownMax + 1);
  if (eng::Node* t = find(timerTextPath))
    if (auto* l = t->getComponent<eng::Label>()) l->setText(countdownText(waitingTime));
  if (matchSeams().prepareGrading) matchSeams().prepareGrading();
  if (eng::Node* c = find(competitorPath)) c->setActive(true);
}

void UIController::onFixedUpdate(float) {
  if (!isWaiting) return;
  // Fifty steps make one second. A count of 3 shows 0:03, drops to 0:02 after 50 steps, and
  // reaches 0:00 after 150, when the scoring starts in that same step.
  if (++tempStep < kStepsPerSecond) return;
  tempStep = 0;
  --waitingTime;
  if (eng::Node* t = find(timerTextPath))
    if (auto* l = t->getComponent<eng::Label>()) l->setText(countdownText(waitingTime));
  if (waitingTime <= 0) {
    // Cleared before the call, so the scoring is asked for once per countdown.
    isWaiting = false;
    if (GameController* g = GameController::instance()) g->ScoreCounting();
  }
}

void UIController::HideWaittingPanel() {
  eng::Node* w = find(waittingPanelPath);
  if (!w) return;
  eng::killTweensOf(w);
  // It shrinks away: the competitor is about to be shown.
  if (eng::Tween t = scaleTo(w, 0.f, 0.4f)) t.ease(eng::Ease::InBack).onComplete([w] { w->setActive(false); });
}

// ---------------------------------------------------------------- the reward phases

void UIController::MoveOnCurrencyBar(std::function<void()> onCompleted) {
  eng::Node* bar = find(currencyBarPath);
  if (!bar) {
    // With no bar there is nothing to wait for, so the callback runs at once and a caller waiting
    // on it can go on.
    if (onCompleted) onCompleted();
    return;
  }
  eng::killTweensOf(bar);
  bar->setActive(true);
  setX(bar, currencyRewardHiddenX);
  if (eng::Tween t = slideX(bar, currencyRewardX, slideSeconds); t && onCompleted) t.onComplete(onCompleted);
  // During the rewards the bar only displays the balances: its first two children stop taking taps
  // and their third child, the plus sign, is hidden. MoveOffCurrencyBar puts both back.
  for (size_t i = 0; i < 2; ++i)
    if (eng::Node* b = bar->child(i)) {
      setTappable(b, false);
      if (eng::Node* plus = b->child(2)) plus->setActive(false);
    }
}

void UIController::MoveOffCurrencyBar(std::function<void()> onCompleted) {
  eng::Node* bar = find(currencyBarPath);
  if (!bar) {
    if (onCompleted) onCompleted();
    return;
  }
  eng::killTweensOf(bar);
  if (eng::Tween t = slideX(bar, currencyRewardHiddenX, slideSeconds); t && onCompleted) t.onComplete(onCompleted);
  // The buttons are restored as soon as the bar starts to leave, without waiting for the slide.
  // The bar itself stays switched on at its hidden position.
  for (size_t i = 0; i < 2; ++i)
    if (eng::Node* b = bar->child(i)) {
      setTappable(b, true);
      if (eng::Node* plus = b->child(2)) plus->setActive(true);
    }
}

void UIController::ShowBottomButton() {
  eng::Node* b = find(bottomButtonPath);
  if (!b) return;
  eng::killTweensOf(b);
  b->setLocalScale({0, 0});
  b->setActive(true);
  scaleTo(b, 1.f, 0.3f).ease(eng::Ease::OutBack);
}

// ---------------------------------------------------------------- settings and shop

bool UIController::hasSettings() const { return find(settingPanelPath) || bool(menuSeams().openSettings); }

void UIController::ShowSettingPanel() {
  MakeupToolMoveOff();
  // The scene's own panel is preferred, and the menu's settings are opened only when the scene has
  // none.
  if (eng::Node* p = find(settingPanelPath)) ShowPanel(*p);
  else if (menuSeams().openSettings) menuSeams().openSettings();
  else eng::logDebug("UIController: no settings panel in this build");
}

void UIController::openShop(ShopPlacement from) {
  MakeupToolMoveOff();
  eng::Node* p = find(shopPanelPath);
  if (!p) {
    eng::logDebug("UIController: no shop in this scene");
    return;
  }
  // The free offers are credited for the place the shop was opened from.
  if (auto* shop = p->getComponent<ShopPanel>())
    shop->Refresh(int(freeCoinPlacementFor(from, RewardedPlacement::FreeCoinShopHome)));
  // Shown after the refresh, so the offers already belong to the right place when the panel
  // appears.
  ShowPanel(*p);
}

void UIController::CoinAddOnClick() { openShop(ShopPlacement::ClickAddCoin); }

void UIController::CashAddOnClick() { openShop(ShopPlacement::ClickAddCash); }

void UIController::ClosedPopupSpin() {
  if (eng::Node* p = find(popupUnlockSpinPath); p && panelOpen(*p)) ClosePanel(*p);
  // Set even when the pop-up is missing or already closed, so code that waits for this flag is not
  // held up.
  closedPopupSpin = true;
}

void UIController::CloseLoadingAds() {
  // Switched off directly, without the 0.2 s closing that ClosePanel uses.
  if (eng::Node* p = find(loadingAdPanelPath)) p->setActive(false);
}

void registerMatchScreenComponents() { eng::registerComponentType<UIController>("UIController"); }

}  // namespace stylora
