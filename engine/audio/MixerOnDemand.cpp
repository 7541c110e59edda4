// SDL_mixer, loaded the first time it is called instead of at process start.
//
// SDL_mixer brings its codecs (Vorbis, Opus, FLAC, MP3, MOD, MIDI with FluidSynth and its
// dependencies) as three dozen shared objects; loading and relocating them cost a start of the
// game more than the rest of SDL did, while a run that plays no sound never needs any of it. The
// engine therefore does not link SDL_mixer: these definitions of the functions it calls open the
// library on first use and forward to it. When it cannot be opened, every call fails the way
// SDL_mixer reports failure (the audio layer then runs silent).
//
// A Mix_ function used anywhere in the engine needs its line here (the link fails otherwise).
#include <SDL2/SDL.h>
#include <SDL2/SDL_mixer.h>
#include <dlfcn.h>

namespace {

void* mixer() {
  static void* lib = [] {
    void* h = dlopen("libSDL2_mixer-2.0.so.0", RTLD_NOW | RTLD_LOCAL);
    if (!h) h = dlopen("libSDL2_mixer.so", RTLD_NOW | RTLD_LOCAL);
    return h;
  }();
  return lib;
}

void* symbol(const char* name) {
  void* lib = mixer();
  void* fn = lib ? dlsym(lib, name) : nullptr;
  if (!fn) SDL_SetError("SDL_mixer is not available (%s)", lib ? name : "libSDL2_mixer-2.0.so.0 not found");
  return fn;
}

}  // namespace

// Loads the library (and with it every codec) now, off the main thread if the caller is; later
// calls find it loaded.
namespace eng {
bool preloadMixer() { return mixer() != nullptr; }
}  // namespace eng

#define STYLORA_MIX(ret, name, params, args, failed)                              \
  extern "C" ret SDLCALL name params {                                            \
    static auto* fn = reinterpret_cast<decltype(&name)>(symbol(#name));           \
    if (!fn) {                                                                    \
      SDL_SetError("SDL_mixer is not available (%s)", #name);                     \
      return failed;                                                              \
    }                                                                             \
    return fn args;                                                               \
  }
#define STYLORA_MIX_VOID(name, params, args)                                      \
  extern "C" void SDLCALL name params {                                           \
    static auto* fn = reinterpret_cast<decltype(&name)>(symbol(#name));           \
    if (fn) fn args;                                                              \
  }

STYLORA_MIX(const SDL_version*, Mix_Linked_Version, (void), (), nullptr)
STYLORA_MIX(int, Mix_Init, (int flags), (flags), 0)
STYLORA_MIX_VOID(Mix_Quit, (void), ())
STYLORA_MIX(int, Mix_OpenAudio, (int frequency, Uint16 format, int channels, int chunksize),
            (frequency, format, channels, chunksize), -1)
STYLORA_MIX(int, Mix_OpenAudioDevice,
            (int frequency, Uint16 format, int channels, int chunksize, const char* device, int allowed_changes),
            (frequency, format, channels, chunksize, device, allowed_changes), -1)
STYLORA_MIX(int, Mix_QuerySpec, (int* frequency, Uint16* format, int* channels), (frequency, format, channels), 0)
STYLORA_MIX(int, Mix_AllocateChannels, (int numchans), (numchans), 0)
STYLORA_MIX(Mix_Chunk*, Mix_LoadWAV_RW, (SDL_RWops* src, int freesrc), (src, freesrc), nullptr)
STYLORA_MIX(Mix_Chunk*, Mix_LoadWAV, (const char* file), (file), nullptr)
STYLORA_MIX(Mix_Music*, Mix_LoadMUS, (const char* file), (file), nullptr)
STYLORA_MIX(Mix_Music*, Mix_LoadMUS_RW, (SDL_RWops* src, int freesrc), (src, freesrc), nullptr)
STYLORA_MIX(Mix_Music*, Mix_LoadMUSType_RW, (SDL_RWops* src, Mix_MusicType type, int freesrc), (src, type, freesrc),
            nullptr)
STYLORA_MIX(Mix_Chunk*, Mix_QuickLoad_WAV, (Uint8* mem), (mem), nullptr)
STYLORA_MIX_VOID(Mix_FreeChunk, (Mix_Chunk* chunk), (chunk))
STYLORA_MIX_VOID(Mix_FreeMusic, (Mix_Music* music), (music))
STYLORA_MIX(Mix_MusicType, Mix_GetMusicType, (const Mix_Music* music), (music), MUS_NONE)
STYLORA_MIX(int, Mix_PlayChannelTimed, (int channel, Mix_Chunk* chunk, int loops, int ticks),
            (channel, chunk, loops, ticks), -1)
STYLORA_MIX(int, Mix_PlayChannel, (int channel, Mix_Chunk* chunk, int loops), (channel, chunk, loops), -1)
STYLORA_MIX(int, Mix_FadeInChannel, (int channel, Mix_Chunk* chunk, int loops, int ms), (channel, chunk, loops, ms), -1)
STYLORA_MIX(int, Mix_PlayMusic, (Mix_Music* music, int loops), (music, loops), -1)
STYLORA_MIX(int, Mix_FadeInMusic, (Mix_Music* music, int loops, int ms), (music, loops, ms), -1)
STYLORA_MIX(int, Mix_FadeInChannelTimed, (int channel, Mix_Chunk* chunk, int loops, int ms, int ticks),
            (channel, chunk, loops, ms, ticks), -1)
STYLORA_MIX(int, Mix_Volume, (int channel, int volume), (channel, volume), 0)
STYLORA_MIX(int, Mix_VolumeChunk, (Mix_Chunk* chunk, int volume), (chunk, volume), 0)
STYLORA_MIX(int, Mix_VolumeMusic, (int volume), (volume), 0)
STYLORA_MIX(int, Mix_HaltChannel, (int channel), (channel), 0)
STYLORA_MIX(int, Mix_HaltMusic, (void), (), 0)
STYLORA_MIX(int, Mix_FadeOutChannel, (int which, int ms), (which, ms), 0)
STYLORA_MIX(int, Mix_FadeOutMusic, (int ms), (ms), 0)
STYLORA_MIX_VOID(Mix_Pause, (int channel), (channel))
STYLORA_MIX_VOID(Mix_Resume, (int channel), (channel))
STYLORA_MIX_VOID(Mix_PauseMusic, (void), ())
STYLORA_MIX_VOID(Mix_ResumeMusic, (void), ())
STYLORA_MIX_VOID(Mix_RewindMusic, (void), ())
STYLORA_MIX(int, Mix_PausedMusic, (void), (), 0)
STYLORA_MIX(int, Mix_SetMusicPosition, (double position), (position), -1)
STYLORA_MIX(int, Mix_Playing, (int channel), (channel), 0)
STYLORA_MIX(int, Mix_PlayingMusic, (void), (), 0)
STYLORA_MIX_VOID(Mix_CloseAudio, (void), ())
