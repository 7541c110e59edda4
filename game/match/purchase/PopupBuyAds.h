#pragma once
// The buy pop-up of a tried-on locked item: buy it for its price in coins or cash, or, for coin
// items, hire it for `hireTime` hours by watching a rewarded video. The hire button follows the
// ad network's availability while the pop-up is open. A buy tap with too few coins opens the coin
// pop-up (with its free-coin offer); with too little cash, the shop.
//
// Main thread; one per match scene. Opened by the wardrobe's BuyItemOnClick through its hook.
#include <memory>
#include <string>

#include "engine/scene/Fields.h"
#include "engine/scene/SingleInstance.h"
#include "game/data/profile/GameManager.h"

namespace eng {
class Button;
class Label;
class UiImage;
}  // namespace eng

namespace stylora {

class ItemCellView;

class PopupBuyAds : public eng::SceneInstance<PopupBuyAds>, public ProfileObserver {
public:
  // ---- set in the scene
  std::string notEnoughCoinPopupPath = "/Canvas/NotEnoughCoinPopup";
  std::string shopPanelPath = "/Canvas/ShopPanel";

  // ---- the item on offer
  int id = 0;  // index in the current type's list
  int price = 0;
  int priceUnit = 1;
  ItemCellView* itemViewsHolder = nullptr;

  void InitPopup(int _id, int _price, int _priceUnit, ItemCellView* _itemViewsHolder);
  void ReInitBuyButton();
  void SetHireButtonActive();
  void ClosePopup();
  bool isOpen() const;
  // What the buy button does with the balance it finds at the tap.
  void BuyTapped();

  eng::Button* buyButton() const { return buyButton_; }
  eng::Button* hireButton() const { return hireButton_; }

  void onInstanceAwake() override;
  void onStart() override;
  void onDestroy() override;
  void onSoftCurrencyChanged(int) override;
  void onHardCurrencyChanged(int) override;
  void fields(eng::FieldList& f) override;

private:
  void stopFollowingAds();
  void shortage();
  eng::Button *buyButton_ = nullptr, *hireButton_ = nullptr, *closeButton_ = nullptr;
  eng::Label *currencyText_ = nullptr, *description_ = nullptr, *hireDescription_ = nullptr;
  eng::UiImage* currencyIcon_ = nullptr;
  int rewardLoaded_ = 0;
  bool closing_ = false;  // a buy has gone through: the closing pop-up sells nothing more
  bool observing_ = false;
};

}  // namespace stylora
