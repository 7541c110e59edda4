#pragma once
// The remote configuration client: GET <config url> answers a JSON object of key -> text. A fetch
// only stores the values as pending; activate() makes them the answers and saves them in the data
// folder, so the next run answers them before its own fetch. Keys without an activated value answer
// the registered defaults. Works offline: the service stays available and answers what it has.
// Main thread only; fetch callbacks run in the frame loop.
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "engine/net/Http.h"

namespace eng {

class RemoteConfig {
public:
  enum class Source { None, Default, Remote };
  static constexpr int kAvailable = 0;

  // dataDir holds the activated values; an empty path keeps them in memory only.
  explicit RemoteConfig(std::filesystem::path dataDir, HttpClient* client = nullptr);
  ~RemoteConfig() = default;
  RemoteConfig(const RemoteConfig&) = delete;
  RemoteConfig& operator=(const RemoteConfig&) = delete;

  // The address to fetch; until set, the current endpoints().configUrl at each fetch.
  void setUrl(std::string url) { url_ = std::move(url); }
  // Wall-clock seconds, for the fetch cache age (tests drive it).
  void setClock(std::function<double()> clock) { clock_ = std::move(clock); }

  // 0 when the service can be used on this device (it can, also offline); another status when
  // it has been switched off (setAvailability, for the app's switches and tests).
  int checkAvailability() const { return availability_; }
  void setAvailability(int status) { availability_ = status; }

  // Replaces the registered defaults.
  void setDefaults(const std::map<std::string, std::string>& defaults) {
    defaults_ = {defaults.begin(), defaults.end()};
  }

  // Fetches unless the last successful fetch is younger than cacheAgeSeconds (0: always fetch).
  // done(true) when values are pending (or still fresh); done(false) on any failure, which
  // changes nothing. The callback never runs once this object is gone.
  void fetch(double cacheAgeSeconds, std::function<void(bool ok)> done);
  // Makes the fetched values the answers and saves them. False when nothing was pending.
  bool activate();
  bool hasPending() const { return pending_.has_value(); }
  // One value as if it had been fetched and activated (saved with the others); it keeps answering
  // through later activations of this object, so a test or a script can pin a setting for a run.
  void setActivatedValue(std::string key, std::string value);

  // The activated value, else the registered default, else "".
  std::string getString(std::string_view key) const;
  // getString read as a number; text that is not wholly a number reads as 0.
  double getNumber(std::string_view key) const;
  bool has(std::string_view key) const { return source(key) != Source::None; }
  Source source(std::string_view key) const;
  const std::map<std::string, std::string, std::less<>>& activatedValues() const { return activated_; }

  // The file the activated values live in.
  static constexpr std::string_view kFileName = "remote_config.json";

private:
  void load();
  bool save() const;

  std::filesystem::path dataDir_;
  HttpClient* http_;
  std::string url_;
  std::function<double()> clock_;
  int availability_ = kAvailable;
  std::map<std::string, std::string, std::less<>> defaults_;
  std::map<std::string, std::string, std::less<>> activated_;
  std::optional<std::map<std::string, std::string, std::less<>>> pending_;
  std::map<std::string, std::string, std::less<>> pinned_;  // setActivatedValue
  std::optional<double> lastFetchTime_;
  HttpOwner requests_;  // declared last: cancels a fetch in flight before the maps go away
};

// The service the game uses; until one is installed (the app does at start-up), a memory-only one
// over eng::http() answers.
RemoteConfig& remoteConfig();
RemoteConfig& installRemoteConfig(std::unique_ptr<RemoteConfig> config);

// Parses one settings value as a number the way getNumber does (exposed for readers of other
// settings texts): surrounding spaces allowed, anything else makes it 0.
double parseSettingNumber(std::string_view text);

}  // namespace eng
