#pragma once
// The one opening and closing animation every pop-up of the game shares (the menu's and the match
// screen's). A panel is a node whose own image is its backdrop (a dimming picture tinted from clear
// white to opaque white) and whose first child is the window that pops in from below.
//
//   open:  backdrop clear -> opaque in 0.3 s; window scale 0 -> 1 (out-back) and from 700 units below
//          its place back to it in 0.3 s.
//   close: window to scale 0 and 700 units down in 0.2 s; backdrop to clear in `backdropSeconds`,
//          then the panel is hidden and its window put back in place.
// Opening a panel that is closing (or the reverse) takes over from where it is.
#include <string>

namespace eng {
class Node;
}

namespace stylora {

struct PanelSounds {
  std::string open = "open_popup";  // the new-match pop-up uses "open_popup_find"
  bool tapAfterOpen = true;
};

void ShowPanel(eng::Node& panel, const PanelSounds& sounds = {});
void ClosePanel(eng::Node& panel, float backdropSeconds = 0.4f);
// True from ShowPanel until ClosePanel has hidden it.
bool panelOpen(const eng::Node& panel);

}  // namespace stylora
