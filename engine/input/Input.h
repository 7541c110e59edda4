#pragma once
// The one pointer the game uses (multi-touch is off): mouse on desktop, the first finger on
// phones. Positions are design-canvas pixels (750 x 1334, y down), as the app hands them over.
// Esc and the Android back key arrive as a back event. Typed text and IME composition are kept
// for the focused text field. The mouse wheel is summed per frame for the list under the pointer.
//
// The app feeds every SDL event to handleEvent and calls endFrame once the frame's logic ran, so a
// press and a release in the same frame are both seen ("pressedThisFrame" and "releasedThisFrame").
#include <SDL2/SDL_events.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/core/Listeners.h"

#include "engine/core/Math.h"

namespace eng {

class Input {
public:
  // True when the event was a pointer, key or text event this class used.
  bool handleEvent(const SDL_Event& e);
  void endFrame();
  void reset();

  // Pointer
  bool pointerDown() const { return down_; }
  bool pressedThisFrame() const { return pressed_; }
  bool releasedThisFrame() const { return released_; }
  Vec2 pointerPosition() const { return position_; }      // design pixels
  Vec2 pressPosition() const { return pressPosition_; }
  Vec2 pointerWorld() const { return designToWorld(position_); }
  // Design pixel (y down) -> world units through the current camera.
  static Vec2 designToWorld(Vec2 design);
  static Vec2 worldToDesign(Vec2 world);

  // Pointer events in arrival order (several can come in one frame; the UI replays them in order).
  enum class PointerPhase { Down, Move, Up };
  struct PointerEvent {
    PointerPhase phase;
    Vec2 position;
  };
  const std::vector<PointerEvent>& pointerEvents() const { return events_; }

  // Mouse wheel turned this frame, in notches: x to the right, y away from the player (the
  // desktop's "natural scrolling" already undone). The pointer position says where.
  Vec2 wheel() const { return wheel_; }

  // Back (Esc / back key): pressed this frame, plus listeners called at once.
  bool backPressed() const { return back_; }
  Listeners<void()> backListeners;

  // Text typed this frame (UTF-8) and the IME's composition in progress.
  const std::string& typedText() const { return typed_; }
  const std::string& composition() const { return composition_; }
  int backspaces() const { return backspaces_; }
  bool enterPressed() const { return enter_; }

private:
  void pointer(PointerPhase phase, Vec2 p);
  bool down_ = false, pressed_ = false, released_ = false, back_ = false, enter_ = false;
  Vec2 position_{}, pressPosition_{}, wheel_{};
  SDL_FingerID finger_ = -1;
  bool fingerActive_ = false;
  std::vector<PointerEvent> events_;
  std::string typed_, composition_;
  int backspaces_ = 0;
};

// The one pointer and key input of the program.
Input& input();

}  // namespace eng
