// Procedural sounds. Each effect is a sweep of one oscillator (sine, square or triangle) from a start to
// an end frequency under an attack/exponential-decay envelope; the music is an arpeggio over a bass line
// in A minor at 120 beats a minute, whole bars only, so its loop point is seamless.
#include "scenes/SoundBank.h"

#include <cmath>
#include <string>
#include <vector>

namespace rg {

namespace {

constexpr int kRate = 22050;  // frames per second: plenty for these sounds
constexpr float kTwoPi = 6.28318530718f;

enum class Wave { Sine, Square, Triangle };

float Oscillate(Wave wave, float phase) {  // phase in cycles, 0..1
  switch (wave) {
    case Wave::Sine:
      return std::sin(kTwoPi * phase);
    case Wave::Square:
      return phase < 0.5f ? 1.0f : -1.0f;
    case Wave::Triangle:
      return phase < 0.5f ? 4 * phase - 1 : 3 - 4 * phase;
  }
  return 0;
}

struct Sweep {
  float seconds;
  float fromHz, toHz;
  Wave wave = Wave::Sine;
  float volume = 0.5f;
  float decay = 6;  // envelope e^(-decay * t)
};

void AddSweep(std::vector<float>& out, std::size_t start, const Sweep& s) {
  const auto frames = static_cast<std::size_t>(s.seconds * kRate);
  if (out.size() < start + frames) out.resize(start + frames, 0.0f);
  float phase = 0;
  for (std::size_t i = 0; i < frames; ++i) {
    const float t = static_cast<float>(i) / kRate;
    const float hz = s.fromHz + (s.toHz - s.fromHz) * (t / s.seconds);
    const float attack = std::fmin(1.0f, t / 0.005f);
    const float release = std::fmin(1.0f, (s.seconds - t) / 0.01f);  // no click at the end
    out[start + i] += s.volume * attack * release * std::exp(-s.decay * t) * Oscillate(s.wave, phase);
    phase += hz / kRate;
    phase -= std::floor(phase);
  }
}

engine::AudioClip Effect(const std::string& name, std::initializer_list<std::pair<float, Sweep>> parts) {
  std::vector<float> samples;
  for (const auto& [at, sweep] : parts) AddSweep(samples, static_cast<std::size_t>(at * kRate), sweep);
  return engine::AudioClip::FromSamples(name, std::move(samples), 1, kRate);
}

float NoteHz(int semitonesFromA4) {
  return 440.0f * std::pow(2.0f, static_cast<float>(semitonesFromA4) / 12.0f);
}

engine::AudioClip Music() {
  constexpr float kBeat = 0.5f;               // 120 beats a minute
  constexpr int kBars = 4;                    // 4 bars of 4 beats: 8 s
  const int chords[kBars] = {0, -4, -9, -2};  // Am, F, C, G roots relative to A4
  const int arpeggio[4][4] = {{0, 3, 7, 12}, {0, 4, 7, 12}, {0, 4, 7, 12}, {0, 4, 7, 12}};
  std::vector<float> samples(static_cast<std::size_t>(kBars * 4 * kBeat * kRate), 0.0f);
  for (int bar = 0; bar < kBars; ++bar) {
    const float barStart = static_cast<float>(bar) * 4 * kBeat;
    const float bass = NoteHz(chords[bar] - 24);
    AddSweep(samples, static_cast<std::size_t>(barStart * kRate),
             {4 * kBeat - 0.02f, bass, bass, Wave::Triangle, 0.22f, 0.6f});
    for (int step = 0; step < 8; ++step) {  // eighth notes
      const float hz = NoteHz(chords[bar] + arpeggio[bar][step % 4]);
      AddSweep(samples, static_cast<std::size_t>((barStart + static_cast<float>(step) * kBeat / 2) * kRate),
               {kBeat / 2 - 0.01f, hz, hz, Wave::Square, 0.06f, 5});
    }
  }
  samples.resize(static_cast<std::size_t>(kBars * 4 * kBeat * kRate));  // whole bars: a seamless loop
  return engine::AudioClip::FromSamples("music", std::move(samples), 1, kRate);
}

SoundBank Make() {
  SoundBank bank;
  bank.shot = Effect("shot", {{0, {0.08f, 1400, 700, Wave::Square, 0.18f, 30}}});
  bank.gameOver = Effect("gameOver", {{0, {0.9f, 440, 110, Wave::Triangle, 0.5f, 2.5f}}});
  bank.slow = Effect("slow", {{0, {0.25f, 660, 440, Wave::Sine, 0.45f, 3}},
                              {0.25f, {0.3f, 440, 220, Wave::Sine, 0.45f, 4}}});
  bank.triple = Effect("triple", {{0, {0.09f, 660, 660, Wave::Square, 0.2f, 10}},
                                  {0.11f, {0.09f, 880, 880, Wave::Square, 0.2f, 10}},
                                  {0.22f, {0.12f, 1320, 1320, Wave::Square, 0.2f, 8}}});
  bank.powerUpFull = Effect("powerUpFull", {{0, {0.4f, 300, 900, Wave::Sine, 0.45f, 2}}});
  bank.powerUp = Effect("powerUp", {{0, {0.15f, 990, 990, Wave::Sine, 0.3f, 12}}});
  bank.music = Music();
  return bank;
}

}  // namespace

const SoundBank& GameSounds() {
  static const SoundBank bank = Make();
  return bank;
}

}  // namespace rg
