#pragma once
// The menu's small pop-ups: the update notice, the no-connection notice, the newly-unlocked topic
// and the shop window with its free offers.
#include <functional>
#include <memory>
#include <string>

#include "engine/scene/Fields.h"
#include "engine/scene/SingleInstance.h"
#include "game/boot/VersionControl.h"

namespace eng {
class Button;
class Label;
}  // namespace eng

namespace stylora {

// Shown when the store has a newer version. A forced update draws above every other pop-up of the
// menu and has no way to close it; the check runs when the menu starts and again whenever the
// remote settings arrive.
class PopupUpdateRequire : public eng::Cloneable<PopupUpdateRequire> {
public:
  // Set in the scene: the store page address comes from this setting.
  std::string storeUrlSetting = "store_url";
  std::string defaultStoreUrl = "https://play.google.com/store/apps/details?id=com.stylora.dressup";
  UpdateCheck last;

  // Runs the check against the current settings and shows or hides the pop-up.
  void Check();
  void OpenStore();
  // Runs the check again whenever the remote settings arrive (the pop-up itself may be hidden).
  void watchSettings();

  void onAwake() override;
  void onStart() override;
  void onDestroy() override;
  void fields(eng::FieldList& f) override;

private:
  eng::Label* info_ = nullptr;
  eng::Node* close_ = nullptr;
  int listener_ = 0;
};

// "No connection": shown when a match cannot start for want of its content.
class OfflinePopup : public eng::Cloneable<OfflinePopup> {
public:
  void onAwake() override;
};

// The shop window: balances and the free offers (one per free offer of the setting package_detail,
// as Offer<id> under FreeOffers). The offer's own behaviour comes from the rewarded-ad module
// through offerHook; without it an offer shows its no-video look.
class ShopPanel : public eng::Cloneable<ShopPanel> {
public:
  static std::function<void(eng::Node& offer, int offerIndex, int placement)>& offerHook();

  void Refresh(int freePlacement);
  void onAwake() override;
  void onEnable() override;

private:
  int placement_ = 6;
};

// A panel's close button: closes its panel through the menu's panel helper.
class ClosePanelButton : public eng::Cloneable<ClosePanelButton> {
public:
  int up = 2;  // how many parents up the panel is (CloseButton -> Window -> panel)
  void onAwake() override;
  void fields(eng::FieldList& f) override;
};

void registerMenuComponents();

}  // namespace stylora
