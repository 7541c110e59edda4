/*
 * Plays music and effects by name through SDL_mixer, opening the device at once through open() or
 * later on demand. A play request first updates the remembered state and the records, then asks
 * ready(); if the device isn't open, pollOpen() loads the mixer on a worker, opens the device on
 * its caller's thread and starts what is still wanted. Decoded files are cached by name until
 * close(). The worker shares just one atomic flag with the rest.
 */
#include "engine/audio/Audio.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_mixer.h>

#include <algorithm>
#include <atomic>
#include <set>
#include <thread>

#include "engine/core/Log.h"
#include "engine/core/Resources.h"
#include "engine/time/Time.h"

namespace eng {

// MixerOnDemand: loads the mixer library and its codecs (safe from any thread).
bool preloadMixer();

namespace {
// Set by the loading worker; it never touches anything else, so the process may end under it.
std::atomic<bool> mixerLoaded{false};
}  // namespace

Audio& audio() {
  static Audio a;
  return a;
}

Audio::~Audio() {
  // Left to process exit: SDL may already be gone in static destruction.
}

// One attempt is made and its failure remembered, so later calls return at once instead of trying
// the device again; close() allows a new attempt.
bool Audio::open() {
  if (open_) return true;
  if (triedOpen_) return false;
  triedOpen_ = true;
  if (!SDL_WasInit(SDL_INIT_AUDIO) && SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    logWarning("Audio: no audio subsystem (", SDL_GetError(), "); running silent");
    return false;
  }
  Mix_Init(MIX_INIT_OGG);
  // 1024 sample frames at 44100 Hz make a buffer of about 23 ms.
  if (Mix_OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024) != 0) {
    logWarning("Audio: no output device (", Mix_GetError(), "); running silent");
    return false;
  }
  // Sixteen effects can sound at once; when all channels are busy Mix_PlayChannel answers -1, and
  // playSound passes that on.
  Mix_AllocateChannels(16);
  open_ = true;
  // Volumes set while closed were only stored. They are applied again after open_ is true, because
  // setMusicVolume skips the mixer before that.
  setMusicVolume(musicVolume_);
  setSoundVolume(soundVolume_);
  logInfo("Audio: device open (", SDL_GetCurrentAudioDriver() ? SDL_GetCurrentAudioDriver() : "?", ")");
  return true;
}

void Audio::silenceForExit() {
  if (!open_) return;
  Mix_HaltChannel(-1);
  Mix_HaltMusic();
  playingMusic_ = nullptr;
}

// Besides answering, this registers the request that pollOpen acts on. After a failed open nothing
// more is asked.
bool Audio::ready() {
  if (open_) return true;
  if (wanted_ && !triedOpen_) asked_ = true;
  return false;
}

// Moves on one stage per call: start the worker, wait for its flag, then open. Once open() has
// been tried, opening() is false and later calls return at the top. After close() a new request
// goes straight to open(), since loading_ and the flag stay set.
void Audio::pollOpen() {
  if (!opening()) return;
  if (!loading_) {
    loading_ = true;
    // Detached: quitting must never wait for the loader, and it touches nothing of ours but the flag.
    std::thread([] {
      preloadMixer();
      mixerLoaded = true;
    }).detach();
    return;
  }
  if (!mixerLoaded) return;
  if (!open()) {
    pendingSounds_.clear();
    return;
  }
  // music_ holds just the latest request, so one that was replaced or stopped during loading is
  // not started. Starting it here rather than through playMusic keeps it from being recorded
  // twice.
  if (!music_.empty() && !musicMuted_ && !musicPaused_) {
    std::string again = music_;
    if (Mix_Music* m = musicFile(again)) {
      if (Mix_PlayMusic(m, musicLoop_ ? -1 : 1) != 0) logWarning("Audio: cannot play music ", again, ": ", Mix_GetError());
      playingMusic_ = m;
    }
  }
  auto sounds = std::move(pendingSounds_);
  pendingSounds_.clear();
  if (!soundMuted_)
    for (auto& s : sounds)
      if (Mix_Chunk* c = chunk(s.name)) {
        int ch = Mix_PlayChannel(-1, c, 0);
        // A channel keeps its volume for the next sound, so it is set on each play. Volume 0.5
        // with sound volume 0.5 gives 0.25 of 128, which is 32.
        if (ch >= 0) Mix_Volume(ch, int(std::clamp(s.volume * soundVolume_, 0.f, 1.f) * MIX_MAX_VOLUME));
      }
}

void Audio::close() {
  if (!open_) {
    triedOpen_ = false;
    asked_ = false;
    pendingSounds_.clear();
    return;
  }
  // Playback stops before the data it reads is freed, and the data is freed while the mixer is
  // still open. wanted_ is kept, so a later request can open the device again.
  Mix_HaltChannel(-1);
  Mix_HaltMusic();
  for (auto& [n, c] : chunks_) Mix_FreeChunk(c);
  for (auto& [n, m] : musics_) Mix_FreeMusic(m);
  chunks_.clear();
  musics_.clear();
  playingMusic_ = nullptr;
  Mix_CloseAudio();
  open_ = false;
  triedOpen_ = false;
  asked_ = false;
  pendingSounds_.clear();
}

void Audio::note(std::string e) {
  // Trims in halves rather than one by one: at 256 entries the oldest 128 go, leaving 129 after
  // the new one.
  if (history_.size() >= 256) history_.erase(history_.begin(), history_.begin() + 128);
  history_.push_back(std::move(e));
}

void Audio::logPlayed(std::string_view kind, std::string_view name, bool muted) {
  // Leaves before soundKnown, so the resource lookup costs nothing while the log is off.
  if (!playLogOn_) return;
  playLog_.push_back({gameTime().realtimeSinceStartup(), std::string(kind), std::string(name), muted,
                      !name.empty() && !soundKnown(name)});
}

namespace {
// A name that isSafeRelativePath refuses is treated like an unknown sound.
std::optional<std::string> soundResource(std::string_view name) {
  if (name.empty() || !isSafeRelativePath(name)) return std::nullopt;
  return findResource(concat("sounds/", name));
}
void warnOnce(std::string_view what, std::string_view name) {
  static std::set<std::string> warned;
  // The key joins message and name, so one name can still warn once for each kind of trouble.
  if (warned.insert(concat(what, name)).second) logWarning("Audio: ", what, " ", name);
}
}  // namespace

Mix_Chunk* Audio::chunk(std::string_view name) {
  if (auto it = chunks_.find(name); it != chunks_.end()) return it->second;
  auto stored = soundResource(name);
  SDL_RWops* rw = stored ? openResourceStream(*stored) : nullptr;
  if (!rw) {
    warnOnce("no sound named", name);
    return nullptr;
  }
  // The 1 hands the stream to SDL_mixer, which closes it even when decoding fails. A failed decode
  // is cached as null below, so a broken file is read once; a missing one is looked up again each
  // time.
  Mix_Chunk* c = Mix_LoadWAV_RW(rw, 1);
  if (!c) warnOnce("cannot decode sound", name);
  chunks_.emplace(std::string(name), c);
  return c;
}

Mix_Music* Audio::musicFile(std::string_view name) {
  if (auto it = musics_.find(name); it != musics_.end()) return it->second;
  auto stored = soundResource(name);
  SDL_RWops* rw = stored ? openResourceStream(*stored) : nullptr;
  if (!rw) {
    warnOnce("no music named", name);
    return nullptr;
  }
  // Music streams from its stream while it plays; the stream owns the bytes and goes with it.
  Mix_Music* m = Mix_LoadMUS_RW(rw, 1);
  if (!m) warnOnce("cannot decode music", name);
  musics_.emplace(std::string(name), m);
  return m;
}

bool Audio::soundKnown(std::string_view name) { return soundResource(name).has_value(); }

void Audio::playMusic(std::string_view name, float fadeIn, bool loop) {
  // Remembered before the mute and device checks, so a request that can't play now is still known
  // to pollOpen and resumeMusic.
  music_ = std::string(name);
  musicLoop_ = loop;
  musicPaused_ = false;
  note(concat("music:", name));
  logPlayed("music", name, musicMuted_);
  if (musicMuted_ || !ready()) return;
  Mix_Music* m = musicFile(name);
  if (!m) return;
  // For SDL_mixer -1 repeats without end and 1 plays once.
  int loops = loop ? -1 : 1;
  int rc = fadeIn > 0 ? Mix_FadeInMusic(m, loops, int(fadeIn * 1000)) : Mix_PlayMusic(m, loops);
  if (rc != 0) logWarning("Audio: cannot play music ", name, ": ", Mix_GetError());
  playingMusic_ = m;
}

void Audio::stopMusic(float fadeOut) {
  note("stop-music");
  logPlayed("stop-music", "", false);
  // Clearing the name even while closed keeps pollOpen from starting music that was stopped during
  // loading.
  music_.clear();
  musicPaused_ = false;
  if (!open_) return;
  if (fadeOut > 0) Mix_FadeOutMusic(int(fadeOut * 1000));
  else Mix_HaltMusic();
  playingMusic_ = nullptr;
}

void Audio::pauseMusic() {
  musicPaused_ = true;
  if (open_) Mix_PauseMusic();
}

void Audio::resumeMusic() {
  musicPaused_ = false;
  if (musicMuted_ || !ready()) return;
  // Mix_PlayingMusic counts paused music as playing, so a held track goes on from where it
  // stopped.
  if (playingMusic_ && Mix_PlayingMusic()) Mix_ResumeMusic();
  else if (!music_.empty()) {
    // The copy is needed: playMusic assigns music_ first and goes on reading its view, which would
    // dangle if it pointed into music_.
    std::string again = music_;
    playMusic(again, 0.f, musicLoop_);
  }
}

bool Audio::musicPlaying() const {
  // What the player would hear if there were speakers: silent runs answer the same.
  return !music_.empty() && !musicMuted_ && !musicPaused_;
}

int Audio::playSound(std::string_view name, float volume) {
  if (soundMuted_) return -1;
  note(concat("sound:", name));
  logPlayed("sound", name, false);
  // ready() has to come before opening(), since it sets the asked_ flag that opening() tests.
  if (!ready()) {
    // A handful at most: a burst asked for before the device is up is not worth replaying whole.
    if (opening() && pendingSounds_.size() < 8) pendingSounds_.push_back({std::string(name), volume});
    return -1;
  }
  Mix_Chunk* c = chunk(name);
  if (!c) return -1;
  int ch = Mix_PlayChannel(-1, c, 0);
  if (ch >= 0) Mix_Volume(ch, int(std::clamp(volume * soundVolume_, 0.f, 1.f) * MIX_MAX_VOLUME));
  return ch;
}

void Audio::stopAllSounds() {
  if (open_) Mix_HaltChannel(-1);
}

void Audio::setMusicMuted(bool m) {
  // Repeating the current state adds no history entry and doesn't restart anything.
  if (m == musicMuted_) return;
  musicMuted_ = m;
  note(m ? "mute-music" : "unmute-music");
  if (m) {
    if (open_) Mix_PauseMusic();
  } else if (!musicPaused_) {
    resumeMusic();
  }
}

void Audio::setSoundMuted(bool m) {
  soundMuted_ = m;
  note(m ? "mute-sound" : "unmute-sound");
}

void Audio::setMusicVolume(float v) {
  musicVolume_ = std::clamp(v, 0.f, 1.f);
  if (open_) Mix_VolumeMusic(int(musicVolume_ * MIX_MAX_VOLUME));
}

// Takes effect from the next effect played; channels already sounding keep their volume.
void Audio::setSoundVolume(float v) { soundVolume_ = std::clamp(v, 0.f, 1.f); }

}  // namespace eng
