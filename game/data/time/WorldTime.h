#pragma once
// Two clocks: the device's local clock, and a network clock that features trust where the device
// clock must not be (event schedules, mission days). The network clock is one reply of the time
// service plus the real time elapsed since, so changing the device clock never moves it.
// Also measures how long start-up took until the main menu first showed.
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Listeners.h"
#include "engine/net/Http.h"
#include "engine/routine/Routine.h"
#include "engine/scene/SingleInstance.h"

namespace stylora {

class FirebaseController;

class WorldTime : public eng::SingleInstance<WorldTime, true> {
public:
  enum class State { Success = 0, Failed = 1 };
  // A date and time on the Unix epoch (1970-01-01 00:00:00 plus seconds).
  using DateTime = std::chrono::sys_time<std::chrono::microseconds>;

  State currentState = State::Failed;
  int64_t lastFetchUnixTime = 0;
  DateTime realTime{};
  double totalSecondSinceLoad = 0;
  double totalSecondToShowMenu = 0;

  // Whole seconds from 1970-01-01 00:00:00 to the device's local date and time (zone included).
  static int64_t GetLocalUnixTime();
  // The network clock now; meaningful only in state Success.
  int64_t GetCurrentUnixTime() const;
  DateTime GetCurrentDateTime() const;
  static DateTime ConvertUnixToDateTime(int64_t seconds);
  static int64_t GetDayFromUnixTime(int64_t seconds);

  // The time request: the primary address, then the backup while no time has arrived.
  eng::Routine GetTime();
  // Stops a request in flight and starts a new one (with the addresses in force now).
  void RestartTime();
  bool requestRunning() const { return bool(routine_); }

  // Told after a network time has arrived while the main menu is the active scene: the event state
  // re-initialises and an open mission panel re-checks its connection.
  eng::Listeners<void()> menuTimeArrived;

  // A settings read: the time addresses are taken, and a clock still without time asks again.
  void ReadSettings(const FirebaseController& settings);

  // The client to use; unset, eng::http() (tests may point it elsewhere).
  eng::HttpClient* client = nullptr;

  ~WorldTime() override;
  void onInstanceAwake() override;
  void onStart() override;
  void onUpdate(float dt) override;
  void onAppFocus(bool hasFocus) override;
  void onDestroy() override;

private:
  eng::HttpClient& http() const { return client ? *client : eng::http(); }
  // Takes one reply of a time address; true when it set the network time.
  bool accept(const eng::HttpResponse& reply, const char* label);

  eng::RoutineHandle routine_;
  eng::HttpOwner requests_;
  int settingsListener_ = 0;
  // The addresses of the last settings read; before one, the endpoints in use.
  bool settingsRead_ = false;
  std::string timeAPIUrl_, timeAPIUrlBackup_;
};

}  // namespace stylora
