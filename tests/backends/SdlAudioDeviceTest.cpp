// The audio device on SDL's dummy audio driver: real mixing channels without a sound card.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "backends/sdl/SdlAudioDevice.h"
#include "platform/Log.h"
#include "platform/Services.h"

namespace {

using backends::sdl::SdlAudioDevice;
using engine::AudioClip;

// Fills the clip with a square wave: i / 20 rises by one every 20 values, so the sign flips from
// -0.25 to 0.25 and back. The index runs over interleaved values, so a stereo clip flips every 10
// frames. Three seconds of mono at 22050 Hz give 66150 samples.
AudioClip Tone(const std::string& name, float seconds, int channels = 1, int rate = 22050) {
  std::vector<float> samples(static_cast<std::size_t>(seconds * static_cast<float>(rate)) *
                             static_cast<std::size_t>(channels));
  for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = (i / 20) % 2 ? 0.25f : -0.25f;
  return AudioClip::FromSamples(name, std::move(samples), channels, rate);
}

std::unique_ptr<SdlAudioDevice> OpenDummy(int channels = SdlAudioDevice::kDefaultOneShotChannels) {
  // SDL reads this variable when its audio starts, so it has to be set before the device opens;
  // the 1 replaces a value already in the environment.
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  std::string error;
  auto device = SdlAudioDevice::Open(error, channels);
  // This check does not end the test, so a failed open hands back null and each caller asserts the
  // pointer before using it.
  EXPECT_TRUE(device) << error;
  return device;
}

TEST(SdlAudioDevice, MusicOnItsOwnChannelAndOneShotsOverlap) {
  auto device = OpenDummy();
  ASSERT_TRUE(device);
  // The clips last 5 and 3 seconds so that they are still sounding when the counts below are read.
  const AudioClip music = Tone("music", 5, 2, 44100);
  const AudioClip shot = Tone("shot", 3);
  device->StartMusic(music, true, 0.5f);
  EXPECT_TRUE(device->musicPlaying());
  for (int i = 0; i < 3; ++i) device->PlayOneShot(shot, {}, 1);
  EXPECT_EQ(device->oneShotsPlaying(), 3);
  // Each clip is converted once, however often it plays.
  EXPECT_EQ(device->convertedClips(), 2u);

  device->SetPaused(true);
  EXPECT_TRUE(device->paused());
  device->SetPaused(false);
  device->StopMusic();
  EXPECT_FALSE(device->musicPlaying());
  EXPECT_EQ(device->oneShotsPlaying(), 3);  // nothing stops one-shots
  // A new music clip replaces the old one on the same channel.
  device->StartMusic(shot, false, 1);
  EXPECT_TRUE(device->musicPlaying());
  // The same clip now plays as music too, yet the count stays at 3: music is not counted among the
  // one-shots.
  EXPECT_EQ(device->oneShotsPlaying(), 3);
}

TEST(SdlAudioDevice, WhenEveryChannelIsBusyTheOldestOneShotGivesWay) {
  auto device = OpenDummy(2);
  ASSERT_TRUE(device);
  const AudioClip a = Tone("a", 3), b = Tone("b", 3), c = Tone("c", 3);
  device->PlayOneShot(a, {}, 1);
  device->PlayOneShot(b, {}, 1);
  // Both channels are taken by a and b, so c can only play by taking one over, and the count stays
  // at 2 instead of reaching 3.
  device->PlayOneShot(c, {}, 1);
  EXPECT_EQ(device->oneShotsPlaying(), 2);
  EXPECT_FALSE(device->musicPlaying());  // the music channel is never lent out
}

TEST(SdlAudioDevice, ClipsWithoutSamplesStaySilentWithOneWarning) {
  // The sink is declared before the scope that points to it, so it outlives that scope.
  platform::CaptureSink log;
  platform::ScopedServices scope{{.log = &log}};
  auto device = OpenDummy();
  ASSERT_TRUE(device);
  const AudioClip generated = AudioClip::FromGenerator("fall", "fall", 1.5f);
  device->PlayOneShot(generated, {}, 1);
  device->PlayOneShot(generated, {}, 1);
  device->StartMusic(AudioClip(), true, 1);
  EXPECT_EQ(device->oneShotsPlaying(), 0);
  EXPECT_FALSE(device->musicPlaying());
  // Two plays of the same clip and one start of an empty clip as music leave a single line in the
  // log.
  EXPECT_EQ(log.Lines().size(), 1u);
  EXPECT_TRUE(log.Contains("\"fall\""));
  // Only one device at a time: the game has one sound.
  std::string error;
  // The first device is still held by `device` here, which is what makes the second open fail.
  EXPECT_FALSE(SdlAudioDevice::Open(error));
  EXPECT_NE(error.find("open already"), std::string::npos);
}

}  // namespace

namespace {

TEST(SdlAudioDevice, MusicNotMadeYetIsMadeOnAWorkerAndStartsWhenReadyUnlessStopped) {
  auto device = OpenDummy();
  ASSERT_TRUE(device);
  // Atomic because the synthesis raises it on the worker thread while the test reads it on its
  // own.
  std::atomic<int> made{0};
  // Each call gives a new clip with nothing made yet, so the second half of the test goes through
  // the worker again instead of finding a converted clip.
  auto slowMusic = [&made] {
    return AudioClip::FromSynthesis("music", 44100, [&made] {
      std::this_thread::sleep_for(std::chrono::milliseconds(150));  // as long as the real loop takes
      ++made;
      return std::vector<float>(44100, 0.1f);
    });
  };
  const AudioClip music = slowMusic();
  const auto before = std::chrono::steady_clock::now();
  device->StartMusic(music, true, 1);
  // Making the samples takes at least 150 ms, so a start that returns within 100 ms cannot have
  // made them on the calling thread.
  EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::milliseconds(100)) << "the frame waits";
  device->WaitForMusic();
  EXPECT_EQ(made, 1);
  EXPECT_TRUE(device->musicPlaying());
  EXPECT_EQ(device->convertedClips(), 1u);
  EXPECT_FALSE(music.samplesReady()) << "its float samples went with the conversion";

  // Stopped while it was being made: it is kept for later and stays silent.
  const AudioClip other = slowMusic();
  device->StartMusic(other, true, 1);
  device->StopMusic();
  // The wait is needed even though the music is stopped: the conversion count below is only
  // settled once the worker has finished.
  device->WaitForMusic();
  EXPECT_FALSE(device->musicPlaying());
  EXPECT_EQ(device->convertedClips(), 2u);
  device->StartMusic(other, false, 1);  // ready now: plays at once
  EXPECT_TRUE(device->musicPlaying());
}

}  // namespace

namespace {

// SDL's converter fed the whole clip in one piece: what the device's chunks were before it converted in
// blocks.
std::vector<Uint8> ConvertedInOnePiece(const std::vector<float>& samples, int channels, int frequency,
                                       int outChannels, int outFrequency) {
  SDL_AudioStream* stream = SDL_NewAudioStream(AUDIO_F32SYS, static_cast<Uint8>(channels), frequency,
                                               AUDIO_S16SYS, static_cast<Uint8>(outChannels), outFrequency);
  EXPECT_TRUE(stream) << SDL_GetError();
  if (!stream) return {};
  SDL_AudioStreamPut(stream, samples.data(), static_cast<int>(samples.size() * sizeof(float)));
  // Flushing releases the samples the converter holds back while it expects more input; without it
  // the end of a resampled clip would be missing from the available size.
  SDL_AudioStreamFlush(stream);
  std::vector<Uint8> pcm(static_cast<std::size_t>(SDL_AudioStreamAvailable(stream)));
  pcm.resize(static_cast<std::size_t>(SDL_AudioStreamGet(stream, pcm.data(), static_cast<int>(pcm.size()))));
  SDL_FreeAudioStream(stream);
  // Drops an incomplete last frame. A 16-bit stereo frame takes 4 bytes, so 10 bytes would be cut
  // to 8.
  pcm.resize(pcm.size() - pcm.size() % static_cast<std::size_t>(2 * outChannels));
  return pcm;
}

// A few blocks and a part of one more of a signal with no repeats: a tone, a sweep and noise.
std::vector<float> Signal(std::size_t frames, int channels) {
  std::vector<float> samples(frames * static_cast<std::size_t>(channels));
  std::uint32_t noise = 1;
  for (std::size_t i = 0; i < samples.size(); ++i) {
    // Unsigned overflow wraps, and the fixed seed gives the same noise on every run.
    noise = noise * 1664525u + 1013904223u;
    // Dividing by the channel count gives the frame index, so both channels share the tone while
    // the noise differs from sample to sample. The tone stays within 0.5 and the noise within
    // 0.15, so the sum never reaches full scale and nothing clips.
    const double t = static_cast<double>(i / static_cast<std::size_t>(channels)) / 44100.0;
    samples[i] = static_cast<float>(0.5 * std::sin(2 * M_PI * (220 + 400 * t) * t) +
                                    0.3 * (static_cast<double>(noise >> 8) / 16777216.0 - 0.5));
  }
  return samples;
}

TEST(SdlAudioDevice, ConvertingInBlocksGivesTheSamplesOfAConversionInOnePiece) {
  struct Case {
    int channels, frequency, outChannels, outFrequency;
  } cases[] = {{1, 44100, 2, 44100}, {1, 44100, 1, 44100}, {2, 44100, 2, 44100},
               {1, 22050, 2, 44100}, {1, 44100, 2, 48000}, {2, 48000, 2, 44100}};
  // Three full blocks and a shorter one cover both the seams between blocks, where a resampler
  // must carry its state over, and an incomplete last block.
  const std::size_t frames = 3 * SdlAudioDevice::kConvertBlockFrames + 1234;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.channels << " ch " << c.frequency << " Hz to " << c.outChannels
                                    << " ch " << c.outFrequency << " Hz");
    const std::vector<float> samples = Signal(frames, c.channels);
    std::vector<Uint8> pcm;
    std::string error;
    ASSERT_TRUE(SdlAudioDevice::ConvertPcm(samples, c.channels, c.frequency, AUDIO_S16SYS, c.outChannels,
                                           c.outFrequency, pcm, error))
        << error;
    const std::vector<Uint8> whole =
        ConvertedInOnePiece(samples, c.channels, c.frequency, c.outChannels, c.outFrequency);
    EXPECT_EQ(pcm.size(), whole.size());
    // Compared inside EXPECT_TRUE so that a mismatch does not print the buffers' bytes.
    EXPECT_TRUE(pcm == whole);
    // Only at an unchanged rate does the output have exactly as many frames as the input, so its
    // size can be known beforehand.
    if (c.frequency == c.outFrequency) {
      EXPECT_EQ(pcm.capacity(), pcm.size()) << "sized once, exactly";
    }
  }
  // Nothing to convert is an error, not an empty chunk.
  std::vector<Uint8> pcm;
  std::string error;
  EXPECT_FALSE(SdlAudioDevice::ConvertPcm({}, 1, 44100, AUDIO_S16SYS, 2, 44100, pcm, error));
  EXPECT_NE(error.find("nothing"), std::string::npos);
}

}  // namespace

namespace {

TEST(SdlAudioDevice, AMonoClipKeptMonoIsTheStereoConversionWithEachSampleOnBothChannels) {
  for (int frequency : {44100, 22050, 48000}) {
    SCOPED_TRACE(testing::Message() << frequency << " Hz to 44100 Hz");
    const std::vector<float> samples = Signal(2 * SdlAudioDevice::kConvertBlockFrames + 99, 1);
    std::vector<Uint8> mono, stereo;
    std::string error;
    ASSERT_TRUE(SdlAudioDevice::ConvertPcm(samples, 1, frequency, AUDIO_S16SYS, 1, 44100, mono, error));
    ASSERT_TRUE(SdlAudioDevice::ConvertPcm(samples, 1, frequency, AUDIO_S16SYS, 2, 44100, stereo, error));
    // The loop below indexes the stereo buffer by the mono size, so a mismatch has to end the test
    // here.
    ASSERT_EQ(stereo.size(), 2 * mono.size());
    bool same = true;
    // i is a byte offset that steps over one 16-bit sample. The mono sample at byte 6 must appear
    // in the stereo frame at byte 12, as bytes 12-13 for the left channel and 14-15 for the right.
    for (std::size_t i = 0; i < mono.size(); i += 2)
      same = same && std::memcmp(&mono[i], &stereo[2 * i], 2) == 0 &&
             std::memcmp(&mono[i], &stereo[2 * i + 2], 2) == 0;
    EXPECT_TRUE(same);
  }
}

TEST(SdlAudioDevice, ASynthesizedClipsFloatSamplesAreNotKeptOnceConverted) {
  auto device = OpenDummy();
  ASSERT_TRUE(device);
  int made = 0;
  const AudioClip shot = AudioClip::FromSynthesis("shot", 4410, [&made] {
    ++made;
    return std::vector<float>(4410, 0.2f);
  });
  device->PlayOneShot(shot, {}, 1);
  device->PlayOneShot(shot, {}, 1);
  EXPECT_EQ(device->oneShotsPlaying(), 2);
  // Checked before samples() is called below, since that call runs the synthesis again and raises
  // the counter.
  EXPECT_EQ(made, 1) << "made once, for its conversion";
  EXPECT_FALSE(shot.samplesReady()) << "the clip keeps no float copy";
  EXPECT_EQ(shot.samples().size(), 4410u) << "but still makes them for whoever asks";
}

}  // namespace
