#include <gtest/gtest.h>

#include <SDL2/SDL.h>
#include <SDL2/SDL_mixer.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "engine/audio/Audio.h"
#include "engine/core/Resources.h"

#include <chrono>
#include <thread>

using namespace eng;
namespace fs = std::filesystem;

namespace {

// A short 16-bit mono sine as a WAV file.
void writeBeep(const fs::path& file, float seconds = 0.2f) {
  const int rate = 22050;
  int n = int(rate * seconds);
  std::vector<int16_t> s(n);
  for (int i = 0; i < n; ++i) s[i] = int16_t(8000 * std::sin(i * 2 * 3.14159f * 440 / rate));
  std::ofstream o(file, std::ios::binary);
  auto u32 = [&](uint32_t v) { o.write(reinterpret_cast<char*>(&v), 4); };
  auto u16 = [&](uint16_t v) { o.write(reinterpret_cast<char*>(&v), 2); };
  o.write("RIFF", 4); u32(36 + n * 2); o.write("WAVEfmt ", 8); u32(16); u16(1); u16(1); u32(rate); u32(rate * 2);
  u16(2); u16(16); o.write("data", 4); u32(n * 2);
  o.write(reinterpret_cast<char*>(s.data()), n * 2);
}

class AudioTest : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    setenv("SDL_AUDIODRIVER", "dummy", 1);  // a silent device that always opens, whatever the machine has
    // Unique to this process: other checkouts on the machine run the same tests at once.
    root = fs::temp_directory_path() / ("stylora_audio_test_" + std::to_string(getpid()));
    fs::create_directories(root / "sounds");
    writeBeep(root / "sounds" / "sfx_tap.wav");
    writeBeep(root / "sounds" / "sfx_coin.wav");
    writeBeep(root / "sounds" / "bgm_menu.wav", 1.0f);
    std::ofstream(root / "sounds" / "broken.wav") << "not a sound";
  }
  void SetUp() override {
    setResourceRoot(root);
    audio().close();
    audio().clearHistory();
    audio().setMusicMuted(false);
    audio().setSoundMuted(false);
    audio().clearHistory();
  }
  void TearDown() override { audio().close(); }
  static void TearDownTestSuite() { fs::remove_all(root); }
  static inline fs::path root;
};

}  // namespace

TEST_F(AudioTest, EffectsPlayTogetherByNameAndMuteDropsThem) {
  auto& a = audio();
  ASSERT_TRUE(a.open()) << "the dummy driver counts as a device";
  int c1 = a.playSound("sfx_tap");
  int c2 = a.playSound("sfx_coin");
  int c3 = a.playSound("sfx_tap");
  EXPECT_GE(c1, 0);
  EXPECT_GE(c2, 0);
  EXPECT_GE(c3, 0);
  EXPECT_NE(c1, c2);
  EXPECT_NE(c1, c3) << "the same effect twice overlaps";
  EXPECT_EQ(a.playSound("no_such_sound"), -1);
  EXPECT_EQ(a.playSound("broken"), -1) << "an undecodable file is skipped";
  EXPECT_EQ(a.playSound("../escape"), -1);
  a.setSoundMuted(true);
  EXPECT_EQ(a.playSound("sfx_tap"), -1);
  EXPECT_EQ(a.history(), (std::vector<std::string>{"sound:sfx_tap", "sound:sfx_coin", "sound:sfx_tap",
                                                   "sound:no_such_sound", "sound:broken", "sound:../escape",
                                                   "mute-sound"}));
}

TEST_F(AudioTest, MusicMutePausesAndUnmuteContinuesOrStartsWhatWasAsked) {
  auto& a = audio();
  ASSERT_TRUE(a.open());
  a.playMusic("bgm_menu", 0.5f);
  EXPECT_TRUE(a.musicPlaying());
  EXPECT_TRUE(Mix_PlayingMusic());
  a.setMusicMuted(true);
  EXPECT_FALSE(a.musicPlaying());
  EXPECT_TRUE(Mix_PausedMusic());
  a.setMusicMuted(false);
  EXPECT_TRUE(a.musicPlaying());
  EXPECT_FALSE(Mix_PausedMusic());
  a.stopMusic(0.2f);
  EXPECT_FALSE(a.musicPlaying());
  // Asked for while muted: starts on unmute.
  a.setMusicMuted(true);
  a.playMusic("bgm_menu");
  EXPECT_FALSE(Mix_PlayingMusic() && !Mix_PausedMusic());
  a.setMusicMuted(false);
  EXPECT_TRUE(Mix_PlayingMusic());
  EXPECT_EQ(a.currentMusic(), "bgm_menu");
}

TEST_F(AudioTest, WithoutASoundCardEverythingStillRuns) {
  auto& a = audio();
  a.close();
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
  const char* before = std::getenv("SDL_AUDIODRIVER");
  std::string saved = before ? before : "";
  setenv("SDL_AUDIODRIVER", "no_such_driver", 1);
  EXPECT_FALSE(a.open());
  EXPECT_FALSE(a.deviceOpen());
  EXPECT_EQ(a.playSound("sfx_tap"), -1);
  a.playMusic("bgm_menu", 1.f);
  EXPECT_TRUE(a.musicPlaying()) << "the game's view of the music does not depend on speakers";
  a.setMusicMuted(true);
  a.stopMusic(1.f);
  a.stopAllSounds();
  EXPECT_EQ(a.history().front(), "sound:sfx_tap");
  a.close();
  if (before) setenv("SDL_AUDIODRIVER", saved.c_str(), 1);
  else unsetenv("SDL_AUDIODRIVER");
}

// The disk driver writes what the mixer plays to a file: a played effect shows up as sound.
TEST_F(AudioTest, DiskDriverRecordsWhatPlayed) {
  auto& a = audio();
  a.close();
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
  fs::path out = root / "played.raw";
  fs::remove(out);
  const char* before = std::getenv("SDL_AUDIODRIVER");
  std::string saved = before ? before : "";
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILE", out.c_str(), 1);
  // A short pause per buffer: with none the device thread writes as fast as the disk takes it, and
  // a slow wait on a loaded machine once filled gigabytes of temp space.
  setenv("SDL_DISKAUDIODELAY", "2", 1);
  ASSERT_TRUE(a.open());
  ASSERT_GE(a.playSound("sfx_tap"), 0);
  // The device thread writes on its own; wait (bounded) until a loud sample arrives, reading only
  // what was added since the last look.
  bool loud = false;
  std::streamoff seen = 0;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!loud && std::chrono::steady_clock::now() < deadline) {
    std::ifstream in(out, std::ios::binary);
    in.seekg(seen);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    size_t whole = bytes.size() & ~size_t(1);
    for (size_t i = 0; i < whole && !loud; i += 2) {
      int16_t v = int16_t(uint8_t(bytes[i]) | (uint8_t(bytes[i + 1]) << 8));
      loud = std::abs(int(v)) > 1000;
    }
    seen += std::streamoff(whole);
    if (!loud) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  a.close();
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
  if (before) setenv("SDL_AUDIODRIVER", saved.c_str(), 1);
  else unsetenv("SDL_AUDIODRIVER");
  EXPECT_TRUE(loud) << "the effect reached the output file";
}

TEST_F(AudioTest, ThePlayLogListsWhatPlayedInOrderMarkingMutedMusicAndMissingSounds) {
  Audio& a = audio();
  a.open();
  a.startPlayLog();
  size_t before = a.playLog().size();
  a.playMusic("bgm_menu");
  a.playSound("sfx_tap");
  a.setSoundMuted(true);
  a.playSound("sfx_coin");  // dropped: not played, not listed
  a.setSoundMuted(false);
  a.playSound("no_such_sound");
  a.stopMusic();
  a.setMusicMuted(true);
  a.playMusic("bgm_menu");  // asked for while muted: starts on unmute
  std::vector<std::string> got;
  for (size_t i = before; i < a.playLog().size(); ++i) {
    const auto& p = a.playLog()[i];
    got.push_back(p.kind + ":" + p.name + (p.muted ? " muted" : "") + (p.missing ? " missing" : ""));
  }
  EXPECT_EQ(got, (std::vector<std::string>{"music:bgm_menu", "sound:sfx_tap", "sound:no_such_sound missing",
                                           "stop-music:", "music:bgm_menu muted"}));
}

// What the game does at start: the mixer loads off the main thread after the frame that first
// asked, and what was asked meanwhile is heard once the device is up (unless it was taken back).
TEST_F(AudioTest, AWantedDeviceOpensAfterTheFrameAndPlaysWhatWasAskedMeanwhile) {
  auto& a = audio();
  a.openWhenNeeded();
  auto openByPolling = [&a] {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!a.deviceOpen() && a.opening() && std::chrono::steady_clock::now() < deadline) {
      a.pollOpen();
      std::this_thread::yield();
    }
    return a.deviceOpen();
  };

  a.playMusic("bgm_menu");
  EXPECT_EQ(a.playSound("sfx_tap"), -1) << "the call never waits for the mixer";
  EXPECT_FALSE(a.deviceOpen());
  EXPECT_TRUE(a.opening());
  ASSERT_TRUE(openByPolling());
  EXPECT_TRUE(Mix_PlayingMusic()) << "the music asked for before the device was up";
  EXPECT_GE(Mix_Playing(-1), 1) << "the effect asked for before the device was up";

  a.close();
  a.playMusic("bgm_menu");
  a.stopMusic();
  a.setSoundMuted(true);
  a.playSound("sfx_tap");
  a.setSoundMuted(false);
  a.playSound("sfx_coin");
  ASSERT_TRUE(openByPolling());
  EXPECT_FALSE(Mix_PlayingMusic()) << "music stopped before the device was up stays stopped";
  EXPECT_EQ(Mix_Playing(-1), 1) << "a muted effect is not replayed, the later one is";
}
