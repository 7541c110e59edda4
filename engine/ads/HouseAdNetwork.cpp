/*
 * Runs a rewarded-video network that serves its own creatives, from loading an ad to reporting how
 * its show ended. A due time set by startLoad() is picked up by tick(), and finishLoad() then
 * picks an instance and a creative and starts fetching the pictures. showRewardedVideo() moves
 * that loaded ad into the shown slot and opens the overlay, tick() starts the video once the
 * pictures are in, and the overlay's callbacks lead to endShow(), which schedules the next load.
 * Reports go out through post(), and callbacks that may outlive the network check a shared alive
 * flag first. The end of the code holds the one installed mediation, made on first use.
 */
#include "engine/ads/HouseAdNetwork.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

#include "engine/ads/AdVideoOverlay.h"
#include "engine/audio/Audio.h"
#include "engine/core/Log.h"
#include "engine/core/MainThread.h"
#include "engine/core/Resources.h"
#include "engine/render/Texture.h"
#include "engine/scene/SceneManager.h"
#include "engine/store/PrefStore.h"
#include "engine/time/Time.h"

namespace eng::ads {

using nlohmann::json;

namespace {

// Kept outside any network object, so an override stays in force when the mediation is reset and
// made again.
std::optional<std::vector<int>>& fillOverride() {
  static std::optional<std::vector<int>> o;
  return o;
}

// Ticks the network once a frame from its node on the persistent root.
class HouseAdsDriver : public Component {
public:
  // The driver's node belongs to the scene tree and can outlive the network, so this pointer is
  // used only while the shared flag is still true.
  HouseAdNetwork* network = nullptr;
  std::shared_ptr<bool> alive;
  void onUpdate(float) override {
    if (network && alive && *alive) network->tick(gameTime().realtimeSinceStartup());
  }
};

// Built-in pictures are resources; the content path's ".bytes" suffix is not part of the name.
std::shared_ptr<Sprite> builtInPicture(const std::string& contentPath) {
  // For example, "ads/cat.png.bytes" is looked up as "ads/cat.png". A name with no resource gives
  // null, which prefetch() counts as a failed picture.
  std::string name = contentPath;
  if (name.ends_with(".bytes")) name.resize(name.size() - 6);
  if (!findResource(name)) return nullptr;
  // Shared with everything else that shows this picture (the picture cache).
  return Sprite::fromResource(name, 100.f);
}

// Rounds down for negative times too: -1 falls in day -1, while plain division would put it in day
// 0 with the first day after the epoch.
int64_t localDay(int64_t localSeconds) { return localSeconds >= 0 ? localSeconds / 86400 : (localSeconds - 86399) / 86400; }

}  // namespace

HouseAdNetwork::HouseAdNetwork() = default;

// Clearing the flag first turns reports still queued and late callbacks into no-ops. The overlay
// is dismissed rather than destroyed, so no end of show is reported, and the destroy listener is
// taken off before the driver node goes.
HouseAdNetwork::~HouseAdNetwork() {
  *alive_ = false;
  if (overlay_) {
    if (auto* o = overlay_->getComponent<AdVideoOverlay>()) o->dismiss();
  }
  if (showing_) {
    gameTime().setPaused(gameWasPaused_);
    if (musicWasPlaying_) audio().resumeMusic();
  }
  if (driver_) {
    driver_->destroyListeners.remove(driverListener_);
    if (auto* d = driver_->getComponent<HouseAdsDriver>()) d->network = nullptr;
    driver_->destroy();
  }
}

void HouseAdNetwork::setFillOverride(std::optional<std::vector<int>> pattern) { fillOverride() = std::move(pattern); }

// Never returns an empty list, which finishLoad() counts on when it takes a remainder by the size.
// An empty override is passed over, and with no pattern at all each load fills.
std::vector<int> HouseAdNetwork::fillPattern() const {
  if (fillOverride() && !fillOverride()->empty()) return *fillOverride();
  return settings_.fillPattern.empty() ? std::vector<int>{1} : settings_.fillPattern;
}

void HouseAdNetwork::applySettings(HouseAdsSettings settings) {
  settings_ = std::move(settings);
  // The same seed leaves the generator where it is, so applying unchanged settings again does not
  // restart the sequence of picks.
  if (!seeded_ || seededWith_ != settings_.seed) {
    random_.seed(settings_.seed);
    seededWith_ = settings_.seed;
    seeded_ = true;
  }
  if (initialized_) fetchManifest();
}

// The listener is read when the report runs, not when it is posted, so a listener installed in
// between receives reports of earlier events.
void HouseAdNetwork::post(std::function<void(const AdListener&)> report) {
  postToMainThread([this, alive = alive_, report = std::move(report)] {
    if (!*alive) return;
    // A copy: a handler may replace the listener.
    AdListener l = listener_;
    report(l);
  });
}

// Called by init() and again by each show, because the tree may have been reset in the meantime. A
// live "Ads" node is reused, otherwise a new one is made.
void HouseAdNetwork::ensureDriver() {
  if (driver_) return;
  Node& persistent = scenes().persistentRoot();
  Node* root = persistent.find("Ads");
  if (!root || root->destroyed()) root = &persistent.createChild("Ads");
  auto& d = root->addComponent<HouseAdsDriver>();
  d.network = this;
  d.alive = alive_;
  driver_ = root;
  // When the tree drops the node, both pointers into it are cleared, and the next ensureDriver()
  // builds a fresh one.
  driverListener_ = root->destroyListeners.add([this, alive = alive_](Node&) {
    if (!*alive) return;
    driver_ = nullptr;
    overlay_ = nullptr;
  });
}

// Only the first call with a key has an effect. With an empty key the network stays uninitialised,
// so later shows fail with a report instead of doing nothing.
void HouseAdNetwork::init(std::string_view appKey) {
  if (appKey.empty()) {
    logWarning("house ads: no app key is set; no ads in this run");
    return;
  }
  if (initialized_) return;
  // Done while initialized_ is still false, so applySettings() seeds the generator without
  // fetching the manifest, which is requested once below.
  if (!seeded_) applySettings(settings_);
  initialized_ = true;
  ensureDriver();
  logInfo("house ads: started (", settings_.network, ", ", settings_.instances.size(), " instances, ",
          settings_.creatives.size(), " built-in creatives)");
  post([](const AdListener& l) {
    if (l.onInitComplete) l.onInitComplete();
  });
  fetchManifest();
  startLoad(settings_.loadSeconds);
}

void HouseAdNetwork::validateIntegration() {
  std::string caps;
  // An entry reads like " bonus=5/day,pacing 60s"; a fraction of a second in the pacing is cut
  // off.
  for (auto& [id, c] : settings_.caps)
    caps += " " + id + "=" + std::to_string(c.perDay) + "/day,pacing " + std::to_string(int(c.pacingSeconds)) + "s";
  std::string fill;
  for (int f : fillPattern()) fill += fill.empty() ? std::to_string(f) : "," + std::to_string(f);
  logInfo("house ads: integration: platform ", settings_.platform, ", network ", settings_.network, ", initialised ",
          initialized_ ? "yes" : "no", ", fill ", fill, fillOverride() ? " (from --ads-fill)" : "", ", load ",
          settings_.loadSeconds, " s, retry ", settings_.retrySeconds, " s, video ", settings_.videoSeconds,
          " s, skip after ", settings_.skipAfterSeconds, " s, creatives ", settings_.creatives.size(), " built in + ",
          serverCreatives_.size(), " from the server, caps", caps.empty() ? " none" : caps);
}

// The answer may come at any later time. An empty or malformed one leaves the server creatives as
// they were.
void HouseAdNetwork::fetchManifest() {
  if (!manifest_ || settings_.manifest.empty()) return;
  manifest_(settings_.manifest, [this, alive = alive_](const std::string& text) {
    if (!*alive) return;
    if (text.empty()) return;  // none, or not reachable: the built-in creatives carry on
    // With exceptions off, bad text gives a discarded value, which is not an object and ends at
    // the warning below.
    json j = json::parse(text, nullptr, false);
    auto list = j.is_object() ? j.find("creatives") : j.end();
    if (!j.is_object() || list == j.end() || !list->is_array()) {
      logWarning("house ads: the server's creative list is not {\"creatives\": [...]}; ignored");
      return;
    }
    std::vector<AdCreative> parsed;
    // A bad entry costs only itself; the good ones around it are kept.
    for (const json& cj : *list) {
      std::string error;
      if (auto c = parseCreative(cj, true, &error))
        parsed.push_back(std::move(*c));
      else
        logWarning("house ads: server creative skipped: ", error);
    }
    // Replaces the whole list, so a valid but empty one removes the earlier server creatives. An
    // ad already loaded is left alone, and the new list counts from the next load.
    serverCreatives_ = std::move(parsed);
  });
}

// Says nothing about caps, which belong to a placement: a video can be available while the show
// for one placement is still refused.
bool HouseAdNetwork::isRewardedVideoAvailable() const { return initialized_ && loaded_.has_value() && !showing_; }

namespace {
// An unreadable or non-object value counts as no history, so nothing is capped by it.
json readCaps() {
  json j = json::parse(prefs().getString(HouseAdNetwork::kCapsPref, "{}"), nullptr, false);
  return j.is_object() ? j : json::object();
}
}  // namespace

// A placement without a cap, or without a recorded impression, is open. The daily count holds only
// for the local day it was stored under, and a limit of zero turns its check off. With a pacing of
// 60 and a last impression at 1000, the placement is shut at 1030 and open at 1060.
bool HouseAdNetwork::isPlacementCapped(std::string_view placementId) const {
  const PlacementCap* cap = settings_.capFor(placementId);
  if (!cap) return false;
  json caps = readCaps();
  auto it = caps.find(std::string(placementId));
  if (it == caps.end() || !it->is_object()) return false;
  int64_t now = localUnixTime();
  int64_t day = it->value("day", int64_t(0)), last = it->value("last", int64_t(0));
  int count = it->value("count", 0);
  if (cap->perDay > 0 && day == localDay(now) && count >= cap->perDay) return true;
  // A clock set back before the last impression does not hold the placement shut.
  if (cap->pacingSeconds > 0 && now >= last && double(now - last) < cap->pacingSeconds) return true;
  return false;
}

// Called when a video begins, so a show that fails while waiting for pictures uses up nothing. The
// first impression of a new local day starts the entry over, giving a count of 1.
void HouseAdNetwork::recordImpression(const std::string& placementId) {
  json caps = readCaps();
  int64_t now = localUnixTime();
  json& entry = caps[placementId];
  if (!entry.is_object() || entry.value("day", int64_t(-1)) != localDay(now))
    entry = json{{"day", localDay(now)}, {"count", 0}, {"last", 0}};
  entry["count"] = entry.value("count", 0) + 1;
  entry["last"] = now;
  prefs().setString(kCapsPref, caps.dump());
}

void HouseAdNetwork::setAvailable(bool on, bool always) {
  // Repeats of the same state are dropped, except before the first report and when the caller
  // insists, as finishLoad() does for each new ad.
  if (available_ == on && availabilityReported_ && !always) return;
  available_ = on;
  availabilityReported_ = true;
  if (on) {
    AdInfo info = currentInfo();
    post([info](const AdListener& l) {
      if (l.onAvailable) l.onAvailable(info);
    });
  } else {
    post([](const AdListener& l) {
      if (l.onUnavailable) l.onUnavailable();
    });
  }
}

// There is one due time, so a new call replaces a pending one. A negative delay means the next
// tick.
void HouseAdNetwork::startLoad(double delaySeconds) {
  loadDueAt_ = gameTime().realtimeSinceStartup() + std::max(0.0, delaySeconds);
}

void HouseAdNetwork::tick(double realNow) {
  if (loadDueAt_ && realNow >= *loadDueAt_) {
    // Cleared before the load, because finishLoad() may set a new due time for its retry, and
    // clearing afterwards would lose it.
    loadDueAt_.reset();
    finishLoad();
  }
  if (showing_ && !opened_ && !ended_ && shownPictures_) {
    // Failure is checked before the count, so one missing picture ends the show without waiting
    // for the rest.
    if (shownPictures_->failed) {
      // A creative whose pictures do not arrive is not offered again in this run.
      if (shown_) brokenCreatives_.insert(shown_->creative.id);
      endShow(true, "the creative " + (shown_ ? shown_->creative.id : std::string()) + " could not be shown");
    } else if (shownPictures_->pending == 0) {
      beginVideo();
    } else if (realNow - showStartedAt_ >= kCreativeWaitSeconds) {
      // Unlike a failed picture, a timeout does not mark the creative as broken, so it can be
      // picked again.
      endShow(true, "the creative's pictures did not arrive in time");
    }
  }
}

void HouseAdNetwork::finishLoad() {
  if (!initialized_ || showing_) return;
  auto pattern = fillPattern();
  // The pattern repeats over the attempts: with {1, 0} the first load fills, the second does not
  // and the third does again.
  int fill = pattern[size_t(loadAttempts_) % pattern.size()];
  ++loadAttempts_;
  // These pointers lead into the settings and server lists, so the pool must not be kept beyond
  // this call.
  std::vector<const AdCreative*> pool;
  for (auto& c : settings_.creatives)
    if (!brokenCreatives_.count(c.id)) pool.push_back(&c);
  for (auto& c : serverCreatives_)
    if (!brokenCreatives_.count(c.id)) pool.push_back(&c);
  // A planned miss and having nothing to serve are handled alike: no ad, and another try after the
  // retry delay.
  if (!fill || pool.empty() || settings_.instances.empty()) {
    loaded_.reset();
    setAvailable(false, loadAttempts_ == 1);
    startLoad(settings_.retrySeconds);
    return;
  }
  const auto& instance = settings_.instances[size_t(random_.range(0, int(settings_.instances.size())))];
  const AdCreative& creative = *pool[size_t(random_.range(0, int(pool.size())))];
  // Stored before setAvailable(), which reads the instance and the revenue from it. Availability
  // is reported even if pictures are still on their way; the show does the waiting.
  loaded_ = Loaded{instance, creative};
  prefetch(creative);
  setAvailable(true, true);
}

void HouseAdNetwork::prefetch(const AdCreative& creative) {
  // The callbacks share ownership of this record, so pictures that arrive after a newer load land
  // in their own old record and not in the new one.
  auto pics = std::make_shared<CreativePictures>();
  loadedPictures_ = pics;
  auto paths = creative.pictures();
  // The full count is set before the first request, because done() can run at once. Counting up as
  // requests go out could reach zero early and start a video with pictures missing.
  pics->pending = int(paths.size());
  for (const auto& path : paths) {
    auto done = [pics, path](std::shared_ptr<Sprite> s) {
      if (!s) pics->failed = true;
      pics->sprites.emplace_back(path, std::move(s));
      --pics->pending;
    };
    if (!creative.fromServer) {
      done(builtInPicture(path));
    } else if (pictures_) {
      pictures_(path, true, done);
    } else {
      done(nullptr);
    }
  }
}

AdInfo HouseAdNetwork::currentInfo() const {
  AdInfo info;
  info.adNetwork = settings_.network;
  info.adUnit = kRewardedVideoUnit;
  // During a show the info describes the shown ad, otherwise the loaded one, so callers must ask
  // before they clear either.
  const auto& l = showing_ ? shown_ : loaded_;
  if (l) {
    info.instanceName = l->instance.name;
    // eCPM is the price of a thousand impressions, so 12 gives 0.012 for this one. Without it the
    // revenue stays absent rather than zero.
    if (l->instance.ecpm) info.revenue = *l->instance.ecpm / 1000.0;
  }
  info.placement = showPlacement_;
  return info;
}

void HouseAdNetwork::showRewardedVideo(std::string_view placementId) {
  // A refused show changes no state: a loaded video stays loaded, and a video on screen carries
  // on.
  auto fail = [this, id = std::string(placementId)](std::string error) {
    AdInfo info;
    info.adNetwork = settings_.network;
    info.adUnit = kRewardedVideoUnit;
    info.placement = id;
    logInfo("house ads: show failed for ", id, ": ", error);
    post([error, info](const AdListener& l) {
      if (l.onShowFailed) l.onShowFailed(error, info);
    });
  };
  if (!initialized_) return fail("the network is not started");
  if (showing_) return fail("another video is on screen");
  if (!loaded_) return fail("no video is loaded");
  if (isPlacementCapped(placementId)) return fail("the placement is capped");

  showing_ = true;
  ended_ = false;
  opened_ = false;
  rewarded_ = false;
  showPlacement_ = std::string(placementId);
  // A moved-from optional still holds a value, so the reset after this is what really empties
  // loaded_.
  shown_ = std::move(loaded_);
  loaded_.reset();
  shownPictures_ = std::move(loadedPictures_);
  showStartedAt_ = gameTime().realtimeSinceStartup();
  setAvailable(false);
  if (pauseGame_) {
    // The earlier state is remembered, so a game that was already paused stays paused after the
    // ad, and music that was silent is not started.
    gameWasPaused_ = gameTime().paused();
    gameTime().setPaused(true);
    musicWasPlaying_ = audio().musicPlaying();
    if (musicWasPlaying_) audio().pauseMusic();
  }
  ensureDriver();
  AdVideoOverlay::Callbacks cb;
  cb.rewardTime = [this, alive = alive_] {
    if (*alive) onVideoRewardTime();
  };
  cb.skipped = [this, alive = alive_] {
    if (*alive) onVideoSkipped();
  };
  cb.closed = [this, alive = alive_] {
    if (*alive) onVideoClosed();
  };
  cb.gone = [this, alive = alive_] {
    if (*alive) onOverlayGone();
  };
  overlay_ = &AdVideoOverlay::open(*driver_, settings_.videoSeconds, settings_.skipAfterSeconds, std::move(cb)).node();
  // Keeps overlay_ from dangling if something else destroys the node while it is up.
  overlayListener_ = overlay_->destroyListeners.add([this, alive = alive_](Node&) {
    if (*alive) overlay_ = nullptr;
  });
  // The pictures may all be there already: start at once rather than a frame later.
  tick(showStartedAt_);
}

void HouseAdNetwork::beginVideo() {
  // From here on, losing the overlay ends the show as closed instead of failed.
  opened_ = true;
  std::map<std::string, std::shared_ptr<Sprite>> pics;
  for (auto& [path, s] : shownPictures_->sprites) pics[path] = s;
  if (overlay_)
    if (auto* o = overlay_->getComponent<AdVideoOverlay>()) o->play(shown_->creative, pics, shown_->creative.title);
  recordImpression(showPlacement_);
  AdInfo info = currentInfo();
  ImpressionData data{settings_.platform, info};
  post([info](const AdListener& l) {
    if (l.onOpened) l.onOpened(info);
  });
  post([data](const AdListener& l) {
    if (l.onImpression) l.onImpression(data);
  });
}

void HouseAdNetwork::onVideoRewardTime() {
  // Grants at most one reward per show, and none after the show has ended. The video stays up
  // until the player closes it.
  if (!showing_ || ended_ || rewarded_) return;
  rewarded_ = true;
  AdInfo info = currentInfo();
  post([info](const AdListener& l) {
    if (l.onRewarded) l.onRewarded(info);
  });
}

// A skip ends as a normal close. The player goes unpaid because the overlay offers Skip only
// before the reward time, so no onRewarded was posted.
void HouseAdNetwork::onVideoSkipped() { endShow(false, ""); }
void HouseAdNetwork::onVideoClosed() { endShow(false, ""); }

void HouseAdNetwork::onOverlayGone() {
  overlay_ = nullptr;
  // Taken down from outside (a reset of the tree): the show still ends once, never hangs.
  if (showing_ && !ended_) endShow(!opened_, "the video was taken off the screen");
}

// The single way out of a show that has begun; ended_ turns a second call into a no-op, so just
// one closing report is posted.
void HouseAdNetwork::endShow(bool failed, const std::string& error) {
  if (!showing_ || ended_) return;
  ended_ = true;
  // Taken before showing_ and shown_ are cleared, or the report would lose its instance and
  // revenue.
  AdInfo info = currentInfo();
  if (overlay_) {
    // The listener comes off and dismiss() keeps quiet, so taking the overlay down here does not
    // come back through onOverlayGone().
    overlay_->destroyListeners.remove(overlayListener_);
    if (auto* o = overlay_->getComponent<AdVideoOverlay>()) o->dismiss();
    overlay_ = nullptr;
  }
  if (pauseGame_) {
    gameTime().setPaused(gameWasPaused_);
    if (musicWasPlaying_) audio().resumeMusic();
    musicWasPlaying_ = false;
  }
  showing_ = false;
  shown_.reset();
  shownPictures_.reset();
  if (failed) {
    logInfo("house ads: show failed for ", info.placement, ": ", error);
    post([error, info](const AdListener& l) {
      if (l.onShowFailed) l.onShowFailed(error, info);
    });
  } else {
    post([info](const AdListener& l) {
      if (l.onClosed) l.onClosed(info);
    });
  }
  // The next video loads by itself.
  startLoad(settings_.loadSeconds);
}

// ---------------------------------------------------------------- the installed mediation

namespace {
std::unique_ptr<AdMediation>& installed() {
  static std::unique_ptr<AdMediation> m;
  return m;
}
}  // namespace

AdMediation& mediation() {
  if (!installed()) installed() = std::make_unique<HouseAdNetwork>();
  return *installed();
}

// The previous mediation is destroyed by the assignment. Passing null leaves the slot empty, and
// the call below then makes a house network.
AdMediation& installMediation(std::unique_ptr<AdMediation> m) {
  installed() = std::move(m);
  return mediation();
}

void resetMediation() { installed().reset(); }

// Null when another kind of mediation is installed. With none installed, asking creates the house
// network.
HouseAdNetwork* houseNetwork() { return dynamic_cast<HouseAdNetwork*>(&mediation()); }

}  // namespace eng::ads
