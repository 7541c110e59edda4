/*
 * Loads the string tables of the listed locales and answers text lookups in the selected one.
 * initialize() reads and parses on a worker thread, then posts the result to the main thread,
 * where onTablesLoaded stores it. A selection waits in pending_ until tables are there and is
 * applied on a later main-thread turn. generation_ ties posted work to the load it came from, so
 * results overtaken by a newer load or a reset are dropped.
 */
#include "engine/locale/Localization.h"

#include <nlohmann/json.hpp>
#include <thread>

#include "engine/core/Log.h"
#include "engine/core/MainThread.h"
#include "engine/core/Resources.h"

namespace eng {

Localization& localization() {
  static Localization instance;
  return instance;
}

Localization::Table parseStringTable(std::string_view json, std::string* error) {
  Localization::Table table;
  // Parsing without exceptions: bad JSON comes back as a discarded value and ends as an empty
  // table with *error set. Entries that are not strings are skipped.
  auto doc = nlohmann::json::parse(json, nullptr, false);
  if (doc.is_discarded() || !doc.is_object() || !doc.contains("entries") || !doc["entries"].is_object()) {
    if (error) *error = "not a string table";
    return table;
  }
  for (auto& [key, value] : doc["entries"].items())
    if (value.is_string()) table.emplace(key, value.get<std::string>());
  return table;
}

void Localization::finishLoading() {
  // Blocks until the worker ends. A std::thread that is still joinable may be neither assigned
  // over nor destroyed, so initialize() and the destructor both come through here.
  if (loader_.joinable()) loader_.join();
}

Localization::~Localization() { finishLoading(); }

void Localization::initialize() {
  finishLoading();
  uint64_t gen = ++generation_;
  // The old tables stay in place, so text() can still read them during a reload.
  ready_ = false;
  // File reads stay off the main thread; the result is handed back through the queue.
  loader_ = std::thread([this, gen] {
    std::vector<std::string> locales;
    std::vector<Table> tables;
    if (auto list = readResourceText("locale/locales")) {
      auto doc = nlohmann::json::parse(*list, nullptr, false);
      if (!doc.is_discarded() && doc.contains("locales") && doc["locales"].is_array())
        for (auto& c : doc["locales"])
          if (c.is_string()) locales.push_back(c.get<std::string>());
    }
    if (locales.empty()) {
      logWarning("Localization: no locale list; using the built-in order");
      for (auto c : kDefaultOrder) locales.emplace_back(c);
    }
    for (auto& code : locales) {
      std::string err;
      auto text = readResourceText("locale/" + code);
      Table t = text ? parseStringTable(*text, &err) : Table{};
      if (!text) logWarning("Localization: missing table for ", code);
      else if (!err.empty()) logWarning("Localization: table ", code, ": ", err);
      // A table is added even when its file is missing or broken, so that locales and tables share
      // the same index.
      tables.push_back(std::move(t));
    }
    // The lambda is mutable so that the captured vectors can be moved on instead of copied.
    postToMainThread([this, gen, l = std::move(locales), t = std::move(tables)]() mutable {
      onTablesLoaded(std::move(l), std::move(t), gen);
    });
  });
}

void Localization::setTables(std::vector<std::string> locales, std::vector<Table> tables) {
  // Three locales with two tables get an empty third one; surplus tables are dropped.
  tables.resize(locales.size());
  onTablesLoaded(std::move(locales), std::move(tables), ++generation_);
}

void Localization::reset() {
  // Makes a running load and an already posted selection stale. Waiting done callbacks are dropped
  // without being called.
  ++generation_;
  locales_.clear();
  tables_.clear();
  ready_ = false;
  selected_ = -1;
  pending_ = -1;
  pendingDone_.clear();
}

void Localization::onTablesLoaded(std::vector<std::string> locales, std::vector<Table> tables, uint64_t generation) {
  if (generation != generation_) return;  // a newer load or a reset replaced this one
  locales_ = std::move(locales);
  tables_ = std::move(tables);
  ready_ = true;
  // The selection is kept as an index, so a shorter list can leave it out of range.
  if (selected_ >= int(locales_.size())) selected_ = -1;
  if (pending_ >= 0) schedulePending();
}

std::string Localization::selectedCode() const {
  return selected_ >= 0 && selected_ < int(locales_.size()) ? locales_[selected_] : std::string();
}

int Localization::indexOf(std::string_view code) const {
  if (ready_) {
    for (size_t i = 0; i < locales_.size(); ++i)
      if (locales_[i] == code) return int(i);
    return -1;
  }
  for (size_t i = 0; i < std::size(kDefaultOrder); ++i)
    if (kDefaultOrder[i] == code) return int(i);
  return -1;
}

bool Localization::selectLocale(int index, std::function<void()> done) {
  if (pending_ >= 0) {
    logDebug("Localization: selection of locale ", index, " ignored, another one is in progress");
    return false;
  }
  // Before the tables are loaded the upper bound is unknown; applyPending checks it again.
  if (index < 0 || (ready_ && index >= int(locales_.size()))) {
    logWarning("Localization: no locale at index ", index);
    return false;
  }
  pending_ = index;
  if (done) pendingDone_.push_back(std::move(done));
  if (ready_) schedulePending();
  return true;
}

void Localization::schedulePending() {
  uint64_t gen = generation_;
  postToMainThread([this, gen] {
    // When stale, pending_ stays set and the next onTablesLoaded schedules it again, unless
    // reset() cleared it.
    if (gen == generation_) applyPending();
  });
}

void Localization::applyPending() {
  if (pending_ < 0) return;
  if (pending_ >= int(locales_.size())) {
    logWarning("Localization: no locale at index ", pending_);
    pending_ = -1;
    pendingDone_.clear();
    return;
  }
  selected_ = pending_;
  // Cleared, with the callbacks moved out, before anyone is told, so a listener or callback may
  // call selectLocale again without being refused.
  pending_ = -1;
  auto done = std::move(pendingDone_);
  pendingDone_.clear();
  languageChanged.notify();
  for (auto& fn : done) fn();
}

// Tries the selected locale, then EN, then returns the entry name itself. An empty translation
// counts as missing, so it falls through too.
std::string Localization::text(std::string_view entry) const {
  auto lookup = [&](int index) -> const std::string* {
    if (index < 0 || index >= int(tables_.size())) return nullptr;
    auto it = tables_[index].find(entry);
    return it != tables_[index].end() && !it->second.empty() ? &it->second : nullptr;
  };
  if (auto* s = lookup(selected_)) return *s;
  if (auto* s = lookup(indexOf("EN"))) return *s;
  return std::string(entry);
}

// Looks through every table and accepts an empty translation, so this can be true where text()
// returns the entry name.
bool Localization::hasEntry(std::string_view entry) const {
  for (auto& t : tables_)
    if (t.find(entry) != t.end()) return true;
  return false;
}

}  // namespace eng
