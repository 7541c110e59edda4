#pragma once
// The coin-shortage pop-up and its free-coin offer: a rewarded video for the first free offer's
// coins, once per cooldown. Opened because coins ran short (`isAuto`, with a way to the shop) or
// as a plain free-coin offer (the menu's free-coin button). The screen that holds it plugs in how
// its shop opens, how its panels close and where the coins fly. The coins are credited (and the
// "source" event logged) the moment the reward is granted, so nothing is lost if the screen goes
// during the flight; the flight only shows them landing, and unplugged the pop-up simply closes.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "engine/scene/Fields.h"
#include "engine/routine/Timers.h"
#include "engine/scene/Node.h"

namespace eng {
class Button;
class Label;
class RectTransform;
class UiImage;
}  // namespace eng

namespace stylora {

// "MM:SS" of a remaining time in seconds (0 and below: "00:00").
std::string minutesSeconds(long long seconds);

class NotEnoughCoinPopup : public eng::Cloneable<NotEnoughCoinPopup> {
public:
  static constexpr const char* LAST_TIME_CLAIM_FREE_ADS = "LAST_TIME_CLAIM_FREE_ADS";

  bool isAuto = true;
  int actionSource = 11;
  // Set in the scene: the two looks of the watch button, and the layouts.
  std::string buttonActive = "ui/button_green.png", buttonInactive = "ui/button_grey.png";
  float autoHeight = 650, offerHeight = 480, autoWatchY = 210, offerWatchY = 60;

  // Plugged in by the screen that holds the pop-up.
  std::function<void()> openShop;
  std::function<void(eng::Node& panel)> closePanel;
  // Shows `amount` coins (already credited) flying from the pop-up's reward picture to the balance
  // and calls `landed` on arrival. Unset: the pop-up closes at once.
  std::function<void(int amount, eng::Node& from, std::function<void()> landed)> flyCoins;
  // The menu hides its free-coin button and restarts its check after a claim.
  std::function<void()> onClaimed;
  // The analytics topic of the shortage (the match's topic, the event panel's topic).
  std::function<std::string()> topicValue;
  // The item the shortage is about (the match's buy pop-up), reported beside the topic.
  std::function<std::optional<int>()> itemValue;

  void SetActionSource(int source) { actionSource = source; }
  void SetAuto(bool _isAuto) { isAuto = _isAuto; }
  void WatchAds();
  void ShowShopPanel();
  void ClosePanel();
  void GetFreeAds();
  // What a granted free-coin reward stores, whether or not a pop-up is still there to show it: the
  // claim time, the coins, and the "source" event.
  static void Claim(int amount, int actionSource, const std::string& topic, std::optional<int> item);
  void CheckButton();
  void GetRemainTime();
  // Seconds until the next free offer (0 or less: available).
  long long remaining() const;
  bool watchReady() const;

  void onAwake() override;
  void onEnable() override;
  void onDisable() override;
  void onDestroy() override { *alive_ = false; }
  void fields(eng::FieldList& f) override;

private:
  void layout();
  void setWatch(bool ready);
  int freeValue() const;
  int cooldown() const;
  eng::Label *value_ = nullptr, *remain_ = nullptr, *title_ = nullptr;
  eng::Button *watch_ = nullptr, *shop_ = nullptr, *close_ = nullptr;
  eng::Node *or_ = nullptr, *box_ = nullptr, *rewardImage_ = nullptr;
  eng::TimerHandle tick_;
  bool claiming_ = false;
  // A reward may arrive after the screen has gone; it is still stored then.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace stylora
