/*
 * Looks up the menu's panels once, when the instance awakes, and opens and closes them from then
 * on. A lookup may find nothing, so the code tests its stored pointers and skips what the scene
 * lacks. ShowPanel and ClosePanel pass the work to free functions of the same names, and the shop
 * opens through the same ShowPanel once its placement is stored and its content refreshed.
 */
#include "game/menu/UIMenuController.h"

#include <nlohmann/json.hpp>

#include "engine/core/Log.h"
#include "engine/routine/Timers.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Widgets.h"
#include "game/menu/MainMenuController.h"
#include "game/menu/MenuPopups.h"
#include "game/menu/MenuSeams.h"
#include "game/ui/PanelTransition.h"
#include "game/ui/RewardedHooks.h"

namespace stylora {

void UIMenuController::onInstanceAwake() {
  homeScreen_ = bind<eng::Node>("HomeUI");
  topBar_ = bind<eng::Node>("HomeUI/TopBar");
  softBar_ = bind<eng::Node>("HomeUI/TopBar/SoftCurrencyBar");
  hardBar_ = bind<eng::Node>("HomeUI/TopBar/HardCurrencyBar");
  shopPanel_ = bind<eng::Node>("ShopPanel");
  newMatchPopup_ = bind<eng::Node>("NewMatchPopup");
  loadingAdPanel_ = bind<eng::Node>("LoadingAdPanel");
  if (topBar_)
    if (auto* rt = eng::RectTransform::of(*topBar_)) rt->setAnchoredY(topBarY);
  // Zeroes only the y offset; x is read back so the scene's own value survives.
  if (shopPanel_)
    if (auto* rt = eng::RectTransform::of(*shopPanel_)) rt->setOffsetMax({rt->offsetMax().x, 0});
  if (newMatchPopup_)
    if (auto* b = bind<eng::Button>("NewMatchPopup/Window/CloseButton"))
      b->setOnClick([this] {
        ClosePanel(*newMatchPopup_);
        // The menu is looked up at click time, so when it is absent the panel still closes and
        // only these two calls are skipped.
        if (MainMenuController* m = MainMenuController::instance()) {
          m->EnableStartButton();
          m->TurnOnOffParticle(true);
        }
      });
  if (loadingAdPanel_) loadingAdPanel_->setActive(false);
  // The ad service shows the overlay from the request until the ad closes or fails.
  rewardedHooks();
}

void UIMenuController::onStart() {
  // Panels that hold the bars may have taken them: put them back at the top bar's height.
  eng::after(0.1, [this] {
    if (!softBar_ || !topBar_ || softBar_->parent() == topBar_) return;
    float y = 0;
    if (auto* rt = eng::RectTransform::of(*topBar_)) y = rt->anchoredPosition().y;
    // The soft bar's parent decides for both bars, and only their height changes, not their
    // parent. With the top bar at the default 85 they land at 85 - 85 + 1231 = 1231.
    for (eng::Node* bar : {softBar_, hardBar_})
      if (bar)
        if (auto* rt = eng::RectTransform::of(*bar)) rt->setAnchoredY(y - 85 + 1231);
  }, &node());
}

void UIMenuController::ShowPanel(eng::Node& panel) {
  PanelSounds sounds;
  if (&panel == newMatchPopup_) {
    sounds.open = "open_popup_find";
    sounds.tapAfterOpen = false;
  }
  // The qualifier is required: a bare ShowPanel would find the one-argument member, which hides
  // the free function.
  stylora::ShowPanel(panel, sounds);
}

void UIMenuController::ClosePanel(eng::Node& panel) { stylora::ClosePanel(panel, 0.4f); }

void UIMenuController::ShowShopPanel(ShopPlacement placement) {
  MainMenuController* menu = MainMenuController::instance();
  if (menu && menu->isAutoShow) menu->ChangeParentCurrencyBar(nullptr, false);
  if (menu) menu->TurnOnOffParticle(false);
  shopActionSource_ = int(placement);
  shopCashClick_ = placement == ShopPlacement::ClickAddCash;
  // The stored placement is also an input here, so the result can depend on the previous opening.
  // These fields are set before the panel check and therefore describe the latest request even
  // when there is no panel to show.
  shopFreePlacement_ = int(freeCoinPlacementFor(placement, RewardedPlacement(shopFreePlacement_)));
  if (!shopPanel_) return;
  if (auto* shop = shopPanel_->getComponent<ShopPanel>()) shop->Refresh(shopFreePlacement_);
  ShowPanel(*shopPanel_);
}

void UIMenuController::ShowSettingPanel() {
  if (menuSeams().openSettings) menuSeams().openSettings();
  else eng::logDebug("Menu: no settings panel");
}

void UIMenuController::CloseLoadingAds() {
  if (loadingAdPanel_) loadingAdPanel_->setActive(false);
}

void UIMenuController::ShowLoadingAds() {
  if (loadingAdPanel_) loadingAdPanel_->setActive(true);
}

void UIMenuController::fields(eng::FieldList& f) {
  f("topBarY", topBarY), f("spinCloseY", spinCloseY);
}

}  // namespace stylora
