/*
 * Answers settings by key from two maps, the activated values first and the registered defaults
 * second. The constructor fills the activated map from the saved file. After that, fetch() parses
 * a server answer into pending_, and activate() moves it over the activated map, lays the pinned
 * values on top and writes the file. Server answers and the saved file go through the same parser,
 * so both follow the same rules.
 */
#include "engine/config/RemoteConfig.h"

#include <nlohmann/json.hpp>

#include <charconv>
#include <chrono>
#include <cmath>

#include "engine/core/Log.h"
#include "engine/core/MainThread.h"
#include "engine/core/Resources.h"
#include "engine/core/ServiceSlot.h"
#include "engine/net/Endpoints.h"

namespace eng {

namespace {

using Values = std::map<std::string, std::string, std::less<>>;

double wallSeconds() {
  using namespace std::chrono;
  return duration<double>(system_clock::now().time_since_epoch()).count();
}

// A settings object from the server or the saved file; nullopt when it is not a JSON object.
// Values that are not texts (a number, a nested table) keep their JSON text, which is what a
// reader of that key parses anyway.
std::optional<Values> parseValues(std::string_view text, std::string* why) {
  nlohmann::json j = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (j.is_discarded()) {
    *why = "not JSON";
    return std::nullopt;
  }
  if (!j.is_object()) {
    *why = concat("a JSON ", j.type_name(), ", not an object");
    return std::nullopt;
  }
  Values out;
  for (auto& [key, value] : j.items()) {
    // A null entry is dropped, so its key falls through to the registered default instead of
    // answering the text "null".
    if (value.is_null()) continue;
    // A JSON 2.5 is kept as the text "2.5", which getNumber reads back as 2.5; true becomes
    // "true", which reads as 0.
    out[key] = value.is_string() ? value.get<std::string>() : value.dump();
  }
  return out;
}

}  // namespace

double parseSettingNumber(std::string_view text) {
  auto isSpace = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
  while (!text.empty() && isSpace(text.front())) text.remove_prefix(1);
  while (!text.empty() && isSpace(text.back())) text.remove_suffix(1);
  // from_chars takes a minus sign but no plus, so "+5" would read as 0 without this step.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return 0;
  double value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The number must use up the whole text: "12px" stops at the p and gives 0. from_chars also
  // accepts "inf" and "nan", which the isfinite test turns into 0.
  if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) return 0;
  return value;
}

RemoteConfig::RemoteConfig(std::filesystem::path dataDir, HttpClient* client)
    : dataDir_(std::move(dataDir)), http_(client), clock_(wallSeconds) {
  load();
}

void RemoteConfig::load() {
  if (dataDir_.empty()) return;
  auto text = readFileText(dataDir_ / kFileName);
  if (!text) return;  // first run
  std::string why;
  auto values = parseValues(*text, &why);
  if (!values) {
    // The next activation rewrites the file; until then the defaults answer.
    logWarning("remote config: ignoring the saved settings (", why, ")");
    return;
  }
  activated_ = std::move(*values);
}

bool RemoteConfig::save() const {
  if (dataDir_.empty()) return true;
  nlohmann::json j = nlohmann::json::object();
  for (const auto& [k, v] : activated_) j[k] = v;
  return writeFileAtomic(dataDir_ / kFileName, j.dump());
}

void RemoteConfig::fetch(double cacheAgeSeconds, std::function<void(bool)> done) {
  // lastFetchTime_ is set only by a successful fetch and is not saved, so the first fetch of a run
  // goes to the network. With an age of 60, a success 45 seconds ago still counts as fresh and one
  // 60 seconds ago does not.
  if (cacheAgeSeconds > 0 && lastFetchTime_ && clock_() - *lastFetchTime_ < cacheAgeSeconds) {
    // Still fresh: answer on the main thread like a real fetch would.
    postToMainThread([done = std::move(done)] {
      if (done) done(true);
    });
    return;
  }
  HttpClient& client = http_ ? *http_ : http();
  std::string url = url_.empty() ? endpoints().configUrl : url_;
  client.getText(
      url,
      [this, done = std::move(done)](bool ok, std::string text) {
        std::string why = "request failed";
        std::optional<Values> values;
        if (ok) values = parseValues(text, &why);
        if (!values) {
          logWarning("remote config: fetch failed (", why, "); keeping the current settings");
          if (done) done(false);
          return;
        }
        // Values fetched earlier but not yet activated are replaced, not merged.
        pending_ = std::move(*values);
        lastFetchTime_ = clock_();
        if (done) done(true);
      },
      {}, &requests_);
}

bool RemoteConfig::activate() {
  if (!pending_) return false;
  // The whole map is replaced, so a key the new answer lacks goes back to its default unless it is
  // pinned.
  activated_ = std::move(*pending_);
  pending_.reset();
  // Runs after the replacement and before the save, so pins win over fetched values and reach the
  // file too.
  for (const auto& [k, v] : pinned_) activated_[k] = v;
  if (!save()) logWarning("remote config: the activated settings could not be saved; this run still uses them");
  return true;
}

void RemoteConfig::setActivatedValue(std::string key, std::string value) {
  activated_[key] = value;
  pinned_[std::move(key)] = std::move(value);
  if (!save()) logWarning("remote config: the settings could not be saved; this run still uses them");
}

RemoteConfig::Source RemoteConfig::source(std::string_view key) const {
  if (activated_.find(key) != activated_.end()) return Source::Remote;
  if (defaults_.find(key) != defaults_.end()) return Source::Default;
  return Source::None;
}

std::string RemoteConfig::getString(std::string_view key) const {
  // An activated empty text still wins over the default; only a missing key falls through.
  if (auto it = activated_.find(key); it != activated_.end()) return it->second;
  if (auto it = defaults_.find(key); it != defaults_.end()) return it->second;
  return {};
}

double RemoteConfig::getNumber(std::string_view key) const { return parseSettingNumber(getString(key)); }

namespace {
// Without an install: the service with no settings folder (nothing is kept between runs).
std::unique_ptr<RemoteConfig> unsavedConfig() { return std::make_unique<RemoteConfig>(std::filesystem::path()); }
}  // namespace
using ConfigSlot = ServiceSlot<RemoteConfig, unsavedConfig>;

RemoteConfig& remoteConfig() { return ConfigSlot::get(); }

RemoteConfig& installRemoteConfig(std::unique_ptr<RemoteConfig> config) { return ConfigSlot::install(std::move(config)); }

}  // namespace eng
