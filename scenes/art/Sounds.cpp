// The effects. Each is a few voices rendered sample by sample: a wavetable oscillator whose pitch
// follows a curve over the clip, under an envelope of a short linear attack and an exponential decay,
// sometimes mixed with filtered noise. Attacks and releases are raised-cosine ramps (a straight ramp
// starts with a corner that is heard as a faint click), every clip fades in and out over its first and
// last 3 ms, so it begins and ends at exactly zero, and is normalised to its peak level.
#include "scenes/art/Sounds.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "scenes/art/Synth.h"

namespace rg {

// The music lives in Music.cpp.
std::vector<float> SynthesizeMusic();
extern const int kMusicLoopFrames;
extern const char* const kMusicRecipe;

namespace {

using synth::kRate;
using synth::Wavetable;

/// Attack-decay envelope at time t with a fade to zero over the clip's last `release` seconds.
float Envelope(double t, double length, double attack, double decayRate, double release = 0.01) {
  const double a = synth::SmoothRamp(t, attack);
  const double d = std::exp(-decayRate * std::max(0.0, t - attack));
  const double r = synth::SmoothRamp(length - t, release);
  return static_cast<float>(a * d * r);
}

/// Adds a voice of `seconds` starting at `start` whose pitch is `hz(t)` and level `level(t)`.
void AddVoice(std::vector<float>& out, double start, double seconds, const Wavetable& wave,
              const std::function<double(double)>& hz, const std::function<float(double)>& level) {
  const std::size_t first = static_cast<std::size_t>(synth::Frames(start));
  const int count = synth::Frames(seconds);
  const std::size_t end = first + static_cast<std::size_t>(count > 0 ? count : 0);
  if (out.size() < end) out.resize(end, 0.0f);
  double phase = 0;
  for (int i = 0; i < count; ++i) {
    const double t = static_cast<double>(i) / kRate;
    out[first + static_cast<std::size_t>(i)] += level(t) * wave.At(phase);
    phase += hz(t) / kRate;
  }
}

std::vector<float> Finish(std::vector<float> samples, float peak) {
  synth::FadeEdges(samples);
  synth::Normalize(samples, peak);
  return samples;
}

std::vector<float> Shot() {
  // A sine falling an octave and a half in 60 ms with a breath of filtered noise: soft, not a click.
  constexpr double kLength = 0.065;
  std::vector<float> s;
  AddVoice(
      s, 0, kLength, Wavetable::Sine(), [](double t) { return 1250.0 * std::exp(-t * 18.0) + 380.0; },
      [](double t) { return Envelope(t, kLength, 0.004, 40, 0.02); });
  AddVoice(
      s, 0, kLength, Wavetable::Square(), [](double t) { return 2500.0 * std::exp(-t * 18.0) + 760.0; },
      [](double t) { return 0.08f * Envelope(t, kLength, 0.003, 70, 0.02); });
  synth::NoiseSource noise(7);
  synth::LowPass filter;
  for (std::size_t i = 0; i < s.size(); ++i) {
    const double t = static_cast<double>(i) / kRate;
    s[i] += 0.12f * Envelope(t, kLength, 0.002, 90, 0.02) * filter.Process(noise.Next(), 3500);
  }
  return Finish(std::move(s), kShotPeak);
}

std::vector<float> GameOver() {
  // Two detuned saws sliding from 620 Hz down to 70 Hz under a closing filter, with a noise rumble.
  constexpr double kLength = 1.1;
  std::vector<float> tone;
  for (double detune : {1.0, 1.012}) {
    AddVoice(
        tone, 0, kLength, Wavetable::Saw(),
        [detune](double t) {
          return detune * (70.0 + 550.0 * std::exp(-t * 2.6)) * (1 + 0.02 * std::sin(t * 38));
        },
        [](double t) { return 0.5f * Envelope(t, kLength, 0.01, 1.6, 0.15); });
  }
  synth::LowPass toneFilter;
  synth::LowPass noiseFilter;
  synth::NoiseSource noise(11);
  std::vector<float> s(tone.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    const double t = static_cast<double>(i) / kRate;
    const float cutoff = static_cast<float>(300 + 4000 * std::exp(-t * 2.2));
    const float rumble = noiseFilter.Process(noise.Next(), static_cast<float>(200 + 1500 * std::exp(-t * 4)));
    s[i] = toneFilter.Process(tone[i], cutoff) + 0.9f * Envelope(t, kLength, 0.005, 3.5, 0.15) * rumble;
  }
  return Finish(std::move(s), kEffectPeak);
}

std::vector<float> Slow() {
  // A chirp gliding down from 1100 Hz to 220 Hz, with a soft fifth below for body.
  constexpr double kLength = 0.42;
  std::vector<float> s;
  auto glide = [](double t) { return 220.0 + 880.0 * std::exp(-t * 7.0); };
  AddVoice(s, 0, kLength, Wavetable::Sine(), glide,
           [](double t) { return Envelope(t, kLength, 0.005, 4.5, 0.05); });
  AddVoice(
      s, 0, kLength, Wavetable::Square(), [&](double t) { return glide(t) * 0.667; },
      [](double t) { return 0.18f * Envelope(t, kLength, 0.01, 6, 0.05); });
  return Finish(std::move(s), kEffectPeak);
}

std::vector<float> SlowBullet() {
  // Two bubbles: sines that swoop upward with a fast wobble, the second higher.
  std::vector<float> s;
  for (int i = 0; i < 2; ++i) {
    const double start = 0.17 * i, length = 0.26, base = 260.0 + 120.0 * i;
    AddVoice(
        s, start, length, Wavetable::Sine(),
        [=](double t) {
          return base * (1 + 1.4 * t / length) * (1 + 0.12 * std::sin(synth::kTwoPi * 14 * t));
        },
        [=](double t) { return Envelope(t, length, 0.01, 5, 0.06); });
  }
  return Finish(std::move(s), kEffectPeak);
}

std::vector<float> Triple() {
  // A major arpeggio climbing two octaves in quick plucks (A5 C#6 E6 A6 C#7), with a square shimmer.
  const float notes[] = {81, 85, 88, 93, 97};
  std::vector<float> s;
  for (int i = 0; i < 5; ++i) {
    const double start = 0.055 * i, length = 0.22;
    const double hz = synth::NoteHz(notes[i]);
    AddVoice(
        s, start, length, Wavetable::Sine(), [hz](double) { return hz; },
        [=](double t) { return Envelope(t, length, 0.003, 14, 0.03); });
    AddVoice(
        s, start, length, Wavetable::Square(), [hz](double) { return hz * 0.5; },
        [=](double t) { return 0.25f * Envelope(t, length, 0.003, 20, 0.03); });
  }
  return Finish(std::move(s), kEffectPeak);
}

std::vector<float> PowerUp() {
  // Eight tiny bell pings at pseudo-random high pitches, tumbling over 0.3 s.
  synth::NoiseSource pick(23);
  std::vector<float> s;
  for (int i = 0; i < 8; ++i) {
    const double start = 0.035 * i, length = 0.12;
    const double hz = 2000.0 + 1400.0 * (pick.Next() + 1) + 180.0 * i;
    AddVoice(
        s, start, length, Wavetable::Sine(), [hz](double) { return hz; },
        [=](double t) {
          return (1.0f - 0.06f * static_cast<float>(i)) * Envelope(t, length, 0.002, 30, 0.02);
        });
  }
  return Finish(std::move(s), kEffectPeak);
}

struct SoundInfo {
  const char* name;
  int frames;
};

// Each length is the one its synthesis makes (the last voice's start plus its length), so that a clip
// knows its length before its samples are made.
SoundInfo Info(Sound sound) {
  switch (sound) {
    case Sound::Shot:
      return {"shot", synth::Frames(0.065)};
    case Sound::GameOver:
      return {"gameOver", synth::Frames(1.1)};
    case Sound::Slow:
      return {"slow", synth::Frames(0.42)};
    case Sound::SlowBullet:
      return {"powerUpFull", synth::Frames(0.17) + synth::Frames(0.26)};
    case Sound::Triple:
      return {"triple", synth::Frames(0.055 * 4) + synth::Frames(0.22)};
    case Sound::PowerUp:
      return {"powerUp", synth::Frames(0.035 * 7) + synth::Frames(0.12)};
    case Sound::Music:
      return {"music", kMusicLoopFrames};
  }
  return {"", 0};
}

std::vector<float> Samples(Sound sound) {
  switch (sound) {
    case Sound::Shot:
      return Shot();
    case Sound::GameOver:
      return GameOver();
    case Sound::Slow:
      return Slow();
    case Sound::SlowBullet:
      return SlowBullet();
    case Sound::Triple:
      return Triple();
    case Sound::PowerUp:
      return PowerUp();
    case Sound::Music:
      return SynthesizeMusic();
  }
  return {};
}

/// The clip made once per process; its samples wait for the first play.
engine::AudioClip Lazy(Sound sound) {
  const SoundInfo info = Info(sound);
  // Only the music is worth keeping between runs: the effects are made in a few milliseconds.
  return engine::AudioClip::FromSynthesis(
      info.name, info.frames, [sound] { return Samples(sound); }, 1, kRate,
      sound == Sound::Music ? kMusicRecipe : "");
}

}  // namespace

engine::AudioClip SynthesizeSound(Sound sound) {
  const SoundInfo info = Info(sound);
  return engine::AudioClip::FromSamples(info.name, Samples(sound), 1, kRate);
}

const engine::AudioClip& MakeShotClip() {
  static const engine::AudioClip clip = Lazy(Sound::Shot);
  return clip;
}
const engine::AudioClip& MakeGameOverClip() {
  static const engine::AudioClip clip = Lazy(Sound::GameOver);
  return clip;
}
const engine::AudioClip& MakeSlowClip() {
  static const engine::AudioClip clip = Lazy(Sound::Slow);
  return clip;
}
const engine::AudioClip& MakeSlowBulletClip() {
  static const engine::AudioClip clip = Lazy(Sound::SlowBullet);
  return clip;
}
const engine::AudioClip& MakeTripleClip() {
  static const engine::AudioClip clip = Lazy(Sound::Triple);
  return clip;
}
const engine::AudioClip& MakePowerUpClip() {
  static const engine::AudioClip clip = Lazy(Sound::PowerUp);
  return clip;
}
const engine::AudioClip& MakeMusicLoop() {
  static const engine::AudioClip clip = Lazy(Sound::Music);
  return clip;
}

}  // namespace rg
