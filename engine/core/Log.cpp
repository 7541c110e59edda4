/*
 * Sends each log line that passes the level threshold to stderr, to an optional file and to the
 * registered sinks. One state object and its mutex serve all threads, and logLine holds that mutex
 * for the whole delivery, so lines do not interleave. LogCapture is a sink that copies the text
 * into its own list until it is destroyed.
 */
#include "engine/core/Log.h"

#include <cstdio>
#include <fstream>
#include <map>
#include <mutex>

namespace eng {
namespace {

struct LogState {
  std::mutex mutex;  // network workers may log too
  std::ofstream file;
  LogLevel minLevel = LogLevel::Debug;
  bool toStderr = true;
  std::map<int, LogSink> sinks;
  // Only ever counts up, so the id of a removed sink is not given to a later one.
  int nextSink = 1;
};

// Built on the first call, so code that logs during static initialisation finds it ready.
LogState& state() {
  static LogState s;
  return s;
}

const char* levelName(LogLevel level) {
  switch (level) {
    case LogLevel::Debug: return "D";
    case LogLevel::Info: return "I";
    case LogLevel::Warning: return "W";
    case LogLevel::Error: return "E";
  }
  return "?";
}

}  // namespace

void logLine(LogLevel level, std::string_view text) {
  LogState& s = state();
  std::lock_guard lock(s.mutex);
  if (level < s.minLevel) return;
  // The precision argument bounds the print, because a string_view need not end in a zero byte.
  if (s.toStderr) std::fprintf(stderr, "[%s] %.*s\n", levelName(level), int(text.size()), text.data());
  if (s.file.is_open()) {
    s.file << '[' << levelName(level) << "] " << text << '\n';
    s.file.flush();
  }
  // Sinks run with the mutex held: a sink that logs, or adds or removes sinks, would lock it a
  // second time.
  for (auto& [id, sink] : s.sinks) sink(level, text);
}

void setLogFile(const std::filesystem::path& path) {
  LogState& s = state();
  std::lock_guard lock(s.mutex);
  // Opening a stream that is already open fails, so the old file is closed first.
  if (s.file.is_open()) s.file.close();
  std::error_code ec;
  std::filesystem::create_directories(path.parent_path(), ec);
  s.file.open(path, std::ios::app);
}

void setLogLevel(LogLevel level) {
  std::lock_guard lock(state().mutex);
  state().minLevel = level;
}

void setLogToStderr(bool on) {
  std::lock_guard lock(state().mutex);
  state().toStderr = on;
}

int addLogSink(LogSink sink) {
  LogState& s = state();
  std::lock_guard lock(s.mutex);
  int id = s.nextSink++;
  s.sinks[id] = std::move(sink);
  return id;
}

void removeLogSink(int id) {
  std::lock_guard lock(state().mutex);
  state().sinks.erase(id);
}

LogCapture::LogCapture() {
  id_ = addLogSink([this](LogLevel, std::string_view text) { lines_.emplace_back(text); });
}

// Takes the mutex that logLine holds while calling sinks, so no call can still be using this
// object afterwards.
LogCapture::~LogCapture() { removeLogSink(id_); }

bool LogCapture::contains(std::string_view needle) const {
  for (const auto& l : lines_)
    if (l.find(needle) != std::string::npos) return true;
  return false;
}

}  // namespace eng
