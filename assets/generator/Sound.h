// Synthesized sound effects and music loops for every clip the game plays.
// Everything is computed from fixed formulas and a fixed noise seed, so the same build writes the same bytes.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace content {

constexpr int kSoundRate = 22050;

struct ClipInfo {
  std::string name;
  bool music = false;  // a loop played on the music source; otherwise a one-shot effect
};

// Every clip name the sound controller knows, effects first, then the music loops.
const std::vector<ClipInfo>& soundClips();

// Mono samples in [-1, 1] at kSoundRate. Empty for an unknown name.
std::vector<float> synthesizeClip(const std::string& name);

// An Ogg Vorbis file of the samples (mono, kSoundRate). Empty on an encoder failure.
std::vector<uint8_t> encodeOggVorbis(const std::vector<float>& samples, float quality);

}  // namespace content
