/*
 * Synthesizes the game's sound effects and music from formulas and encodes samples as mono Ogg
 * Vorbis. Small voices (bells, plucks, pads, noise, drums) each add one note into a shared Mix at
 * a given start time. Effects are table entries that call those voices, and music is a Song
 * rendered bar by bar into a loop. A clip is looked up by name, mixed, then scaled to a fixed
 * peak, so the amplitudes passed to the voices set only the balance within a clip. Encoding is a
 * separate step that takes any run of samples.
 */
#include "assets/generator/Sound.h"

#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <map>

namespace content {
namespace {

constexpr double kPi = 3.14159265358979323846;

// Note 69 is 440 Hz and 12 steps double the frequency: 81 gives 880 Hz, 57 gives 220 Hz.
double midiHz(double m) { return 440.0 * std::pow(2.0, (m - 69.0) / 12.0); }

// A mixing buffer with a private noise source: the noise sequence restarts for every clip, so a clip
// never depends on which clips were made before it.
struct Mix {
  // Grows as notes are added, so its length is set by the furthest sample written.
  std::vector<float> s;
  uint32_t noiseState = 0x2545F491u;

  void ensure(size_t n) {
    if (s.size() < n) s.resize(n, 0.0f);
  }
  // Adds to what is there instead of replacing it, which is how overlapping notes mix.
  void add(size_t i, double v) {
    ensure(i + 1);
    s[i] += float(v);
  }
  // A linear congruential generator that relies on 32-bit wrap-around. The low 8 bits are dropped
  // because they repeat after short periods. The remaining 24 bits map to -1 up to just below 1.
  float noise() {
    noiseState = noiseState * 1664525u + 1013904223u;
    return float(double(noiseState >> 8) / double(1 << 23) - 1.0);
  }
};

// Clamped at zero because converting a negative double to size_t is undefined.
size_t at(double seconds) { return size_t(std::max(0.0, seconds) * kSoundRate); }

// Percussive envelope: a short linear attack, then an exponential fall with time constant tau,
// faded to zero over the last 10 ms so nothing clicks when the note is cut.
double percEnv(double t, double attack, double tau, double dur) {
  if (t < 0 || t >= dur) return 0.0;
  // With a 4 ms attack the level is 0.5 at 2 ms, and one tau after the attack it has fallen to
  // about 0.37.
  double e = t < attack ? t / attack : std::exp(-(t - attack) / tau);
  double tail = dur - t;
  if (tail < 0.01) e *= tail / 0.01;
  return e;
}

// Soft envelope for pads: attack, sustain, release.
double padEnv(double t, double attack, double release, double dur) {
  if (t < 0 || t >= dur) return 0.0;
  double e = 1.0;
  if (t < attack) e = t / attack;
  // Multiplies instead of assigning, so a note too short for its full attack and release gets both
  // factors and still ends at zero.
  if (dur - t < release) e *= (dur - t) / release;
  return e * e * (3 - 2 * e);  // smoothstep: no corners to click
}

// FM bell: carrier at f, modulator at f * ratio, modulation index falling with the envelope.
void bell(Mix& m, double t0, double midi, double dur, double amp, double ratio = 3.5, double index = 2.2, double tau = 0.35) {
  double f = midiHz(midi);
  size_t n = at(dur), b = at(t0);
  for (size_t i = 0; i < n; ++i) {
    double t = double(i) / kSoundRate;
    double e = percEnv(t, 0.004, tau, dur);
    // The envelope scales the modulation as well as the volume, so a note starts bright and fades
    // towards a plain sine.
    double mod = index * e * std::sin(2 * kPi * f * ratio * t);
    m.add(b + i, amp * e * std::sin(2 * kPi * f * t + mod));
  }
}

// Plucked string: a few harmonics, the higher ones dying faster.
void pluck(Mix& m, double t0, double midi, double dur, double amp, double tau = 0.25) {
  double f = midiHz(midi);
  size_t n = at(dur), b = at(t0);
  // Harmonic k fades with time constant tau / (1 + 1.5k): with tau 0.25 the fundamental gets 0.25
  // s and the sixth harmonic about 0.03 s.
  static const double harm[] = {1.0, 0.5, 0.28, 0.16, 0.08, 0.04};
  for (size_t i = 0; i < n; ++i) {
    double t = double(i) / kSoundRate;
    double v = 0;
    for (int k = 0; k < 6; ++k) {
      double hf = f * (k + 1);
      // Frequencies close to half the sample rate are left out, since anything above half would
      // fold back as a false lower tone. Harmonics only rise with k, so the loop can stop here.
      if (hf > kSoundRate * 0.45) break;
      v += harm[k] * std::exp(-t * (1.0 + k * 1.5) / tau) * std::sin(2 * kPi * hf * t);
    }
    // The time constant of 10 s hardly matters for short notes. This envelope is here for the
    // attack and the final fade, while the harmonics above do the decaying.
    m.add(b + i, amp * v * percEnv(t, 0.002, 10.0, dur) * 0.6);
  }
}

// Warm pad: three slightly detuned sines and a soft octave.
void pad(Mix& m, double t0, double midi, double dur, double amp) {
  double f = midiHz(midi);
  size_t n = at(dur), b = at(t0);
  for (size_t i = 0; i < n; ++i) {
    double t = double(i) / kSoundRate;
    // Attack and release take at most 30% and 40% of the note, so they never overlap: a 0.5 s note
    // gets 0.15 s and 0.2 s.
    double e = padEnv(t, std::min(0.25, dur * 0.3), std::min(0.35, dur * 0.4), dur);
    // The detuned pair beats slowly against each other. At 200 Hz they sound at 199.4 and 200.6
    // Hz, about 1.2 beats a second.
    double v = std::sin(2 * kPi * f * 0.997 * t) + std::sin(2 * kPi * f * 1.003 * t) + 0.5 * std::sin(2 * kPi * f * t) +
               0.18 * std::sin(2 * kPi * f * 2 * t);
    m.add(b + i, amp * e * v * 0.3);
  }
}

// Brass-like FM voice with an index that follows the envelope, for fanfares.
void brass(Mix& m, double t0, double midi, double dur, double amp) {
  double f = midiHz(midi);
  size_t n = at(dur), b = at(t0);
  for (size_t i = 0; i < n; ++i) {
    double t = double(i) / kSoundRate;
    double e = padEnv(t, 0.03, 0.12, dur);
    // The modulator runs at the carrier's own frequency, so the added partials fall on whole
    // harmonics and the tone stays in tune.
    double mod = 2.5 * e * std::sin(2 * kPi * f * t);
    m.add(b + i, amp * e * std::sin(2 * kPi * f * t + mod) * 0.7);
  }
}

// Sine glide from f0 to f1 (exponential), with a soft envelope.
void sweep(Mix& m, double t0, double f0, double f1, double dur, double amp) {
  size_t n = at(dur), b = at(t0);
  double phase = 0;
  for (size_t i = 0; i < n; ++i) {
    double t = double(i) / kSoundRate;
    // Equal times cover equal musical intervals, so the midpoint is the geometric mean: from 500
    // to 1200 Hz it is about 775 Hz. Both frequencies must be above zero.
    double f = f0 * std::pow(f1 / f0, t / dur);
    // The phase is summed sample by sample because the frequency changes. Computing sin(2 * pi * f
    // * t) from the current f would give the wrong pitch.
    phase += 2 * kPi * f / kSoundRate;
    double e = std::sin(kPi * t / dur);
    m.add(b + i, amp * e * (std::sin(phase) + 0.25 * std::sin(2 * phase)));
  }
}

// Filtered noise swell: a one-pole low-pass whose cut-off glides from c0 to c1 (0..1), shaped by a hump.
void whoosh(Mix& m, double t0, double dur, double amp, double c0, double c1) {
  size_t n = at(dur), b = at(t0);
  double lp = 0, lp2 = 0;
  for (size_t i = 0; i < n; ++i) {
    double t = double(i) / kSoundRate;
    double c = c0 + (c1 - c0) * t / dur;
    // A small c follows the noise slowly and leaves only a low rumble, while c = 1 would pass it
    // unchanged. The second stage below filters the first one's output again for a steeper cut.
    lp += c * (m.noise() - lp);
    lp2 += c * (lp - lp2);
    double e = std::pow(std::sin(kPi * t / dur), 2.0);
    m.add(b + i, amp * e * lp2 * 2.5);
  }
}

// Short noise hit; `bright` picks the high-passed part (hats, clicks) over the low-passed body (snares).
void noiseHit(Mix& m, double t0, double dur, double amp, bool bright) {
  size_t n = at(dur), b = at(t0);
  double lp = 0;
  for (size_t i = 0; i < n; ++i) {
    double t = double(i) / kSoundRate;
    double x = m.noise();
    lp += 0.35 * (x - lp);
    // What the low-pass misses is the high part, so one filter serves both sounds.
    double v = bright ? (x - lp) : lp * 1.6;
    // The time constant is a quarter of the length, so the hit has dropped to about 2% by its end.
    m.add(b + i, amp * v * percEnv(t, 0.001, dur / 4, dur));
  }
}

// Soft kick: a sine whose pitch drops quickly.
void kick(Mix& m, double t0, double amp) {
  double dur = 0.25;
  size_t n = at(dur), b = at(t0);
  double phase = 0;
  for (size_t i = 0; i < n; ++i) {
    double t = double(i) / kSoundRate;
    // The pitch starts at 155 Hz and settles towards 45 Hz; after 0.1 s it is already near 50 Hz.
    double f = 45 + 110 * std::exp(-t * 30);
    phase += 2 * kPi * f / kSoundRate;
    m.add(b + i, amp * std::sin(phase) * percEnv(t, 0.002, 0.08, dur));
  }
}

// Round bass: sine plus a little second harmonic.
void bass(Mix& m, double t0, double midi, double dur, double amp) {
  double f = midiHz(midi);
  size_t n = at(dur), b = at(t0);
  for (size_t i = 0; i < n; ++i) {
    double t = double(i) / kSoundRate;
    double e = percEnv(t, 0.01, 0.5, dur);
    m.add(b + i, amp * e * (std::sin(2 * kPi * f * t) + 0.3 * std::sin(4 * kPi * f * t)));
  }
}

// Each bell rings for 0.6 s whatever the step, so closely spaced notes pile up into a chord.
void arpeggio(Mix& m, double t0, const std::vector<double>& notes, double step, double amp, double ratio = 3.5) {
  for (size_t i = 0; i < notes.size(); ++i) bell(m, t0 + step * double(i), notes[i], 0.6, amp, ratio);
}

void sparkle(Mix& m, double t0, double dur, int count, double amp) {
  for (int i = 0; i < count; ++i) {
    // Multiplying by 7919 modulo 101 scatters the starts without randomness: the first four fall
    // at 0, 41, 82 and 22 parts of 101 of the duration.
    double when = t0 + dur * double((i * 7919) % 101) / 101.0;
    // 37 leaves remainder 1 modulo 12, so the notes climb by semitones from 96 and start over
    // after twelve.
    double note = 96 + double((i * 37) % 12);
    bell(m, when, note, 0.25, amp * 0.5, 5.0, 1.2, 0.08);
  }
}

// --- Music -------------------------------------------------------------------------------------

struct Song {
  double bpm;
  int bars;
  std::vector<std::vector<double>> chords;  // one chord per bar (midi notes, root first)
  std::vector<int> melody;                  // scale-degree offsets into the bar's chord, per eighth note; -1 rests
  bool drums;
  bool sleighBells;
  double padAmp, pluckAmp, bellAmp, bassAmp;
};

// Adds every layer of every bar into one Mix, then trims it to the exact loop length. The chord
// list, each chord and the melody must be non-empty, as they are indexed modulo their size.
std::vector<float> renderSong(const Song& song) {
  Mix m;
  // At 120 bpm a beat is 0.5 s and a four-beat bar 2 s, so eight bars make a 16 s loop.
  double beat = 60.0 / song.bpm;
  double barLen = beat * 4;
  double total = barLen * song.bars;
  for (int bar = 0; bar < song.bars; ++bar) {
    const auto& ch = song.chords[size_t(bar) % song.chords.size()];
    double t = bar * barLen;
    // Pads run 2% past the bar so that the next chord starts before this one has fully faded.
    for (double note : ch) pad(m, t, note, barLen * 1.02, song.padAmp);
    // The bass plays the chord's root two octaves down, on the first and third beats.
    bass(m, t, ch[0] - 24, beat * 1.8, song.bassAmp);
    bass(m, t + beat * 2, ch[0] - 24, beat * 1.5, song.bassAmp * 0.85);
    // Arpeggiated plucks through the chord on eighth notes.
    for (int e = 0; e < 8; ++e) {
      // Only positions 0 to 2 are used, so the fourth note of a four-note chord is never plucked.
      // A shorter chord would wrap round.
      static const int order[] = {0, 1, 2, 1, 0, 2, 1, 2};
      pluck(m, t + e * beat / 2, ch[size_t(order[e]) % ch.size()], beat * 0.9, song.pluckAmp);
    }
    // Melody: each bar reads eight steps of the pattern, landing on chord tones an octave or two up.
    for (int e = 0; e < 8; ++e) {
      // The pattern runs on across bars: 32 steps last four bars, so in an eight-bar song it
      // repeats over the second half's chords.
      int deg = song.melody[size_t(bar * 8 + e) % song.melody.size()];
      if (deg < 0) continue;
      // Degrees past the end of the chord wrap to its start an octave higher. Over 60, 64, 67,
      // degree 0 gives 72, degree 2 gives 79 and degree 3 gives 84.
      double note = ch[size_t(deg) % ch.size()] + 12.0 * (1 + deg / int(ch.size()));
      bell(m, t + e * beat / 2, note, beat * 1.6, song.bellAmp, 3.0, 1.6, 0.4);
    }
    if (song.drums) {
      for (int b = 0; b < 4; ++b) {
        // Kick on the first and third beats, snare on the second and fourth, with a hat halfway
        // after each.
        if (b % 2 == 0) kick(m, t + b * beat, 0.5);
        else noiseHit(m, t + b * beat, 0.18, 0.18, false);
        noiseHit(m, t + b * beat + beat / 2, 0.05, 0.08, true);
      }
    }
    if (song.sleighBells) {
      // Even steps fall on the beat and are louder than the off-beat ones.
      for (int e = 0; e < 8; ++e) noiseHit(m, t + e * beat / 2, 0.09, e % 2 ? 0.07 : 0.11, true);
    }
  }
  // Fold the ringing tail past the end back onto the start so the loop joins without a gap.
  size_t len = at(total);
  // Guarantees at least one full loop, so the resize below only ever cuts, and does so after the
  // tail has been folded in.
  m.ensure(len);
  // A bell on the last eighth note starts half a beat before the end and rings for 1.6 beats, so
  // its last 1.1 beats land at the start of the loop.
  for (size_t i = len; i < m.s.size(); ++i) m.s[i % len] += m.s[i];
  m.s.resize(len);
  return m.s;
}

// Returns an empty buffer for a name it does not know. The names tested here must match the music
// names listed in soundClips.
std::vector<float> music(const std::string& name) {
  // C major and friends, written as midi note numbers (60 = middle C).
  const std::vector<double> C{60, 64, 67}, Am{57, 60, 64}, F{53, 57, 60}, G{55, 59, 62}, Dm{50, 53, 57}, Em{52, 55, 59};
  const std::vector<double> Bb{58, 62, 65}, C7{60, 64, 67, 70};
  if (name == "bgm_home") {
    // Values follow the field order of Song: tempo, bars, chords, melody, drums, sleigh bells,
    // then the pad, pluck, bell and bass levels.
    Song s{104, 8, {C, Am, F, G, C, Em, F, G}, {0, -1, 1, 2, -1, 1, 0, -1, 2, -1, 1, 0, 1, -1, 2, -1, 0, 1, 2, 3, 2, -1, 1, -1, 1, -1, 0, 1, 2, -1, -1, -1},
           true, false, 0.10, 0.10, 0.13, 0.22};
    return renderSong(s);
  }
  if (name == "bgm_home_christmas") {
    // Degree 3 falls in the C7 bars, where it is the chord's own fourth note, 70 + 12 = 82. Over a
    // three-note chord it would wrap to the root two octaves up.
    Song s{120, 8, {F, Bb, C7, F, Dm, Bb, C7, F}, {2, 2, 2, -1, 2, 2, 2, -1, 2, 4, 0, 1, 2, -1, -1, -1, 3, 3, 3, 3, 3, 2, 2, 2, 2, 1, 1, 2, 1, -1, 4, -1},
           false, true, 0.09, 0.08, 0.15, 0.2};
    return renderSong(s);
  }
  if (name == "bgm_play") {
    Song s{122, 8, {Am, F, C, G, Am, F, C, G}, {0, 2, -1, 2, 1, -1, 0, 1, 2, -1, 2, 1, 0, -1, -1, 1, 0, 2, -1, 3, 2, 1, -1, 0, 1, -1, 1, 2, 1, 0, -1, -1},
           true, false, 0.08, 0.12, 0.12, 0.26};
    return renderSong(s);
  }
  if (name == "bgm_open_chest") {
    // Sixteen melody steps fill two bars, so the pattern plays twice in this four-bar loop.
    Song s{92, 4, {F, G, Em, Am}, {0, 1, 2, 3, 2, 1, 0, -1, 1, 2, 3, 4, 3, 2, 1, -1}, false, false, 0.12, 0.06, 0.14, 0.16};
    return renderSong(s);
  }
  return {};
}

// --- Effects -----------------------------------------------------------------------------------

using Effect = std::function<void(Mix&)>;

// Built once, on first use. The map keeps its names sorted, which also fixes the order of the
// effects in soundClips. Each entry expects a fresh Mix and places its notes from time zero.
const std::map<std::string, Effect>& effects() {
  static const std::map<std::string, Effect> table = {
      {"sfx_tap", [](Mix& m) { pluck(m, 0, 84, 0.12, 0.7, 0.05); noiseHit(m, 0, 0.01, 0.15, true); }},
      {"tap_category", [](Mix& m) { pluck(m, 0, 79, 0.1, 0.6, 0.05); pluck(m, 0.05, 86, 0.14, 0.6, 0.06); }},
      {"tap_item", [](Mix& m) { bell(m, 0, 88, 0.25, 0.5, 2.0, 1.0, 0.08); pluck(m, 0, 76, 0.1, 0.3, 0.04); }},
      {"open_popup", [](Mix& m) { sweep(m, 0, 500, 1200, 0.16, 0.35); bell(m, 0.1, 84, 0.35, 0.45, 3.0, 1.2, 0.12); }},
      {"open_popup_find", [](Mix& m) { sweep(m, 0, 450, 1100, 0.16, 0.3); arpeggio(m, 0.1, {76, 80, 83, 88}, 0.06, 0.35); }},
      {"open_popup_result", [](Mix& m) { sweep(m, 0, 400, 1000, 0.15, 0.3); arpeggio(m, 0.08, {72, 76, 79, 84}, 0.07, 0.4); }},
      {"close_popup", [](Mix& m) { sweep(m, 0, 1100, 420, 0.15, 0.35); pluck(m, 0.1, 72, 0.12, 0.3, 0.05); }},
      {"appear_model", [](Mix& m) { whoosh(m, 0, 0.7, 0.5, 0.02, 0.25); arpeggio(m, 0.3, {79, 83, 86, 91}, 0.08, 0.3); sparkle(m, 0.5, 0.5, 8, 0.3); }},
      {"move_model", [](Mix& m) { whoosh(m, 0, 0.45, 0.6, 0.05, 0.18); }},
      {"tool_select", [](Mix& m) { pluck(m, 0, 81, 0.1, 0.5, 0.05); pluck(m, 0.06, 88, 0.16, 0.5, 0.06); }},
      {"tool_end", [](Mix& m) { pluck(m, 0, 88, 0.1, 0.5, 0.05); pluck(m, 0.06, 81, 0.16, 0.5, 0.06); }},
      {"close_loading", [](Mix& m) { whoosh(m, 0, 0.5, 0.6, 0.25, 0.03); kick(m, 0.42, 0.6); }},
      {"open_loading", [](Mix& m) { whoosh(m, 0, 0.5, 0.6, 0.03, 0.25); bell(m, 0.4, 84, 0.6, 0.35, 3.5, 1.5, 0.2); }},
      {"bullet_fly", [](Mix& m) { whoosh(m, 0, 0.3, 0.6, 0.05, 0.5); sweep(m, 0, 900, 1800, 0.25, 0.12); }},
      {"camera1", [](Mix& m) { noiseHit(m, 0, 0.04, 0.7, true); noiseHit(m, 0.07, 0.06, 0.6, false); noiseHit(m, 0.075, 0.03, 0.5, true); }},
      {"claim_hard_currency", [](Mix& m) { arpeggio(m, 0, {84, 88, 91, 96}, 0.05, 0.35, 5.0); sparkle(m, 0.15, 0.4, 6, 0.4); }},
      {"claim_soft_currency", [](Mix& m) { bell(m, 0, 88, 0.12, 0.45, 2.0, 0.8, 0.05); bell(m, 0.08, 93, 0.45, 0.45, 2.0, 0.8, 0.15); }},
      {"claim_key", [](Mix& m) { bell(m, 0, 86, 0.4, 0.4, 5.1, 2.0, 0.12); bell(m, 0.07, 90, 0.4, 0.35, 5.1, 2.0, 0.12); bell(m, 0.14, 93, 0.5, 0.3, 5.1, 2.0, 0.15); }},
      {"confetti", [](Mix& m) {
         // The i % 3 term shifts the hits slightly off an even 0.05 s grid, and bright and dull
         // hits alternate.
         for (int i = 0; i < 14; ++i) noiseHit(m, 0.05 * i + 0.013 * (i % 3), 0.04, 0.35, i % 2 == 0);
         sparkle(m, 0.1, 0.7, 10, 0.35);
       }},
      {"display_text_winner", [](Mix& m) {
         // Three short notes follow one another and end at 0.48 s, just before the held chord
         // enters at 0.5 s.
         brass(m, 0, 72, 0.16, 0.35); brass(m, 0.16, 76, 0.16, 0.35); brass(m, 0.32, 79, 0.16, 0.35);
         for (double n : {72.0, 76.0, 79.0, 84.0}) brass(m, 0.5, n, 0.7, 0.22);
         sparkle(m, 0.5, 0.6, 8, 0.3);
       }},
      {"drumroll", [](Mix& m) {
         // Hits start every 0.04 s but last 0.06 s, so they blur into a roll while the level
         // climbs from 0.15 to 0.54. The last one ends at 1.62 s, exactly where the kick lands.
         for (int i = 0; i < 40; ++i) noiseHit(m, i * 0.04, 0.06, 0.15 + 0.4 * i / 40.0, false);
         kick(m, 1.62, 0.7); noiseHit(m, 1.62, 0.6, 0.35, true);
       }},
      {"find_opponent_done", [](Mix& m) { for (double n : {79.0, 83.0, 86.0}) bell(m, 0, n, 0.8, 0.3, 3.5, 1.8, 0.3); }},
      {"find_opponent_start", [](Mix& m) { for (int i = 0; i < 12; ++i) pluck(m, i * 0.09, 72 + (i % 4) * 3, 0.08, 0.35, 0.03); }},
      {"got_best_reward", [](Mix& m) {
         arpeggio(m, 0, {72, 76, 79, 84, 88, 91, 96}, 0.06, 0.3);
         for (double n : {72.0, 76.0, 79.0}) pad(m, 0.4, n, 0.9, 0.35);
         sparkle(m, 0.3, 0.8, 12, 0.35);
       }},
      {"open_chest_result", [](Mix& m) { sweep(m, 0, 110, 180, 0.35, 0.35); kick(m, 0.3, 0.6); arpeggio(m, 0.35, {79, 84, 88, 91}, 0.06, 0.3); sparkle(m, 0.45, 0.5, 8, 0.35); }},
      {"open_one_chest", [](Mix& m) { kick(m, 0, 0.6); noiseHit(m, 0, 0.05, 0.3, true); bell(m, 0.04, 86, 0.5, 0.4, 3.5, 1.6, 0.18); }},
      {"random_topic_done", [](Mix& m) { bell(m, 0, 84, 0.7, 0.4, 3.5, 1.8, 0.25); bell(m, 0.05, 91, 0.7, 0.3, 3.5, 1.8, 0.25); }},
      {"random_topic_start", [](Mix& m) { for (int i = 0; i < 16; ++i) pluck(m, i * 0.075, 84 - (i % 2) * 5, 0.07, 0.3, 0.025); }},
      {"spin", [](Mix& m) { sweep(m, 0, 300, 900, 0.3, 0.3); pluck(m, 0.25, 84, 0.15, 0.4, 0.05); }},
      {"spin_wheel", [](Mix& m) {
         // Ticks that slow down as the wheel settles over four seconds.
         double t = 0, gap = 0.045;
         // Each gap is 4.5% longer than the one before, growing from 0.045 s to about 0.2 s. Tick
         // n falls at 1.045^n - 1 seconds, which gives 37 ticks before the limit.
         while (t < 3.9) { pluck(m, t, 91, 0.04, 0.3, 0.012); noiseHit(m, t, 0.012, 0.12, true); t += gap; gap *= 1.045; }
       }},
      {"you_lose", [](Mix& m) { pluck(m, 0, 72, 0.4, 0.5, 0.2); pluck(m, 0.25, 68, 0.4, 0.5, 0.2); pluck(m, 0.5, 65, 0.9, 0.5, 0.35); pad(m, 0.5, 53, 0.9, 0.3); }},
      {"you_win", [](Mix& m) {
         // The notes start at 0, 0.1 and 0.2 s, so the brass chord at 0.3 s arrives as the next
         // step.
         arpeggio(m, 0, {72, 76, 79}, 0.1, 0.35); 
         for (double n : {72.0, 76.0, 79.0, 84.0}) brass(m, 0.3, n, 0.8, 0.2);
         sparkle(m, 0.3, 0.8, 10, 0.3);
       }},
      {"zoom_item", [](Mix& m) { sweep(m, 0, 600, 1400, 0.2, 0.25); bell(m, 0.15, 91, 0.3, 0.25, 2.0, 1.0, 0.08); }},
      {"collect_trophy", [](Mix& m) { for (double n : {84.0, 88.0, 91.0}) bell(m, 0, n, 1.0, 0.28, 3.5, 2.0, 0.4); sparkle(m, 0.1, 0.7, 10, 0.3); }},
      {"open_gift_box", [](Mix& m) { kick(m, 0, 0.5); noiseHit(m, 0, 0.08, 0.3, true); arpeggio(m, 0.08, {76, 79, 84, 88, 91}, 0.05, 0.3); sparkle(m, 0.3, 0.5, 8, 0.3); }},
      {"sfx_roadmap_bar_moving", [](Mix& m) { sweep(m, 0, 350, 900, 0.9, 0.15); for (int i = 0; i < 10; ++i) pluck(m, i * 0.09, 79 + i, 0.06, 0.22, 0.02); }},
  };
  return table;
}

void normalize(std::vector<float>& s, float peak) {
  float mx = 0;
  for (float v : s) mx = std::max(mx, std::fabs(v));
  // An empty or silent buffer is left as it is, since the division below needs a peak above zero.
  if (mx <= 0) return;
  // Works both ways: a peak of 1.4 with target 0.7 halves the samples, and a quiet clip is raised.
  float k = peak / mx;
  for (float& v : s) v *= k;
}

}  // namespace

const std::vector<ClipInfo>& soundClips() {
  static const std::vector<ClipInfo> clips = [] {
    std::vector<ClipInfo> v;
    for (const auto& [name, fx] : effects()) v.push_back({name, false});
    // The flag is true for music and false for effects. These names are kept by hand, so a new
    // song must be added here as well as in music().
    for (const char* n : {"bgm_home", "bgm_home_christmas", "bgm_play", "bgm_open_chest"}) v.push_back({n, true});
    return v;
  }();
  return clips;
}

// Effects are looked up first, and any other name goes to music(), so an unknown name yields an
// empty buffer.
std::vector<float> synthesizeClip(const std::string& name) {
  std::vector<float> out;
  auto it = effects().find(name);
  if (it != effects().end()) {
    Mix m;
    it->second(m);
    // A short silent tail keeps the decoder from cutting the last note.
    m.ensure(m.s.size() + at(0.02));
    out = std::move(m.s);
    normalize(out, 0.7f);
  } else {
    // Music gets no silent tail, because extra samples would open a gap where the loop joins.
    out = music(name);
    normalize(out, 0.6f);
  }
  return out;
}

// Returns an empty result if the encoder rejects the settings. Otherwise it writes the header
// pages, feeds the samples in blocks, and stops once the page marked as end of stream is out.
std::vector<uint8_t> encodeOggVorbis(const std::vector<float>& samples, float quality) {
  std::vector<uint8_t> out;
  vorbis_info vi;
  vorbis_info_init(&vi);
  if (vorbis_encode_init_vbr(&vi, 1, kSoundRate, quality) != 0) {
    vorbis_info_clear(&vi);
    return out;
  }
  vorbis_comment vc;
  vorbis_comment_init(&vc);
  vorbis_comment_add_tag(&vc, "ENCODER", "stylora-contentgen");
  vorbis_dsp_state vd;
  vorbis_block vb;
  vorbis_analysis_init(&vd, &vi);
  vorbis_block_init(&vd, &vb);
  ogg_stream_state os;
  ogg_stream_init(&os, 0x5354594c);  // a fixed serial number keeps the file bytes stable
  // A page only points into the stream's own buffers, so its bytes are copied out before the next
  // libogg call.
  auto writePage = [&](const ogg_page& og) {
    out.insert(out.end(), og.header, og.header + og.header_len);
    out.insert(out.end(), og.body, og.body + og.body_len);
  };
  // A Vorbis stream must open with these three packets in this order. The flush loop below forces
  // them out even if the page is not full, so audio begins on a new page.
  ogg_packet header, headerComm, headerCode;
  vorbis_analysis_headerout(&vd, &vc, &header, &headerComm, &headerCode);
  ogg_stream_packetin(&os, &header);
  ogg_stream_packetin(&os, &headerComm);
  ogg_stream_packetin(&os, &headerCode);
  ogg_page og;
  while (ogg_stream_flush(&os, &og) != 0) writePage(og);

  const size_t chunk = 1024;
  size_t pos = 0;
  bool eos = false;
  while (!eos) {
    // Comes to 0 once all samples are handed over, or on the first pass for empty input.
    size_t n = std::min(chunk, samples.size() - pos);
    if (n == 0) {
      vorbis_analysis_wrote(&vd, 0);  // marks the end; the last packet then carries end-of-stream
    } else {
      float** buf = vorbis_analysis_buffer(&vd, int(n));
      std::memcpy(buf[0], samples.data() + pos, n * sizeof(float));
      vorbis_analysis_wrote(&vd, int(n));
      pos += n;
    }
    // The encoder works in overlapping blocks of its own size, so one chunk of input may yield no
    // block or several.
    while (vorbis_analysis_blockout(&vd, &vb) == 1) {
      // No packet is taken here because the bitrate manager hands them out in the loop below.
      vorbis_analysis(&vb, nullptr);
      vorbis_bitrate_addblock(&vb);
      ogg_packet op;
      while (vorbis_bitrate_flushpacket(&vd, &op)) {
        ogg_stream_packetin(&os, &op);
        // pageout gives a page only when enough data has gathered or the stream has ended, so most
        // packets wait inside the stream for a while.
        while (!eos && ogg_stream_pageout(&os, &og) != 0) {
          writePage(og);
          // The outer loop ends on this flag and not on the sample position, so packets still held
          // back when the input runs out are written too.
          if (ogg_page_eos(&og)) eos = true;
        }
      }
    }
  }
  // The encoder state refers to vi, so the info struct is cleared last.
  ogg_stream_clear(&os);
  vorbis_block_clear(&vb);
  vorbis_dsp_clear(&vd);
  vorbis_comment_clear(&vc);
  vorbis_info_clear(&vi);
  return out;
}

}  // namespace content
