/*
 * Runs the menu's small windows (an update notice, a connection notice, a shop and a shared close
 * button) and registers the menu's component types. The windows look up their widgets by node path
 * on awake or on showing, and pass over one that is not there. The update notice checks itself
 * again whenever the remote settings arrive, and the shop rebuilds its offers from those settings
 * on each enable. The shop and the close button go through UIMenuController when there is one, and
 * through plain ClosePanel otherwise. Registration also fills the rewarded-ad hooks, so menu code
 * can reach the ad service through them.
 */
#include "game/menu/MenuPopups.h"

#include <nlohmann/json.hpp>

#include "engine/automation/Driver.h"
#include "engine/config/RemoteConfig.h"
#include "engine/core/AppInfo.h"
#include "engine/core/Log.h"
#include "engine/device/Device.h"
#include "engine/net/Http.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/store/PrefStore.h"
#include "engine/ui/Widgets.h"
#include "game/data/profile/GameManager.h"
#include "game/data/settings/FirebaseController.h"
#include "game/menu/MainMenuController.h"
#include "game/menu/NewMatchPopup.h"
#include "game/menu/UIMenuController.h"
#include "game/services/ads/Ads.h"
#include "game/services/ads/FreeShopModel.h"
#include "game/ui/RewardedHooks.h"
#include "game/ui/NotEnoughCoinPopup.h"
#include "game/ui/PanelTransition.h"

namespace stylora {

// ---- PopupUpdateRequire -------------------------------------------------------------------------

void PopupUpdateRequire::onAwake() {
  info_ = bind<eng::Label>("Window/InfoText");
  close_ = bind<eng::Node>("Window/CloseButton");
  if (auto* b = bind<eng::Button>("Window/UpdateButton")) b->setOnClick([this] { OpenStore(); });
  if (close_)
    if (auto* b = close_->getComponent<eng::Button>())
      b->setOnClick([this] {
        // The verdict is read at click time, so a later Check that finds a forced update also
        // disarms a button wired long before.
        if (last.verdict != UpdateVerdict::Forced) ClosePanel(node());
      });
}

void PopupUpdateRequire::onStart() {}

void PopupUpdateRequire::watchSettings() {
  // A non-zero listener_ means the pop-up is already subscribed, so repeated calls do not add a
  // second listener.
  if (listener_) return;
  listener_ = FirebaseController::settingsRead().add([this](const FirebaseController&) {
    // While FIRST_TIME_PLAYGAME is 0 the tutorial is still pending, and settings that arrive then
    // do not raise the notice.
    if (eng::prefs().getInt(GameManager::FIRST_TIME_PLAYGAME, 0) != 0) Check();
  });
}

void PopupUpdateRequire::onDestroy() {
  // The listener captures this, so it has to be removed before the component goes; the next
  // arrival of settings would otherwise call into a destroyed object.
  if (listener_) FirebaseController::settingsRead().remove(listener_);
  listener_ = 0;
}

void PopupUpdateRequire::Check() {
  FirebaseController* fc = FirebaseController::instance();
  // The whole result is kept in last because the close button needs the verdict after this call
  // has returned.
  last = checkForUpdate(eng::appVersion(), fc ? fc->versionControl : std::string());
  // This also takes down a notice that an earlier check had raised.
  if (last.verdict == UpdateVerdict::Hidden) {
    node().setActive(false);
    return;
  }
  if (info_)
    if (auto* lt = info_->node().getComponent<eng::LocalizedText>()) lt->setEntry(last.infoKey);
  if (close_) close_->setActive(last.showClose);
  // Above every other pop-up of the menu.
  node().setSiblingIndex(-1);
  // A repeated check on an open notice refreshes its text and close button without calling
  // ShowPanel again.
  if (!node().activeSelf()) ShowPanel(node());
}

void PopupUpdateRequire::OpenStore() {
  // The remote setting wins; the built-in address is used only when the setting gives an empty
  // text.
  std::string url = eng::remoteConfig().getString(storeUrlSetting);
  if (url.empty()) url = defaultStoreUrl;
  eng::device().openUrl(url);
}

void PopupUpdateRequire::fields(eng::FieldList& f) {
  f("storeUrlSetting", storeUrlSetting), f("defaultStoreUrl", defaultStoreUrl);
}

// ---- OfflinePopup -------------------------------------------------------------------------------

namespace {
// Fills the pop-up each time it is shown: a server error while online, a lost connection offline.
class OfflinePopupInit : public eng::Component {
public:
  // The network state is read once per showing, so a connection that returns while the pop-up is
  // open changes nothing until the next enable.
  void onEnable() override {
    bool online = eng::http().hasNetwork();
    if (auto* t = node().find("Window/Title"))
      if (auto* lt = t->getComponent<eng::LocalizedText>()) lt->setEntry(online ? "offline_error_title" : "offline_lost_title");
    if (auto* d = node().find("Window/Description"))
      if (auto* lt = d->getComponent<eng::LocalizedText>())
        lt->setEntry(online ? "offline_error_description" : "offline_lost_description");
    if (auto* icon = node().find("Window/Icon"))
      if (auto* img = icon->getComponent<eng::UiImage>())
        if (auto s = eng::loadUiSprite(online ? "ui/menu/no_connection.png" : "ui/menu/no_wifi.png")) img->setSprite(s);
  }
};
}  // namespace

void OfflinePopup::onAwake() {
  bind<eng::LocalizedText>("Window/Title");
  bind<eng::LocalizedText>("Window/Description");
  bind<eng::UiImage>("Window/Icon");
  if (!node().getComponent<OfflinePopupInit>()) {
    auto& init = node().addComponent<OfflinePopupInit>();
    // Fills an already visible pop-up at once instead of waiting for the next enable. A second run
    // merely sets the same texts and icon again.
    if (node().activeInHierarchy()) init.onEnable();
  }
}

// ---- ShopPanel ----------------------------------------------------------------------------------

std::function<void(eng::Node&, int, int)>& ShopPanel::offerHook() {
  // A function-local static is created on first use, so a module can install its hook through the
  // returned reference whatever the start-up order of the files.
  static std::function<void(eng::Node&, int, int)> hook;
  return hook;
}

void ShopPanel::onAwake() {
  if (auto* close = bind<eng::Button>("Window/CloseButton"))
    close->setOnClick([this] {
      if (auto* ui = UIMenuController::instance()) ui->ClosePanel(node());
      else ClosePanel(node());
      if (MainMenuController* m = MainMenuController::instance()) m->TurnOnOffParticle(true);
    });
}

// Balances are read anew on each showing; without a GameManager both read 0.
void ShopPanel::onEnable() {
  GameManager* gm = GameManager::instance();
  if (auto* n = node().find("Window/SoftText"))
    if (auto* l = n->getComponent<eng::Label>()) l->setText(std::to_string(gm ? gm->softCurrency : 0));
  if (auto* n = node().find("Window/HardText"))
    if (auto* l = n->getComponent<eng::Label>()) l->setText(std::to_string(gm ? gm->hardCurrency : 0));
  // Redraws with the placement of the last Refresh, or with 6 if there has been none.
  Refresh(placement_);
}

// Nodes and settings are matched by name: Offer3 shows when free_data has an entry with id 3 and
// is hidden when it has none. An entry without a node is ignored, so the scene limits which offers
// can appear.
void ShopPanel::Refresh(int freePlacement) {
  placement_ = freePlacement;
  eng::Node* offers = node().find("Window/FreeOffers");
  if (!offers) return;
  FirebaseController* fc = FirebaseController::instance();
  std::vector<FreeData> free = fc ? fc->packageDetail.free_data : std::vector<FreeData>{};
  for (size_t i = 0; i < offers->childCount(); ++i) {
    eng::Node* offer = offers->child(i);
    const FreeData* data = nullptr;
    // The loop does not stop at a match, so of two entries with the same id the later one is used.
    for (const FreeData& f : free)
      if (offer->name() == "Offer" + std::to_string(f.id)) data = &f;
    offer->setActive(data != nullptr);
    if (!data) continue;
    if (offerHook()) {
      // The hook gets the child index, which counts hidden offers too, and not the offer's id.
      offerHook()(*offer, int(i), freePlacement);
      continue;
    }
    // The offer's watch, cooldown and claim are the rewarded-ad module's.
    auto* model = offer->getComponent<FreeShopModel>();
    // The model stays on the node, so later refreshes reuse it and only run Init again.
    if (!model) model = &offer->addComponent<FreeShopModel>();
    model->freeCoinPlacement = RewardedPlacement(freePlacement);
    model->Init(*data);
  }
}

// ---- ClosePanelButton ---------------------------------------------------------------------------

void ClosePanelButton::onAwake() {
  auto* b = bind<eng::Button>("");
  if (!b) return;
  b->setOnClick([this] {
    eng::Node* panel = &node();
    // Climbs up to `up` parents but stops at the root, so panel is never null. With up = 2 and a
    // single parent it ends at that parent.
    for (int i = 0; i < up && panel->parent(); ++i) panel = panel->parent();
    if (auto* ui = UIMenuController::instance()) ui->ClosePanel(*panel);
    else ClosePanel(*panel);
    if (MainMenuController* m = MainMenuController::instance()) m->TurnOnOffParticle(true);
  });
}

void ClosePanelButton::fields(eng::FieldList& f) {
  f("up", up);
}

void registerMenuComponents() {
  eng::registerComponentType<MainMenuController>("MainMenuController");
  eng::registerComponentType<UIMenuController>("UIMenuController");
  eng::registerComponentType<NewMatchPopup>("NewMatchPopup");
  eng::registerComponentType<TopicElement>("TopicElement");
  eng::registerComponentType<RandomTaskAnim>("RandomTaskAnim");
  eng::registerComponentType<RandomAvatarAnim>("RandomAvatarAnim");
  eng::registerComponentType<PopupUpdateRequire>("PopupUpdateRequire");
  eng::registerComponentType<OfflinePopup>("OfflinePopup");
  eng::registerComponentType<ShopPanel>("ShopPanel");
  eng::registerComponentType<ClosePanelButton>("ClosePanelButton");
  eng::registerComponentType<NotEnoughCoinPopup>("NotEnoughCoinPopup");
  // The menu's rewarded offers go through the ad service.
  RewardedHooks& h = rewardedHooks();
  h.available = [](int p) {
    Ads* ads = Ads::instance();
    // Without an ad service no placement is available.
    return ads && ads->RewardedVideoAvailable(RewardedPlacement(p));
  };
  h.show = [](int p, std::function<void()> onRewarded, eng::Node* owner) {
    // When there is no ad service onRewarded is never called, so no reward is given for an ad that
    // was not shown.
    if (Ads* ads = Ads::instance()) ads->ShowRewardedAdsToGetItem(RewardedPlacement(p), RewardedReward{std::move(onRewarded), nullptr, owner});
    else eng::logWarning("Rewarded ad for placement ", p, ": no ad service");
  };
  h.placementName = [](int p) { return Ads::GetRewardedPlacementName(RewardedPlacement(p)); };
  h.onRewardLoaded = [](eng::Node& owner, std::function<void()> refresh) { Ads::OnRewardLoaded.add(owner, std::move(refresh)); };
  // Evaluated when asked, so it follows later topic changes. Nothing is returned both when there
  // is no pop-up and when no topic is chosen yet.
  Ads::screens.selectedTopicName = []() -> std::optional<std::string> {
    NewMatchPopup* p = NewMatchPopup::instance();
    if (p && p->selectedTopicData) return p->selectedTopicData->name;
    return std::nullopt;
  };
  // QA: opens a menu pop-up that otherwise needs a failure or a setting to appear.
  static bool verbs = false;
  // The types and hooks above are set on every call, but the verb is added by the first call only.
  if (verbs) return;
  verbs = true;
  // Answers a sentence when the menu, the pop-up node or the argument does not fit, and an empty
  // text otherwise.
  eng::automation::addVerb("menu-popup", 1, 1, [](const std::vector<std::string>& args) -> std::string {
    MainMenuController* menu = MainMenuController::instance();
    if (!menu) return "the main menu is not the active scene";
    const std::string& which = args[0];
    if (which == "offline") menu->ShowOfflinePopup();
    else if (which == "free-coin") menu->FreeCoinHomeOnClick();
    else if (which == "not-enough-coin") {
      eng::Node* p = eng::automation::findPath("Canvas/NotEnoughCoinPopup");
      if (!p) return "no Canvas/NotEnoughCoinPopup";
      if (auto* c = p->getComponent<NotEnoughCoinPopup>()) {
        // Both values are set before ShowPanel, so the pop-up is already configured when it
        // appears.
        c->SetAuto(true);
        c->SetActionSource(11);
      }
      if (auto* ui = UIMenuController::instance()) ui->ShowPanel(*p);
    } else if (which == "loading-ad") {
      if (auto* ui = UIMenuController::instance()) ui->ShowLoadingAds();
    } else return "menu-popup takes offline, free-coin, not-enough-coin or loading-ad";
    return "";
  });
}

}  // namespace stylora
