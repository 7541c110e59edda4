#pragma once
// One free-currency offer of the shop panel: watch a rewarded ad, get `value` coins or cash, then
// wait `cooldown_time` seconds. All offers share one cooldown ("LAST_TIME_CLAIM_FREE_ADS"), so a
// claim starts the cooldown of every offer.
//
// Node "Offer<id>" with children Button, Amount, Icon, Time, WatchAdMark, NoVideoMarker; the shop
// panel builds one per entry of the setting's free_data (BuildFreeOffers) and tells each offer
// where the shop was opened from (freeCoinPlacementFor).
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/scene/Fields.h"
#include "game/data/catalog/Records.h"
#include "game/services/ads/RewardedPlacement.h"
#include "game/services/tracking/TrackingParameter.h"

namespace eng {
class Button;
class Label;
class UiImage;
}  // namespace eng

namespace stylora {

class CurrencyFly;

enum class ShopPlacement {
  ClickHome,
  ClickAddCoin,
  ClickAddCash,
  ClickBuyMoreJoinEvent,
  ClickBuyMorePlayEvent,
  ClickBuyMoreBuyItemCoin,
  ClickBuyItemCash,
};

// The free offers' placement for a shop opened from `from`; ClickBuyItemCash keeps `current`.
RewardedPlacement freeCoinPlacementFor(ShopPlacement from, RewardedPlacement current);

// The first free offer, when the setting has one (an empty list means no free offer).
std::optional<FreeData> firstFreeOffer(const PackageDetail& detail);

class FreeShopModel : public eng::Cloneable<FreeShopModel> {
public:
  static constexpr const char* LAST_TIME_CLAIM_FREE_ADS = "LAST_TIME_CLAIM_FREE_ADS";

  FreeData data;
  RewardedPlacement freeCoinPlacement = RewardedPlacement::FreeCoinShopHome;
  // The flight to the shop's counter (set in the scene by path "fly", or directly).
  CurrencyFly* fly = nullptr;
  // The button's looks (sprite references, set in the scene).
  std::string activeSprite = "builtin:rounded", inactiveSprite = "builtin:rounded";

  void Init(const FreeData& offer);
  // Seconds of cooldown left (0 or less: available).
  int64_t Remaining() const;
  bool available() const { return available_; }
  void RefreshButton();
  void OnClick();

  // "{0:D2}m{1:D2}s": whole minutes and the seconds left over.
  static std::string RemainingText(int64_t seconds);
  // The offer's "placement", "topic_value", "item" parameters, worked out now.
  static std::vector<TrackingParameter> OfferParameters(RewardedPlacement placement);
  // What a claim stores: the claim time, the credit and its "source" event.
  static void Claim(const FreeData& offer, RewardedPlacement placement);

  void onAwake() override;
  void onEnable() override;
  void onDisable() override;
  void onUpdate(float dt) override;
  // "fly" (node path of a CurrencyFly), "activeSprite", "inactiveSprite".
  void fields(eng::FieldList& f) override;

private:
  void showState();

  bool initialised_ = false;
  bool available_ = false;
  int observer_ = 0;
  std::string flyPath_;
  eng::Button* button_ = nullptr;
  eng::UiImage* look_ = nullptr;
  eng::Label* amount_ = nullptr;
  eng::UiImage* icon_ = nullptr;
  eng::Label* time_ = nullptr;
  eng::Node* mark_ = nullptr;
  eng::Node* noVideo_ = nullptr;
};

// Fills `container` with one offer per free_data entry built from `prefab` (named Offer<id>),
// replacing the offers it held. Returns the offers made (none for an empty list).
std::vector<FreeShopModel*> BuildFreeOffers(eng::Node& container, const PackageDetail& detail,
                                            RewardedPlacement placement, const std::string& prefab = "scenes/prefabs/FreeOffer");

}  // namespace stylora
