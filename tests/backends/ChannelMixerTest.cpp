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

namespace {

// A mono chunk and its copy with every sample repeated for each output channel: what SDL's conversion
// to the output's channel count made before chunks were kept mono.
std::vector<std::uint8_t> Spread(const Samples& mono, int width) {
  Samples frames;
  for (std::int16_t s : mono) frames.insert(frames.end(), static_cast<std::size_t>(width), s);
  return Pcm(frames);
}

TEST(ChannelMixer, AMonoChunkMixesToTheSamplesOfItsCopyInTheOutputsFrames) {
  // Hand-worked: each mono sample, at half volume (toward zero), on both channels of a stereo frame,
  // over a stereo chunk; the sum clamps.
  {
    ChannelMixer mixer(2, 2);
    const auto mono = Pcm({1001, -30001, 7});
    const auto stereo = Pcm({100, -100, -20000, 20000, 32767, 0});
    mixer.Play(0, stereo, false, 0);
    mixer.SetVolume(1, 64);
    mixer.Play(1, mono, false, 0, true);
    EXPECT_EQ(Mix(mixer, 8), (Samples{600, 400, -32768, 5000, 32767, 3, 0, 0}));
    EXPECT_FALSE(mixer.Playing(1));
  }
  // Long chunks (longer than the mixer's stack block), looping and not, at several volumes, next to a
  // chunk in the output's frames, in buffers of uneven sizes: the same samples, buffer by buffer.
  Samples music(1500), shot(333);
  for (std::size_t i = 0; i < music.size(); ++i)
    music[i] = static_cast<std::int16_t>((i * 7919) % 60001 - 30000);
  for (std::size_t i = 0; i < shot.size(); ++i) shot[i] = static_cast<std::int16_t>(i % 2 ? 25000 : -25000);
  for (int width : {1, 2, 6}) {
    SCOPED_TRACE(testing::Message() << width << " output channels");
    const auto musicMono = Pcm(music), shotMono = Pcm(shot);
    const auto musicWide = Spread(music, width), shotWide = Spread(shot, width);
    const auto other = Spread(Samples(50, 9000), width);
    ChannelMixer mono(3, width), wide(3, width);
    for (ChannelMixer* m : {&mono, &wide}) {
      m->SetVolume(0, 100);
      m->SetVolume(2, 77);
    }
    mono.Play(0, musicMono, true, 0, true);
    wide.Play(0, musicWide, true, 0);
    mono.Play(1, other, false, 0);
    wide.Play(1, other, false, 0);
    mono.Play(2, shotMono, false, 0, true);
    wide.Play(2, shotWide, false, 0);
    for (std::size_t frames : {1u, 255u, 256u, 257u, 1024u, 700u, 3000u}) {
      const std::size_t count = frames * static_cast<std::size_t>(width);
      ASSERT_EQ(Mix(mono, count), Mix(wide, count)) << frames << " frames";
      for (int c = 0; c < 3; ++c) EXPECT_EQ(mono.Playing(c), wide.Playing(c));
    }
    EXPECT_TRUE(mono.Playing(0));
    EXPECT_FALSE(mono.Playing(2));
  }
}

}  // namespace
