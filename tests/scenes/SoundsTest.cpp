#include "scenes/art/Sounds.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace rg {
namespace {

float Peak(const std::vector<float>& s, std::size_t from = 0, std::size_t to = SIZE_MAX) {
  float peak = 0;
  for (std::size_t i = from; i < std::min(to, s.size()); ++i) peak = std::max(peak, std::fabs(s[i]));
  return peak;
}

/// Zero crossings per second over [from, to) seconds: a rough measure of pitch.
double CrossingRate(const std::vector<float>& s, double from, double to) {
  const auto a = static_cast<std::size_t>(from * 44100),
             b = std::min(s.size(), static_cast<std::size_t>(to * 44100));
  int crossings = 0;
  for (std::size_t i = a + 1; i < b; ++i) crossings += (s[i - 1] < 0) != (s[i] < 0) ? 1 : 0;
  return crossings / (to - from);
}

struct ClipCase {
  const char* name;
  const engine::AudioClip& (*make)();
  float peak;
};

const ClipCase kEffects[] = {
    {"shot", MakeShotClip, kShotPeak},       {"gameOver", MakeGameOverClip, kEffectPeak},
    {"slow", MakeSlowClip, kEffectPeak},     {"powerUpFull", MakeSlowBulletClip, kEffectPeak},
    {"triple", MakeTripleClip, kEffectPeak}, {"powerUp", MakePowerUpClip, kEffectPeak},
};

TEST(SoundsTest, EffectsAreQuietMonoClipsThatStartAndEndInSilence) {
  for (const ClipCase& c : kEffects) {
    SCOPED_TRACE(c.name);
    const engine::AudioClip& clip = c.make();
    ASSERT_TRUE(clip.valid());
    EXPECT_EQ(clip.name(), c.name);
    EXPECT_EQ(clip.channels(), 1);
    EXPECT_EQ(clip.frequency(), 44100);
    const std::vector<float>& s = clip.samples();
    ASSERT_GT(s.size(), 1000u);
    EXPECT_LE(Peak(s), c.peak + 1e-4f);
    EXPECT_GT(Peak(s), c.peak * 0.9f);
    EXPECT_TRUE(std::all_of(s.begin(), s.end(), [](float v) { return std::isfinite(v); }));
    // No click at either end: the clip begins and ends at exactly zero, and leaves and reaches it
    // smoothly. A straight 2 ms ramp onto a tone puts its second sample near -60 dBFS, a faint click
    // heard at every onset; a smooth fade keeps the first and last few samples below -100 dBFS.
    EXPECT_EQ(s.front(), 0.0f);
    EXPECT_EQ(s.back(), 0.0f);
    EXPECT_LT(Peak(s, 0, 4), 1e-5f) << "onset";
    EXPECT_LT(Peak(s, s.size() - 4), 1e-5f) << "end";
  }
}

TEST(SoundsTest, TheShotIsShortWithASoftAttack) {
  const engine::AudioClip& shot = MakeShotClip();
  EXPECT_LE(shot.length(), 0.08f);
  EXPECT_GE(shot.length(), 0.03f);
  EXPECT_LE(kShotPeak, 0.3f);
  // The first millisecond stays well below the peak: no hard transient five times a second.
  EXPECT_LT(Peak(shot.samples(), 0, 44), 0.5f * Peak(shot.samples()));
}

TEST(SoundsTest, SweepsGoTheirWay) {
  const engine::AudioClip& over = MakeGameOverClip();
  EXPECT_GE(over.length(), 0.8f);
  EXPECT_LE(over.length(), 1.4f);
  EXPECT_GT(CrossingRate(over.samples(), 0, 0.2), 2 * CrossingRate(over.samples(), 0.7, 1.0)) << "descends";
  const engine::AudioClip& slow = MakeSlowClip();
  EXPECT_GT(CrossingRate(slow.samples(), 0, 0.08), 1.5 * CrossingRate(slow.samples(), 0.25, 0.4))
      << "chirps down";
  const engine::AudioClip& triple = MakeTripleClip();
  EXPECT_LT(CrossingRate(triple.samples(), 0, 0.05), CrossingRate(triple.samples(), 0.22, 0.27)) << "rises";
}

TEST(SoundsTest, TheMusicLoopsWithoutASeam) {
  const engine::AudioClip& music = MakeMusicLoop();
  ASSERT_TRUE(music.valid());
  EXPECT_EQ(music.name(), "music");
  EXPECT_GE(music.length(), 16.0f);
  EXPECT_LE(music.length(), 32.0f);
  const std::vector<float>& s = music.samples();
  EXPECT_LE(Peak(s), 0.5f);
  // The step from the last sample to the first is no larger than the steps inside the loop.
  std::vector<float> steps;
  for (std::size_t i = 1; i < s.size(); ++i) steps.push_back(std::fabs(s[i] - s[i - 1]));
  std::nth_element(steps.begin(), steps.begin() + steps.size() * 99 / 100, steps.end());
  const float typical = steps[steps.size() * 99 / 100];
  EXPECT_LE(std::fabs(s.front() - s.back()), typical);
  // Music throughout: every second carries sound.
  for (std::size_t second = 0; second + 1 < s.size() / 44100; ++second) {
    EXPECT_GT(Peak(s, second * 44100, (second + 1) * 44100), 0.05f) << "second " << second;
  }
}

TEST(SoundsTest, ClipsKnowTheirLengthBeforeTheirSamplesAreMade) {
  // The shared clips are made on their first play; the length they announce is the one synthesis makes.
  for (Sound sound : {Sound::Shot, Sound::GameOver, Sound::Slow, Sound::SlowBullet, Sound::Triple,
                      Sound::PowerUp, Sound::Music}) {
    const engine::AudioClip made = SynthesizeSound(sound);
    SCOPED_TRACE(made.name());
    const engine::AudioClip* shared = nullptr;
    for (const engine::AudioClip* c :
         {&MakeShotClip(), &MakeGameOverClip(), &MakeSlowClip(), &MakeSlowBulletClip(), &MakeTripleClip(),
          &MakePowerUpClip(), &MakeMusicLoop()})
      if (c->name() == made.name()) shared = c;
    ASSERT_NE(shared, nullptr);
    EXPECT_EQ(shared->length(), made.length());
    EXPECT_EQ(shared->samples().size(), made.samples().size());
  }
}

TEST(SoundsTest, ClipsAreMadeOnceAndSynthesizedDeterministically) {
  EXPECT_EQ(MakeShotClip(), MakeShotClip()) << "the same shared clip";
  for (Sound sound :
       {Sound::Shot, Sound::GameOver, Sound::Slow, Sound::SlowBullet, Sound::Triple, Sound::PowerUp}) {
    EXPECT_EQ(SynthesizeSound(sound).samples(), SynthesizeSound(sound).samples());
  }
  EXPECT_EQ(SynthesizeSound(Sound::Shot).samples(), MakeShotClip().samples());
  EXPECT_EQ(SynthesizeSound(Sound::Music).samples(), MakeMusicLoop().samples());
}

}  // namespace
}  // namespace rg
