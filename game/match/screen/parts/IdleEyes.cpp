#include "game/match/screen/parts/IdleEyes.h"

#include <algorithm>
#include <cmath>

#include "engine/render/SpriteMask.h"

namespace stylora {

namespace {
float drawBetween(eng::Random& r, eng::Vec2 range) { return r.range(range.x, range.y); }
}  // namespace

// ---- EyeBlink -----------------------------------------------------------------------------------

void EyeBlink::fields(eng::FieldList& f) {
  f("eyeBlink", lidPath_);
  f("face", facePath_);
  f("repeatOne", repeatOne);
  f("repeatTime", repeatTime);
  f("duration", duration);
  f("isBlink", isBlink);
}

void EyeBlink::onAwake() {
  lid_ = bind<eng::ColorTarget>(lidPath_);
  if (!facePath_.empty()) face_ = bind<eng::ColorTarget>(facePath_);
}

void EyeBlink::onStart() {
  showLid(0.f);
  // Not at once: a blink in the very first frame would land in the model's entrance.
  countdown_ = drawBetween(random_, repeatTime);
}

void EyeBlink::StopEyeBlink() {
  isBlink = false;
  // Stopped mid-blink, the eye opens at once rather than staying half shut through the judging.
  blinksLeft_ = 0;
  blinkTime_ = 0.f;
  showLid(0.f);
}

void EyeBlink::RestartEyeBlink() { isBlink = true; }

void EyeBlink::StartBurst() {
  if (blinksLeft_ > 0) return;
  const int lo = int(std::floor(repeatOne.x)), hi = int(std::floor(repeatOne.y));
  blinksLeft_ = std::max(1, random_.range(lo, hi + 1));
  blinkTime_ = 0.f;
}

float EyeBlink::lidAlpha() const { return lid_ ? lid_->color().a : 0.f; }

void EyeBlink::showLid(float alpha) {
  if (!lid_) return;
  eng::Color c = lid_->color();
  // A lid never shows more than the face it closes: a blink during the entrance fade stays faded.
  c.a = alpha * (face_ ? face_->color().a : 1.f);
  lid_->setColor(c);
}

void EyeBlink::onUpdate(float dt) {
  if (isBlink) {
    countdown_ -= dt;
    if (countdown_ <= 0.f) {
      countdown_ = drawBetween(random_, repeatTime);
      StartBurst();
    }
  }
  if (blinksLeft_ <= 0) return;
  const float d = std::max(duration, 1e-3f);
  blinkTime_ += dt;
  while (blinkTime_ >= d && blinksLeft_ > 0) {
    blinkTime_ -= d;
    --blinksLeft_;
  }
  if (blinksLeft_ <= 0) {
    blinkTime_ = 0.f;
    showLid(0.f);
    return;
  }
  // Each blink shuts the lid over the first half of its time and opens it over the second.
  const float u = blinkTime_ / d;
  showLid(u < 0.5f ? u * 2.f : (1.f - u) * 2.f);
}

// ---- EyeMotion ----------------------------------------------------------------------------------

void EyeMotion::fields(eng::FieldList& f) {
  f("eye", eyePath_);
  f("eyeBlink", blinkPath_);
  f("socket", socketPath_);
  f("targets", targets);
  f("moveTimeTo", moveTimeTo);
  f("moveTimeBack", moveTimeBack);
  f("stayTime", stayTime);
  f("minTime", minTime);
}

void EyeMotion::onAwake() {
  eye_ = bind<eng::Node>(eyePath_);
  // Without a path the blink is the one beside it on the model, if the scene gave it one.
  blink_ = blinkPath_.empty() ? node().getComponent<EyeBlink>() : bind<EyeBlink>(blinkPath_);
  if (!socketPath_.empty()) socket_ = bind<eng::Node>(socketPath_);
  if (eye_) {
    rest_ = placed_ = eye_->localPosition();
    eyeRenderer_ = eye_->getComponent<eng::SpriteRenderer>();
  }
  if (blink_ && eyeRenderer_) blink_->followFace(eyeRenderer_);
  from_ = to_ = rest_;
  showSocket(true);
}

void EyeMotion::followOutsidePlacement() {
  // The wardrobe places the lens when the model's defaults arrive, after this woke: a position this
  // component did not write is the eye's new rest, and a glance in progress carries on around it.
  if (!eye_) return;
  eng::Vec2 p = eye_->localPosition();
  if (p.x == placed_.x && p.y == placed_.y) return;
  eng::Vec2 shift = p - rest_;
  rest_ = p;
  from_ += shift;
  to_ += shift;
  placed_ = p;
}

void EyeMotion::placeEye(eng::Vec2 p) {
  if (!eye_) return;
  eye_->setLocalPosition(p);
  placed_ = p;
}

void EyeMotion::matchSocketToEye() {
  if (!socket_ || !eyeRenderer_) return;
  // The opening's layers are seen only where the lens is: they fade in with the model's entrance,
  // and without a lens picture there is no eye to frame.
  const float alpha = eyeRenderer_->sprite() ? eyeRenderer_->color().a : 0.f;
  for (auto* r : socket_->getComponentsInChildren<eng::SpriteRenderer>(true)) {
    eng::Color c = r->color();
    c.a = alpha;
    r->setColor(c);
  }
  // The mask clips the lens and nothing else, on whatever layer and order the wardrobe gave it.
  if (auto* mask = socket_->getComponent<eng::SpriteMask>()) {
    const int order = eyeRenderer_->sortValue().order;
    mask->setFrontSortingOrder(order);
    mask->setBackSortingOrder(order - 1);
    mask->setSortingLayer(eyeRenderer_->sortingLayerName());
  }
}

void EyeMotion::StopEyeMotion() {
  running_ = false;
  moveDone_ = moveTime_ = 0.f;
  blinkOnArrival_ = false;
  followOutsidePlacement();
  from_ = to_ = rest_;
  placeEye(rest_);
  showSocket(false);
}

void EyeMotion::RestartEyeMotion() {
  // A second restart (every makeup stroke ends in one) must not cut a glance short.
  if (running_) return;
  running_ = true;
  followOutsidePlacement();
  showSocket(true);
  lookAway();
}

void EyeMotion::showSocket(bool on) {
  // At rest the lens draws the whole eye itself; only while it moves does it need the opening's
  // whites and lash lines around it and the mask that keeps it inside. The socket also goes when the
  // eyes stop so that the result scene's layer swap has no extra face layers to carry.
  if (socket_) socket_->setActive(on);
  if (eyeRenderer_)
    eyeRenderer_->setMaskInteraction(on && socket_ ? eng::MaskInteraction::VisibleInsideMask : eng::MaskInteraction::None);
  if (on) matchSocketToEye();
}

void EyeMotion::moveEye(eng::Vec2 to, float seconds, bool blinkOnArrival) {
  from_ = eye_ ? eye_->localPosition() : rest_;
  to_ = to;
  moveTime_ = std::max(seconds, 0.f);
  moveDone_ = 0.f;
  blinkOnArrival_ = blinkOnArrival;
  if (moveTime_ > 0.f) return;
  placeEye(to_);
  if (blinkOnArrival_ && blink_) blink_->StartBurst();
  blinkOnArrival_ = false;
}

void EyeMotion::lookAway() {
  eng::Vec2 offset{};
  if (!targets.empty()) offset = targets[size_t(random_.range(0, int(targets.size())))];
  moveEye(rest_ + offset, moveTimeTo, false);
  phase_ = Phase::Looking;
  phaseLeft_ = stayTime + moveTimeTo;
}

void EyeMotion::lookBack() {
  moveEye(rest_, moveTimeBack, true);
  phase_ = Phase::Pausing;
  phaseLeft_ = drawBetween(random_, minTime);
}

void EyeMotion::onUpdate(float dt) {
  if (!running_) return;
  followOutsidePlacement();
  matchSocketToEye();
  if (moveDone_ < moveTime_) {
    moveDone_ = std::min(moveTime_, moveDone_ + dt);
    const float t = moveDone_ / moveTime_;
    placeEye(from_ + (to_ - from_) * t);
    if (moveDone_ >= moveTime_ && blinkOnArrival_) {
      blinkOnArrival_ = false;
      if (blink_) blink_->StartBurst();
    }
  }
  phaseLeft_ -= dt;
  if (phaseLeft_ > 0.f) return;
  if (phase_ == Phase::Looking) lookBack();
  else lookAway();
}

}  // namespace stylora
