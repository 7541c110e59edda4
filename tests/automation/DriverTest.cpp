/*
 * Drives the automation script language at three depths: the built game run as a child process,
 * the script parser alone, and a driver stepped by hand inside the test process. A child run gets
 * its script and data in a folder of its own, and is judged by its exit code, its printed output
 * and the files it leaves there. The in-process tests share one fixture that resets the global
 * engine state around each test, then alternate one frame with one driver step until the script
 * ends. Scripts are parsed whole before a command runs, so refusals and failures while running are
 * checked as separate outcomes.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

#include "engine/app/App.h"
#include "engine/app/FrameLoop.h"
#include "engine/automation/Driver.h"
#include "engine/automation/WaitFileVerb.h"
#include "engine/automation/MemoryVerb.h"
#include "engine/config/RemoteConfig.h"
#include "engine/core/Log.h"
#include "engine/core/Resources.h"
#include "engine/scene/SceneManager.h"
#include "engine/store/PrefStore.h"
#include "engine/time/Time.h"

namespace fs = std::filesystem;
using namespace eng;

namespace {

// The -1 stays when the shell could not be started or was ended by a signal, so it can't be
// mistaken for the 0 or 1 the tests expect of the game.
struct Run {
  int exitCode = -1;
  std::string output;
};

// Runs the real game headless on the Showcase scene with a script; the data folder is fresh.
// Folders unique to this process: other checkouts on the machine run the same tests at once.
fs::path dirOf(const std::string& name) {
  // The process id stays the same for the whole run, so a test can call this again with the same
  // name to find the files its script wrote.
  return fs::temp_directory_path() / ("stylora_driver_" + std::to_string(getpid()) + "_" + name);
}

// Clears what an earlier run left under this name, writes the script, runs the game to its end and
// hands back what it printed. The folder is left in place, because callers read dumps from it
// afterwards; removing it is up to them.
Run runScript(const std::string& name, const std::string& script) {
  fs::path dir = dirOf(name);
  fs::remove_all(dir);
  fs::create_directories(dir / "data");
  fs::path file = dir / "script.txt";
  // The stream is a temporary: it is flushed and closed at the end of this statement, so the
  // script is complete on disk before the game starts.
  std::ofstream(file) << script;
  // The cd makes relative names in a script, such as prefs.json, land in this folder. The dummy
  // drivers need neither a display nor a sound card, and 2>&1 folds the error stream into the text
  // that the tests search for failure reasons.
  std::string cmd = std::string("cd ") + dir.string() + " && SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy " +
                    STYLORA_BINARY_DIR + "/stylora --headless --offline --seed 7 --scene Showcase --data-dir " +
                    (dir / "data").string() + " --script " + file.string() + " 2>&1";
  Run r;
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return r;
  // The pipe is read until it ends before pclose waits for the child; a child with much to print
  // would otherwise block on a full pipe.
  char buf[4096];
  while (size_t n = fread(buf, 1, sizeof buf, p)) r.output.append(buf, n);
  int status = pclose(p);
  // WEXITSTATUS has a meaning only after a normal exit, so an end by signal is reported as -1.
  r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}


}  // namespace

// The count is checked after each tap, so a tap that is lost or lands twice fails at its own line:
// 0 at first, 1 after the tap by path, 2 after the tap by coordinates, and still 2 after the
// disabled button.
TEST(Driver, TapsAButtonThroughRealInputAndExpectsItsText) {
  auto r = runScript("tap", R"(# a tap goes through SDL events, the raycast and the button
expect Canvas/Buttons/Count text Taps: 0
wait-for Canvas/Buttons/Tap 2
tap Canvas/Buttons/Tap
expect Canvas/Buttons/Count text Taps: 1
tap-at 135 193
expect Canvas/Buttons/Count text Taps: 2
tap Canvas/Buttons/Disabled   # a disabled button swallows the tap
expect Canvas/Buttons/Count text Taps: 2
tap Canvas/NameField
type Lê Minh
tap-at 700 1300
expect Canvas/NameEcho text Hello, Lê Minh!
set-pref COINS int 250
set-pref NAME string Ana Maria
set-pref GONE float 1.5
delete-pref GONE
dump-prefs prefs.json
dump-tree tree.json
screenshot shot.png
wait 0.5
)");
  EXPECT_EQ(r.exitCode, 0) << r.output;
  auto prefsText = readFileText(dirOf("tap") / "prefs.json");
  // Fatal on purpose: the next line dereferences the optional, which must hold a value.
  ASSERT_TRUE(prefsText) << r.output;
  auto prefs = nlohmann::json::parse(*prefsText);
  // Comparing the whole object also fails on an extra or missing key, and pins 250 as a number,
  // not as text.
  EXPECT_EQ(prefs["COINS"], (nlohmann::json{{"type", "int"}, {"value", 250}}));
  EXPECT_EQ(prefs["NAME"]["value"], "Ana Maria");
  EXPECT_FALSE(prefs.contains("GONE"));
  auto tree = nlohmann::json::parse(*readFileText(dirOf("tap") / "tree.json"));
  EXPECT_EQ(tree["scene"], "Showcase");
  auto& canvas = tree["roots"][0];
  EXPECT_EQ(canvas["name"], "Canvas");
  EXPECT_EQ(canvas["sortingLayer"], "UI");
  // The loops below check nothing when no node is called Count. This flag turns that case into a
  // failure.
  bool sawCount = false;
  for (auto& ch : canvas["children"])
    if (ch["name"] == "Buttons")
      for (auto& b : ch["children"])
        if (b["name"] == "Count") {
          sawCount = true;
          EXPECT_EQ(b["text"], "Taps: 2");
          EXPECT_EQ(b["path"], "Canvas/Buttons/Count");
          EXPECT_TRUE(b["visible"].get<bool>());
          EXPECT_EQ(b["rect"].size(), 4u);
        }
  EXPECT_TRUE(sawCount);
  // The summary keys and each component's own fields, as its scene file names them.
  std::function<const nlohmann::json*(const nlohmann::json&, const std::string&)> at =
      [&](const nlohmann::json& n, const std::string& path) -> const nlohmann::json* {
    // Searches depth first by the full path kept in each node. The const [] of nlohmann::json
    // needs its key to exist, so this relies on the visited nodes having both path and children.
    // The pointer returned points into the tree, which must stay alive and unchanged while it is
    // used.
    if (n["path"] == path) return &n;
    for (auto& ch : n["children"])
      if (auto* f = at(ch, path)) return f;
    return nullptr;
  };
  // Each row is checked twice: as a summary key on the node itself, and as the field of the same
  // name in the entry of the named component.
  struct Want {
    const char* path;
    const char* key;
    nlohmann::json value;
    const char* component;  // and the same field in this component's entry
  } wants[] = {
      {"Canvas/Buttons/Disabled", "interactable", false, "Button"},
      {"Canvas/Buttons/Tap", "interactable", true, "Button"},
      {"Canvas/Buttons/Tap", "sprite", "button_pink", "Image"},
      {"Canvas/Buttons/Count", "text", "Taps: 2", "Label"},
  };
  for (const Want& w : wants) {
    SCOPED_TRACE(std::string(w.path) + " " + w.key);
    const nlohmann::json* n = at(canvas, w.path);
    ASSERT_NE(n, nullptr);
    EXPECT_EQ((*n)[w.key], w.value);
    bool inComponent = false;
    // A component of the right type that lacks the field yields null here, which equals none of
    // the wanted values. If a node has two components of that type, the later one decides.
    for (auto& c : (*n)["components"])
      if (c["type"] == w.component) inComponent = c.value(w.key, nlohmann::json()) == w.value;
    EXPECT_TRUE(inComponent) << (*n)["components"].dump();
  }
  EXPECT_TRUE(fs::exists(dirOf("tap") / "shot.png"));
  // A fatal assertion above returns before this line, so the folder then stays behind.
  fs::remove_all(dirOf("tap"));
}

TEST(Driver, ASeededScriptFromTheTestsFolderPlaysTheShowcase) {
  auto script = readFileText(fs::path(STYLORA_SOURCE_DIR) / "tests/automation/scripts/showcase_seeded.txt");
  ASSERT_TRUE(script);
  auto r = runScript("seeded", *script);
  ASSERT_EQ(r.exitCode, 0) << r.output;
  // What played, in order: the scene's music at start, then the one real click.
  auto audio = nlohmann::json::parse(readFileText(dirOf("seeded") / "audio.json").value_or("null"), nullptr, false);
  // A missing file is read as the text null, and malformed text gives a discarded value instead of
  // an exception. Neither is an array, so both end here with the game's output shown.
  ASSERT_TRUE(audio.is_array()) << r.output;
  std::vector<std::string> played;
  for (auto& e : audio) played.push_back(e["kind"].get<std::string>() + ":" + e.value("name", ""));
  EXPECT_EQ(played, (std::vector<std::string>{"music:bgm_home", "sound:sfx_tap"}));
  EXPECT_FALSE(audio[0].contains("missing")) << "the scene names a sound the build does not ship";
  EXPECT_LT(audio[0]["time"].get<double>(), audio[1]["time"].get<double>());
  // The settings were saved as activated ones: the next run reads them before it fetches.
  auto saved = nlohmann::json::parse(readFileText(dirOf("seeded") / "data/remote_config.json").value_or("null"), nullptr, false);
  // Settings are saved as text whatever they stand for: the number is the string "5", and the JSON
  // object below is one string with its spacing kept.
  EXPECT_EQ(saved.value("init_soft_currency", ""), "5");
  EXPECT_EQ(saved.value("sort_item", ""), R"({"level": 3, "type": 2})");
  fs::remove_all(dirOf("seeded"));
}

TEST(Driver, AFailingExpectExitsOneNamingTheLine) {
  auto r = runScript("fail", "wait 0.1\n\n# comment\nexpect Canvas/Buttons/Count text Taps: 9\nquit\n");
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.output.find("script.txt:4:"), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("Taps: 0"), std::string::npos) << "the reason says what was there: " << r.output;

  auto missing = runScript("missing", "tap Canvas/NoSuchButton\n");
  EXPECT_EQ(missing.exitCode, 1);
  EXPECT_NE(missing.output.find("script.txt:1:"), std::string::npos) << missing.output;

  // The object is missing for the whole half second, so the run ends by the script's own limit and
  // must still exit with 1.
  auto timeout = runScript("timeout", "wait-for Canvas/Nothing 0.5\n");
  EXPECT_EQ(timeout.exitCode, 1);
  EXPECT_NE(timeout.output.find("timed out"), std::string::npos) << timeout.output;
}

TEST(Driver, ScriptsAreCheckedBeforeTheyRun) {
  // The error column is a piece the message has to contain, not the whole of it. In the second row
  // the good first line doesn't hide the bad one, and the number given is that of the bad line.
  struct Case { const char* script; const char* error; } cases[] = {
      {"wait\n", "line 1"},
      {"tap A\njump B\n", "line 2: unknown command \"jump\""},
      {"wait soon\n", "not a number"},
      {"focus sideways\n", "lost"},
      {"set-pref K bool 1\n", "int, float or string"},
      {"expect A shiny\n", "visible, hidden or text"},
      {"press 10 high\n", "not a number"},
      {"release A B\n", "0 to 1"},
      {"set-setting only_a_key\n", "2 or more"},
      {"expect-pref KEY\n", "2 or more"},
      {"expect-log\n", "1 or more"},
  };
  for (auto& c : cases) {
    // Both are fresh for each row, so a message left from the row before can't satisfy the search.
    std::vector<automation::Command> out;
    std::string error;
    EXPECT_FALSE(automation::parseScript(c.script, out, error)) << c.script;
    EXPECT_NE(error.find(c.error), std::string::npos) << c.script << " -> " << error;
  }
  std::vector<automation::Command> out;
  std::string error;
  // Spaces after the command name and a trailing comment are cut from the rest, while the space
  // and the accented letter inside the text stay. Line numbers start at 1.
  ASSERT_TRUE(automation::parseScript("type   Xin chào # greeting\nexpect A/B text  a b \n", out, error)) << error;
  EXPECT_EQ(out[0].rest, "Xin chào");
  EXPECT_EQ(out[1].line, 2);
}

namespace {

// The driver in this process, on the frame loop with simulated time (no window, no binary).
class InProcessDriver : public ::testing::Test {
protected:
  // The engine's state is global, so it is reset before anything is built. The preference store
  // and the settings are put in place before the scene loads, so the scene already starts on this
  // test's own.
  void SetUp() override {
    resetEngineForTests();
    setResourceRoot(STYLORA_TEST_DATA_DIR);
    app = std::make_unique<App>(AppConfig{});
    installPrefs(std::make_unique<MemoryPrefStore>());
    installRemoteConfig(std::make_unique<RemoteConfig>(fs::path()));
    ASSERT_TRUE(scenes().loadScene("Empty"));
  }
  void TearDown() override {
    // This runs after each test of the fixture, including those that registered neither verb, so
    // unregistering an unknown name has to be harmless.
    for (const char* v : {"count-to", "say"}) automation::unregisterVerb(v);
    // The app is destroyed while the engine state it was built on still exists; the reset comes
    // after.
    app.reset();
    resetEngineForTests();
  }
  // Reads the script and steps the driver the way the app does (before each frame's update).
  std::string play(const std::string& script, int maxFrames = 50) {
    // The answer is "refused: " with the parser's error, "unfinished" when the frames run out,
    // "ok", or the driver's failure message. A failed script also counts as finished, otherwise
    // its message would not get past the check after the loop.
    std::vector<automation::Command> commands;
    std::string error;
    if (!automation::parseScript(script, commands, error)) return "refused: " + error;
    automation::Driver driver(*app, "s.txt", std::move(commands));
    std::string failure;
    driver.onFailure = [&](const std::string& m) { failure = m; };
    // The default of 50 frames at 1/60 s is about 0.83 s of game time. A script that needs more
    // steps comes back as unfinished instead of hanging the test.
    for (int i = 0; i < maxFrames && !driver.finished(); ++i) {
      frameLoop().frame(1.0 / 60);
      driver.step();
    }
    if (!driver.finished()) return "unfinished";
    return failure.empty() ? "ok" : failure;
  }
  std::unique_ptr<App> app;
};

}  // namespace

TEST_F(InProcessDriver, RegisteredVerbsAreCheckedWhenReadAndRunUntilDone) {
  std::vector<std::string> trace;
  // "count-to N": runs N frames before it is done; "count-to 0" fails.
  ASSERT_TRUE(automation::registerVerb(
      "count-to",
      [](const automation::Command& c, std::string& error) {
        // Checked when the script is read, so the std::stoi in the running half below meets digits
        // only.
        if (c.args.size() == 1 && std::all_of(c.args[0].begin(), c.args[0].end(), ::isdigit)) return true;
        error = "count-to takes a whole number";
        return false;
      },
      [&](automation::VerbCall& call) {
        int n = std::stoi(call.command.args[0]);
        // Records the argument and how many times this command was called before, counted from 0.
        trace.push_back(call.command.args[0] + "#" + std::to_string(call.calls));
        if (n == 0) call.failure = "nothing to count";
        // For count-to 3 the calls 0 and 1 give 1 < 3 and 2 < 3, so it is run again; call 2 gives
        // 3 < 3 and is done, leaving 3#0, 3#1, 3#2. A failure ends the script even though the
        // result is Done, so the count-to 5 after a count-to 0 leaves no trace.
        return call.calls + 1 < n ? automation::VerbResult::Again : automation::VerbResult::Done;
      }));
  LogCapture log;
  // Both names are taken, one by the registration above and one by a built-in command. A second
  // registration must be refused and logged, not replace the first.
  EXPECT_FALSE(automation::registerVerb("count-to", nullptr, [](automation::VerbCall&) { return automation::VerbResult::Done; }));
  EXPECT_FALSE(automation::registerVerb("tap", nullptr, [](automation::VerbCall&) { return automation::VerbResult::Done; }));
  EXPECT_TRUE(log.contains("already exists"));

  // The short form: acts at once, answers "" or why it failed.
  ASSERT_TRUE(automation::addVerb("say", 1, 2, [&](const std::vector<std::string>& args) {
    // The limits of 1 to 2 arguments are checked when the script is read, so args[0] exists here.
    trace.push_back("say " + args[0]);
    return args[0] == "no" ? std::string("said no") : std::string();
  }));

  struct Case {
    const char* script;
    const char* outcome;  // "ok", or a text the failure or refusal holds
    // What the verbs recorded, in order. A refused script must leave this empty, even when its
    // earlier lines are good: count-to 1 before count-to many does not run.
    std::vector<std::string> trace;
  } cases[] = {
      {"say hi\ncount-to 1\n", "ok", {"say hi", "1#0"}},
      {"say no\ncount-to 1\n", "s.txt:1: say no: said no", {"say no"}},
      {"say a b c\n", "refused: line 1: \"say\" takes 1 to 2 argument(s), got 3", {}},
      {"count-to 3\ncount-to 1\n", "ok", {"3#0", "3#1", "3#2", "1#0"}},
      {"count-to 2\ncount-to 0\ncount-to 5\n", "s.txt:2: count-to 0: nothing to count", {"2#0", "2#1", "0#0"}},
      {"count-to 1\ncount-to many\n", "refused: line 2: count-to takes a whole number", {}},
      {"again 1\n", "refused: line 1: unknown command \"again\"", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    // The verbs keep a reference to this one list, so it is emptied between rows rather than
    // replaced.
    trace.clear();
    std::string got = play(c.script);
    EXPECT_NE(got.find(c.outcome), std::string::npos) << got;
    EXPECT_EQ(trace, c.trace);
  }
}

TEST_F(InProcessDriver, OpeningSeedLinesRunBeforeTheSceneAndLaterOnesWhenReached) {
  // Set beforehand so that the delete-pref line has something to remove.
  prefs().setInt("GONE", 1);
  std::vector<automation::Command> commands;
  std::string error;
  ASSERT_TRUE(automation::parseScript("# fresh install\nset-pref A int 1\nset-setting seed_key two words\n"
                                      "delete-pref GONE\nwait 0.05\nset-pref B int 2\nset-setting seed_key later\n",
                                      commands, error))
      << error;
  automation::Driver driver(*app, "s.txt", std::move(commands));
  // Applies the three opening lines without a frame having run, and stops at the wait: B is still
  // unset and seed_key has its first value.
  driver.seed();
  EXPECT_EQ(prefs().getInt("A"), 1);
  EXPECT_FALSE(prefs().hasKey("GONE"));
  EXPECT_EQ(remoteConfig().getString("seed_key"), "two words");
  // A value set by a script ranks as a fetched one, not as a default.
  EXPECT_EQ(remoteConfig().source("seed_key"), RemoteConfig::Source::Remote);
  EXPECT_FALSE(prefs().hasKey("B")) << "a line after the opening ones ran before the scene";
  // 30 frames are half a second of game time, ample for the 0.05 s wait, which is about three
  // frames.
  for (int i = 0; i < 30 && !driver.finished(); ++i) {
    frameLoop().frame(1.0 / 60);
    driver.step();
  }
  ASSERT_TRUE(driver.finished());
  EXPECT_FALSE(driver.failed()) << driver.failure();
  EXPECT_EQ(prefs().getInt("B"), 2);
  EXPECT_EQ(remoteConfig().getString("seed_key"), "later");
}

TEST_F(InProcessDriver, ExpectPrefReadsTheStoredTypeAndExpectLogSearchesThisRunsLines) {
  prefs().setInt("N", 2);
  // 0.1f is not exactly the decimal 0.1 but about 0.1000000015. The check must still accept 0.1 as
  // written in a script, and refuse 0.11.
  prefs().setFloat("F", 0.1f);
  prefs().setString("S", "two words");
  automation::Driver started(*app, "warm.txt", {});  // the run's log is kept from the first driver on
  logInfo("GetValue done: marker-123 read");
  // An int is matched strictly, so 2.0 is refused for a stored 2, and a string must match in full,
  // so "two" is not enough for "two words". Each failure says what was stored, with its type.
  struct Case {
    const char* line;
    const char* outcome;
  } cases[] = {
      {"expect-pref N 2", "ok"},
      {"expect-pref N 3", "it is int 2"},
      {"expect-pref N 2.0", "it is int 2"},
      {"expect-pref F 0.1", "ok"},
      {"expect-pref F 0.11", "it is float 0.1"},
      {"expect-pref S two words", "ok"},
      {"expect-pref S two", "it is string \"two words\""},
      {"expect-pref NOPE 1", "no such preference"},
      {"expect-log marker-123", "ok"},
      {"expect-log marker-124", "no line of this run's log holds it"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    // Each row gets a new driver, yet the marker logged before the first row must still be found:
    // the log belongs to the run, not to one driver.
    std::string got = play(std::string(c.line) + "\n");
    EXPECT_NE(got.find(c.outcome), std::string::npos) << got;
  }
}

TEST_F(InProcessDriver, WaitFileRunsFramesUntilTheOutsideHandOffAndFailsNamingTheFileAfterItsTimeOut) {
  automation::registerWaitFileVerb();
  fs::path dir = dirOf("waitfile");
  fs::remove_all(dir);
  fs::create_directories(dir);
  const std::string answer = (dir / "server_up").string();
  std::vector<automation::Command> commands;
  std::string error;
  ASSERT_TRUE(automation::parseScript("wait-file " + answer + "\nset-pref AFTER int 1\n", commands, error)) << error;
  automation::Driver driver(*app, "s.txt", std::move(commands));
  std::string failure;
  driver.onFailure = [&](const std::string& m) { failure = m; };
  // Stops as soon as the driver is finished, so the frame count read later shows how long the
  // script needed, not how many frames were offered.
  auto frames = [&](int n) {
    for (int i = 0; i < n && !driver.finished(); ++i) {
      frameLoop().frame(1.0 / 60);
      driver.step();
    }
  };
  // Frames go on while the file is missing; the line after it waits.
  frames(30);
  EXPECT_FALSE(driver.finished());
  EXPECT_FALSE(prefs().hasKey("AFTER"));
  // Taken just before the file appears. At most 4 of the 10 frames offered next may pass until the
  // script has ended, so a slow poll for the file fails.
  const uint64_t before = gameTime().frameCount();
  std::ofstream(answer) << "up\n";
  frames(10);
  EXPECT_TRUE(driver.finished());
  EXPECT_LE(gameTime().frameCount() - before, 4u) << "the line after the hand-off waited";
  EXPECT_EQ(failure, "");
  EXPECT_EQ(prefs().getInt("AFTER"), 1);

  const std::string missing = (dir / "never").string();
  // A limit of 0 makes the missing file fail within the frames play allows; the message repeats
  // the command and names the file.
  EXPECT_NE(play("wait-file " + missing + " 0\n").find("s.txt:1: wait-file " + missing + " 0: no file " + missing), std::string::npos);
  EXPECT_NE(play("wait-file a soon\n").find("refused: line 1: wait-file: TIMEOUT is not a number"), std::string::npos);
  EXPECT_NE(play("wait-file\n").find("refused: line 1: wait-file takes FILE [TIMEOUT]"), std::string::npos);
  fs::remove_all(dir);
}

// A memory line is a sample the later checks measure from; a growth past the ceiling fails
// naming how much, and so does a peak over its ceiling or a label no line recorded.
TEST_F(InProcessDriver, MemoryLinesAreSamplesThatGrowthAndPeakChecksMeasureFrom) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "AddressSanitizer keeps freed memory: the checks check nothing there";
#endif
  automation::registerMemoryVerb();
  // Holds the blocks beyond the verb call, so the memory is still in use when the next script line
  // measures it.
  std::vector<std::vector<char>> held;
  // "hold MB": keeps MB more resident, the way a leak of touched pages would.
  ASSERT_TRUE(automation::addVerb("hold", 1, 1, [&](const std::vector<std::string>& args) {
    // Filling with ones writes to each byte, so the pages really become resident. A megabyte is a
    // million bytes here: hold 30 adds 30,000,000.
    held.emplace_back(size_t(std::stod(args[0]) * 1e6), char(1));
    return std::string();
  }));
  LogCapture log;
  struct Case {
    const char* script;
    // A part of the expected message. "grew by 3" is cut short on purpose, since the measured
    // growth for 30 MB may come out a little higher. Taking the same label again moves the
    // starting point, so the row that samples after the hold passes.
    const char* outcome;
  } cases[] = {
      {"memory base\nexpect-memory growth base 50\nexpect-memory peak 100000\n", "ok"},
      {"memory base\nhold 30\nexpect-memory growth base 10\n", "expect-memory growth base 10: the resident size grew by 3"},
      {"memory base\nhold 30\nmemory base\nexpect-memory growth base 10\n", "ok"},
      {"expect-memory growth never-taken 5\n", "no `memory never-taken` line ran before"},
      {"expect-memory peak 1\n", "is over 1 MB"},
      {"memory 1\n", "s.txt:1: memory 1: peak"},
      {"expect-memory growth base\n", "refused: line 1: expect-memory takes `peak MAX_MB` or `growth LABEL MAX_MB`"},
      {"expect-memory peak lots\n", "refused: line 1: not a number of MB: lots"},
      {"memory a b\n", "refused: line 1: memory takes one LABEL or MAX_PEAK_MB at most"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    std::string got = play(c.script);
    EXPECT_NE(got.find(c.outcome), std::string::npos) << got;
    // Gives the blocks back, so the next row takes its sample without them.
    held.clear();
  }
  // The line splits the resident size, so a log tells a leak from memory kept for reuse.
  EXPECT_TRUE(log.contains("Memory base: rss "));
  EXPECT_TRUE(log.contains(" KB (anon "));
  EXPECT_TRUE(log.contains("heap in use "));
  // The verb refers to a local list of this test, and the fixture's TearDown does not remove it,
  // so it must go before the test returns.
  automation::unregisterVerb("hold");
}

TEST(Driver, TapFirstDragsAnOffScreenMatchIntoViewAndWaitsNameWhatKeepsATapAway) {
  // The carousel shows one page: the third is dragged into view before the tap. A disabled button
  // is never tappable: tap-if goes on, wait-tappable fails naming why.
  auto r = runScript("tapfirst", R"(tap-first Canvas/Carousel/Content Page3 5
expect-log tap-first drags Showcase/Canvas/Carousel toward Showcase/Canvas/Carousel/Content/Page3
expect-log tap-first taps Showcase/Canvas/Carousel/Content/Page3
tap-first Canvas/Languages [A-Z][A-Z] without Nothing
tap-if Canvas/Buttons/Disabled
expect-log tap-if skips Canvas/Buttons/Disabled (its button is not interactable)
tap-if Canvas/Buttons/Tap 1
expect Canvas/Buttons/Count text Taps: 1
memory here
expect-log Memory here: rss
wait-tappable Canvas/Buttons/Disabled 0.3
)");
  EXPECT_EQ(r.exitCode, 1) << r.output;
  // The two-capitals pattern settles on CN. The log gives the path with the scene in front,
  // although the script leaves the scene out.
  EXPECT_NE(r.output.find("tap-first taps Showcase/Canvas/Languages/CN"), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("script.txt:11: wait-tappable Canvas/Buttons/Disabled 0.3: timed out after 0.3 s (its button is not interactable)"),
            std::string::npos)
      << r.output;
  fs::remove_all(dirOf("tapfirst"));
}
