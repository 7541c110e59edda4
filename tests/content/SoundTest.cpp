/*
 * Synthesizes each clip in the content list, checks the raw samples for level, length and loop
 * seam, then encodes them to Ogg Vorbis and has SDL_mixer decode the bytes to compare durations.
 * The suite opens the audio device once before its tests, and the clip test needs it open both to
 * load chunks and to ask for the mixer's format. A separate test uses no device: it synthesizes
 * and encodes twice and expects equal results.
 */
#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_mixer.h>

#include <cmath>
#include <set>

#include "assets/generator/Sound.h"

namespace {

// The mixer must be able to open every clip as the game will: decoded by SDL_mixer from the Ogg bytes.
class SoundClips : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ASSERT_EQ(SDL_Init(SDL_INIT_AUDIO), 0) << SDL_GetError();
    ASSERT_EQ(Mix_OpenAudio(content::kSoundRate, AUDIO_S16SYS, 1, 1024), 0) << Mix_GetError();
  }
  static void TearDownTestSuite() {
    Mix_CloseAudio();
    SDL_Quit();
  }
};

TEST_F(SoundClips, EveryClipIsAudibleUnclippedAndLoadsInTheMixer) {
  std::set<std::string> names;
  for (const auto& clip : content::soundClips()) {
    SCOPED_TRACE(clip.name);
    EXPECT_TRUE(names.insert(clip.name).second) << "listed twice";
    auto samples = content::synthesizeClip(clip.name);
    ASSERT_FALSE(samples.empty());
    float peak = 0;
    double energy = 0;
    for (float s : samples) {
      ASSERT_TRUE(std::isfinite(s));
      peak = std::max(peak, std::fabs(s));
      energy += double(s) * s;
    }
    EXPECT_LE(peak, 1.0f);
    // Root mean square over the whole clip, so one loud sample in near silence does not count as
    // audible.
    EXPECT_GT(std::sqrt(energy / double(samples.size())), 0.01) << "practically silent";
    double seconds = double(samples.size()) / content::kSoundRate;
    if (clip.music) {
      EXPECT_GE(seconds, 8.0) << "a loop of a few bars";
      // Looping plays the first sample right after the last, so a large step between them is
      // heard.
      EXPECT_LT(std::fabs(samples.back() - samples.front()), 0.1f) << "the loop clicks where it wraps";
    }
    else EXPECT_LE(seconds, 4.5) << "an effect stays short";

    auto ogg = content::encodeOggVorbis(samples, 0.3f);
    ASSERT_FALSE(ogg.empty());
    // The stream reads ogg's memory in place, so ogg must outlive the load; the 1 makes the mixer
    // close the stream.
    Mix_Chunk* chunk = Mix_LoadWAV_RW(SDL_RWFromConstMem(ogg.data(), int(ogg.size())), 1);
    ASSERT_NE(chunk, nullptr) << Mix_GetError();
    // The decoded length (converted to the mixer's format) should match the synthesized one closely.
    int freq = 0, channels = 0;
    Uint16 format = 0;
    Mix_QuerySpec(&freq, &format, &channels);
    // alen counts bytes: 88200 bytes of 16-bit mono at 44100 Hz are 44100 samples, or one second.
    double decoded = double(chunk->alen) / (SDL_AUDIO_BITSIZE(format) / 8) / channels / freq;
    EXPECT_NEAR(decoded, seconds, 0.05);
    Mix_FreeChunk(chunk);
  }
  for (const char* required : {"sfx_tap", "open_popup", "open_popup_find", "close_popup", "appear_model", "move_model", "tool_select",
                               "tool_end", "close_loading", "open_loading", "bgm_home", "bgm_home_christmas", "bgm_play"})
    EXPECT_TRUE(names.count(required)) << required;
}

TEST(Sound, SynthesisAndEncodingAreDeterministic) {
  for (const char* name : {"spin_wheel", "confetti", "bgm_open_chest"}) {
    auto a = content::synthesizeClip(name), b = content::synthesizeClip(name);
    EXPECT_EQ(a, b) << name;
    EXPECT_EQ(content::encodeOggVorbis(a, 0.3f), content::encodeOggVorbis(b, 0.3f)) << name;
  }
  EXPECT_TRUE(content::synthesizeClip("no_such_clip").empty());
}

}  // namespace
