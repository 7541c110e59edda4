#pragma once
// Music and sound effects for every screen. One copy for the whole run (SoundController::instance()).
// Effects play only while the player's sound switch is on; the music follows its own switch: it
// keeps playing at volume 0 while music is off, so switching it back on continues where it was.
#include <string>

#include "engine/scene/Fields.h"
#include "engine/motion/Tween.h"
#include "engine/scene/SingleInstance.h"

namespace stylora {

class SoundController : public eng::Cloneable<SoundController, eng::SingleInstance<SoundController, true>> {
public:
  // Set in the scene: how long FadeInMusic takes (seconds).
  float fadeInSeconds = 2.f;

  void PlayMusic(const std::string& clip);
  // Silences the music (volume 0) without stopping it.
  void PauseMusic();
  // Back to full volume, when music is on.
  void ContinueMusic();
  // Raises the music from silence to full volume over fadeInSeconds, when music is on.
  void FadeInMusic();
  void PlaySFX(const std::string& clip);

  float musicVolume() const { return volume_; }

  void onInstanceAwake() override;
  void fields(eng::FieldList& f) override;

private:
  static bool musicOn();
  void setVolume(float v);
  float volume_ = 1.f;
  eng::Tween fade_;
};

// Plays an effect through the sound controller; nothing when there is none (tools, tests).
void playSfx(const std::string& clip);

}  // namespace stylora
