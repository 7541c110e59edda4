/*
 * Turns paths from scene data into pointers at wake-up, then lets match code and animation events
 * start effects or hide nodes through them. Effect pointers may stay null, and the play calls
 * check for that. Animation events arrive as a function name, which each receiver compares with
 * the one it answers to. The registration at the end ties these types, and the idle eyes, to their
 * scene names.
 */
#include "game/match/screen/parts/ScreenParts.h"

#include "engine/scene/ComponentRegistry.h"
#include "engine/ui/Widgets.h"
#include "game/match/screen/parts/IdleEyes.h"

namespace stylora {

// ---- ParticleController -------------------------------------------------------------------------

void ParticleController::fields(eng::FieldList& f) {
  // Only the paths are scene fields; onInstanceAwake resolves the public pointers from them.
  f("dressUpParticle", dressUpPath_);
  f("modelAppear", modelAppearPath_);
  f("competitorAppear", competitorAppearPath_);
  f("claimKey", claimKeyPath_);
  f("buyCompleteParticle", buyCompletePath_);
}

// An empty path must be caught before bind, which would take it as this node itself.
void ParticleController::onInstanceAwake() {
  auto effect = [this](const std::string& path) {
    return path.empty() ? nullptr : bind<eng::ParticleSystem>(path);
  };
  dressUpParticle = effect(dressUpPath_);
  modelAppear = effect(modelAppearPath_);
  competitorAppear = effect(competitorAppearPath_);
  claimKey = claimKeyPath_.empty() ? nullptr : bind<eng::Node>(claimKeyPath_);
  buyCompleteParticle = effect(buyCompletePath_);
}

void ParticleController::PlayDressUpParticle(eng::Vec2 position, eng::Vec2 size) {
  if (!dressUpParticle) return;
  // A quick second item must not leave the first burst's sparks hanging where that item was.
  dressUpParticle->stop(true);
  dressUpParticle->node().setPosition(position);
  // Place and spread are set before play() so that the new burst starts with them.
  dressUpParticle->shapeScale = size;
  dressUpParticle->play();
}

void ParticleController::play(eng::ParticleSystem* p) {
  if (p) p->play();
}

// ---- RaycastWithAlpha ---------------------------------------------------------------------------

void RaycastWithAlpha::onStart() {
  // The empty path binds the image on this very node.
  if (auto* image = bind<eng::UiImage>("")) image->alphaHitThreshold = kThreshold;
}

// ---- DisableObject, StartButton -----------------------------------------------------------------

void DisableObject::Disable() { node().setActive(false); }

// False means the name was not handled here; the integer argument is ignored.
bool DisableObject::onAnimationEvent(std::string_view function, std::optional<int>) {
  if (function != "Disable") return false;
  Disable();
  return true;
}

void StartButton::onAwake() {
  if (!particlePath_.empty()) particle = bind<eng::ParticleSystem>(particlePath_);
}

// With no path set, the pointer stays null and the event is still reported as handled.
void StartButton::PlayParticle() {
  if (particle) particle->play();
}

bool StartButton::onAnimationEvent(std::string_view function, std::optional<int>) {
  if (function != "PlayParticle") return false;
  PlayParticle();
  return true;
}

void registerScreenPartComponents() {
  eng::registerComponentType<ParticleController>("ParticleController");
  eng::registerComponentType<RaycastWithAlpha>("RaycastWithAlpha");
  eng::registerComponentType<DisableObject>("DisableObject");
  eng::registerComponentType<StartButton>("StartButton");
  eng::registerComponentType<EyeBlink>("EyeBlink");
  eng::registerComponentType<EyeMotion>("EyeMotion");
}

}  // namespace stylora
