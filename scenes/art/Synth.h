#pragma once
// Small building blocks of the game's synthesized sounds: wavetable oscillators, deterministic noise,
// a one-pole filter and level helpers. Mono float PCM at kRate frames per second.
#include <cstdint>
#include <vector>

namespace rg::synth {

inline constexpr int kRate = 44100;
inline constexpr float kTwoPi = 6.28318530718f;

/// The frequency of a MIDI note number (69 = A4 = 440 Hz).
float NoteHz(float midi);

/// Deterministic white noise in -1..1 (xorshift); the same seed gives the same stream.
class NoiseSource {
 public:
  explicit NoiseSource(std::uint32_t seed) : state_(seed != 0 ? seed : 0x9E3779B9u) {}
  float Next();

 private:
  std::uint32_t state_;
};

/// One cycle of a waveform built from harmonic amplitudes (index 0 = fundamental), read with linear
/// interpolation. Band-limited by construction, so sweeps do not alias.
class Wavetable {
 public:
  explicit Wavetable(const std::vector<float>& harmonics);
  /// `phase` in cycles; any non-negative value (wraps).
  float At(double phase) const {
    const double pos = (phase - static_cast<double>(static_cast<std::int64_t>(phase))) * kSize;
    const auto i = static_cast<std::size_t>(pos);
    const auto frac = static_cast<float>(pos - static_cast<double>(i));
    return table_[i] + (table_[i + 1] - table_[i]) * frac;
  }
  /// A sine, a soft saw (1/n) and a hollow square (odd 1/n), `count` harmonics.
  static const Wavetable& Sine();
  static const Wavetable& Saw();
  static const Wavetable& Square();

 private:
  static constexpr int kSize = 4096;
  std::vector<float> table_;  // kSize + 1 entries, the last repeating the first
};

/// A one-pole low-pass filter. The cutoff may change per sample; its coefficient is recomputed only
/// when the cutoff moves by more than 0.5 %.
class LowPass {
 public:
  float Process(float x, float cutoffHz);

 private:
  float z_ = 0;
  float cutoff_ = -1;
  float a_ = 0;
};

/// Scales the samples so that the largest magnitude is `peak` (silence stays silence).
void Normalize(std::vector<float>& samples, float peak);
/// The largest magnitude of the samples.
float Peak(const std::vector<float>& samples);
/// Seconds to a whole number of frames.
int Frames(double seconds);

/// A raised-cosine ramp from 0 at t = 0 to 1 at t = `seconds`: unlike a straight ramp it leaves and
/// reaches its ends with zero slope, so a note that starts or stops under it makes no click.
double SmoothRamp(double t, double seconds);
/// Every clip's first and last kEdgeFrames samples fade in and out on SmoothRamp, so each one begins and
/// ends at silence whatever its voices do there.
inline constexpr int kEdgeFrames = 132;  // 3 ms
void FadeEdges(std::vector<float>& samples);

}  // namespace rg::synth
