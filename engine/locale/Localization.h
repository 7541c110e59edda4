#pragma once
// The screens' fixed texts: one string table per locale, entries by name. The locales keep the
// game's order (CN 0, EN 1, FR 2, PT 3, ES 4, VN 5) as listed in "locale/locales".
//
// Loading the tables and selecting a locale are asynchronous, like a phone's localization system:
// a selection made before the tables are ready waits for them; a selection asked for while another
// one is still being applied is ignored (the language panel's double tap). A selection is applied
// from the main-thread queue, so it never changes texts in the middle of a frame.
#include <functional>
#include <thread>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Listeners.h"

namespace eng {

class Localization {
public:
  using Table = std::map<std::string, std::string, std::less<>>;

  // The process-wide instance the game and the labels use.

  // Starts loading the tables from the built-in resources ("locale/locales", "locale/<code>").
  // Readiness arrives through the main-thread queue. Calling it again reloads.
  void initialize();
  // Waits for a load still reading the tables. The app calls it on its way out: a reader left
  // running while the process tears down its globals would read freed resource roots.
  void finishLoading();
  ~Localization();
  // Tests and tools: sets the tables at once and marks them ready (locales in table order).
  void setTables(std::vector<std::string> locales, std::vector<Table> tables);
  // Back to the state at start-up: no tables, no selection, nothing pending.
  void reset();

  bool ready() const { return ready_; }
  const std::vector<std::string>& locales() const { return locales_; }
  // Index of the selected locale, -1 before the first selection.
  int selectedIndex() const { return selected_; }
  std::string selectedCode() const;
  // Locale index of a two-letter code, -1 when unknown.
  int indexOf(std::string_view code) const;

  // Asks for a locale by index. Returns false (and does nothing) when another selection is in
  // progress or the index is out of range once the tables are known. done runs once applied.
  bool selectLocale(int index, std::function<void()> done = {});
  bool selectionInProgress() const { return pending_ >= 0; }

  // The entry in the selected locale; falls back to English, then to the entry name itself so a
  // missing text is visible rather than blank.
  std::string text(std::string_view entry) const;
  bool hasEntry(std::string_view entry) const;

  // Told after every applied selection (labels refresh their text).
  Listeners<void()> languageChanged;

  static constexpr std::string_view kDefaultOrder[6] = {"CN", "EN", "FR", "PT", "ES", "VN"};

private:
  void onTablesLoaded(std::vector<std::string> locales, std::vector<Table> tables, uint64_t generation);
  void schedulePending();
  void applyPending();

  std::vector<std::string> locales_;
  std::vector<Table> tables_;
  bool ready_ = false;
  int selected_ = -1;
  int pending_ = -1;
  uint64_t generation_ = 0;
  std::vector<std::function<void()>> pendingDone_;
  std::thread loader_;
};

// The one set of string tables of the program.
Localization& localization();

// Parses one table file: {"locale": "EN", "entries": {"name": "text", ...}}. Empty on bad input.
Localization::Table parseStringTable(std::string_view json, std::string* error = nullptr);

}  // namespace eng
