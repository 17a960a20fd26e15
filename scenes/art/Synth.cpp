/*
 * Supplies the sample-level arithmetic for synthesized sound: pitches, noise, one-cycle waveforms,
 * a low-pass filter, and clip levels and fades. The three stock waveforms are built on first use
 * and then shared. Noise and filter objects carry state from one sample to the next, so their
 * output depends on call order and separate signals need separate filters.
 */
#include "scenes/art/Synth.h"

#include <algorithm>
#include <cmath>

namespace rg::synth {
float NoteHz(float midi) {
  return 440.0f * std::pow(2.0f, (midi - 69.0f) / 12.0f);
}

float NoiseSource::Next() {
  state_ ^= state_ << 13;
  state_ ^= state_ >> 17;
  state_ ^= state_ << 5;
  // The top 24 bits divided by 2^23 give 0 up to just under 2, so the result includes -1 but never
  // reaches 1.
  return static_cast<float>(state_ >> 8) / static_cast<float>(1u << 23) - 1.0f;
}

Wavetable::Wavetable(const std::vector<float>& harmonics) : table_(kSize + 1, 0.0f) {
  for (int i = 0; i < kSize; ++i) {
    const double phase = static_cast<double>(i) / kSize;
    double v = 0;
    for (std::size_t h = 0; h < harmonics.size(); ++h) {
      v += harmonics[h] * std::sin(kTwoPi * phase * static_cast<double>(h + 1));
    }
    table_[static_cast<std::size_t>(i)] = static_cast<float>(v);
  }
  float peak = 0;
  for (float v : table_) peak = std::max(peak, std::fabs(v));
  if (peak > 0) {
    for (float& v : table_) v /= peak;
  }
  // Copied after scaling, so At() can interpolate from entry 4095 to the next without a jump or a
  // wrap test.
  table_[kSize] = table_[0];
}

const Wavetable& Wavetable::Sine() {
  static const Wavetable table({1.0f});
  return table;
}

const Wavetable& Wavetable::Saw() {
  static const Wavetable table = [] {
    std::vector<float> h;
    for (int n = 1; n <= 12; ++n) h.push_back(1.0f / static_cast<float>(n));
    return Wavetable(h);
  }();
  return table;
}

const Wavetable& Wavetable::Square() {
  static const Wavetable table = [] {
    std::vector<float> h;
    for (int n = 1; n <= 11; ++n) h.push_back(n % 2 == 1 ? 1.0f / static_cast<float>(n) : 0.0f);
    return Wavetable(h);
  }();
  return table;
}

float LowPass::Process(float x, float cutoffHz) {
  // The starting cutoff_ of -1 makes the right side negative, so the first call computes a_.
  if (std::fabs(cutoffHz - cutoff_) > 0.005f * cutoff_) {
    cutoff_ = cutoffHz;
    a_ = 1.0f - std::exp(-kTwoPi * std::max(cutoffHz, 1.0f) / kRate);
  }
  z_ += a_ * (x - z_);
  return z_;
}

float Peak(const std::vector<float>& samples) {
  float peak = 0;
  for (float v : samples) peak = std::max(peak, std::fabs(v));
  return peak;
}

void Normalize(std::vector<float>& samples, float peak) {
  const float current = Peak(samples);
  if (current <= 0) return;
  const float k = peak / current;
  for (float& v : samples) v *= k;
}

int Frames(double seconds) {
  return static_cast<int>(std::lround(seconds * kRate));
}

double SmoothRamp(double t, double seconds) {
  if (!(seconds > 0) || t >= seconds) return 1;
  if (t <= 0) return 0;
  return 0.5 - 0.5 * std::cos(3.14159265358979 * t / seconds);
}

void FadeEdges(std::vector<float>& samples) {
  const std::size_t n = samples.size();
  // Half the length at most, so the two fades never overlap; a one-sample clip gets no fade.
  const std::size_t edge = std::min<std::size_t>(kEdgeFrames, n / 2);
  for (std::size_t i = 0; i < edge; ++i) {
    const auto g = static_cast<float>(SmoothRamp(static_cast<double>(i), static_cast<double>(edge)));
    samples[i] *= g;
    samples[n - 1 - i] *= g;
  }
}

}  // namespace rg::synth
