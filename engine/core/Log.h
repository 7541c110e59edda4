#pragma once
// The debug log: every line goes to stderr and, once a file is set, to the log file in the data folder.
// Diagnostic lines of the game ("CheckDone", "Errrrrrorrrr", …) are written through here.
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace eng {

enum class LogLevel { Debug, Info, Warning, Error };

void logLine(LogLevel level, std::string_view text);
// Opens (appending) the log file; lines already logged are not repeated there.
void setLogFile(const std::filesystem::path& path);
// Lines below this level are dropped (default Debug). Tests raise it to keep their output short.
void setLogLevel(LogLevel level);
// Silences stderr (the file and the sinks still receive every line).
void setLogToStderr(bool on);

// A sink receives every line; tests use it to check that a failure was reported.
using LogSink = std::function<void(LogLevel, std::string_view)>;
int addLogSink(LogSink sink);
void removeLogSink(int id);

template <class... A>
std::string concat(A&&... parts) {
  std::ostringstream out;
  (out << ... << std::forward<A>(parts));
  return out.str();
}

template <class... A> void logDebug(A&&... a) { logLine(LogLevel::Debug, concat(std::forward<A>(a)...)); }
template <class... A> void logInfo(A&&... a) { logLine(LogLevel::Info, concat(std::forward<A>(a)...)); }
template <class... A> void logWarning(A&&... a) { logLine(LogLevel::Warning, concat(std::forward<A>(a)...)); }
template <class... A> void logError(A&&... a) { logLine(LogLevel::Error, concat(std::forward<A>(a)...)); }

// Collects log lines for the lifetime of the object (tests).
class LogCapture {
public:
  LogCapture();
  ~LogCapture();
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;
  const std::vector<std::string>& lines() const { return lines_; }
  bool contains(std::string_view needle) const;
  void clear() { lines_.clear(); }

private:
  int id_;
  std::vector<std::string> lines_;
};

}  // namespace eng
