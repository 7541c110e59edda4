/*
 * Keeps the music volume in step with the player's music switch and plays effects only while the
 * sound switch is on. Direct changes and fade steps both go through setVolume, so volume_ matches
 * the last value given to the audio engine. Pausing, continuing and fading in each kill a running
 * fade first, or its next step would overwrite the new volume.
 */
#include "game/services/sound/SoundController.h"

#include <nlohmann/json.hpp>

#include "engine/audio/Audio.h"
#include "engine/core/Log.h"
#include "game/data/profile/GameManager.h"

namespace stylora {

// Without a GameManager the music counts as on.
bool SoundController::musicOn() {
  GameManager* gm = GameManager::instance();
  return !gm || gm->isMusicOn;
}

void SoundController::setVolume(float v) {
  volume_ = v;
  eng::audio().setMusicVolume(v);
}

void SoundController::onInstanceAwake() { setVolume(musicOn() ? 1.f : 0.f); }

void SoundController::PlayMusic(const std::string& clip) {
  if (clip.empty()) return;
  eng::audio().playMusic(clip);
  // A running fade owns the volume. Otherwise the current one is kept, so a clip started after
  // PauseMusic stays at 0 until ContinueMusic or FadeInMusic.
  if (!fade_.active()) setVolume(musicOn() ? volume_ : 0.f);
}

void SoundController::PauseMusic() {
  fade_.kill();
  setVolume(0.f);
}

void SoundController::ContinueMusic() {
  if (!musicOn()) return;
  fade_.kill();
  setVolume(1.f);
}

void SoundController::FadeInMusic() {
  if (!musicOn()) return;
  fade_.kill();
  setVolume(0.f);
  fade_ = eng::tweenValue(0.f, 1.f, fadeInSeconds, [this](float v) { setVolume(v); }).ease(eng::Ease::Linear).target(&node());
}

void SoundController::PlaySFX(const std::string& clip) {
  GameManager* gm = GameManager::instance();
  if (gm && !gm->isSoundOn) return;
  eng::audio().playSound(clip);
}

void SoundController::fields(eng::FieldList& f) {
  f("fadeInSeconds", fadeInSeconds);
}

void playSfx(const std::string& clip) {
  if (SoundController* s = SoundController::instance()) s->PlaySFX(clip);
  else eng::logDebug("Sound: no sound controller for \"", clip, "\"");
}

}  // namespace stylora
