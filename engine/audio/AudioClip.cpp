/*
 * Builds sound clips in three ways (given samples, samples made on demand, or a generator id) and
 * answers questions about them through a shared Data block. A factory fills the block while it is
 * the sole holder, then hands it to the clip as const. After that only the lazily made samples,
 * their once flag and the ready flag change. Readers test ready first, so a clip with nothing left
 * to make goes straight to its vector. Handles without a block get zeros or static empty objects.
 */
#include "engine/audio/AudioClip.h"

#include <algorithm>

namespace engine {

namespace {
// The accessors return references, so an empty handle needs objects that outlive the call.
const std::string kEmpty;
const std::vector<float> kNoSamples;
}  // namespace

// Five samples on 2 channels give 2 frames and a sampleCount of 4. Raising channels and frequency
// to at least 1 keeps both divisions defined, here and in frames().
AudioClip AudioClip::FromSamples(std::string name, std::vector<float> samples, int channels, int frequency) {
  auto d = std::make_shared<Data>();
  d->name = std::move(name);
  d->channels = std::max(1, channels);
  d->frequency = std::max(1, frequency);
  const std::size_t frames = samples.size() / static_cast<std::size_t>(d->channels);  // whole frames only
  d->sampleCount = frames * static_cast<std::size_t>(d->channels);
  d->seconds = static_cast<float>(frames) / static_cast<float>(d->frequency);
  d->samples = std::move(samples);
  AudioClip clip;
  clip.data_ = std::move(d);
  return clip;
}

AudioClip AudioClip::FromSynthesis(std::string name, int frames, std::function<std::vector<float>()> make,
                                   int channels, int frequency, std::string recipe) {
  auto d = std::make_shared<Data>();
  d->name = std::move(name);
  d->recipe = std::move(recipe);
  d->channels = std::max(1, channels);
  d->frequency = std::max(1, frequency);
  frames = std::max(0, frames);
  d->seconds = static_cast<float>(frames) / static_cast<float>(d->frequency);
  // Both factors are widened before multiplying, so a long clip cannot overflow int.
  d->sampleCount = static_cast<std::size_t>(frames) * static_cast<std::size_t>(d->channels);
  if (make) {
    d->make = std::move(make);
    // ready starts out true and is cleared only when there is a make function, so samples() never
    // calls an empty one.
    d->ready = false;
  } else {
    d->samples.assign(d->sampleCount, 0.0f);
  }
  AudioClip clip;
  clip.data_ = std::move(d);
  return clip;
}

// sampleCount stays 0 and ready stays true: samples() is empty and frames() is 0 whatever the
// length.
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
  if (!data_) return kNoSamples;
  // The acquire load pairs with the release store below, so a thread that sees true also sees the
  // finished vector. If make throws, the once flag stays open and the next call tries again.
  if (!data_->ready.load(std::memory_order_acquire)) {
    std::call_once(data_->made, [d = data_.get()] {
      std::vector<float> made = d->make();
      made.resize(d->sampleCount, 0.0f);
      d->samples = std::move(made);
      d->ready.store(true, std::memory_order_release);
    });
  }
  return data_->samples;
}

std::shared_ptr<const std::vector<float>> AudioClip::UncachedSamples() const {
  if (!data_) return {std::shared_ptr<const void>(), &kNoSamples};  // owns nothing: kNoSamples lives on
  // The result shares ownership of the whole Data block, so the vector outlives the last clip
  // handle if need be.
  if (data_->ready.load(std::memory_order_acquire)) return {data_, &data_->samples};  // shares the clip's
  // Runs outside the once flag, so make can run in several threads at the same time and must allow
  // that.
  std::vector<float> made = data_->make();
  made.resize(data_->sampleCount, 0.0f);
  return std::make_shared<const std::vector<float>>(std::move(made));
}

bool AudioClip::samplesReady() const {
  return !data_ || data_->ready.load(std::memory_order_acquire);
}
const std::string& AudioClip::generator() const {
  return data_ ? data_->generator : kEmpty;
}
const std::string& AudioClip::recipe() const {
  return data_ ? data_->recipe : kEmpty;
}
std::size_t AudioClip::frames() const {
  return data_ ? data_->sampleCount / static_cast<std::size_t>(data_->channels) : 0;
}

}  // namespace engine
