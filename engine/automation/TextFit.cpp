#include "engine/automation/TextFit.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "engine/automation/Driver.h"
#include "engine/core/Log.h"
#include "engine/locale/Localization.h"
#include "engine/scene/SceneManager.h"
#include "engine/text/Text.h"
#include "engine/time/Time.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Widgets.h"

namespace eng::automation {

std::string labelTextNow(const Node& n) {
  auto* label = n.getComponent<Label>();
  if (!label) return {};
  // A live localized label already shows its entry, or what its screen wrote over it since; a
  // hidden one shows its entry the moment it opens.
  if (auto* loc = n.getComponent<LocalizedText>(); loc && !loc->entry().empty() && !loc->isActiveAndEnabled())
    return loc->localizedText();
  return label->text();
}

std::vector<TextFitFault> checkTextFit(int* checked) {
  std::vector<TextFitFault> faults;
  if (checked) *checked = 0;
  const std::string locale = localization().selectedCode();
  scenes().forEachRoot([&](Node& root) {
    root.visit([&](Node& n) {
      auto* label = n.getComponent<Label>();
      auto* rt = RectTransform::of(n);
      if (!label || !rt || n.destroyed()) return;
      std::string text = labelTextNow(n);
      if (text.empty()) return;
      // The box in canvas pixels, rounded as the label rounds it when it draws.
      Vec2 size = rt->size();
      int w = std::max(0, int(size.x + 0.5f)), h = std::max(0, int(size.y + 0.5f));
      TextImage img = fonts().render(text, w, h, label->style());
      if (checked) ++*checked;
      std::string why;
      if (img.overflow)
        why = concat("needs ", img.width, " x ", img.height, " at ", img.fontSize, " px, the box is ", w, " x ", h,
                     label->style().bestFit ? "" : " (no best fit)");
      if (img.missingGlyphs > 0)
        why += concat(why.empty() ? "" : "; ", img.missingGlyphs, " character(s) without a glyph");
      if (!why.empty()) faults.push_back({n.path(), locale, std::move(text), std::move(why)});
    });
  });
  return faults;
}

namespace {

// One run of check-fit: the locales in table order, then the one selected before.
struct FitRun {
  int original = -1;
  int next = 0;           // the locale to check next
  int asked = -1;         // the locale asked for, not yet checked
  bool settled = false;   // the asked locale has been applied for a whole frame
  int faults = 0;
  int checked = 0;
  bool restoring = false;
};

VerbResult runFit(VerbCall& call, FitRun& run) {
  auto& loc = localization();
  if (call.calls == 0) {
    if (!loc.ready()) {
      call.failure = "the string tables are not in yet (wait-texts first)";
      return VerbResult::Done;
    }
    run = FitRun{};
    run.original = loc.selectedIndex();
  }
  if (gameTime().realtimeSinceStartup() - call.startedAt > 30) {
    call.failure = "a language switch never finished";
    return VerbResult::Done;
  }
  if (loc.selectionInProgress()) return VerbResult::Again;
  if (run.restoring) {
    logInfo("Text fit: ", run.checked, " label texts checked in ", loc.locales().size(), " locales, ", run.faults,
            " do not fit");
    if (run.faults) call.failure = concat(run.faults, " label text(s) do not fit (each is an error line of the log)");
    call.waitFrames = 1;
    return VerbResult::Done;
  }
  if (run.asked >= 0 && loc.selectedIndex() == run.asked) {
    // Screens that rewrite their texts on a language change do so in the frame it lands.
    if (!run.settled) {
      run.settled = true;
      return VerbResult::Again;
    }
    int checked = 0;
    for (auto& f : checkTextFit(&checked)) {
      ++run.faults;
      logError("Text does not fit: ", f.path, " [", f.locale, "] \"", f.text, "\": ", f.why);
    }
    run.checked += checked;
    run.asked = -1;
    ++run.next;
  }
  if (run.next < int(loc.locales().size())) {
    if (run.asked < 0) {
      run.asked = run.next;
      run.settled = false;
      loc.selectLocale(run.asked);
    }
    return VerbResult::Again;
  }
  run.restoring = true;
  if (run.original >= 0 && run.original != loc.selectedIndex()) loc.selectLocale(run.original);
  return VerbResult::Again;
}

}  // namespace

void registerTextFitVerb() {
  static bool done = false;
  if (done) return;
  done = true;
  auto run = std::make_shared<FitRun>();
  registerVerb(
      "check-fit",
      [](const Command& c, std::string& error) {
        if (c.args.empty()) return true;
        error = "check-fit takes no arguments";
        return false;
      },
      [run](VerbCall& call) { return runFit(call, *run); });
}

}  // namespace eng::automation
