#pragma once
// The player model's idle eyes: `EyeBlink` fades an eyelid picture in and out in short bursts, and
// `EyeMotion` glances the eye towards one of a few offsets and back, blinking on the way back.
//
// Main thread; both run on the game clock in their own update, so a paused game holds them too.
// They are cosmetic: every random draw comes from a generator of their own, never from the game's
// shared one, so a seeded run deals the same items, opponents and scores whether the eyes run or not.
// The match flow stops both at submit and while the makeup tool is dragged, and restarts them when
// the tool is let go and when the player comes back from the preview.
#include <vector>

#include "engine/core/Random.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/scene/ColorTarget.h"
#include "engine/scene/Fields.h"

namespace stylora {

class EyeBlink : public eng::Cloneable<EyeBlink> {
public:
  // Scene values. `repeatOne` is the range of blinks per burst (whole parts, both included),
  // `repeatTime` the range of seconds between bursts, `duration` the seconds of one blink.
  eng::Vec2 repeatOne{1.f, 2.f};
  eng::Vec2 repeatTime{2.f, 5.f};
  float duration = 0.2f;
  bool isBlink = true;

  void StopEyeBlink();
  void RestartEyeBlink();
  // One burst now (the eye motion blinks as it looks back); ignored while a burst runs.
  void StartBurst();

  // The picture the lid never shows more than, when the scene named none: the eye motion beside it
  // hands over its lens.
  void followFace(eng::ColorTarget* face) {
    if (!face_) face_ = face;
  }

  bool burstRunning() const { return blinksLeft_ > 0; }
  float lidAlpha() const;
  eng::ColorTarget* lid() const { return lid_; }

  // "eyeBlink" (a path to the eyelid picture: a sprite renderer or a UI image; "" is this node),
  // "face" (a path to the picture whose opacity the lid never exceeds, the lens; "" for none),
  // "repeatOne", "repeatTime", "duration", "isBlink".
  void fields(eng::FieldList& f) override;
  void onAwake() override;
  void onStart() override;
  void onUpdate(float dt) override;

private:
  void showLid(float alpha);

  std::string lidPath_, facePath_;
  eng::ColorTarget* lid_ = nullptr;
  eng::ColorTarget* face_ = nullptr;
  eng::Random random_{0xb1e55edULL};
  float countdown_ = 0.f;
  int blinksLeft_ = 0;
  float blinkTime_ = 0.f;
};

class EyeMotion : public eng::Cloneable<EyeMotion> {
public:
  // Scene values: offsets from the rest position (the eye's local units), the seconds to get there
  // and back, the seconds it holds the look (plus moveTimeTo), and the range of the pause after it.
  std::vector<eng::Vec2> targets;
  float moveTimeTo = 0.25f;
  float moveTimeBack = 0.25f;
  float stayTime = 1.f;
  eng::Vec2 minTime{2.f, 4.f};

  void StopEyeMotion();
  void RestartEyeMotion();

  bool moving() const { return running_; }
  eng::Vec2 restPosition() const { return rest_; }

  // "eye" (path to the moving eye: the lens renderer), "eyeBlink" (path to the node of the EyeBlink
  // that blinks on the way back; "" is the EyeBlink on this node, if there is one), "socket" (path to the eye-opening layers, shown only
  // while the eye looks around; it carries the mask that keeps the eye inside its opening; "" for
  // none), "targets", "moveTimeTo", "moveTimeBack", "stayTime", "minTime".
  void fields(eng::FieldList& f) override;
  void onAwake() override;
  void onUpdate(float dt) override;

  // The first glance waits this long after the eyes appear, so the entrance is not interrupted.
  static constexpr float kFirstDelay = 5.f;

private:
  enum class Phase { Waiting, Looking, Pausing };
  void lookAway();
  void lookBack();
  void moveEye(eng::Vec2 to, float seconds, bool blinkOnArrival);
  void showSocket(bool on);
  void followOutsidePlacement();
  void placeEye(eng::Vec2 p);
  void matchSocketToEye();

  std::string eyePath_, blinkPath_, socketPath_;
  eng::Node* eye_ = nullptr;
  eng::SpriteRenderer* eyeRenderer_ = nullptr;
  eng::Node* socket_ = nullptr;
  EyeBlink* blink_ = nullptr;
  eng::Random random_{0xe1e5ULL};
  eng::Vec2 rest_{};
  eng::Vec2 placed_{};  // where this component last put the eye
  bool running_ = true;
  Phase phase_ = Phase::Waiting;
  float phaseLeft_ = kFirstDelay;
  // The move in progress (out or back); it runs alongside the look's hold and the pause.
  eng::Vec2 from_{}, to_{};
  float moveTime_ = 0.f, moveDone_ = 0.f;
  bool blinkOnArrival_ = false;
};

}  // namespace stylora
