#include "engine/audio/AudioClip.h"

#include <algorithm>

namespace engine {

namespace {
const std::string kEmpty;
const std::vector<float> kNoSamples;
}  // namespace

AudioClip AudioClip::FromSamples(std::string name, std::vector<float> samples, int channels, int frequency) {
  auto d = std::make_shared<Data>();
  d->name = std::move(name);
  d->channels = std::max(1, channels);
  d->frequency = std::max(1, frequency);
  const std::size_t frames = samples.size() / static_cast<std::size_t>(d->channels);  // whole frames only
  d->seconds = static_cast<float>(frames) / static_cast<float>(d->frequency);
  d->samples = std::move(samples);
  AudioClip clip;
  clip.data_ = std::move(d);
  return clip;
}

AudioClip AudioClip::FromGenerator(std::string name, std::string generatorId, float seconds) {
  auto d = std::make_shared<Data>();
  d->name = std::move(name);
  d->generator = std::move(generatorId);
  d->seconds = std::max(0.0f, seconds);
  AudioClip clip;
  clip.data_ = std::move(d);
  return clip;
}

const std::string& AudioClip::name() const {
  return data_ ? data_->name : kEmpty;
}
float AudioClip::length() const {
  return data_ ? data_->seconds : 0.0f;
}
int AudioClip::channels() const {
  return data_ ? data_->channels : 0;
}
int AudioClip::frequency() const {
  return data_ ? data_->frequency : 0;
}
const std::vector<float>& AudioClip::samples() const {
  return data_ ? data_->samples : kNoSamples;
}
const std::string& AudioClip::generator() const {
  return data_ ? data_->generator : kEmpty;
}

}  // namespace engine
