#pragma once
// The full-screen video of a house ad: the persistent root "Ads" holds "Video" while an ad is up
// (children "Creative", "Countdown", "Skip", "Close", the call-to-action card and a progress bar).
// It sits above everything, the transition cover included, and takes every tap, so nothing of the
// game underneath can be touched. It runs on real time only: the game it covers is paused, and its
// tweens, animators and particles stand still with it.
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "engine/ads/AdCreative.h"
#include "engine/scene/Node.h"

namespace eng {
struct Sprite;
}

namespace eng::ads {

class AdVideoOverlay : public Component {
public:
  // Above the "Overlay" layer's transition cover (order 0 there).
  static constexpr int kSortingOrder = 30000;

  struct Callbacks {
    std::function<void()> rewardTime;  // the countdown ended (the video is still up)
    std::function<void()> skipped;
    std::function<void()> closed;
    std::function<void()> gone;        // the node went away by other means (a reset)
  };

  // Builds "Video" under `adsRoot`, waiting for its creative (a loading line shows meanwhile).
  static AdVideoOverlay& open(Node& adsRoot, double videoSeconds, double skipAfterSeconds, Callbacks callbacks);
  // The creative's pictures have arrived: the video starts.
  void play(const AdCreative& creative, const std::map<std::string, std::shared_ptr<Sprite>>& pictures,
            const std::string& title);

  bool playing() const { return playing_; }
  double elapsed() const { return elapsed_; }
  bool rewardEarned() const { return rewardEarned_; }

  void onUpdate(float dt) override;
  void onDestroy() override;
  // Ends the video without telling anyone (the network closes it itself).
  void dismiss();

private:
  void layout();
  void refresh();

  Callbacks callbacks_;
  AdCreative creative_;
  double videoSeconds_ = 15, skipAfter_ = 5;
  double elapsed_ = 0;
  bool playing_ = false;
  bool rewardEarned_ = false;
  bool dismissed_ = false;
  std::map<std::string, Node*> layers_;
  std::string countdownText_;
};

}  // namespace eng::ads
