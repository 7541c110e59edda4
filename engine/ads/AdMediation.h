#pragma once
// The rewarded-video ad mediation seam. The game talks to ads only through this interface; our own
// house network (HouseAdNetwork.h) answers it on every platform, and a phone's ad SDK can plug in
// behind it later without the game changing.
//
// Thread and timing: main thread only. Every report reaches the listener on a later main-thread
// turn (the end-of-frame queue), never inside the call that caused it, so a caller's state is
// settled before it hears anything. The game never asks for a load: the network loads by itself
// after init and after every show, and tells the listener when availability changes.
//
// Every showRewardedVideo ends in exactly one onClosed or exactly one onShowFailed.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace eng::ads {

// What the network knows about the ad being shown or the impression it served.
struct AdInfo {
  std::string adNetwork;     // the network that served it
  std::string instanceName;  // the network's instance (line item) name
  std::string adUnit;        // "rewarded_video"
  std::string placement;     // the placement id the show was asked for
  std::optional<double> revenue;  // USD for this impression; absent when the network does not say
};

// One impression-data report. `platform` is the mediation platform's own name.
struct ImpressionData {
  std::string platform;
  AdInfo ad;
};

inline constexpr const char* kRewardedVideoUnit = "rewarded_video";

struct AdListener {
  std::function<void()> onInitComplete;
  std::function<void(const AdInfo&)> onAvailable;
  std::function<void()> onUnavailable;
  std::function<void(const AdInfo&)> onOpened;
  std::function<void(const ImpressionData&)> onImpression;
  std::function<void(const AdInfo&)> onRewarded;
  std::function<void(const AdInfo&)> onClosed;
  std::function<void(const std::string& error, const AdInfo&)> onShowFailed;
};

class AdMediation {
public:
  virtual ~AdMediation() = default;

  // Starts the network with the app key; onInitComplete follows on a later turn. An empty key is
  // one log line and no ads for this run.
  virtual void init(std::string_view appKey) = 0;
  virtual bool initialized() const = 0;
  // Writes the configuration to the debug log (a developer's integration check).
  virtual void validateIntegration() = 0;
  // While a video is on screen the game clock and the music stand still; both come back on close.
  virtual void setPauseGameWhileShowing(bool on) = 0;
  virtual bool isRewardedVideoAvailable() const = 0;
  virtual bool isPlacementCapped(std::string_view placementId) const = 0;
  virtual void showRewardedVideo(std::string_view placementId) = 0;
  // True while a video is up.
  virtual bool showing() const = 0;
  // The mediation platform's name ("ad_platform" of the game's reports).
  virtual std::string platformName() const = 0;

  // The one listener (the game's ad service); replacing it drops the old one.
  void setListener(AdListener listener) { listener_ = std::move(listener); }
  const AdListener& listener() const { return listener_; }

protected:
  AdListener listener_;
};

// The installed mediation. Until one is installed a house network with built-in settings answers.
AdMediation& mediation();
AdMediation& installMediation(std::unique_ptr<AdMediation> m);
// Drops the installed mediation (tests, shutdown): the next mediation() call makes a fresh one.
void resetMediation();

}  // namespace eng::ads
