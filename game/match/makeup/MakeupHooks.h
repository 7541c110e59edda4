#pragma once
// What painting tells the guided first match and the make-up hints (their hands), and asks of them.
// (The model's idle eyes are the match seams' stopEyes and restartEyes.) Each is filled by its owner while it lives
// and emptied when it goes; an empty hook means the piece is not on this scene and painting goes
// on without it.
#include <functional>

namespace stylora {

struct MakeupHooks {
  // The make-up hint of the open type: is it finished, and its dragging hand.
  std::function<bool()> hintDone;
  std::function<void()> hideHintHand, showHintHand;
  // The guided first match's pointing hand (hidden while the tool is dragged).
  std::function<void()> hideGuideHand;
  // The tool went up (released or slid away) during the guided match.
  std::function<void()> guidedToolReleased;
};

MakeupHooks& makeupHooks();

}  // namespace stylora
