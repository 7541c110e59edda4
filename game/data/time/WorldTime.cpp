/*
 * Keeps a network clock by pairing one fetched Unix time with the running time at which it
 * arrived. RestartTime starts the GetTime routine, which hands each reply to accept; only accept
 * sets the clock fields and the Success state. Start-up, a settings read and a return to the app
 * can each trigger a restart, the last two only while the state is Failed.
 */
#include "game/data/time/WorldTime.h"

#include <functional>
#include <optional>

#include "engine/core/Log.h"
#include "engine/net/Endpoints.h"
#include "engine/scene/SceneManager.h"
#include "engine/time/Time.h"
#include "game/data/settings/FirebaseController.h"
#include "game/data/catalog/RecordJson.h"

namespace stylora {

int64_t WorldTime::GetLocalUnixTime() { return eng::localUnixTime(); }

// Both running times are cut to whole seconds before subtracting. With 1000 fetched at 12.9 s and
// 75.2 s now, the result is 1000 + 75 - 12 = 1063, while GetCurrentDateTime keeps the fraction and
// gives 62.3 s elapsed.
int64_t WorldTime::GetCurrentUnixTime() const {
  auto sinceStart = int64_t(eng::gameTime().realtimeSinceStartup());
  return lastFetchUnixTime + sinceStart - int64_t(totalSecondSinceLoad);
}

WorldTime::DateTime WorldTime::GetCurrentDateTime() const {
  double elapsed = eng::gameTime().realtimeSinceStartup() - totalSecondSinceLoad;
  return realTime + std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::duration<double>(elapsed));
}

WorldTime::DateTime WorldTime::ConvertUnixToDateTime(int64_t seconds) {
  return DateTime(std::chrono::seconds(seconds));
}

// Days are counted from 1970-01-01 and change at midnight of whichever clock the seconds came
// from: 86399 gives day 0, 86400 gives day 1.
int64_t WorldTime::GetDayFromUnixTime(int64_t seconds) { return seconds / 86400; }

// The listener captures this, so it has to be removed before the object is gone.
WorldTime::~WorldTime() { FirebaseController::settingsRead().remove(settingsListener_); }

void WorldTime::onInstanceAwake() {
  settingsListener_ =
      FirebaseController::settingsRead().add([this](const FirebaseController& fc) { ReadSettings(fc); });
}

void WorldTime::ReadSettings(const FirebaseController& fc) {
  // The addresses are stored before the restart because GetTime copies them when it begins. With a
  // time already fetched, they wait for the next restart.
  timeAPIUrl_ = fc.timeAPIUrl;
  timeAPIUrlBackup_ = fc.timeAPIUrlBackup;
  settingsRead_ = true;
  if (currentState == State::Failed) RestartTime();
}

void WorldTime::onStart() { RestartTime(); }

void WorldTime::onUpdate(float dt) {
  auto* settings = FirebaseController::instance();
  if (!settings || !settings->isFirstLoadMenu) totalSecondToShowMenu += dt;
}

void WorldTime::onAppFocus(bool hasFocus) {
  if (!hasFocus || currentState != State::Failed) return;
  if (settingsRead_ && http().hasNetwork()) RestartTime();
}

void WorldTime::onDestroy() {
  routine_.stop();
  requests_.cancelAll();
}

// Only the request is reset. The clock fields and currentState stay as they are, so a time fetched
// earlier remains usable while the new request runs.
void WorldTime::RestartTime() {
  routine_.stop();
  requests_.cancelAll();
  routine_ = eng::startRoutine(GetTime(), &node());
}

eng::Routine WorldTime::GetTime() {
  if (!http().hasNetwork()) {
    eng::logInfo("XXXXX No Connection");
    co_return;
  }
  // Copies in the routine's own frame: a settings read during the wait may replace the members
  // without changing the addresses of this run.
  const std::string primary = settingsRead_ ? timeAPIUrl_ : eng::endpoints().timeUrl;
  const std::string backup = settingsRead_ ? timeAPIUrlBackup_ : eng::endpoints().timeBackupUrl;
  if (primary.empty()) co_return;
  // One frame, no nested routine: the primary address, then the backup while no time has arrived.
  for (int attempt = 0; attempt < 2; ++attempt) {
    if (attempt == 1 && (currentState != State::Failed || backup.empty())) break;
    const char* label = attempt == 0 ? "timeAPI" : "timeAPIBackup";
    // The callback and the routine share ownership of the reply slot, so the callback never writes
    // into a frame that has already ended.
    auto reply = std::make_shared<std::optional<eng::HttpResponse>>();
    http().get(attempt == 0 ? primary : backup, [reply](const eng::HttpResponse& r) { *reply = r; }, {}, &requests_);
    std::function<bool()> arrived = [reply] { return reply->has_value(); };
    co_await eng::waitUntil(std::move(arrived));
    accept(**reply, label);
  }
}

bool WorldTime::accept(const eng::HttpResponse& reply, const char* label) {
  if (!reply.ok) {
    eng::logWarning("XXXXX Exception ", label, ": ", reply.error.empty() ? "request failed" : reply.error);
    return false;
  }
  auto data = parseRecord<TimeData>(reply.body, label);
  if (!data) {
    eng::logWarning("XXXXX Exception ", label, ": the reply is not a time record");
    return false;
  }
  // A record without "unixtime" (a proxy's own JSON, an error object) would set the clock to 1970
  // and end every event; it is no time.
  if (data->unixtime <= 0) {
    eng::logWarning("XXXXX Exception ", label, ": the reply holds no unixtime");
    return false;
  }
  // Nothing is written until the checks above have passed, so a bad reply leaves an earlier time
  // intact. The running time is taken together with unixtime, as the two form the pair the clock
  // is computed from.
  totalSecondSinceLoad = eng::gameTime().realtimeSinceStartup();
  lastFetchUnixTime = data->unixtime;
  realTime = ConvertUnixToDateTime(lastFetchUnixTime);
  currentState = State::Success;
  // Comes after the fields and the state are set, so that listeners asking for the time already
  // get the new one.
  if (eng::scenes().activeSceneName() == "MainMenu") menuTimeArrived.notify();
  return true;
}

}  // namespace stylora
