/*
 * Turns SDL events into input state that game code polls during a frame. Left mouse button and
 * first finger both go through pointer(), which keeps the held state, the per-frame flags and the
 * ordered event queue in step. Wheel, typed text and keys are gathered beside it until endFrame
 * clears them; what is still held or being composed carries over to the next frame.
 */
#include "engine/input/Input.h"

#include "engine/core/DesignCanvas.h"
#include "engine/ui/Canvas.h"

namespace eng {

Input& input() {
  static Input in;
  return in;
}

// The canvas centre maps to the camera position, and y changes sign: on a 750 x 1334 canvas, (375,
// 567) lies 100 / kPixelsPerUnit above the camera.
Vec2 Input::designToWorld(Vec2 d) {
  Vec2 cam = Canvas::cameraPosition();
  return {cam.x + (d.x - design::kWidth * 0.5f) / design::kPixelsPerUnit,
          cam.y + (design::kHeight * 0.5f - d.y) / design::kPixelsPerUnit};
}

Vec2 Input::worldToDesign(Vec2 w) {
  Vec2 cam = Canvas::cameraPosition();
  return {(w.x - cam.x) * design::kPixelsPerUnit + design::kWidth * 0.5f,
          design::kHeight * 0.5f - (w.y - cam.y) * design::kPixelsPerUnit};
}

void Input::pointer(PointerPhase phase, Vec2 p) {
  // Set before the checks below, so an ignored press still moves the pointer.
  position_ = p;
  if (phase == PointerPhase::Down) {
    if (down_) return;  // a second button while one is held: still one pointer
    down_ = true;
    pressed_ = true;
    pressPosition_ = p;
  } else if (phase == PointerPhase::Up) {
    // A release without a known press, for example after reset(), leaves no flag and no event.
    if (!down_) return;
    down_ = false;
    released_ = true;
  }
  events_.push_back({phase, p});
}

bool Input::handleEvent(const SDL_Event& e) {
  switch (e.type) {
    case SDL_MOUSEBUTTONDOWN:
      if (e.button.which == SDL_TOUCH_MOUSEID) return false;  // the finger event carries it
      if (e.button.button != SDL_BUTTON_LEFT) return false;
      pointer(PointerPhase::Down, {float(e.button.x), float(e.button.y)});
      return true;
    case SDL_MOUSEBUTTONUP:
      if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) return false;
      pointer(PointerPhase::Up, {float(e.button.x), float(e.button.y)});
      return true;
    case SDL_MOUSEMOTION:
      if (e.motion.which == SDL_TOUCH_MOUSEID) return false;
      pointer(PointerPhase::Move, {float(e.motion.x), float(e.motion.y)});
      return true;
    case SDL_MOUSEWHEEL: {
      if (e.wheel.which == SDL_TOUCH_MOUSEID) return false;
      // The precise amounts keep a touchpad's fractions of a notch.
      float flip = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1.f : 1.f;
      wheel_.x += e.wheel.preciseX * flip;
      wheel_.y += e.wheel.preciseY * flip;
      return true;
    }
    case SDL_FINGERDOWN:
      if (fingerActive_) return true;  // multi-touch off: later fingers are ignored
      fingerActive_ = true;
      finger_ = e.tfinger.fingerId;
      // SDL's own finger coordinates run from 0 to 1; these are used as design pixels, so the
      // caller must have converted them.
      pointer(PointerPhase::Down, {e.tfinger.x, e.tfinger.y});
      return true;
    case SDL_FINGERMOTION:
      if (!fingerActive_ || e.tfinger.fingerId != finger_) return true;
      pointer(PointerPhase::Move, {e.tfinger.x, e.tfinger.y});
      return true;
    case SDL_FINGERUP:
      if (!fingerActive_ || e.tfinger.fingerId != finger_) return true;
      fingerActive_ = false;
      pointer(PointerPhase::Up, {e.tfinger.x, e.tfinger.y});
      return true;
    case SDL_KEYDOWN:
      if (e.key.keysym.sym == SDLK_ESCAPE || e.key.keysym.sym == SDLK_AC_BACK) {
        // A held key counts as one back press; its repeats are consumed.
        if (e.key.repeat) return true;
        back_ = true;
        backListeners.notify();
        return true;
      }
      if (e.key.keysym.sym == SDLK_BACKSPACE) {
        // During a composition the key belongs to the IME's text, not to the field's.
        if (composition_.empty()) ++backspaces_;
        return true;
      }
      if (e.key.keysym.sym == SDLK_RETURN || e.key.keysym.sym == SDLK_KP_ENTER) {
        enter_ = true;
        return true;
      }
      return false;
    case SDL_TEXTINPUT:
      // Appended, as several text events can arrive in one frame.
      typed_ += e.text.text;
      composition_.clear();
      return true;
    case SDL_TEXTEDITING:
      composition_ = e.edit.text;
      return true;
    default:
      return false;
  }
}

void Input::endFrame() {
  pressed_ = released_ = back_ = enter_ = false;
  events_.clear();
  wheel_ = {};
  typed_.clear();
  backspaces_ = 0;
}

// Drops a held press without queuing an Up; the pointer position stays.
void Input::reset() {
  endFrame();
  down_ = false;
  fingerActive_ = false;
  composition_.clear();
}

}  // namespace eng
