// The audio device on SDL's dummy audio driver: real mixing channels without a sound card.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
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

AudioClip Tone(const std::string& name, float seconds, int channels = 1, int rate = 22050) {
  std::vector<float> samples(static_cast<std::size_t>(seconds * static_cast<float>(rate)) *
                             static_cast<std::size_t>(channels));
  for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = (i / 20) % 2 ? 0.25f : -0.25f;
  return AudioClip::FromSamples(name, std::move(samples), channels, rate);
}

std::unique_ptr<SdlAudioDevice> OpenDummy(int channels = SdlAudioDevice::kDefaultOneShotChannels) {
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  std::string error;
  auto device = SdlAudioDevice::Open(error, channels);
  EXPECT_TRUE(device) << error;
  return device;
}

TEST(SdlAudioDevice, MusicOnItsOwnChannelAndOneShotsOverlap) {
  auto device = OpenDummy();
  ASSERT_TRUE(device);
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
  EXPECT_EQ(device->oneShotsPlaying(), 3);
}

TEST(SdlAudioDevice, WhenEveryChannelIsBusyTheOldestOneShotGivesWay) {
  auto device = OpenDummy(2);
  ASSERT_TRUE(device);
  const AudioClip a = Tone("a", 3), b = Tone("b", 3), c = Tone("c", 3);
  device->PlayOneShot(a, {}, 1);
  device->PlayOneShot(b, {}, 1);
  device->PlayOneShot(c, {}, 1);
  EXPECT_EQ(device->oneShotsPlaying(), 2);
  EXPECT_FALSE(device->musicPlaying());  // the music channel is never lent out
}

TEST(SdlAudioDevice, ClipsWithoutSamplesStaySilentWithOneWarning) {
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
  EXPECT_EQ(log.Lines().size(), 1u);
  EXPECT_TRUE(log.Contains("\"fall\""));
  // Only one device at a time: the game has one sound.
  std::string error;
  EXPECT_FALSE(SdlAudioDevice::Open(error));
  EXPECT_NE(error.find("open already"), std::string::npos);
}

}  // namespace

namespace {

TEST(SdlAudioDevice, MusicNotMadeYetIsMadeOnAWorkerAndStartsWhenReadyUnlessStopped) {
  auto device = OpenDummy();
  ASSERT_TRUE(device);
  std::atomic<int> made{0};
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
  EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::milliseconds(100)) << "the frame waits";
  device->WaitForMusic();
  EXPECT_EQ(made, 1);
  EXPECT_TRUE(device->musicPlaying());
  EXPECT_EQ(device->convertedClips(), 1u);

  // Stopped while it was being made: it is kept for later and stays silent.
  const AudioClip other = slowMusic();
  device->StartMusic(other, true, 1);
  device->StopMusic();
  device->WaitForMusic();
  EXPECT_FALSE(device->musicPlaying());
  EXPECT_EQ(device->convertedClips(), 2u);
  device->StartMusic(other, false, 1);  // ready now: plays at once
  EXPECT_TRUE(device->musicPlaying());
}

}  // namespace
