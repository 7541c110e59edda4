#pragma once
// The small pieces of the match screen that its controllers and animations drive: the match's
// particle effects (`ParticleController`), an image that takes taps only on its drawn pixels
// (`RaycastWithAlpha`), and two targets of animation events (`DisableObject`, `StartButton`).
// The idle eyes are in IdleEyes.h. Main thread, one match scene at a time.
#include <string>

#include "engine/motion/Animator.h"
#include "engine/motion/Particles.h"
#include "engine/scene/Fields.h"
#include "engine/scene/SingleInstance.h"

namespace stylora {

// The match's particle effects, set in the scene. A path left empty means the scene has no such
// effect; the play calls then do nothing.
class ParticleController : public eng::Cloneable<ParticleController, eng::SceneInstance<ParticleController>> {
public:
  // The sparkle when an item goes on: placed at `position` (world) and spread over `size` (world).
  void PlayDressUpParticle(eng::Vec2 position, eng::Vec2 size);
  void PlayModelAppear() { play(modelAppear); }
  void PlayCompetitorAppear() { play(competitorAppear); }
  void PlayBuyComplete() { play(buyCompleteParticle); }

  eng::ParticleSystem* dressUpParticle = nullptr;
  eng::ParticleSystem* modelAppear = nullptr;
  eng::ParticleSystem* competitorAppear = nullptr;
  eng::Node* claimKey = nullptr;  // an object holding the key-claim particles; the rewards show it
  eng::ParticleSystem* buyCompleteParticle = nullptr;

  // Paths from this node: "dressUpParticle", "modelAppear", "competitorAppear", "claimKey",
  // "buyCompleteParticle".
  void fields(eng::FieldList& f) override;
  void onInstanceAwake() override;

private:
  static void play(eng::ParticleSystem* p);
  std::string dressUpPath_, modelAppearPath_, competitorAppearPath_, claimKeyPath_, buyCompletePath_;
};

// Makes the image on its node take taps only where its picture is at least half opaque, so a tap
// on the transparent corners of an irregular picture reaches whatever lies below.
class RaycastWithAlpha : public eng::Cloneable<RaycastWithAlpha> {
public:
  static constexpr float kThreshold = 0.5f;
  void onStart() override;
};

// `Disable()` hides its own node: the last frame of a one-shot animation calls it.
class DisableObject : public eng::Cloneable<DisableObject>, public eng::AnimationEventReceiver {
public:
  void Disable();
  bool onAnimationEvent(std::string_view function, std::optional<int> intArg) override;
};

// `PlayParticle()` plays the button's effect at the moment its animation asks for it.
class StartButton : public eng::Cloneable<StartButton>, public eng::AnimationEventReceiver {
public:
  void PlayParticle();
  bool onAnimationEvent(std::string_view function, std::optional<int> intArg) override;
  // "particle": a path from this node to the effect.
  void fields(eng::FieldList& f) override { f("particle", particlePath_); }
  void onAwake() override;

  eng::ParticleSystem* particle = nullptr;

private:
  std::string particlePath_;
};

// Registers the screen parts and the idle eyes for scene files.
void registerScreenPartComponents();

}  // namespace stylora
