// The device's mixing on small known chunks: what each buffer holds, sample by sample, as SDL_mixer
// made it (per-channel volume rounded toward zero, channels added in order with the sum clamped after
// each), where a chunk ends, loops or is paused.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "backends/sdl/ChannelMixer.h"

namespace {

using backends::sdl::ChannelMixer;
using Samples = std::vector<std::int16_t>;

std::vector<std::uint8_t> Pcm(const Samples& samples) {
  std::vector<std::uint8_t> bytes(samples.size() * 2);
  std::memcpy(bytes.data(), samples.data(), bytes.size());
  return bytes;
}

Samples Mix(ChannelMixer& mixer, std::size_t count) {
  std::vector<std::uint8_t> out(count * 2, 0xAB);  // not silent: Mix must clear it
  mixer.Mix(out.data(), out.size());
  Samples samples(count);
  std::memcpy(samples.data(), out.data(), out.size());
  return samples;
}

TEST(ChannelMixer, ChannelsAddInOrderScaledByVolumeAndClampedAfterEach) {
  ChannelMixer mixer(3);
  const auto a = Pcm({1000, -1000, 30000, -30000, 7, -7});
  const auto b = Pcm({-3, 3, 10000, -10000, 255, -255});
  const auto c = Pcm({0, 0, -10000, 10000, 0, 0});
  mixer.Play(0, a, false, 0);
  mixer.SetVolume(1, 64);  // half: -3 becomes -1, 255 becomes 127 (toward zero)
  mixer.Play(1, b, false, 0);
  mixer.Play(2, c, false, 0);
  // 30000 + 5000 clamps to 32767 before the third channel takes 10000 off: 22767, not 25000.
  EXPECT_EQ(Mix(mixer, 8), (Samples{999, -999, 22767, -22768, 134, -134, 0, 0}));
  EXPECT_FALSE(mixer.Playing(0));
  EXPECT_EQ(Mix(mixer, 2), (Samples{0, 0}));
}

TEST(ChannelMixer, VolumeRunsFromSilentToWholeAndIsClamped) {
  struct Case {
    int volume;
    std::int16_t out;
  } cases[] = {{0, 0}, {-5, 0}, {1, 78}, {96, 7500}, {128, 10000}, {500, 10000}};
  const auto pcm = Pcm({10000});
  for (const Case& c : cases) {
    ChannelMixer mixer(1);
    mixer.SetVolume(0, c.volume);
    mixer.Play(0, pcm, false, 0);
    EXPECT_EQ(Mix(mixer, 1), Samples{c.out}) << "volume " << c.volume;
  }
}

TEST(ChannelMixer, AChunkEndsInsideABufferOrGoesOnFromItsStartWhenItLoops) {
  ChannelMixer mixer(2);
  const auto once = Pcm({1, 2, 3});
  const auto loop = Pcm({10, 20, 30});
  mixer.Play(0, once, false, 0);
  mixer.Play(1, loop, true, 0);
  EXPECT_EQ(Mix(mixer, 5), (Samples{11, 22, 33, 10, 20}));
  EXPECT_FALSE(mixer.Playing(0));
  EXPECT_TRUE(mixer.Playing(1));
  EXPECT_EQ(Mix(mixer, 7), (Samples{30, 10, 20, 30, 10, 20, 30}));
  // Played again, a chunk starts from its beginning; halted, it adds nothing more.
  mixer.Play(1, loop, true, 0);
  EXPECT_EQ(Mix(mixer, 2), (Samples{10, 20}));
  mixer.Halt(1);
  EXPECT_EQ(Mix(mixer, 2), (Samples{0, 0}));
}

TEST(ChannelMixer, APausedChannelKeepsItsPlaceAddsNothingAndStillCountsAsPlaying) {
  ChannelMixer mixer(2);
  const auto a = Pcm({1, 2, 3, 4, 5, 6});
  const auto b = Pcm({100, 100, 100, 100, 100, 100});
  mixer.Play(0, a, false, 0);
  mixer.Play(1, b, false, 0);
  EXPECT_EQ(Mix(mixer, 2), (Samples{101, 102}));
  mixer.Pause(0);
  EXPECT_TRUE(mixer.Playing(0));
  EXPECT_TRUE(mixer.Paused(0));
  EXPECT_EQ(Mix(mixer, 2), (Samples{100, 100}));
  EXPECT_EQ(mixer.FirstFree(0, 1), -1) << "a paused channel is not free";
  mixer.Resume(-1);
  EXPECT_EQ(Mix(mixer, 4), (Samples{103, 104, 5, 6})) << "the first goes on where it was paused";
  // Pausing everything pauses only what plays; a new play on a channel unpauses it.
  mixer.Play(0, a, false, 0);
  mixer.Pause(-1);
  EXPECT_FALSE(mixer.Paused(1));
  mixer.Play(0, a, false, 0);
  EXPECT_EQ(Mix(mixer, 2), (Samples{1, 2}));
}

TEST(ChannelMixer, AFreeChannelIsTheFirstWithNothingOnItAndTheOldestIsTheEarliestStart) {
  ChannelMixer mixer(5);
  const auto pcm = Pcm({1, 1, 1, 1});
  EXPECT_EQ(mixer.FirstFree(1, 4), 1);
  EXPECT_EQ(mixer.Oldest(1, 4), -1);
  mixer.Play(0, pcm, true, 1);  // outside the range asked about
  mixer.Play(1, pcm, false, 50);
  mixer.Play(2, pcm, false, 20);
  mixer.Play(3, pcm, false, 20);
  EXPECT_EQ(mixer.FirstFree(1, 4), 4);
  EXPECT_EQ(mixer.Oldest(1, 4), 3) << "of two started in the same millisecond, the later channel";
  mixer.Play(4, pcm, false, 60);
  EXPECT_EQ(mixer.FirstFree(1, 4), -1);
  mixer.Halt(3);
  EXPECT_EQ(mixer.FirstFree(1, 4), 3);
  EXPECT_EQ(mixer.Oldest(1, 4), 2);
  // Numbers out of range and empty chunks change nothing and play nothing.
  mixer.Play(9, pcm, false, 0);
  mixer.Play(3, {}, false, 0);
  EXPECT_FALSE(mixer.Playing(3));
  EXPECT_FALSE(mixer.Playing(9));
}

}  // namespace
