#pragma once
// Our own ad network behind the mediation seam: it loads (a fill pattern decides which load
// attempts fill), chooses an instance and a creative with its own random generator, caps and
// paces each placement (per local day, kept in the preference store so a restart changes
// nothing), shows the creative as a full-screen video on its own persistent root "Ads", reports
// revenue (eCPM / 1000 per impression) and loads the next video after every show.
//
// Its random draws never touch eng::random(): a seeded run of the game draws the same numbers
// whether ads ran or not. Every report is posted to the main-thread queue (see AdMediation.h).
// Time: loads and the video run on real time, which goes on while the game is paused for the ad.
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "engine/ads/AdMediation.h"
#include "engine/ads/HouseAdsSettings.h"
#include "engine/core/Random.h"

namespace eng {
class Node;
struct Sprite;
}  // namespace eng

namespace eng::ads {

class AdVideoOverlay;

class HouseAdNetwork : public AdMediation {
public:
  // Pictures of creatives: built-in ones by resource, server ones through whatever the game
  // plugs in (its content loader and cache). done(nullptr) when the picture is missing or broken.
  using PictureLoader =
      std::function<void(const std::string& contentPath, bool fromServer, std::function<void(std::shared_ptr<Sprite>)> done)>;
  // The content server's creative list by file name; done("") when there is none.
  using ManifestLoader = std::function<void(const std::string& fileName, std::function<void(const std::string& text)> done)>;

  // The preference that keeps every placement's impressions of the day and its last impression.
  static constexpr const char* kCapsPref = "HOUSE_ADS_CAPS";
  // How long a show waits for a creative's pictures before it fails.
  static constexpr double kCreativeWaitSeconds = 8.0;

  HouseAdNetwork();
  ~HouseAdNetwork() override;

  void init(std::string_view appKey) override;
  bool initialized() const override { return initialized_; }
  void validateIntegration() override;
  void setPauseGameWhileShowing(bool on) override { pauseGame_ = on; }
  bool isRewardedVideoAvailable() const override;
  bool isPlacementCapped(std::string_view placementId) const override;
  void showRewardedVideo(std::string_view placementId) override;
  bool showing() const override { return showing_; }
  std::string platformName() const override { return settings_.platform; }

  // New settings (the remote setting arrived). The generator is seeded again only when the seed
  // changes, so a re-read of the same settings continues the same sequence.
  void applySettings(HouseAdsSettings settings);
  const HouseAdsSettings& settings() const { return settings_; }
  // The `--ads-fill` flag: replaces the settings' fill pattern for the whole run.
  static void setFillOverride(std::optional<std::vector<int>> pattern);

  void setPictureLoader(PictureLoader loader) { pictures_ = std::move(loader); }
  void setManifestLoader(ManifestLoader loader) { manifest_ = std::move(loader); }
  // The server creatives read from the manifest (fetched at init and after every settings change).
  const std::vector<AdCreative>& serverCreatives() const { return serverCreatives_; }

  // Driven once a frame by the network's node on the persistent root (real time).
  void tick(double realNow);
  // For the overlay.
  void onVideoSkipped();
  void onVideoClosed();
  void onVideoRewardTime();
  void onOverlayGone();

  // What was loaded (tests and the integration check).
  struct Loaded {
    HouseAdInstance instance;
    AdCreative creative;
  };
  const std::optional<Loaded>& loaded() const { return loaded_; }
  int loadAttempts() const { return loadAttempts_; }

private:
  enum class Picture { Pending, Ready, Failed };
  struct CreativePictures {
    std::vector<std::pair<std::string, std::shared_ptr<Sprite>>> sprites;
    int pending = 0;
    bool failed = false;
  };

  void ensureDriver();
  void startLoad(double delaySeconds);
  void finishLoad();
  void prefetch(const AdCreative& creative);
  void fetchManifest();
  void post(std::function<void(const AdListener&)> report);
  void beginVideo();
  void endShow(bool failed, const std::string& error);
  void recordImpression(const std::string& placementId);
  AdInfo currentInfo() const;
  std::vector<int> fillPattern() const;
  void setAvailable(bool on, bool always = false);

  HouseAdsSettings settings_;
  Random random_;
  uint64_t seededWith_ = 0;
  bool seeded_ = false;
  bool initialized_ = false;
  bool pauseGame_ = false;
  bool available_ = false;
  bool availabilityReported_ = false;
  int loadAttempts_ = 0;
  std::optional<double> loadDueAt_;
  std::optional<Loaded> loaded_;
  std::shared_ptr<CreativePictures> loadedPictures_;

  // The show in progress.
  bool showing_ = false;
  bool ended_ = true;
  bool opened_ = false;
  bool rewarded_ = false;
  double showStartedAt_ = 0;
  std::string showPlacement_;
  std::optional<Loaded> shown_;
  std::shared_ptr<CreativePictures> shownPictures_;
  bool gameWasPaused_ = false;
  bool musicWasPlaying_ = false;
  Node* overlay_ = nullptr;
  int overlayListener_ = 0;

  Node* driver_ = nullptr;
  int driverListener_ = 0;
  PictureLoader pictures_;
  ManifestLoader manifest_;
  std::vector<AdCreative> serverCreatives_;
  std::set<std::string> brokenCreatives_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// The installed mediation as the house network, or nullptr when another one is installed.
HouseAdNetwork* houseNetwork();

}  // namespace eng::ads
