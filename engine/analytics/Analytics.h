#pragma once
// The analytics back end. Three channels stand in for the services the game reports to (the
// analytics service, the attribution service, the social-network SDK). Each call becomes one
// record in a durable queue (SQLite in the data folder) and one readable debug-log line; the queue
// uploads records in batches to the content server's collector
// (POST <collector url>?channel=<name>, body: a JSON array), retrying with exponential back-off.
// Offline play loses nothing: records wait in the queue for the next upload.
// Main thread only; callbacks run in the frame loop.
#include <nlohmann/json.hpp>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/net/Http.h"

struct sqlite3;

namespace eng {

enum class AnalyticsChannel { Analytics, Attribution, Social };
// "analytics", "attribution", "social": the collector's channel names.
std::string_view channelName(AnalyticsChannel channel);

// One named, typed event parameter; value() is its text form.
struct AnalyticsParam {
  enum class Type { Text, Double, Int };
  std::string key;
  Type type = Type::Text;
  std::string text;
  double number = 0;
  std::int64_t integer = 0;

  static AnalyticsParam ofText(std::string key, std::string value);
  static AnalyticsParam ofDouble(std::string key, double value);
  static AnalyticsParam ofInt(std::string key, std::int64_t value);
  std::string value() const;
};

// Where the channels' records go.
class AnalyticsSink {
public:
  virtual ~AnalyticsSink() = default;
  virtual void record(AnalyticsChannel channel, nlohmann::json record) = 0;
};

// The durable queue and its uploader.
class AnalyticsQueue : public AnalyticsSink {
public:
  struct Options {
    std::filesystem::path file;  // empty: memory only (tests, or no writable data folder)
    HttpClient* http = nullptr;  // nullptr: eng::http()
    // The collector address; empty: endpoints().collectorUrl at each upload.
    std::string collectorUrl;
    // Seconds on any monotonic scale: the back-off runs on it, so tests drive it by hand.
    std::function<double()> clock;
    std::size_t batchSize = 50;
    double firstRetrySeconds = 2;
    double maxRetrySeconds = 300;
  };
  // Adds fields to a record of one channel just before it leaves the device (never stored, never
  // logged): how the attribution channel attaches its tokens.
  using UploadDecorator = std::function<void(nlohmann::json& record)>;

  explicit AnalyticsQueue(Options options);
  ~AnalyticsQueue() override;
  AnalyticsQueue(const AnalyticsQueue&) = delete;
  AnalyticsQueue& operator=(const AnalyticsQueue&) = delete;

  void record(AnalyticsChannel channel, nlohmann::json record) override;
  // The frame hook: starts the next batch upload when one is due and the device has a network.
  void update();

  void setUploadDecorator(AnalyticsChannel channel, UploadDecorator decorator);
  void setUploadHeaders(AnalyticsChannel channel, std::vector<std::string> headers);

  // Small persistent facts of the channels (e.g. the attribution already reported).
  std::optional<std::string> meta(std::string_view key) const;
  void setMeta(std::string_view key, std::string_view value);

  std::size_t pendingCount() const;  // records waiting for upload
  std::size_t rejectedCount() const; // records the collector refused for good (kept, not retried)
  bool uploading() const { return uploading_; }
  int consecutiveFailures() const { return failures_; }
  double nextAttemptTime() const { return nextAttempt_; }
  double now() const { return clock_(); }

private:
  bool openFile(const std::filesystem::path& file, bool* damaged = nullptr);
  void finishUpload(const std::vector<std::int64_t>& ids, AnalyticsChannel channel, const HttpResponse& r);
  void deleteIds(const std::vector<std::int64_t>& ids);

  Options options_;
  std::function<double()> clock_;
  sqlite3* db_ = nullptr;
  bool uploading_ = false;
  int failures_ = 0;
  double nextAttempt_ = 0;
  // After the collector refuses a batch, that many uploads go one record at a time to find the
  // record it refuses; the others still go through.
  std::size_t probeRemaining_ = 0;
  UploadDecorator decorators_[3];
  std::vector<std::string> headers_[3];
  HttpOwner requests_;
};

// The analytics service: user id, events with ordered typed parameters, user properties.
class AnalyticsService {
public:
  explicit AnalyticsService(AnalyticsSink& sink) : sink_(sink) {}
  // Every later event and property carries it.
  void setUserId(std::string userId);
  const std::string& userId() const { return userId_; }
  void logEvent(std::string_view name, const std::vector<AnalyticsParam>& params = {});
  void setUserProperty(std::string_view name, std::string_view value);

private:
  AnalyticsSink& sink_;
  std::string userId_;
};

// Deployment settings of the attribution service. Secrets: they never reach a log or the queue.
struct AttributionSettings {
  std::string appToken;
  // (event name, token) rows; for a name listed twice the last row wins, a missing name has "".
  std::vector<std::pair<std::string, std::string>> eventTokens;
  // The attribution service's identifier of the ad mediation platform (ad revenue source).
  std::string adRevenueSource;
  std::string environment = "production";

  std::string tokenFor(std::string_view eventName) const;
  // From a JSON settings text: {"app_token": ..., "event_tokens": [[name, token], ...] or
  // {name: token}, "ad_revenue_source": ..., "environment": ...}. Missing fields stay empty.
  static AttributionSettings fromJson(std::string_view text);
};

struct Attribution {
  std::string network;
  std::string campaign;
};

// The attribution service: start with the attribution-changed callback, events with partner
// parameters, ad revenue.
class AttributionService {
public:
  AttributionService(AnalyticsQueue& queue, AttributionSettings settings);
  ~AttributionService() { *alive_ = false; }
  AttributionService(const AttributionService&) = delete;
  AttributionService& operator=(const AttributionService&) = delete;
  // Starts the service; onAttributionChanged runs (on the main thread) when the install's
  // attribution becomes known or changes: once, on the first start of an install.
  void start(std::function<void(const Attribution&)> onAttributionChanged);
  bool started() const { return started_; }
  void trackEvent(std::string_view eventName, const std::vector<std::pair<std::string, std::string>>& partnerParams = {});
  void trackAdRevenue(std::string_view network, double revenue, std::string_view unit, std::string_view placement,
                      std::string_view currency = "USD");
  const AttributionSettings& settings() const { return settings_; }

private:
  AnalyticsQueue& queue_;
  AttributionSettings settings_;
  bool started_ = false;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// The social-network SDK: start with a completion callback, app activation, app events, purchases.
class SocialSdk {
public:
  explicit SocialSdk(AnalyticsSink& sink) : sink_(sink) {}
  ~SocialSdk() { *alive_ = false; }
  SocialSdk(const SocialSdk&) = delete;
  SocialSdk& operator=(const SocialSdk&) = delete;
  bool isInitialized() const { return initialized_; }
  // done(true) on the main thread once the SDK is ready.
  void initialize(std::function<void(bool ok)> done);
  void activateApp();
  void logAppEvent(std::string_view name);
  void logPurchase(double amount, std::string_view currency, const std::vector<AnalyticsParam>& params = {});

private:
  AnalyticsSink& sink_;
  bool initialized_ = false;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// The three channels over one queue: what the app creates once and the game reaches through
// eng::analytics().
class AnalyticsBackend {
public:
  AnalyticsBackend(AnalyticsQueue::Options options, AttributionSettings settings);
  AnalyticsQueue& queue() { return queue_; }
  AnalyticsService& analytics() { return analytics_; }
  AttributionService& attribution() { return attribution_; }
  SocialSdk& social() { return social_; }

private:
  AnalyticsQueue queue_;
  AnalyticsService analytics_;
  AttributionService attribution_;
  SocialSdk social_;
};

// The queue file's name inside the data folder.
inline constexpr std::string_view kAnalyticsFileName = "analytics.sqlite";
// The back end for a data folder (the queue in kAnalyticsFileName).
std::unique_ptr<AnalyticsBackend> openAnalytics(const std::filesystem::path& dataDir, AttributionSettings settings,
                                                HttpClient* http = nullptr);

// The installed back end; until one is installed, a memory-only one answers.
AnalyticsBackend& analytics();
AnalyticsBackend& installAnalytics(std::unique_ptr<AnalyticsBackend> backend);
// The frame loop calls this once per frame.
void updateAnalytics();

// One readable line for a record: "analytics: event items_submitted topic_value=Summer item=12".
std::string describeRecord(AnalyticsChannel channel, const nlohmann::json& record);

}  // namespace eng
