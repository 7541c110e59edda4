#include "engine/automation/Driver.h"
#include "engine/automation/MemoryVerb.h"
#include "engine/automation/WaitFileVerb.h"
#include "engine/automation/TextFit.h"

#include <SDL2/SDL.h>

#include <fnmatch.h>
#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <cstdlib>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <sstream>

#include "engine/app/App.h"
#include "engine/audio/Audio.h"
#include "engine/config/RemoteConfig.h"
#include "engine/core/Log.h"
#include "engine/core/Resources.h"
#include "engine/input/Input.h"
#include "engine/locale/Localization.h"
#include "engine/render/Image.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/render/Texture.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/Fields.h"
#include "engine/scene/SceneLoader.h"
#include "engine/scene/SceneManager.h"
#include "engine/store/PrefStore.h"
#include "engine/text/Utf8.h"
#include "engine/time/Time.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/TextField.h"
#include "engine/ui/WidgetBuild.h"
#include "engine/ui/Widgets.h"

namespace eng::automation {

namespace {

std::string trim(const std::string& s) {
  size_t a = s.find_first_not_of(" \t\r");
  if (a == std::string::npos) return {};
  size_t b = s.find_last_not_of(" \t\r");
  return s.substr(a, b - a + 1);
}

std::vector<std::string> splitWords(const std::string& s) {
  std::vector<std::string> out;
  std::istringstream in(s);
  std::string w;
  while (in >> w) out.push_back(w);
  return out;
}

bool parseNumber(const std::string& s, double& out) {
  char* end = nullptr;
  out = std::strtod(s.c_str(), &end);
  return !s.empty() && end && *end == 0;
}

struct VerbRule {
  const char* verb;
  int minArgs, maxArgs;  // -1: rest of the line
};
const VerbRule kVerbs[] = {
    {"wait", 1, 1},        {"wait-for", 1, 2},    {"tap", 1, 1},          {"tap-at", 2, 2},
    {"press", 1, 2},       {"move", 2, 2},        {"release", 0, 1},      {"type", 1, -1},
    {"focus", 1, 1},       {"screenshot", 1, 1},  {"dump-tree", 1, 1},    {"dump-prefs", 1, 1},
    {"dump-audio", 1, 1},  {"set-pref", 3, -1},   {"delete-pref", 1, 1},  {"set-setting", 2, -1},
    {"expect", 2, -1},     {"expect-pref", 2, -1}, {"expect-log", 1, -1}, {"scene", 1, 1},
    {"instantiate", 1, 2}, {"wait-texts", 0, 1},  {"check-texts", 0, 0}, {"quit", 0, 0},
    {"back", 0, 0},        {"wait-tappable", 1, 2}, {"tap-first", 2, -1},
    {"tap-if", 1, 2},      {"leak-check", 0, 0},
};

// Lines that seed a fresh install when they open a script: they run before the start scene is built.
bool isSeedVerb(std::string_view verb) { return verb == "set-pref" || verb == "delete-pref" || verb == "set-setting"; }

// The rest of a line after its first `skip` words (a value with spaces in it).
std::string restAfter(const Command& c, size_t skip) {
  size_t at = 0;
  for (size_t i = 0; i < skip; ++i) {
    at = c.rest.find(c.args[i], at) + c.args[i].size();
  }
  return trim(c.rest.substr(at));
}

bool isBuiltIn(std::string_view verb) {
  for (auto& v : kVerbs)
    if (verb == v.verb) return true;
  return false;
}

struct RegisteredVerb {
  VerbParser parser;
  VerbRunner runner;
};
std::map<std::string, RegisteredVerb, std::less<>>& registeredVerbs() {
  static std::map<std::string, RegisteredVerb, std::less<>> verbs;
  return verbs;
}

// This run's log lines, kept from the moment a script is known to run (expect-log). Network
// workers log too, hence the lock.
struct RunLog {
  std::mutex mutex;
  std::vector<std::string> lines;
  std::once_flag started;
};
RunLog& runLog() {
  static RunLog log;
  return log;
}
void startRunLog() {
  RunLog& r = runLog();
  // The sink is added without holding our lock: the log calls sinks under its own.
  std::call_once(r.started, [&r] {
    addLogSink([&r](LogLevel, std::string_view text) {
      std::lock_guard lock(r.mutex);
      r.lines.emplace_back(text);
    });
  });
}
// Whether a line so far holds `text`; `count` is how many there are.
bool runLogHas(std::string_view text, size_t& count) {
  RunLog& r = runLog();
  std::lock_guard lock(r.mutex);
  count = r.lines.size();
  for (const auto& line : r.lines)
    if (line.find(text) != std::string::npos) return true;
  return false;
}

}  // namespace

bool registerVerb(std::string name, VerbParser parser, VerbRunner runner) {
  if (name.empty() || name.find_first_of(" \t#") != std::string::npos || !runner) {
    logError("Automation: cannot register the verb \"", name, "\" (a name without spaces and a runner are needed)");
    return false;
  }
  if (isBuiltIn(name) || registeredVerbs().count(name)) {
    logError("Automation: the verb \"", name, "\" already exists");
    return false;
  }
  registeredVerbs()[std::move(name)] = {std::move(parser), std::move(runner)};
  return true;
}

bool addVerb(std::string verb, int minArgs, int maxArgs, VerbHandler run) {
  if (!run) return registerVerb(std::move(verb), nullptr, nullptr);
  std::string name = verb;
  auto parser = [name, minArgs, maxArgs](const Command& c, std::string& error) {
    int n = int(c.args.size());
    if (n >= minArgs && (maxArgs < 0 || n <= maxArgs)) return true;
    error = concat("\"", name, "\" takes ", minArgs, maxArgs == minArgs ? "" : maxArgs < 0 ? " or more" : concat(" to ", maxArgs),
                   " argument(s), got ", n);
    return false;
  };
  auto runner = [run = std::move(run)](VerbCall& call) {
    call.failure = run(call.command.args);
    call.waitFrames = 2;
    return VerbResult::Done;
  };
  return registerVerb(std::move(verb), std::move(parser), std::move(runner));
}

void unregisterVerb(std::string_view name) {
  if (auto it = registeredVerbs().find(name); it != registeredVerbs().end()) registeredVerbs().erase(it);
}

bool parseScript(const std::string& text, std::vector<Command>& out, std::string& error) {
  std::istringstream in(text);
  std::string raw;
  int lineNo = 0;
  while (std::getline(in, raw)) {
    ++lineNo;
    // '#' at the start of a line or after a space starts a comment; one inside a word ("#1",
    // "Look#2") is part of the text, so typed and expected texts can still hold it.
    std::string line = raw;
    for (size_t i = 0; i < line.size(); ++i)
      if (line[i] == '#' && (i == 0 || line[i - 1] == ' ' || line[i - 1] == '\t')) {
        line.erase(i);
        break;
      }
    line = trim(line);
    if (line.empty()) continue;
    Command c;
    c.line = lineNo;
    size_t sp = line.find_first_of(" \t");
    c.verb = line.substr(0, sp);
    c.rest = sp == std::string::npos ? "" : trim(line.substr(sp));
    c.args = splitWords(c.rest);
    const VerbRule* rule = nullptr;
    for (auto& v : kVerbs)
      if (c.verb == v.verb) rule = &v;
    if (!rule) {
      auto reg = registeredVerbs().find(c.verb);
      if (reg == registeredVerbs().end()) {
        error = concat("line ", lineNo, ": unknown command \"", c.verb, "\"");
        return false;
      }
      std::string why;
      if (reg->second.parser && !reg->second.parser(c, why)) {
        error = concat("line ", lineNo, ": ", why.empty() ? concat("bad arguments for ", c.verb) : why);
        return false;
      }
      out.push_back(std::move(c));
      continue;
    }
    int n = int(c.args.size());
    if (n < rule->minArgs || (rule->maxArgs >= 0 && n > rule->maxArgs)) {
      error = concat("line ", lineNo, ": \"", c.verb, "\" takes ", rule->minArgs,
                     rule->maxArgs == rule->minArgs ? "" : rule->maxArgs < 0 ? " or more" : concat(" to ", rule->maxArgs),
                     " argument(s), got ", n);
      return false;
    }
    double num;
    auto needNumber = [&](size_t i) {
      if (!parseNumber(c.args[i], num)) {
        error = concat("line ", lineNo, ": \"", c.args[i], "\" is not a number");
        return false;
      }
      return true;
    };
    if (c.verb == "wait" && !needNumber(0)) return false;
    if (c.verb == "wait-for" && n == 2 && !needNumber(1)) return false;
    if (c.verb == "wait-texts" && n == 1 && !needNumber(0)) return false;
    if ((c.verb == "wait-tappable" || c.verb == "tap-if") && n == 2 && !needNumber(1)) return false;
    if (c.verb == "tap-first") {
      // PARENT PATTERN [without CHILD]... [TIMEOUT]
      size_t at = 2;
      while (int(at) < n && c.args[at] == "without") {
        if (int(at) + 1 >= n) {
          error = concat("line ", lineNo, ": tap-first: \"without\" needs a child path");
          return false;
        }
        at += 2;
      }
      if (n > int(at) + 1 || (n == int(at) + 1 && !needNumber(at))) {
        if (n > int(at) + 1) error = concat("line ", lineNo, ": tap-first takes PARENT PATTERN [without CHILD]... [TIMEOUT]");
        return false;
      }
    }
    // press takes a node path or two coordinates.
    if ((c.verb == "tap-at" || c.verb == "move" || (c.verb == "press" && n == 2)) && (!needNumber(0) || !needNumber(1)))
      return false;
    if (c.verb == "focus" && c.args[0] != "lost" && c.args[0] != "gained") {
      error = concat("line ", lineNo, ": focus takes \"lost\" or \"gained\"");
      return false;
    }
    if (c.verb == "set-pref" && c.args[1] != "int" && c.args[1] != "float" && c.args[1] != "string") {
      error = concat("line ", lineNo, ": set-pref type must be int, float or string");
      return false;
    }
    if (c.verb == "expect") {
      const std::string& what = c.args[1];
      if (what != "visible" && what != "hidden" && what != "text") {
        error = concat("line ", lineNo, ": expect takes visible, hidden or text");
        return false;
      }
      if ((what == "visible" || what == "hidden") && n != 2) {
        error = concat("line ", lineNo, ": expect ", what, " takes no more arguments");
        return false;
      }
    }
    out.push_back(std::move(c));
  }
  return true;
}

Node* findPath(const std::string& path) {
  if (path.empty()) return nullptr;
  if (Scene* s = scenes().activeScene())
    if (Node* n = s->root().find(path)) return n;
  return scenes().persistentRoot().find(path);
}

bool nodeVisible(const Node& n) {
  if (!n.activeInHierarchy() || n.destroyed()) return false;
  if (CanvasGroup::alphaOf(n) <= 0.f) return false;
  if (n.worldMatrix().determinant() == 0.f) return false;
  return true;
}

std::string nodeText(const Node& n) {
  if (auto* tf = n.getComponent<TextField>()) return tf->text();
  if (auto* l = n.getComponent<Label>()) return l->text();
  return {};
}

namespace {

// Why a press at the node's centre would not reach it now ("" when it would): hidden, a button
// that is not interactable, or something else on top of it (a blocker, a pop-up, the cover).
// Scripts wait on this instead of guessing how long an animation keeps a button away.
std::string notTappable(const Node& n) {
  if (!nodeVisible(n)) return "not visible";
  if (auto* b = n.getComponent<Button>(); b && !b->interactable()) return "its button is not interactable";
  UiHit hit = uiRaycast(Input::designToWorld(designCentre(n)));
  if (!hit) return "nothing takes a press at its centre";
  for (const Node* h = &hit.graphic->node(); h; h = h->parent())
    if (h == &n) return hit.interactable ? "" : "a canvas group above it takes no input";
  return concat("covered by ", hit.graphic->node().path());
}

// Whether the stored preference `key` holds `want` (read as the stored type); `why` says what is there.
bool prefMatches(const std::string& key, const std::string& want, std::string& why) {
  for (const auto& e : prefs().entries()) {
    if (e.key != key) continue;
    switch (e.type) {
      case PrefStore::Type::Int: {
        char* end = nullptr;
        long v = std::strtol(want.c_str(), &end, 10);
        if (!want.empty() && !*end && v == e.intValue) return true;
        why = concat("it is int ", e.intValue);
        return false;
      }
      case PrefStore::Type::Float: {
        double v;
        // Stored as a float: compare at float precision.
        if (parseNumber(want, v) && std::fabs(v - e.floatValue) <= 1e-5 * std::max(1.0, std::fabs(v))) return true;
        why = concat("it is float ", e.floatValue);
        return false;
      }
      case PrefStore::Type::String:
        if (e.stringValue == want) return true;
        why = concat("it is string \"", e.stringValue, "\"");
        return false;
    }
  }
  why = "no such preference";
  return false;
}

// path: as scripts write it, from a root of the scene (or of the persistent root).
nlohmann::json describe(const Node& n, const std::string& path) {
  nlohmann::json j;
  j["name"] = n.name();
  j["path"] = path;
  j["active"] = n.activeSelf();
  j["visible"] = nodeVisible(n);
  if (auto* rt = RectTransform::of(n)) {
    Vec2 c[4];
    rt->worldCorners(c);
    float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
    for (auto& p : c) {
      Vec2 d = Input::worldToDesign(p);
      x0 = std::min(x0, d.x), y0 = std::min(y0, d.y), x1 = std::max(x1, d.x), y1 = std::max(y1, d.y);
    }
    j["rect"] = {x0, y0, x1 - x0, y1 - y0};
  } else {
    Vec2 d = Input::worldToDesign(n.position());
    j["rect"] = {d.x, d.y, 0, 0};
  }
  // The check-friendly summary, read from the field tables of the components that carry it.
  auto field = [](const Component* c, const char* key) {
    return c ? dumpFields(*c).value(key, nlohmann::json()) : nlohmann::json();
  };
  auto put = [&j](const char* key, nlohmann::json v) {
    if (!v.is_null()) j[key] = std::move(v);
  };
  if (auto* tf = n.getComponent<TextField>()) put("text", field(tf, "text"));
  else put("text", field(n.getComponent<Label>(), "text"));
  if (auto* img = n.getComponent<UiImage>()) put("sprite", field(img, "sprite"));
  else if (auto* sr = n.getComponent<SpriteRenderer>()) {
    put("sprite", field(sr, "sprite"));
    put("maskInteraction", field(sr, "maskInteraction"));
  }
  put("interactable", field(n.getComponent<Button>(), "interactable"));
  const Component* sorted = n.getComponent<Renderable>();
  if (!sorted) sorted = Canvas::of(n);
  put("sortingLayer", field(sorted, "sortingLayer"));
  put("order", field(sorted, "sortingOrder"));
  float alpha = CanvasGroup::alphaOf(n);
  if (auto* g = n.getComponent<Graphic>()) alpha = g->drawColor().a;
  j["alpha"] = alpha;
  // Every component with the fields its table declares, by the names scene files use.
  nlohmann::json comps = nlohmann::json::array();
  for (auto& c : n.components()) {
    nlohmann::json cj = dumpFields(*c);
    cj["type"] = componentTypeName(*c);
    cj["enabled"] = c->enabled();
    comps.push_back(std::move(cj));
  }
  j["components"] = std::move(comps);
  nlohmann::json kids = nlohmann::json::array();
  for (auto& ch : n.children())
    if (!ch->destroyed()) kids.push_back(describe(*ch, path + "/" + ch->name()));
  j["children"] = std::move(kids);
  return j;
}

}  // namespace

nlohmann::json dumpTree() {
  nlohmann::json out;
  out["scene"] = scenes().activeSceneName();
  nlohmann::json persistent = nlohmann::json::array(), roots = nlohmann::json::array();
  for (auto& ch : scenes().persistentRoot().children()) persistent.push_back(describe(*ch, ch->name()));
  if (Scene* s = scenes().activeScene())
    for (auto& ch : s->root().children()) roots.push_back(describe(*ch, ch->name()));
  out["persistent"] = std::move(persistent);
  out["roots"] = std::move(roots);
  return out;
}

nlohmann::json dumpPrefs() {
  nlohmann::json out = nlohmann::json::object();
  for (auto& e : prefs().entries()) {
    switch (e.type) {
      case PrefStore::Type::Int: out[e.key] = {{"type", "int"}, {"value", e.intValue}}; break;
      case PrefStore::Type::Float: out[e.key] = {{"type", "float"}, {"value", e.floatValue}}; break;
      case PrefStore::Type::String: out[e.key] = {{"type", "string"}, {"value", e.stringValue}}; break;
    }
  }
  return out;
}

Driver::Driver(App& app, std::filesystem::path p, std::vector<Command> c)
    : app_(app), path_(std::move(p)), commands_(std::move(c)) {
  startRunLog();
  audio().startPlayLog();
}

void Driver::seed() {
  while (!finished_ && next_ < commands_.size() && isSeedVerb(commands_[next_].verb)) {
    run(commands_[next_]);
    ++next_;
  }
}

Vec2 Driver::canvasToWindow(Vec2 c) const {
  Vec2 o = app_.windowToCanvas(0, 0), one = app_.windowToCanvas(1, 1);
  Vec2 s = one - o;
  return {s.x != 0 ? (c.x - o.x) / s.x : c.x, s.y != 0 ? (c.y - o.y) / s.y : c.y};
}

void Driver::pushPointer(uint32_t type, Vec2 design) {
  Vec2 w = canvasToWindow(design);
  SDL_Event e{};
  e.type = type;
  if (type == SDL_MOUSEMOTION) {
    e.motion.x = int(std::lround(w.x));
    e.motion.y = int(std::lround(w.y));
    e.motion.state = input().pointerDown() ? SDL_BUTTON_LMASK : 0;
  } else {
    e.button.button = SDL_BUTTON_LEFT;
    e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
    e.button.clicks = 1;
    e.button.x = int(std::lround(w.x));
    e.button.y = int(std::lround(w.y));
  }
  SDL_PushEvent(&e);
}

void Driver::fail(const Command& c, const std::string& why) {
  failed_ = finished_ = true;
  failure_ = concat(path_.string(), ":", c.line, ": ", c.verb, (c.rest.empty() ? "" : " "), c.rest, ": ", why);
  if (onFailure) onFailure(failure_);
}

void Driver::step() {
  if (finished_) return;
  // The start scene activates at the start of the first frame, after this hook: begin once it is in.
  if (!begun_) {
    if (!scenes().activeScene()) return;
    begun_ = true;
  }
  while (next_ < commands_.size()) {
    if (waitFrames_ > 0) {
      --waitFrames_;
      return;
    }
    if (waitUntil_ >= 0) {
      if (gameTime().realtimeSinceStartup() + 1e-9 < waitUntil_) return;
      waitUntil_ = -1;
    }
    const Command& c = commands_[next_];
    if (!run(c)) return;  // waiting (the same command runs again, or the wait ends it)
    if (finished_) return;
    ++next_;
  }
  finished_ = true;
  app_.requestQuit();
  if (onFinished) onFinished();
}

bool Driver::run(const Command& c) {
  const auto& a = c.args;
  auto num = [&](size_t i) { return std::strtod(a[i].c_str(), nullptr); };
  auto visibleNode = [&](const std::string& path, std::string& why) -> Node* {
    Node* n = findPath(path);
    if (!n) why = concat("no node at ", path);
    else if (!nodeVisible(*n)) { why = concat(path, " is not visible"); n = nullptr; }
    return n;
  };
  // Input commands give the app two frames: one to poll the events, one for what they cause.
  auto afterInput = [&] { waitFrames_ = 2; };

  if (c.verb == "wait") {
    // First pass starts the wait; step() holds the script until waitUntil_, then runs it again.
    if (!waitStarted_) {
      waitStarted_ = true;
      waitUntil_ = gameTime().realtimeSinceStartup() + num(0);
      return false;
    }
    waitStarted_ = false;
    return true;
  }
  if (c.verb == "wait-for") {
    if (waitForDeadline_ < 0) waitForDeadline_ = gameTime().realtimeSinceStartup() + (a.size() > 1 ? num(1) : 10.0);
    Node* n = findPath(a[0]);
    if (n && nodeVisible(*n)) {
      waitForDeadline_ = -1;
      return true;
    }
    if (gameTime().realtimeSinceStartup() >= waitForDeadline_) {
      waitForDeadline_ = -1;
      fail(c, concat("timed out after ", a.size() > 1 ? a[1] : "10", " s (", n ? "not visible" : "no such node", ")"));
      return true;
    }
    return false;
  }
  if (c.verb == "wait-texts") {
    // The string tables load off the main thread: a check of texts waits for them, not for a time.
    if (waitForDeadline_ < 0) waitForDeadline_ = gameTime().realtimeSinceStartup() + (a.empty() ? 10.0 : num(0));
    if (localization().ready() && !localization().selectionInProgress()) {
      waitForDeadline_ = -1;
      return true;
    }
    if (gameTime().realtimeSinceStartup() >= waitForDeadline_) {
      waitForDeadline_ = -1;
      fail(c, "the string tables did not arrive");
      return true;
    }
    return false;
  }
  if (c.verb == "check-texts") {
    if (!localization().ready()) return fail(c, "the string tables are not in yet (wait-texts first)"), true;
    int missing = 0;
    scenes().forEachRoot([&](Node& root) {
      root.visit([&](Node& n) {
        for (auto* t : n.getComponents<LocalizedText>())
          if (!t->entry().empty() && !localization().hasEntry(t->entry())) {
            ++missing;
            logError("No string-table entry \"", t->entry(), "\" (LocalizedText on ", n.path(), ")");
          }
      });
    });
    if (missing) fail(c, concat(missing, " localized label(s) name an entry no string table has"));
    return true;
  }
  if (c.verb == "tap") {
    std::string why;
    Node* n = visibleNode(a[0], why);
    if (!n) {
      fail(c, why);
      return true;
    }
    Vec2 d = designCentre(*n);
    pushPointer(SDL_MOUSEMOTION, d);
    pushPointer(SDL_MOUSEBUTTONDOWN, d);
    pushPointer(SDL_MOUSEBUTTONUP, d);
    afterInput();
    return true;
  }
  if (c.verb == "wait-tappable") {
    if (waitForDeadline_ < 0) waitForDeadline_ = gameTime().realtimeSinceStartup() + (a.size() > 1 ? num(1) : 10.0);
    Node* n = findPath(a[0]);
    std::string why = n ? notTappable(*n) : "no such node";
    if (why.empty()) {
      waitForDeadline_ = -1;
      return true;
    }
    if (gameTime().realtimeSinceStartup() >= waitForDeadline_) {
      waitForDeadline_ = -1;
      fail(c, concat("timed out after ", a.size() > 1 ? a[1] : "10", " s (", why, ")"));
      return true;
    }
    return false;
  }
  if (c.verb == "tap-if") {
    // For exploring a flow whose pop-ups are not known yet: a script that checks a flow taps
    // what it expects and fails when it is not there.
    if (waitForDeadline_ < 0) waitForDeadline_ = gameTime().realtimeSinceStartup() + (a.size() > 1 ? num(1) : 0.0);
    Node* n = findPath(a[0]);
    if (n && notTappable(*n).empty()) {
      waitForDeadline_ = -1;
      logInfo("Automation: tap-if taps ", a[0]);
      Vec2 d = designCentre(*n);
      pushPointer(SDL_MOUSEMOTION, d);
      pushPointer(SDL_MOUSEBUTTONDOWN, d);
      pushPointer(SDL_MOUSEBUTTONUP, d);
      afterInput();
      return true;
    }
    if (gameTime().realtimeSinceStartup() >= waitForDeadline_) {
      waitForDeadline_ = -1;
      logInfo("Automation: tap-if skips ", a[0], " (", n ? notTappable(*n) : std::string("no such node"), ")");
      return true;
    }
    return false;
  }
  if (c.verb == "tap-first") {
    // A recycling list renames and reorders its cells as it scrolls: "first" is the reading
    // order on screen (top to bottom, then left to right), not the order of the tree. A match
    // that is there but off screen is dragged into view, as a finger would.
    size_t at = 2;
    std::vector<std::string> without;
    while (at + 1 < a.size() && a[at] == "without") without.push_back(a[at + 1]), at += 2;
    double timeout = a.size() > at ? num(at) : 10.0;
    double now = gameTime().realtimeSinceStartup();
    if (waitForDeadline_ < 0) waitForDeadline_ = now + timeout;
    auto finish = [&] {
      waitForDeadline_ = -1;
      scrollStep_ = 0;
      scrollSettleUntil_ = -1;
    };
    if (scrollStep_ > 0) {
      // One pointer event a frame, so the list sees a drag with a speed, then a release.
      constexpr int kMoves = 4;
      if (scrollStep_ <= kMoves) {
        float t = float(scrollStep_) / kMoves;
        pushPointer(SDL_MOUSEMOTION, scrollFrom_ + (scrollTo_ - scrollFrom_) * t);
        ++scrollStep_;
      } else {
        pushPointer(SDL_MOUSEBUTTONUP, scrollTo_);
        scrollStep_ = 0;
        scrollSettleUntil_ = now + 0.6;
      }
      return false;
    }
    if (scrollSettleUntil_ >= 0 && now < scrollSettleUntil_) return false;
    scrollSettleUntil_ = -1;
    Node* parent = findPath(a[0]);
    Node *best = nullptr, *offscreen = nullptr;
    Vec2 bestAt, offAt;
    auto earlier = [](Vec2 p, Vec2 q) { return p.y < q.y - 0.5f || (std::fabs(p.y - q.y) <= 0.5f && p.x < q.x); };
    if (parent)
      for (auto& ch : parent->children()) {
        if (ch->destroyed() || fnmatch(a[1].c_str(), ch->name().c_str(), 0) != 0 || !nodeVisible(*ch)) continue;
        bool excluded = false;
        for (const auto& w : without)
          if (Node* x = ch->find(w); x && nodeVisible(*x)) excluded = true;
        if (excluded) continue;
        Vec2 d = designCentre(*ch);
        if (notTappable(*ch).empty()) {
          if (!best || earlier(d, bestAt)) best = ch.get(), bestAt = d;
        } else if (!offscreen || earlier(d, offAt)) {
          offscreen = ch.get(), offAt = d;
        }
      }
    if (best) {
      finish();
      logInfo("Automation: tap-first taps ", best->path());
      pushPointer(SDL_MOUSEMOTION, bestAt);
      pushPointer(SDL_MOUSEBUTTONDOWN, bestAt);
      pushPointer(SDL_MOUSEBUTTONUP, bestAt);
      afterInput();
      return true;
    }
    if (now >= waitForDeadline_) {
      finish();
      fail(c, concat("no tappable child matches after ", timeout, " s", parent ? "" : " (no such parent)"));
      return true;
    }
    // Drag the list (the parent's parent is its viewport) so the match moves toward the middle,
    // at most half the viewport at a time.
    Node* view = parent ? parent->parent() : nullptr;
    if (offscreen && view && nodeVisible(*view)) {
      Vec2 centre = designCentre(*view);
      Vec2 size{375, 667};
      if (auto* rt = RectTransform::of(*view)) {
        Vec2 corners[4];
        rt->worldCorners(corners);
        Vec2 lo = Input::worldToDesign(corners[0]), hi = Input::worldToDesign(corners[2]);
        size = {std::fabs(hi.x - lo.x) / 2, std::fabs(hi.y - lo.y) / 2};
      }
      Vec2 delta = centre - offAt;
      delta.x = std::clamp(delta.x, -size.x, size.x);
      delta.y = std::clamp(delta.y, -size.y, size.y);
      // Along the list's long side only: a sideways wobble could hand the drag to another list.
      if (size.x >= size.y) delta.y = 0;
      else delta.x = 0;
      if (std::fabs(delta.x) + std::fabs(delta.y) >= 20) {
        logInfo("Automation: tap-first drags ", view->path(), " toward ", offscreen->path());
        scrollFrom_ = centre;
        scrollTo_ = centre + delta;
        pushPointer(SDL_MOUSEMOTION, scrollFrom_);
        pushPointer(SDL_MOUSEBUTTONDOWN, scrollFrom_);
        scrollStep_ = 1;
      }
    }
    return false;
  }
  if (c.verb == "leak-check") {
#if defined(__SANITIZE_ADDRESS__)
    // The game ends with _Exit, past LeakSanitizer's own check at exit: this one runs where the
    // script says, on the blocks no pointer reaches any more.
    if (__lsan_do_recoverable_leak_check() != 0) fail(c, "LeakSanitizer found leaks (its report is on stderr)");
    else logInfo("Automation: leak-check: no leaks");
#else
    logInfo("Automation: leak-check: not an AddressSanitizer build, nothing checked");
#endif
    return true;
  }
  if (c.verb == "tap-at") {
    Vec2 d{float(num(0)), float(num(1))};
    pushPointer(SDL_MOUSEMOTION, d);
    pushPointer(SDL_MOUSEBUTTONDOWN, d);
    pushPointer(SDL_MOUSEBUTTONUP, d);
    afterInput();
    return true;
  }
  if (c.verb == "press" || c.verb == "move") {
    Vec2 d;
    if (a.size() == 2) {
      d = {float(num(0)), float(num(1))};
    } else {
      std::string why;
      Node* n = visibleNode(a[0], why);
      if (!n) return fail(c, why), true;
      d = designCentre(*n);
    }
    if (c.verb == "press") pushPointer(SDL_MOUSEMOTION, d);
    pushPointer(c.verb == "press" ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEMOTION, d);
    waitFrames_ = 1;
    return true;
  }
  if (c.verb == "release") {
    // On a node: the pointer moves there first, so "press A" then "release B" drags from A to B.
    Vec2 d = input().pointerPosition();
    if (!a.empty()) {
      std::string why;
      Node* n = visibleNode(a[0], why);
      if (!n) return fail(c, why), true;
      d = designCentre(*n);
      pushPointer(SDL_MOUSEMOTION, d);
    }
    pushPointer(SDL_MOUSEBUTTONUP, d);
    afterInput();
    return true;
  }
  if (c.verb == "type") {
    if (!TextField::focusedField()) {
      fail(c, "no text field has focus");
      return true;
    }
    // SDL text events carry at most 31 bytes: split between whole characters.
    std::u32string cps = utf8ToCodepoints(c.rest);
    std::string chunk;
    auto flush = [&] {
      if (chunk.empty()) return;
      SDL_Event e{};
      e.type = SDL_TEXTINPUT;
      std::snprintf(e.text.text, sizeof e.text.text, "%s", chunk.c_str());
      SDL_PushEvent(&e);
      chunk.clear();
    };
    for (char32_t cp : cps) {
      std::string one;
      appendUtf8(one, cp);
      if (chunk.size() + one.size() >= sizeof(SDL_TextInputEvent::text)) flush();
      chunk += one;
    }
    flush();
    afterInput();
    return true;
  }
  if (c.verb == "back") {
    // Esc, as a keyboard sends it: down, then up.
    for (uint32_t type : {uint32_t(SDL_KEYDOWN), uint32_t(SDL_KEYUP)}) {
      SDL_Event e{};
      e.type = type;
      e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
      e.key.keysym.sym = SDLK_ESCAPE;
      e.key.keysym.scancode = SDL_SCANCODE_ESCAPE;
      if (app_.window()) e.key.windowID = SDL_GetWindowID(app_.window());
      SDL_PushEvent(&e);
    }
    afterInput();
    return true;
  }
  if (c.verb == "focus") {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = a[0] == "lost" ? SDL_WINDOWEVENT_FOCUS_LOST : SDL_WINDOWEVENT_FOCUS_GAINED;
    if (app_.window()) e.window.windowID = SDL_GetWindowID(app_.window());
    SDL_PushEvent(&e);
    afterInput();
    return true;
  }
  if (c.verb == "screenshot") {
    std::filesystem::path file = c.rest;
    std::string self = concat(path_.string(), ":", c.line);
    app_.captureEndOfFrame([file, self](const FramePixels& px) {
      if (!writeImageFile(file, px)) logError(self, ": screenshot could not be written to ", file.string());
      else logInfo("Screenshot saved to ", file.string());
    });
    waitFrames_ = 1;
    return true;
  }
  if (c.verb == "dump-tree" || c.verb == "dump-prefs") {
    auto doc = c.verb == "dump-tree" ? dumpTree() : dumpPrefs();
    if (!writeFileAtomic(c.rest, doc.dump(2) + "\n")) fail(c, "cannot write the file");
    return true;
  }
  if (c.verb == "set-pref") {
    const std::string& key = a[0];
    std::string value = restAfter(c, 2);
    if (a[1] == "int") {
      char* end = nullptr;
      long v = std::strtol(value.c_str(), &end, 10);
      if (value.empty() || *end) return fail(c, "not a whole number"), true;
      prefs().setInt(key, int(v));
    } else if (a[1] == "float") {
      double v;
      if (!parseNumber(value, v)) return fail(c, "not a number"), true;
      prefs().setFloat(key, float(v));
    } else {
      prefs().setString(key, value);
    }
    return true;
  }
  if (c.verb == "delete-pref") {
    prefs().deleteKey(a[0]);
    return true;
  }
  if (c.verb == "set-setting") {
    remoteConfig().setActivatedValue(a[0], restAfter(c, 1));
    return true;
  }
  if (c.verb == "expect-pref") {
    std::string why;
    if (!prefMatches(a[0], restAfter(c, 1), why)) fail(c, why);
    return true;
  }
  if (c.verb == "expect-log") {
    size_t count = 0;
    if (!runLogHas(c.rest, count)) fail(c, concat("no line of this run's log holds it (", count, " lines so far)"));
    return true;
  }
  if (c.verb == "dump-audio") {
    nlohmann::json out = nlohmann::json::array();
    for (const auto& p : audio().playLog()) {
      nlohmann::json e = {{"time", p.time}, {"kind", p.kind}};
      if (!p.name.empty()) e["name"] = p.name;
      if (p.muted) e["muted"] = true;
      if (p.missing) e["missing"] = true;
      out.push_back(std::move(e));
    }
    if (!writeFileAtomic(c.rest, out.dump(2) + "\n")) fail(c, "cannot write the file");
    return true;
  }
  if (c.verb == "expect") {
    Node* n = findPath(a[0]);
    const std::string& what = a[1];
    if (what == "visible") {
      if (!n) fail(c, "no such node");
      else if (!nodeVisible(*n)) fail(c, "it is hidden");
    } else if (what == "hidden") {
      if (n && nodeVisible(*n)) fail(c, "it is visible");
    } else {
      // The expected text is everything after "text ".
      size_t at = c.rest.find(" text");
      std::string want = at == std::string::npos ? "" : trim(c.rest.substr(at + 5));
      if (!n) fail(c, "no such node");
      else if (nodeText(*n) != want) fail(c, concat("the text is \"", nodeText(*n), "\""));
    }
    return true;
  }
  if (c.verb == "scene") {
    if (!scenes().loadScene(a[0])) fail(c, "no scene of that name");
    else waitFrames_ = 2;
    return true;
  }
  if (c.verb == "instantiate") {
    Node* parent = nullptr;
    if (a.size() > 1) parent = findPath(a[1]);
    else if (Scene* s = scenes().activeScene(); s && s->root().childCount() > 0) parent = s->root().child(0);
    if (!parent) return fail(c, a.size() > 1 ? concat("no node at ", a[1]) : std::string("the scene has no node")), true;
    logInfo("Automation: building prefab ", a[0], " under ", parent->path());
    if (!instantiatePrefab(a[0], *parent)) fail(c, "no prefab of that name");
    else waitFrames_ = 1;
    return true;
  }
  if (c.verb == "quit") {
    finished_ = true;
    app_.requestQuit();
    if (onFinished) onFinished();
    return true;
  }
  if (registeredVerbs().count(c.verb)) return runRegistered(c);
  fail(c, "unknown command");
  return true;
}

bool Driver::runRegistered(const Command& c) {
  auto it = registeredVerbs().find(c.verb);
  if (it == registeredVerbs().end()) {
    fail(c, "the verb is no longer registered");
    return true;
  }
  if (verbCalls_ == 0) verbStartedAt_ = gameTime().realtimeSinceStartup();
  VerbCall call{c, verbCalls_, verbStartedAt_};
  // The runner is a copy: a runner that registers or drops verbs does not pull itself away.
  VerbRunner runner = it->second.runner;
  VerbResult result = runner(call);
  if (result == VerbResult::Again && call.failure.empty()) {
    ++verbCalls_;
    return false;
  }
  verbCalls_ = 0;
  if (!call.failure.empty()) fail(c, call.failure);
  else waitFrames_ = std::max(0, call.waitFrames);
  return true;
}

namespace {
// Ends the run from inside a frame: the scene and the App are still alive, so the static
// destructors that std::exit would run would tear them down in no defined order (the tween
// manager before the nodes that kill their tweens). Everything that must last is written by now
// (preferences committed, the log flushed line by line).
[[noreturn]] void exitFailed() {
  std::fflush(stdout);
  std::fflush(stderr);
  std::_Exit(1);
}
}  // namespace

void installAutomation(const AppConfig& config) {
  registerTextFitVerb();
  registerMemoryVerb();
  registerWaitFileVerb();
  // Before the App starts, so expect-log sees the whole run's log, start-up lines included.
  if (!config.script.empty()) {
    startRunLog();
    audio().startPlayLog();
  }
  App::setScriptRunner([](App& app, const std::filesystem::path& file) {
    auto text = readFileText(file);
    if (!text) {
      std::fprintf(stderr, "stylora: cannot read the script %s\n", file.string().c_str());
      exitFailed();
    }
    std::vector<Command> commands;
    std::string error;
    if (!parseScript(*text, commands, error)) {
      std::fprintf(stderr, "%s:%s\n", file.string().c_str(), error.substr(4).c_str());
      exitFailed();
    }
    auto driver = std::make_shared<Driver>(app, file, std::move(commands));
    driver->onFailure = [](const std::string& message) {
      std::fprintf(stderr, "%s\n", message.c_str());
      logError("Script failed: ", message);
      prefs().commit();
      exitFailed();
    };
    driver->seed();
    app.addFrameHook(FramePhase::BeforeUpdate, [driver] { driver->step(); });
    return true;
  });
}

}  // namespace eng::automation
