#pragma once
// The rewarded-ad flows on one screen (scene "AdsTest"), until the menu and the match screens host
// them: the shop's free offers, a hire, the coin bonus and a chest key, each behind a rewarded ad.
// Also what the tests and the automation scripts drive.
#include <memory>

#include "engine/scene/Node.h"

namespace stylora {

class GameManager;

class AdsTestController : public eng::Component {
public:
  void onStart() override;

private:
  void refreshButtons();
};

}  // namespace stylora
