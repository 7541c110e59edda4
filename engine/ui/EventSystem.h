#pragma once
// Routes the pointer to widgets. A press raycasts the canvases from the top down to the topmost
// graphic that takes rays (skipping groups that do not block raycasts and points outside masks);
// the press goes to the nearest handler at or above that graphic. Moving past the drag threshold
// hands the pointer to the nearest drag handler (a scroll view) and cancels the press, so a swipe
// that starts on a button scrolls instead of clicking. A release over the same handler clicks.
//
// A widget inside a canvas group that is not interactable still stops the ray but gets nothing.
// The mouse wheel goes to the nearest scroll handler at or above the graphic under the pointer
// (phones have no wheel; on the desktop a list that only dragged felt broken).
#include <functional>
#include <vector>

#include "engine/core/Math.h"
#include "engine/scene/Node.h"

namespace eng {

class Graphic;
class Canvas;

struct PointerData {
  Vec2 design;        // design pixels, y down
  Vec2 world;         // world units
  Vec2 pressWorld;    // where the press began
  Vec2 deltaWorld;    // movement since the last event
  Node* pressTarget = nullptr;
  bool dragging = false;
};

class PointerDownHandler {
public:
  virtual ~PointerDownHandler() = default;
  virtual void onPointerDown(PointerData& e) = 0;
};
class PointerUpHandler {
public:
  virtual ~PointerUpHandler() = default;
  virtual void onPointerUp(PointerData& e) = 0;
};
class PointerClickHandler {
public:
  virtual ~PointerClickHandler() = default;
  virtual void onPointerClick(PointerData& e) = 0;
};
class DragHandler {
public:
  virtual ~DragHandler() = default;
  // Asked when a drag starts with its first movement: false passes it on to a handler further up
  // (a horizontal strip inside a vertical list).
  virtual bool acceptsDrag(Vec2 deltaWorld) { return true; }
  virtual void onBeginDrag(PointerData& e) {}
  virtual void onDrag(PointerData& e) = 0;
  virtual void onEndDrag(PointerData& e) {}
};

class ScrollHandler {
public:
  virtual ~ScrollHandler() = default;
  // The wheel turned over it (notches, y away from the player): false when it could not move
  // that way, so a handler further up may.
  virtual bool onScroll(Vec2 notches) = 0;
};

struct UiHit {
  Graphic* graphic = nullptr;
  Canvas* canvas = nullptr;
  bool interactable = false;  // false inside a non-interactable canvas group
  explicit operator bool() const { return graphic != nullptr; }
};

// The topmost graphic under a world point across all active canvases.
UiHit uiRaycast(Vec2 world);

class EventSystem {
public:
  // Replays this frame's pointer events from Input (call once per frame, before the scene update).
  void update();
  // One pointer event (tests and the driver may feed them directly).
  void pointerDown(Vec2 design);
  void pointerMove(Vec2 design);
  void pointerUp(Vec2 design);
  void scroll(Vec2 design, Vec2 notches);
  void reset();

  // Pixels (design) the pointer must travel before a press becomes a drag.
  float dragThreshold = 10.f;
  // The node that received the last press (nullptr when it hit nothing).
  Node* lastPressTarget() const { return lastPress_; }
  bool dragging() const { return dragging_; }
  // Whether the pointer is over (or pressed on) some UI: world input (makeup brush) ignores it then.
  bool pointerOverUi(Vec2 design) const;

private:
  template <class H>
  H* findHandler(Node* from) const;
  void forgetDestroyed();

  bool down_ = false, dragging_ = false;
  Vec2 pressDesign_{}, lastWorld_{}, pressWorld_{};
  Node* pressNode_ = nullptr;         // the graphic's node that was hit
  Component* pressHandler_ = nullptr; // the press/click handler component
  Component* dragHandler_ = nullptr;
  Node* lastPress_ = nullptr;
  int pressListener_ = 0;
  Node* listenedNode_ = nullptr;
};

// The one UI event system of the program.
EventSystem& eventSystem();

}  // namespace eng
