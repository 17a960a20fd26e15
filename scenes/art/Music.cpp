// The music loop: eight bars in A minor at 98 beats a minute (exactly 27000 frames a beat), chords
// Am F C G Am F Dm E. A detuned saw bass and a soft saw pad hold each chord; an eighth-note pluck
// arpeggio with a dotted-eighth echo runs over them, with a faint off-beat shaker.
//
// Seamless loop: every note is written into the loop buffer modulo its length, so a note (or echo) that
// rings past the end continues at the start. The sum is then one period of a periodic signal, and the
// last sample runs into the first as smoothly as any two neighbours.
#include <algorithm>
#include <cmath>
#include <vector>

#include "scenes/art/Sounds.h"
#include "scenes/art/Synth.h"

namespace rg {
namespace {

using synth::kRate;
using synth::Wavetable;

constexpr int kBeatFrames = 27000;  // 98 beats a minute
constexpr int kBeatsPerBar = 4;
constexpr int kBars = 8;
constexpr int kLoopFrames = kBeatFrames * kBeatsPerBar * kBars;

struct Chord {
  float bass;      // MIDI note
  float tones[3];  // the pad's voicing, also the arpeggio's notes an octave up
};

constexpr Chord kChords[kBars] = {
    {45, {57, 60, 64}},  // Am
    {41, {57, 60, 65}},  // F
    {48, {55, 60, 64}},  // C
    {43, {55, 59, 62}},  // G
    {45, {57, 60, 64}},  // Am
    {41, {57, 60, 65}},  // F
    {38, {57, 62, 65}},  // Dm
    {40, {56, 59, 64}},  // E
};

/// Adds `frames` samples of sample(t) (t in seconds from the note's start) at `start`, wrapping around
/// the loop.
template <typename Sample>
void AddWrapped(std::vector<float>& loop, int start, int frames, Sample sample) {
  for (int i = 0; i < frames; ++i) {
    const double t = static_cast<double>(i) / kRate;
    loop[static_cast<std::size_t>((start + i) % kLoopFrames)] += sample(t);
  }
}

/// A held note: attack, full level while held, then a release; filtered saw with two detuned voices.
void AddHeld(std::vector<float>& loop, int start, int holdFrames, float midi, float level, double attack,
             double release, float cutoff, float detuneCents) {
  const double hold = static_cast<double>(holdFrames) / kRate;
  const int frames = holdFrames + synth::Frames(release);
  for (float cents : {-detuneCents, detuneCents}) {
    const double hz = synth::NoteHz(midi) * std::pow(2.0, cents / 1200.0);
    synth::LowPass filter;
    const Wavetable& saw = Wavetable::Saw();
    float sweep = cutoff;
    int step = 0;
    AddWrapped(loop, start, frames, [&](double t) {
      const double a = synth::SmoothRamp(t, attack);
      const double r = t < hold ? 1.0 : std::max(0.0, 1.0 - (t - hold) / release);
      const double shaped = r * r;  // a soft tail
      if (step++ % 64 == 0)
        sweep = static_cast<float>(cutoff * (1 + 0.25 * std::sin(synth::kTwoPi * 0.2 * t)));
      return level * static_cast<float>(a * shaped) * filter.Process(saw.At(hz * t), sweep);
    });
  }
}

/// A plucked note with its echoes: a hollow square and a sine under a fast decay.
void AddPluck(std::vector<float>& loop, int start, float midi, float level) {
  constexpr double kLength = 0.9;
  constexpr int kEchoFrames = kBeatFrames * 3 / 4;  // a dotted eighth
  const double hz = synth::NoteHz(midi);
  const float echoes[] = {1.0f, 0.32f, 0.12f};
  for (int e = 0; e < 3; ++e) {
    synth::LowPass filter;
    const Wavetable& square = Wavetable::Square();
    const Wavetable& sine = Wavetable::Sine();
    AddWrapped(loop, start + e * kEchoFrames, synth::Frames(kLength), [&](double t) {
      const double attack = synth::SmoothRamp(t, 0.004);
      const double env = attack * std::exp(-t * 5.5) * synth::SmoothRamp(kLength - t, 0.05);
      const float x = 0.6f * square.At(hz * t) + 0.4f * sine.At(hz * t);
      const auto cutoff = static_cast<float>(900 + 3500 * std::exp(-t * 9) - 300 * e);
      return level * echoes[e] * static_cast<float>(env) * filter.Process(x, cutoff);
    });
  }
}

/// A soft shaker tick: high noise, 40 ms.
void AddShaker(std::vector<float>& loop, int start, float level, synth::NoiseSource& noise) {
  synth::LowPass low;
  AddWrapped(loop, start, synth::Frames(0.04), [&](double t) {
    const float n = noise.Next();
    const float high = n - low.Process(n, 6000);  // what the low-pass lets through is removed
    const double env = synth::SmoothRamp(t, 0.003) * std::exp(-t * 90) * synth::SmoothRamp(0.04 - t, 0.01);
    return level * static_cast<float>(env) * high;
  });
}

}  // namespace

extern const int kMusicLoopFrames;
const int kMusicLoopFrames = kLoopFrames;
// What a backend keeps the made loop under between runs: the number goes up with every change to what
// SynthesizeMusic makes (a note, a level, the synth's voices), so that no run plays an older loop.
extern const char* const kMusicRecipe;
const char* const kMusicRecipe = "music loop 1";

std::vector<float> SynthesizeMusic() {
  std::vector<float> loop(static_cast<std::size_t>(kLoopFrames), 0.0f);
  constexpr int kBarFrames = kBeatFrames * kBeatsPerBar;
  constexpr int kEighth = kBeatFrames / 2;
  const int pattern[8] = {0, 1, 2, 3, 1, 2, 3, 2};  // indexes into the chord's tones and its octave
  synth::NoiseSource noise(5);
  for (int bar = 0; bar < kBars; ++bar) {
    const Chord& chord = kChords[bar];
    const int barStart = bar * kBarFrames;
    AddHeld(loop, barStart, kBarFrames, chord.bass, 0.3f, 0.08, 0.35, 420, 5);
    AddHeld(loop, barStart, kBarFrames, chord.bass + 12, 0.08f, 0.2, 0.5, 700, 7);
    for (float tone : chord.tones) AddHeld(loop, barStart, kBarFrames, tone, 0.05f, 0.7, 0.9, 1300, 8);
    for (int step = 0; step < 8; ++step) {
      const int k = pattern[step];
      const float note = (k < 3 ? chord.tones[k] : chord.tones[0] + 12) + 12;
      // The second half of the loop lifts every other note an octave for some movement.
      const float lift = (bar >= 4 && step % 4 == 3) ? 12.0f : 0.0f;
      AddPluck(loop, barStart + step * kEighth, note + lift, step == 0 ? 0.2f : 0.15f);
      if (step % 2 == 1) AddShaker(loop, barStart + step * kEighth, 0.05f, noise);
    }
  }
  synth::Normalize(loop, kMusicPeak);
  return loop;
}

}  // namespace rg
