#pragma once
// The automation driver: the game's QA interface. `stylora --headless --script FILE` runs the real
// game on simulated time and executes one command per line of FILE (see README.md, "Automation
// driver", for the language). Input is synthesized as SDL events pushed into the queue the window
// would fill, so taps go through the same conversion, raycast and handlers as a finger.
//
// The script ends with exit code 0; the first failing line stops the run with exit code 1 and
// "FILE:LINE: reason" on stderr.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/core/Math.h"

namespace eng {

class App;
struct AppConfig;
class Node;

namespace automation {

struct Command {
  int line = 0;
  std::string verb;
  std::vector<std::string> args;  // split on spaces ("type" and "text" keep the rest of the line)
  std::string rest;               // everything after the verb, trimmed
};

// Parses a script. Unknown verbs and missing arguments are errors naming the line.
bool parseScript(const std::string& text, std::vector<Command>& out, std::string& error);

// --- Verbs the game adds ---------------------------------------------------------------------------
// A registered verb's runner is called once a frame for its line (before the update) until it
// answers Done; the next line runs after `waitFrames` more frames.
struct VerbCall {
  const Command& command;
  int calls = 0;         // 0 on the first call for this line, then 1, 2, ... while it answers Again
  double startedAt = 0;  // real time of the first call, for the verb's own time-outs
  std::string failure;   // set it (and answer Done) to fail the line: "FILE:LINE: verb args: failure"
  int waitFrames = 0;    // frames to let pass once the verb is done (2 lets a scene switch land)
};
enum class VerbResult { Done, Again };
// Checks a line when the script is read (arguments, numbers), so a broken script fails before it
// starts; false with `error` set refuses the script ("FILE:LINE: error"). Null accepts any line.
using VerbParser = std::function<bool(const Command& command, std::string& error)>;
using VerbRunner = std::function<VerbResult(VerbCall& call)>;
// Adds a verb to the script language; call it at start-up, before the script is read. False (and
// an error line) when the name is empty, has spaces, is a built-in verb or is already registered.
bool registerVerb(std::string name, VerbParser parser, VerbRunner runner);
// Drops a registered verb (tests).
void unregisterVerb(std::string_view name);
// The short form for a verb that acts at once: `minArgs`..`maxArgs` words (-1: no upper bound),
// `run` answers "" when done or the reason it failed; the driver then runs two frames, as after
// `scene`. False as registerVerb.
using VerbHandler = std::function<std::string(const std::vector<std::string>& args)>;
bool addVerb(std::string verb, int minArgs, int maxArgs, VerbHandler run);

// A node by path from a root of the active scene or the persistent root.
Node* findPath(const std::string& path);
// Active in the hierarchy, not faded out by a canvas group, not scaled to nothing.
bool nodeVisible(const Node& n);
// The text a node shows (a label, or a text field's text); empty when none.
std::string nodeText(const Node& n);
// The live tree of the persistent root and the active scene (dump-tree).
nlohmann::json dumpTree();
// Every stored preference with its type (dump-prefs).
nlohmann::json dumpPrefs();

class Driver {
public:
  // From here on the driver keeps this run's log lines (expect-log) and the music and sounds played
  // (dump-audio).
  Driver(App& app, std::filesystem::path scriptPath, std::vector<Command> commands);
  Driver(const Driver&) = delete;
  Driver& operator=(const Driver&) = delete;
  // Runs the set-pref, delete-pref and set-setting lines that open the script, at once: called
  // before the start scene is built, so they seed a fresh install. Later such lines act when reached.
  void seed();
  // Runs commands until one has to wait for frames; called once per frame before the update.
  void step();
  bool finished() const { return finished_; }
  bool failed() const { return failed_; }
  const std::string& failure() const { return failure_; }
  // Called on failure (the installed runner prints and exits 1); tests replace it.
  std::function<void(const std::string& message)> onFailure;
  std::function<void()> onFinished;

private:
  bool run(const Command& c);  // false: wait (re-run next frame or continue after the wait)
  bool runRegistered(const Command& c);
  void fail(const Command& c, const std::string& why);
  void pushPointer(uint32_t type, Vec2 design);
  Vec2 canvasToWindow(Vec2 c) const;

  App& app_;
  std::filesystem::path path_;
  std::vector<Command> commands_;
  size_t next_ = 0;
  int waitFrames_ = 0;
  double waitUntil_ = -1;
  double waitForDeadline_ = -1;
  bool waitStarted_ = false;
  int verbCalls_ = 0;  // calls of the current registered verb's runner
  double verbStartedAt_ = 0;
  // tap-first's drag of a list toward a cell that is off screen: the step (0: none), the points
  // and when the list has come to rest enough to look again.
  int scrollStep_ = 0;
  Vec2 scrollFrom_, scrollTo_;
  double scrollSettleUntil_ = -1;
  bool finished_ = false, failed_ = false;
  bool begun_ = false;  // the start scene is in and the first line after the seed has run
  std::string failure_;
};

// Hooks the driver into App's --script flag. Call it before App::init: with a script given, the
// run's log lines and the music and sounds played are kept from then on.
void installAutomation(const AppConfig& config);

}  // namespace automation
}  // namespace eng
