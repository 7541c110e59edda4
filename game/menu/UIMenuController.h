#pragma once
// The menu's panels: the shared opening and closing of every pop-up, the shop with its free
// offers, the loading overlay of rewarded ads and the layout of the top of the screen.
#include <memory>
#include <string>

#include "engine/scene/Fields.h"
#include "engine/scene/SingleInstance.h"
#include "game/services/ads/FreeShopModel.h"

namespace stylora {

class UIMenuController : public eng::Cloneable<UIMenuController, eng::SceneInstance<UIMenuController>> {
public:
  // Set in the scene.
  float topBarY = 85, spinCloseY = -100;

  void ShowPanel(eng::Node& panel);
  void ClosePanel(eng::Node& panel);
  void ShowShopPanel(ShopPlacement placement);
  void ShowSettingPanel();
  void CloseLoadingAds();
  void ShowLoadingAds();

  eng::Node* shopPanel() const { return shopPanel_; }
  eng::Node* newMatchPopup() const { return newMatchPopup_; }
  eng::Node* topBar() const { return topBar_; }
  eng::Node* softCurrencyBar() const { return softBar_; }
  eng::Node* hardCurrencyBar() const { return hardBar_; }
  int shopActionSource() const { return shopActionSource_; }
  int shopFreePlacement() const { return shopFreePlacement_; }
  bool shopCashClick() const { return shopCashClick_; }

  void onInstanceAwake() override;
  void onStart() override;
  void fields(eng::FieldList& f) override;

private:
  eng::Node *homeScreen_ = nullptr, *shopPanel_ = nullptr, *softBar_ = nullptr, *hardBar_ = nullptr,
            *topBar_ = nullptr, *newMatchPopup_ = nullptr, *loadingAdPanel_ = nullptr;
  int shopActionSource_ = 0;
  int shopFreePlacement_ = 6;
  bool shopCashClick_ = false;
};

}  // namespace stylora
