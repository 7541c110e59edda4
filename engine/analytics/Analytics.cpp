/*
 * Keeps analytics, attribution and social records in an SQLite queue until a collector has taken
 * them. The services build JSON records and hand them to AnalyticsQueue::record, which stores them
 * at once. Each call of update can send one batch of one channel over HTTP, and finishUpload then
 * deletes, marks or reschedules it by the reply. A row is deleted only after a good reply, so with
 * a queue file unsent records outlive a restart. AnalyticsBackend owns the one queue that its
 * three services share, and a service slot holds the backend for the program.
 */
#include "engine/analytics/Analytics.h"

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cmath>

#include "engine/core/Log.h"
#include "engine/core/MainThread.h"
#include "engine/core/ServiceSlot.h"
#include "engine/net/Endpoints.h"
#include "engine/store/SqlitePrefStore.h"
#include "engine/store/SqliteSetup.h"

namespace eng {

namespace {

// Steady time drives the retry schedule: it does not jump when the device's clock is set, so a
// pending nextAttempt_ is neither skipped nor pushed far away.
double steadySeconds() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// Calendar time in seconds since 1970, for a record's "time", which must still mean something to
// the collector in a later run.
double wallSeconds() {
  using namespace std::chrono;
  return duration<double>(system_clock::now().time_since_epoch()).count();
}

int channelIndex(AnalyticsChannel c) { return static_cast<int>(c); }

// Compares against channelName, so the spelling stored in the queue file is defined in one place.
// A new channel has to be added to this list as well, or its rows read back as unknown.
std::optional<AnalyticsChannel> channelFromName(std::string_view name) {
  for (auto c : {AnalyticsChannel::Analytics, AnalyticsChannel::Attribution, AnalyticsChannel::Social})
    if (channelName(c) == name) return c;
  return std::nullopt;
}

// An array of objects rather than one object, so the order of the parameters and repeated keys
// survive. The type is written out because a JSON number alone does not tell a double from an int.
nlohmann::json paramsJson(const std::vector<AnalyticsParam>& params) {
  nlohmann::json out = nlohmann::json::array();
  for (const auto& p : params) {
    nlohmann::json j;
    j["key"] = p.key;
    switch (p.type) {
      case AnalyticsParam::Type::Text: j["type"] = "text"; j["value"] = p.text; break;
      case AnalyticsParam::Type::Double: j["type"] = "double"; j["value"] = p.number; break;
      case AnalyticsParam::Type::Int: j["type"] = "int"; j["value"] = p.integer; break;
    }
    out.push_back(std::move(j));
  }
  return out;
}

std::string plainText(const nlohmann::json& v) { return v.is_string() ? v.get<std::string>() : v.dump(); }

// True for refusals that will never succeed however often the batch is sent again.
bool isPermanentRefusal(int status) { return status >= 400 && status < 500 && status != 408 && status != 429; }

// Owns one prepared statement, so each early return in the callers still finalizes it. st is null
// when there is no database or the SQL does not prepare; finalizing null does nothing, and callers
// test the bool first where it matters.
struct Statement {
  sqlite3_stmt* st = nullptr;
  Statement(sqlite3* db, const char* sql) {
    if (db && sqlite3_prepare_v2(db, sql, -1, &st, nullptr) != SQLITE_OK) {
      logWarning("analytics: ", sql, ": ", sqlite3_errmsg(db));
      st = nullptr;
    }
  }
  ~Statement() { sqlite3_finalize(st); }
  explicit operator bool() const { return st != nullptr; }
};

}  // namespace

std::string_view channelName(AnalyticsChannel channel) {
  switch (channel) {
    case AnalyticsChannel::Analytics: return "analytics";
    case AnalyticsChannel::Attribution: return "attribution";
    case AnalyticsChannel::Social: return "social";
  }
  return "analytics";
}

// The three makers fill only the field that belongs to their type; readers must look at type
// before they pick a field.
AnalyticsParam AnalyticsParam::ofText(std::string key, std::string value) {
  AnalyticsParam p;
  p.key = std::move(key);
  p.type = Type::Text;
  p.text = std::move(value);
  return p;
}

AnalyticsParam AnalyticsParam::ofDouble(std::string key, double value) {
  AnalyticsParam p;
  p.key = std::move(key);
  p.type = Type::Double;
  p.number = value;
  return p;
}

// Whole numbers have their own field because a double cannot hold all of them above 2^53:
// 9007199254740993 would come back as 9007199254740992.
AnalyticsParam AnalyticsParam::ofInt(std::string key, std::int64_t value) {
  AnalyticsParam p;
  p.key = std::move(key);
  p.type = Type::Int;
  p.integer = value;
  return p;
}

std::string AnalyticsParam::value() const {
  switch (type) {
    case Type::Text: return text;
    case Type::Double: return concat(number);
    case Type::Int: return std::to_string(integer);
  }
  return text;
}

// Builds the one-line log form: type and name come first, then the remaining keys as key=value,
// with "time" left out. An event "level_up" with the parameter level 3 reads "analytics: event
// level_up level=3".
std::string describeRecord(AnalyticsChannel channel, const nlohmann::json& record) {
  std::string line = concat(channelName(channel), ":");
  auto add = [&](std::string_view k, const nlohmann::json& v) { line += concat(" ", k, "=", plainText(v)); };
  if (record.contains("type")) line += " " + plainText(record["type"]);
  for (const char* nameKey : {"name", "event"})
    if (record.contains(nameKey)) line += " " + plainText(record[nameKey]);
  for (const auto& [k, v] : record.items()) {
    if (k == "type" || k == "name" || k == "event" || k == "time") continue;
    if ((k == "params" || k == "partner_params") && v.is_array()) {
      for (const auto& p : v) {
        // Two shapes occur: paramsJson writes objects with "key" and "value", trackEvent writes
        // [key, value] pairs. An entry of another shape is left out of the line.
        if (p.is_object() && p.contains("key")) add(plainText(p["key"]), p.value("value", nlohmann::json()));
        else if (p.is_array() && p.size() == 2) add(plainText(p[0]), p[1]);
      }
      continue;
    }
    add(k, v);
  }
  return line;
}

// --- queue ---------------------------------------------------------------------------------------

AnalyticsQueue::AnalyticsQueue(Options options)
    : options_(std::move(options)), clock_(options_.clock ? options_.clock : steadySeconds) {
  // A size of 0 would become LIMIT 0 in update, which selects nothing, so no record would ever be
  // sent.
  if (options_.batchSize == 0) options_.batchSize = 1;
  bool opened = false;
  if (!options_.file.empty()) {
    std::error_code ec;
    if (options_.file.has_parent_path()) std::filesystem::create_directories(options_.file.parent_path(), ec);
    bool damaged = false;
    opened = openFile(options_.file, &damaged);
    // The file is moved away only when openFile found it damaged, not when it was merely locked.
    // The second attempt then creates a fresh file, and its failure is final.
    if (!opened && damaged && moveDamagedStoreAside(options_.file)) opened = openFile(options_.file);
    if (!opened) logError("analytics: no queue file at ", options_.file.string(), "; this run queues in memory");
  }
  // The last resort keeps the rest of the code working on a real database, but whatever is still
  // queued ends with the run.
  if (!opened) openFile(":memory:");
  nextAttempt_ = clock_();
}

bool AnalyticsQueue::openFile(const std::filesystem::path& file, bool* damaged) {
  if (db_) sqlite3_close(db_);
  db_ = nullptr;
  if (sqlite3_open_v2(file.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
    // SQLite can hand out a handle even when opening fails, and it has to be closed as well.
    // damaged stays untouched here, so the caller does not move the file.
    sqlite3_close(db_);
    db_ = nullptr;
    return false;
  }
  sqlite3_busy_timeout(db_, 200);
  bool ok = false;
  {
    Statement check(db_, "PRAGMA quick_check");
    ok = check && sqlite3_step(check.st) == SQLITE_ROW &&
         std::string_view(reinterpret_cast<const char*>(sqlite3_column_text(check.st, 0))) == "ok";
  }
  // AUTOINCREMENT matters: ids go out as "seq", and without it an emptied table would start again
  // at 1, so new records could look like ones the collector already has.
  const char* schema =
      "CREATE TABLE IF NOT EXISTS records(id INTEGER PRIMARY KEY AUTOINCREMENT, channel TEXT NOT NULL,"
      " body TEXT NOT NULL, rejected INTEGER NOT NULL DEFAULT 0);"
      "CREATE TABLE IF NOT EXISTS meta(key TEXT PRIMARY KEY NOT NULL, value TEXT NOT NULL);";
  // Read before setUpSqliteStore runs, as further calls on the connection replace the last error.
  // The mask reduces an extended code to its primary one: 517, a form of busy, becomes 5,
  // SQLITE_BUSY.
  int code = sqlite3_errcode(db_) & 0xff;
  if (damaged) *damaged = !ok && code != SQLITE_BUSY && code != SQLITE_LOCKED;
  ok = ok && setUpSqliteStore(db_, schema);
  if (!ok) {
    logWarning("analytics: the queue ", file.string(), " cannot be used: ", sqlite3_errmsg(db_));
    sqlite3_close(db_);
    db_ = nullptr;
  }
  return ok;
}

AnalyticsQueue::~AnalyticsQueue() {
  // The upload callback holds a plain this, so pending requests are cancelled before the database
  // closes and the members go.
  requests_.cancelAll();
  sqlite3_close(db_);
}

// A "time" set by the caller is kept; otherwise the moment of queueing counts, not that of the
// upload, which may come much later. Without a usable database the record is still logged and then
// dropped.
void AnalyticsQueue::record(AnalyticsChannel channel, nlohmann::json record) {
  if (!record.contains("time")) record["time"] = wallSeconds();
  logDebug(describeRecord(channel, record));
  Statement insert(db_, "INSERT INTO records(channel, body) VALUES(?1, ?2)");
  if (!insert) return;
  auto name = channelName(channel);
  // The replace handler swaps invalid UTF-8 for a substitute character where dump would otherwise
  // throw. body has to live until the step below, because SQLITE_STATIC makes SQLite read the
  // buffer in place.
  std::string body = record.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  sqlite3_bind_text(insert.st, 1, name.data(), static_cast<int>(name.size()), SQLITE_STATIC);
  sqlite3_bind_text(insert.st, 2, body.data(), static_cast<int>(body.size()), SQLITE_STATIC);
  if (sqlite3_step(insert.st) != SQLITE_DONE)
    logWarning("analytics: could not queue a ", name, " record: ", sqlite3_errmsg(db_));
}

// One decorator per channel; a second call replaces the first. It works on the copy that update
// parses for sending, so its additions do not reach the stored row.
void AnalyticsQueue::setUploadDecorator(AnalyticsChannel channel, UploadDecorator decorator) {
  decorators_[channelIndex(channel)] = std::move(decorator);
}

void AnalyticsQueue::setUploadHeaders(AnalyticsChannel channel, std::vector<std::string> headers) {
  headers_[channelIndex(channel)] = std::move(headers);
}

std::optional<std::string> AnalyticsQueue::meta(std::string_view key) const {
  Statement q(db_, "SELECT value FROM meta WHERE key = ?1");
  if (!q) return std::nullopt;
  sqlite3_bind_text(q.st, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
  if (sqlite3_step(q.st) != SQLITE_ROW) return std::nullopt;
  // The text is fetched before its byte count, and the count is passed on so that a value with a
  // zero byte inside is not cut short.
  return std::string(reinterpret_cast<const char*>(sqlite3_column_text(q.st, 0)), sqlite3_column_bytes(q.st, 0));
}

void AnalyticsQueue::setMeta(std::string_view key, std::string_view value) {
  Statement q(db_, "INSERT INTO meta(key, value) VALUES(?1, ?2) ON CONFLICT(key) DO UPDATE SET value = excluded.value");
  if (!q) return;
  sqlite3_bind_text(q.st, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
  sqlite3_bind_text(q.st, 2, value.data(), static_cast<int>(value.size()), SQLITE_STATIC);
  sqlite3_step(q.st);
}

// Leaves out refused rows, which stay in the table with rejected = 1 and are counted by
// rejectedCount instead.
std::size_t AnalyticsQueue::pendingCount() const {
  Statement q(db_, "SELECT count(*) FROM records WHERE rejected = 0");
  return q && sqlite3_step(q.st) == SQLITE_ROW ? static_cast<std::size_t>(sqlite3_column_int64(q.st, 0)) : 0;
}

std::size_t AnalyticsQueue::rejectedCount() const {
  Statement q(db_, "SELECT count(*) FROM records WHERE rejected = 1");
  return q && sqlite3_step(q.st) == SQLITE_ROW ? static_cast<std::size_t>(sqlite3_column_int64(q.st, 0)) : 0;
}

// Sends at most one batch per call and returns early when there is nothing to do. While an upload
// is under way its rows still have rejected = 0, so without the uploading_ test the next call
// would send them again.
void AnalyticsQueue::update() {
  if (uploading_ || !db_) return;
  HttpClient& client = options_.http ? *options_.http : http();
  // Offline is not a failure: no back-off builds up, and the upload starts once online again.
  if (!client.hasNetwork()) return;
  if (clock_() < nextAttempt_) return;

  // The channel of the oldest waiting record goes first, so records leave in the order made.
  std::optional<AnalyticsChannel> channel;
  {
    Statement q(db_, "SELECT channel FROM records WHERE rejected = 0 ORDER BY id LIMIT 1");
    if (!q || sqlite3_step(q.st) != SQLITE_ROW) return;
    channel = channelFromName(reinterpret_cast<const char*>(sqlite3_column_text(q.st, 0)));
  }
  if (!channel) {
    // Rows with an unknown channel are set aside, since the oldest of them would otherwise be
    // picked each time and block all later ones. This name list has to match channelFromName; a
    // channel listed here but not there would leave the queue stuck. Sending goes on with the next
    // call.
    sqlite3_exec(db_, "UPDATE records SET rejected = 1 WHERE channel NOT IN ('analytics','attribution','social')",
                 nullptr, nullptr, nullptr);
    return;
  }
  // After a refused batch records travel alone for a while, so that the collector's answer points
  // to a single one; see finishUpload.
  std::size_t limit = probeRemaining_ > 0 ? 1 : options_.batchSize;
  std::vector<std::int64_t> ids;
  nlohmann::json batch = nlohmann::json::array();
  {
    Statement q(db_, "SELECT id, body FROM records WHERE rejected = 0 AND channel = ?1 ORDER BY id LIMIT ?2");
    if (!q) return;
    auto name = channelName(*channel);
    sqlite3_bind_text(q.st, 1, name.data(), static_cast<int>(name.size()), SQLITE_STATIC);
    sqlite3_bind_int64(q.st, 2, static_cast<sqlite3_int64>(limit));
    while (sqlite3_step(q.st) == SQLITE_ROW) {
      std::int64_t id = sqlite3_column_int64(q.st, 0);
      auto* text = reinterpret_cast<const char*>(sqlite3_column_text(q.st, 1));
      nlohmann::json rec = nlohmann::json::parse(text ? text : "", nullptr, false);
      // A body that does not parse to an object is wrapped, not skipped: the batch stays a list of
      // objects, and the row can leave the queue like the others.
      if (rec.is_discarded() || !rec.is_object()) rec = nlohmann::json{{"unreadable", text ? text : ""}};
      rec["seq"] = id;  // lets the collector drop a batch it already stored when a reply was lost
      if (auto& decorate = decorators_[channelIndex(*channel)]) decorate(rec);
      batch.push_back(std::move(rec));
      ids.push_back(id);
    }
  }
  if (ids.empty()) return;

  std::string url = options_.collectorUrl.empty() ? endpoints().collectorUrl : options_.collectorUrl;
  // The channel joins a query that may already be there: "collect?v=1" becomes
  // "collect?v=1&channel=social", and plain "collect" gets "?channel=social".
  url += (url.find('?') == std::string::npos ? "?channel=" : "&channel=");
  url += channelName(*channel);
  HttpOptions opts;
  opts.timeoutMs = 20000;
  opts.maxBytes = 64 * 1024;
  opts.headers = headers_[channelIndex(*channel)];
  // Set before the post, so that the reply is what clears it, however early it comes.
  uploading_ = true;
  AnalyticsChannel ch = *channel;
  client.post(
      url, batch.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace), "application/json",
      [this, ids, ch](const HttpResponse& r) { finishUpload(ids, ch, r); }, std::move(opts), &requests_);
}

// One transaction for the whole batch saves a commit per row. If the commit fails, the rollback
// keeps the rows, and they go out again under the same "seq".
void AnalyticsQueue::deleteIds(const std::vector<std::int64_t>& ids) {
  sqlite3_exec(db_, "BEGIN", nullptr, nullptr, nullptr);
  Statement del(db_, "DELETE FROM records WHERE id = ?1");
  for (auto id : ids) {
    sqlite3_bind_int64(del.st, 1, id);
    sqlite3_step(del.st);
    sqlite3_reset(del.st);
  }
  if (sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) {
    logWarning("analytics: could not drop uploaded records: ", sqlite3_errmsg(db_));
    sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
  }
}

// Handles the three outcomes of an upload. Success deletes the rows and resets the back-off, a
// permanent refusal narrows the batch down to single records, and anything else, such as a timeout
// or a 5xx status, keeps the rows for a later attempt.
void AnalyticsQueue::finishUpload(const std::vector<std::int64_t>& ids, AnalyticsChannel channel,
                                  const HttpResponse& r) {
  uploading_ = false;
  if (probeRemaining_ > 0) --probeRemaining_;
  if (r.ok) {
    deleteIds(ids);
    failures_ = 0;
    nextAttempt_ = clock_();
    return;
  }
  if (isPermanentRefusal(r.status)) {
    if (ids.size() > 1) {
      // A refusal does not say which record is at fault. After a refused batch of 50, the next 50
      // uploads carry one record each, counted down at the top of this method.
      probeRemaining_ = ids.size();
      logWarning("analytics: the collector refused a batch of ", ids.size(), " ", channelName(channel),
                 " records (status ", r.status, "); sending them one by one");
    } else {
      // A record refused on its own is marked so that update passes over it; left as it was, it
      // would stay the oldest row and hold up the queue.
      Statement mark(db_, "UPDATE records SET rejected = 1 WHERE id = ?1");
      sqlite3_bind_int64(mark.st, 1, ids.front());
      sqlite3_step(mark.st);
      logWarning("analytics: the collector refused ", channelName(channel), " record ", ids.front(), " (status ",
                 r.status, "); it stays in the queue file, no longer sent");
    }
    nextAttempt_ = clock_();
    return;
  }
  ++failures_;
  // The wait doubles with each failure in a row: the first waits firstRetrySeconds, the second
  // twice and the third four times that, up to maxRetrySeconds.
  double delay = std::min(options_.maxRetrySeconds, options_.firstRetrySeconds * std::pow(2.0, failures_ - 1));
  nextAttempt_ = clock_() + delay;
  logDebug("analytics: upload of ", ids.size(), " ", channelName(channel), " records failed (",
           r.error.empty() ? "no reason" : r.error, "); retry in ", delay, " s");
}

// --- channels ------------------------------------------------------------------------------------

void AnalyticsService::setUserId(std::string userId) {
  // Applies to records made from now on; those already queued keep the id they were stored with,
  // or none.
  if (userId == userId_) return;
  userId_ = std::move(userId);
  logDebug("analytics: user id ", userId_);
}

void AnalyticsService::logEvent(std::string_view name, const std::vector<AnalyticsParam>& params) {
  // The user id is written in now, not at upload, so the event stays with the user who was set
  // when it happened.
  nlohmann::json r{{"type", "event"}, {"name", name}};
  if (!params.empty()) r["params"] = paramsJson(params);
  if (!userId_.empty()) r["user_id"] = userId_;
  sink_.record(AnalyticsChannel::Analytics, std::move(r));
}

void AnalyticsService::setUserProperty(std::string_view name, std::string_view value) {
  nlohmann::json r{{"type", "user_property"}, {"name", name}, {"value", value}};
  if (!userId_.empty()) r["user_id"] = userId_;
  sink_.record(AnalyticsChannel::Analytics, std::move(r));
}

// The loop runs to the end, so with two rows for the same name the later one wins. A name without
// a row gives an empty token.
std::string AttributionSettings::tokenFor(std::string_view eventName) const {
  std::string token;
  for (const auto& [name, t] : eventTokens)
    if (name == eventName) token = t;
  return token;
}

// A text that does not parse gives the default settings and a warning, not a failure. Single
// values of the wrong type are treated as missing, and environment keeps its default unless a
// non-empty text is given.
AttributionSettings AttributionSettings::fromJson(std::string_view text) {
  AttributionSettings s;
  auto j = nlohmann::json::parse(text, nullptr, false);
  if (j.is_discarded() || !j.is_object()) {
    logWarning("analytics: the attribution settings are not a JSON object; attribution runs without tokens");
    return s;
  }
  auto str = [&](const char* key) { return j.contains(key) && j[key].is_string() ? j[key].get<std::string>() : ""; };
  s.appToken = str("app_token");
  s.adRevenueSource = str("ad_revenue_source");
  if (auto env = str("environment"); !env.empty()) s.environment = env;
  if (j.contains("event_tokens")) {
    const auto& t = j["event_tokens"];
    // Two layouts are read: a list of [name, token] pairs or an object of name to token. Rows that
    // do not fit are skipped, and the others still count.
    if (t.is_array()) {
      for (const auto& row : t)
        if (row.is_array() && row.size() == 2 && row[0].is_string() && row[1].is_string())
          s.eventTokens.emplace_back(row[0].get<std::string>(), row[1].get<std::string>());
    } else if (t.is_object()) {
      for (const auto& [k, v] : t.items())
        if (v.is_string()) s.eventTokens.emplace_back(k, v.get<std::string>());
    }
  }
  return s;
}

AttributionService::AttributionService(AnalyticsQueue& queue, AttributionSettings settings)
    : queue_(queue), settings_(std::move(settings)) {
  // The tokens join a record only on its way out; the queue file and the log never hold them.
  queue_.setUploadDecorator(AnalyticsChannel::Attribution, [s = settings_](nlohmann::json& r) {
    // s is a copy held by the lambda, so the queue does not depend on this service's own
    // settings_. An event without a token goes out with an empty "event_token".
    r["app_token"] = s.appToken;
    r["environment"] = s.environment;
    if (r.contains("event") && r["event"].is_string()) r["event_token"] = s.tokenFor(r["event"].get<std::string>());
  });
}

void AttributionService::start(std::function<void(const Attribution&)> onAttributionChanged) {
  started_ = true;
  queue_.record(AnalyticsChannel::Attribution, {{"type", "start"}});
  // The stored value marks that the first start has happened, so later starts with the same queue
  // file record only "start" and do not call back.
  if (queue_.meta("attribution")) return;
  // A fresh install has no attribution yet; ours is decided on the device (no ad network tells
  // us otherwise), so it becomes known at the first start and never changes afterwards.
  Attribution a{"Organic", ""};
  queue_.setMeta("attribution", nlohmann::json{{"network", a.network}, {"campaign", a.campaign}}.dump());
  queue_.record(AnalyticsChannel::Attribution, {{"type", "attribution"}, {"network", a.network}});
  // The callback runs later from the main-thread queue, not inside start. The lambda shares
  // ownership of the alive flag, so it can read the flag without touching the service.
  postToMainThread([alive = alive_, cb = std::move(onAttributionChanged), a] {
    if (*alive && cb) cb(a);
  });
}

void AttributionService::trackEvent(std::string_view eventName,
                                    const std::vector<std::pair<std::string, std::string>>& partnerParams) {
  nlohmann::json params = nlohmann::json::array();
  // As params is an array, each push adds a two-element array such as ["level", "3"], the pair
  // shape that describeRecord expects. Order and repeated keys are kept.
  for (const auto& [k, v] : partnerParams) params.push_back({k, v});
  nlohmann::json r{{"type", "event"}, {"event", eventName}};
  if (!partnerParams.empty()) r["partner_params"] = std::move(params);
  queue_.record(AnalyticsChannel::Attribution, std::move(r));
}

void AttributionService::trackAdRevenue(std::string_view network, double revenue, std::string_view unit,
                                        std::string_view placement, std::string_view currency) {
  queue_.record(AnalyticsChannel::Attribution, {{"type", "ad_revenue"},
                                                {"source", settings_.adRevenueSource},
                                                {"revenue", revenue},
                                                {"currency", currency},
                                                {"network", network},
                                                {"unit", unit},
                                                {"placement", placement}});
}

void SocialSdk::initialize(std::function<void(bool)> done) {
  // Completion is reported from the main-thread queue, so done does not run before initialize
  // returns to a caller on that thread. The alive flag is tested first because the next line
  // writes through this.
  postToMainThread([this, alive = alive_, done = std::move(done)] {
    if (!*alive) return;
    initialized_ = true;
    if (done) done(true);
  });
}

void SocialSdk::activateApp() { sink_.record(AnalyticsChannel::Social, {{"type", "activate_app"}}); }

void SocialSdk::logAppEvent(std::string_view name) {
  sink_.record(AnalyticsChannel::Social, {{"type", "app_event"}, {"name", name}});
}

void SocialSdk::logPurchase(double amount, std::string_view currency, const std::vector<AnalyticsParam>& params) {
  nlohmann::json r{{"type", "purchase"}, {"amount", amount}, {"currency", currency}};
  if (!params.empty()) r["params"] = paramsJson(params);
  sink_.record(AnalyticsChannel::Social, std::move(r));
}

// --- back end ------------------------------------------------------------------------------------

AnalyticsBackend::AnalyticsBackend(AnalyticsQueue::Options options, AttributionSettings settings)
    : queue_(std::move(options)), analytics_(queue_), attribution_(queue_, std::move(settings)), social_(queue_) {}

// A null http is allowed: update then falls back to the shared client from http().
std::unique_ptr<AnalyticsBackend> openAnalytics(const std::filesystem::path& dataDir, AttributionSettings settings,
                                                HttpClient* http) {
  AnalyticsQueue::Options o;
  o.file = dataDir / kAnalyticsFileName;
  o.http = http;
  return std::make_unique<AnalyticsBackend>(std::move(o), std::move(settings));
}

namespace {
// Without an install: a queue with the default options and no attribution settings.
std::unique_ptr<AnalyticsBackend> offlineBackend() {
  return std::make_unique<AnalyticsBackend>(AnalyticsQueue::Options{}, AttributionSettings{});
}
}  // namespace
using AnalyticsSlot = ServiceSlot<AnalyticsBackend, offlineBackend>;

AnalyticsBackend& analytics() { return AnalyticsSlot::get(); }

AnalyticsBackend& installAnalytics(std::unique_ptr<AnalyticsBackend> backend) {
  return AnalyticsSlot::install(std::move(backend));
}

void updateAnalytics() {
  // Uses peek and not get, so that updating does nothing while there is no backend.
  if (AnalyticsBackend* b = AnalyticsSlot::peek()) b->queue().update();
}

}  // namespace eng
