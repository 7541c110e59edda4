/*
 * Wires one scene to the rewarded-ad service so that its flows can be tried without the menu or a
 * match. On start it picks a language if needed, loads the balances, builds the free offers and
 * gives each action button a reward that is handed to Ads on click. Availability reports then
 * re-enable or disable the buttons through refreshButtons. The offers look after their own state;
 * this class only places them and tells them which flight effect to use.
 */
#include "game/services/ads/AdsTestController.h"

#include "engine/core/Log.h"
#include "engine/locale/Localization.h"
#include "engine/motion/Particles.h"
#include "engine/scene/SceneManager.h"
#include "engine/store/PrefStore.h"
#include "engine/ui/Widgets.h"
#include "game/data/profile/GameManager.h"
#include "game/data/settings/FirebaseController.h"
#include "game/services/ads/Ads.h"
#include "game/services/ads/FreeShopModel.h"
#include "game/services/tracking/TrackingEvents.h"
#include "game/ui/Counting.h"
#include "game/ui/CurrencyFly.h"

namespace stylora {

namespace {

// Paths are kept without the leading slash, which is added at each lookup. The table drives both
// the click set-up and refreshButtons, so a new row gets both, but falls into the default reward
// until the switch has a case for it.
struct Action {
  const char* path;
  RewardedPlacement placement;
};
constexpr Action kActions[] = {{"Canvas/Actions/HireButton", RewardedPlacement::HireItem},
                               {"Canvas/Actions/DoubleCoinButton", RewardedPlacement::DoubleCoin},
                               {"Canvas/Actions/ChestButton", RewardedPlacement::OpenChest}};

}  // namespace


void AdsTestController::onStart() {
  // Started on its own (--scene AdsTest), nothing else has chosen the language yet.
  auto& loc = eng::localization();
  if (!loc.selectionInProgress()) {
    // An unknown stored language gives a negative index. The fallback is English, or the first
    // locale if English is missing too.
    int index = loc.indexOf(eng::prefs().getString("LANGUAGE", "EN"));
    loc.selectLocale(index < 0 ? std::max(0, loc.indexOf("EN")) : index);
  }
  GameManager* gm = GameManager::instance();
  // The stored values must be loaded before the counters below read the two balances.
  if (gm) gm->GetValue();
  if (auto* c = bind<Counting>("/Canvas/ShopPanel/Window/SoftText")) c->SetValue(gm ? gm->softCurrency : 0);
  if (auto* c = bind<Counting>("/Canvas/ShopPanel/Window/HardText")) c->SetValue(gm ? gm->hardCurrency : 0);
  // The landing bursts sit on the counters' icons.
  if (eng::Node* b = bind<eng::Node>("/Effects/SoftBurst"))
    if (eng::Node* icon = bind<eng::Node>("/Canvas/ShopPanel/Window/SoftIcon")) b->setPosition(icon->position());
  if (eng::Node* b = bind<eng::Node>("/Effects/HardBurst"))
    if (eng::Node* icon = bind<eng::Node>("/Canvas/ShopPanel/Window/HardIcon")) b->setPosition(icon->position());

  CurrencyFly* flySoft = bind<CurrencyFly>("/Effects/FlySoft");
  CurrencyFly* flyHard = bind<CurrencyFly>("/Effects/FlyHard");
  if (eng::Node* offers = bind<eng::Node>("/Canvas/ShopPanel/Window/FreeOffers")) {
    PackageDetail detail = FirebaseController::instance() ? FirebaseController::instance()->packageDetail : PackageDetail{};
    auto made = BuildFreeOffers(*offers, detail, RewardedPlacement::FreeCoinShopHome);
    // Centres the row on its container: three offers land at -330, 0 and 330, two at -165 and 165.
    float step = 330.f, x0 = -step * float(made.size() - 1) / 2.f;
    for (size_t i = 0; i < made.size(); ++i) {
      if (auto* rt = made[i]->node().getComponent<eng::RectTransform>()) rt->setAnchoredPosition({x0 + step * float(i), 0});
      bool hard = made[i]->data.currency_type == "HARD" || made[i]->data.currency_type == "hard";
      // Set directly, so the offer does not have to look up its flight effect by path.
      made[i]->fly = hard ? flyHard : flySoft;
    }
  }

  for (const Action& a : kActions) {
    auto* button = bind<eng::Button>(std::string("/") + a.path);
    if (!button) continue;
    RewardedPlacement placement = a.placement;
    eng::Node* owner = &button->node();
    eng::Node* icon = bind<eng::Node>(std::string("/") + a.path + "/Icon");
    button->setOnClick([placement, owner, icon, flySoft] {
      // Looked up at click time, so the button works with whichever instance exists then and does
      // nothing without one.
      Ads* ads = Ads::instance();
      if (!ads) return;
      RewardedReward reward;
      reward.owner = owner;
      switch (placement) {
        case RewardedPlacement::DoubleCoin:
          // The `apply` functions capture nothing from the screen, because they also run after it
          // has closed. Scene pointers are used only in `display`, which the service ties to the
          // owner node.
          reward.apply = [] {
            CurrencyFly::Credit(0, 100);
            tracking::logSource(tracking::kCoin, 100, GameManager::winCount(), Ads::GetRewardedPlacementName(RewardedPlacement::DoubleCoin));
          };
          reward.display = [icon, flySoft] {
            if (!flySoft) return;
            flySoft->startIcon = icon;
            flySoft->Show(100, true, nullptr);
          };
          break;
        case RewardedPlacement::OpenChest:
          reward.apply = [] {
            // Adds one to the stored key count, with a missing value read as 0; a stored 2 becomes
            // 3.
            if (GameManager::instance()) GameManager::instance()->SetKey(eng::prefs().getInt(GameManager::KEY, 0) + 1);
          };
          break;
        default:
          reward.apply = [] { eng::logInfo("ads test: the hire would start now"); };
          break;
      }
      ads->ShowRewardedAdsToGetItem(placement, std::move(reward));
    });
  }
  // Registration only covers later changes, so the explicit call below sets the buttons' first
  // state.
  Ads::OnRewardLoaded.add(node(), [this] { refreshButtons(); });
  refreshButtons();
}

// Buttons are looked up afresh each time, and all of them are disabled while there is no ad
// service.
void AdsTestController::refreshButtons() {
  Ads* ads = Ads::instance();
  for (const Action& a : kActions)
    if (auto* b = bind<eng::Button>(std::string("/") + a.path)) b->setInteractable(ads && ads->RewardedVideoAvailable(a.placement));
}


}  // namespace stylora
