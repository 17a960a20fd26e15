/*
 * Plays a generated one-second clip on a runtime stepped at 60 frames a second and checks the
 * frame shown, the reports of its end, looping, pausing and reactivation. The clip has 30 frames
 * at 30 a second, so each lasts two runtime frames and the end falls on the 60th. Tests build the
 * player first, then advance it by runtime frames, while a listener records in a shared list when
 * each end came.
 */
#include "engine/video/VideoPlayer.h"

#include <gtest/gtest.h>

#include "engine/Runtime.h"

using engine::Runtime;
using engine::VideoClip;
using engine::VideoPlayer;

namespace {

constexpr float kFrame = 1.0f / 60.0f;

class VideoPlayerTest : public ::testing::Test {
 protected:
  VideoPlayer& MakePlayer(bool looping) {
    engine::ConstructionScope scope(rt);  // it plays on activation, once its fields are set
    auto& go = rt.CreateObject("intro");
    auto& vp = go.AddComponent<VideoPlayer>();
    vp.isLooping = looping;
    // The generator writes the frame index into the first byte, so a rendered picture tells which
    // frame it shows.
    vp.clip = VideoClip{
        .name = "intro",
        .frameCount = 30,
        .frameRate = 30,
        .width = 2,
        .height = 1,
        .generator = [](int index, engine::VideoFrame& out) { out.rgba[0] = static_cast<uint8_t>(index); }};
    vp.loopPointReached.AddListener(
        [this](VideoPlayer& p) { ends.push_back(p.gameObject().runtime().time().frameCount); });
    return vp;
  }
  void RunFrames(int n) {
    for (int i = 0; i < n; ++i) rt.Frame(kFrame);
  }
  Runtime rt;
  std::vector<std::int64_t> ends;  // frame counts at which the end was reported
};

TEST_F(VideoPlayerTest, EndReachedFiresOnceAtTheClipsEnd) {
  VideoPlayer& vp = MakePlayer(false);
  RunFrames(30);
  // 30 steps are 0.5 s, and 0.5 * 30 gives frame 15.
  EXPECT_EQ(vp.frame(), 15);
  engine::VideoFrame picture;
  ASSERT_TRUE(vp.RenderFrame(picture));
  // Two pixels by one, four bytes each.
  EXPECT_EQ(picture.rgba.size(), 8u);
  EXPECT_EQ(picture.rgba[0], 15);
  EXPECT_EQ(picture.rgba[3], 255);  // opaque black under what the generator paints

  RunFrames(29);
  EXPECT_TRUE(ends.empty());
  RunFrames(1);  // 60 frames: one second, the clip's length
  EXPECT_EQ(ends, (std::vector<std::int64_t>{60}));
  EXPECT_FALSE(vp.isPlaying());
  EXPECT_EQ(vp.frame(), 29);  // it rests on its last frame
  RunFrames(120);
  EXPECT_EQ(ends.size(), 1u);
}

TEST_F(VideoPlayerTest, ALoopingPlayerReportsEveryEndAndPlaysOn) {
  VideoPlayer& vp = MakePlayer(true);
  RunFrames(150);
  EXPECT_EQ(ends, (std::vector<std::int64_t>{60, 120}));
  EXPECT_TRUE(vp.isPlaying());
  // 150 steps are two whole passes and 30 steps more, which is 0.5 s into the third.
  EXPECT_NEAR(vp.time(), 0.5, 1e-3);
}

TEST_F(VideoPlayerTest, ActivationPlaysFromTheStartAndPauseHoldsTheFrame) {
  VideoPlayer& vp = MakePlayer(false);
  RunFrames(45);
  vp.Pause();
  RunFrames(30);
  // 45 steps are 0.75 s, or 22.5 clip frames, rounded down to 22. Without the pause, the 30
  // further steps would have passed the end.
  EXPECT_EQ(vp.frame(), 22);
  EXPECT_TRUE(ends.empty());
  vp.gameObject().SetActive(false);
  EXPECT_EQ(vp.frame(), -1);
  vp.gameObject().SetActive(true);  // playOnAwake: the whole clip again
  // Resuming at 0.75 s would end after 15 steps; needing all 60 shows that playback restarted from
  // zero.
  RunFrames(59);
  EXPECT_TRUE(ends.empty());
  RunFrames(1);
  EXPECT_EQ(ends.size(), 1u);
}

}  // namespace
