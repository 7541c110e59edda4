#pragma once
// Music and sound effects by name, through SDL_mixer. Sounds are the resources "sounds/<name>"
// (.ogg or .wav). Nothing here fails for want of a sound card: when no device opens, every call
// still runs (and is recorded in the history) but plays silently.
//
// Muting music pauses it (the settings screen's "pause the music"); unmuting continues it, or
// starts the music asked for while muted. Muting sounds drops new effects; ones playing finish.
#include <map>
#include <string>
#include <string_view>
#include <vector>

struct Mix_Chunk;
typedef struct _Mix_Music Mix_Music;

namespace eng {

class Audio {
public:
  // Opens the output device (idempotent). False when none could be opened: the game runs silent.
  bool open();
  // Opens the device with the first sound or music instead of now: a run that plays nothing never
  // loads the mixer and its codecs (what main does at start). The mixer library then loads on a
  // worker, started by pollOpen once the frame that first asked is out, so no frame waits for
  // it; the device opens on the main thread once it is in. The music asked for meanwhile starts
  // then, and the effects asked for meanwhile play then.
  void openWhenNeeded() { wanted_ = true; }
  // Once a frame, before its updates (main's frame hook): the frame that asked is already out.
  void pollOpen();
  // A request is waiting for the mixer to load.
  bool opening() const { return asked_ && !open_ && !triedOpen_; }
  // At quit: silences every sound and the music but leaves the device open. Closing joins SDL's
  // audio thread, which first sleeps out its buffers; the process's end takes the device instead,
  // and with nothing playing the thread reads no sound data that is being torn down meanwhile.
  void silenceForExit();
  void close();
  bool deviceOpen() const { return open_; }

  void playMusic(std::string_view name, float fadeInSeconds = 0.f, bool loop = true);
  void stopMusic(float fadeOutSeconds = 0.f);
  void pauseMusic();
  void resumeMusic();
  const std::string& currentMusic() const { return music_; }
  bool musicPlaying() const;

  // Plays an effect on a free channel (several at once); -1 when muted, unknown or silent.
  int playSound(std::string_view name, float volume = 1.f);
  void stopAllSounds();
  bool soundKnown(std::string_view name);

  void setMusicMuted(bool muted);
  void setSoundMuted(bool muted);
  bool musicMuted() const { return musicMuted_; }
  bool soundMuted() const { return soundMuted_; }
  void setMusicVolume(float v);  // 0..1
  void setSoundVolume(float v);

  // What the game asked to hear, in order ("music:<name>", "sound:<name>", "stop-music", ...):
  // tests and the automation driver read it; it is kept short.
  const std::vector<std::string>& history() const { return history_; }
  void clearHistory() { history_.clear(); }

  // Every music and sound the game played, in order, from startPlayLog on (the automation driver
  // starts it; dump-audio writes it). Unlike the history it is never trimmed, so it stays off
  // unless asked for.
  struct Played {
    double time = 0;        // real time since start-up
    std::string kind;       // "music", "sound" or "stop-music"
    std::string name;       // the sound's name; empty for stop-music
    bool muted = false;     // music asked for while music is muted (it starts on unmute)
    bool missing = false;   // no sound file of that name
  };
  void startPlayLog() { playLogOn_ = true; }
  const std::vector<Played>& playLog() const { return playLog_; }

  ~Audio();

private:
  Mix_Chunk* chunk(std::string_view name);
  Mix_Music* musicFile(std::string_view name);
  void note(std::string entry);

  bool ready();  // open; when only wanted, the request is remembered and the open begun later
  bool open_ = false, triedOpen_ = false, wanted_ = false;
  bool asked_ = false, loading_ = false;
  struct PendingSound {
    std::string name;
    float volume;
  };
  std::vector<PendingSound> pendingSounds_;
  bool musicMuted_ = false, soundMuted_ = false;
  bool musicPaused_ = false;
  float musicVolume_ = 1.f, soundVolume_ = 1.f;
  std::string music_;
  bool musicLoop_ = true;
  Mix_Music* playingMusic_ = nullptr;
  std::map<std::string, Mix_Chunk*, std::less<>> chunks_;
  std::map<std::string, Mix_Music*, std::less<>> musics_;
  std::vector<std::string> history_;
  bool playLogOn_ = false;
  std::vector<Played> playLog_;
  void logPlayed(std::string_view kind, std::string_view name, bool muted);
};

// The one audio output of the program.
Audio& audio();

}  // namespace eng
