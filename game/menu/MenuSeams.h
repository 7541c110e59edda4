#pragma once
// Where the menu's later features plug in. Each is empty until its module fills it at start-up;
// while empty, the menu hides the feature's button and skips the call with one debug line, so
// nothing on screen is a button that does nothing.
#include <functional>
#include <optional>
#include <string>

#include "game/data/catalog/Records.h"

namespace eng {
class Node;
}

namespace stylora {

struct MenuSeams {
  // Bottom-bar and top-bar features: what their button opens.
  std::function<void()> openEvents, openDailyMissions, openSpin, openRoadMap, openChests, openGiftBox, openSettings,
      openProfile, openRateUs, openOtherGames;
  // The daily missions panel opened by itself (action source "auto_show"); answers its panel node so
  // the currency bars can move into it.
  std::function<eng::Node*(const std::string& actionSource)> showDailyMissions;
  // The event panel for an event of the schedule; the event list's automatic scrolling.
  std::function<void(const EventModel& event)> showEventPanel;
  std::function<void()> stopEventAutoScroll;
  // The daily reward pop-up (shown when a day has passed since the last premium reward).
  std::function<void()> showDailyReward;
  // One-time feature tutorials and local notifications, told when the menu has started.
  std::function<void()> menuStarted;
};

MenuSeams& menuSeams();

// The seam a feature-button key names ("events", "missions", "spin", "roadmap", "chests", "gift",
// "settings", "profile", "rate", "other_games"); empty for an unknown key.
std::function<void()> featureSeam(const std::string& key);

}  // namespace stylora
