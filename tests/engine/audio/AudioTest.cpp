/*
 * Checks audio sources and clips against a device that records requests instead of sounding them.
 * The fixture installs audio in a runtime and keeps the recording device; tests play through
 * sources, run frames to move the clock, then query the device's log. Sound takes two ways: one
 * music player that a single source owns at a time, and one-shots that overlap freely. The later
 * tests cover when a clip's samples are made and who shares them, and the bound on the device's
 * log.
 */
#include <gtest/gtest.h>

#include "engine/Runtime.h"
#include "engine/audio/AudioDevice.h"
#include "engine/audio/AudioSource.h"
#include "platform/Log.h"
#include "platform/Services.h"

using engine::AudioClip;
using engine::AudioEventKind;
using engine::AudioSource;
using engine::Runtime;
using engine::Vector3;

namespace {

constexpr float kFrame = 1.0f / 60.0f;

class AudioTest : public ::testing::Test {
 protected:
  // Audio is installed while the members are being initialised, which works because rt is declared
  // above device and so already exists.
  AudioTest() : device(*engine::InstallAudio(rt).recording()) {}
  AudioSource& MakeSource(const std::string& name, AudioClip clip, bool loop, bool playOnAwake = false) {
    engine::ConstructionScope scope(rt);  // activation comes once the fields are set
    auto& go = rt.CreateObject(name);
    auto& src = go.AddComponent<AudioSource>();
    // The clip came by value, so moving it here leaves the fixture's own clip usable for further
    // sources.
    src.clip = std::move(clip);
    src.loop = loop;
    // The scope closes on return, so a source with playOnAwake is already playing, with the right
    // clip, when the caller gets it.
    src.playOnAwake = playOnAwake;
    return src;
  }
  void RunSeconds(double s) {
    for (int i = 0; i < static_cast<int>(s * 60 + 0.5); ++i) rt.Frame(kFrame);
  }
  Runtime rt;
  engine::RecordingAudioDevice& device;
  AudioClip music = AudioClip::FromGenerator("bgm", "music", 30);
  // 4410 samples at 44100 per second.
  AudioClip shot = AudioClip::FromSamples("shot", std::vector<float>(4410, 0.0f));  // 0.1 s
  AudioClip gameOver = AudioClip::FromGenerator("gameOver", "fall", 1.5f);
};

TEST_F(AudioTest, OneShotsOverlapEachOtherAndTheMusic) {
  AudioSource& player = MakeSource("m_MyAudioSource", music, true);
  player.Play();
  player.transform().position({0, 0, -10});
  RunSeconds(1);
  // Asked for at 1 s, this clip of 1.5 s lasts until 2.5 s, while the two shots below end at 1.1
  // s. So three sound at 1.05 and one at 1.2.
  player.PlayOneShot(gameOver, 0.5f);
  AudioSource::PlayClipAtPoint(shot, {1, 2, -10});
  AudioSource::PlayClipAtPoint(shot, {1, 2, -10});

  EXPECT_EQ(device.Count(AudioEventKind::OneShot), 3);
  EXPECT_EQ(device.OneShotsSoundingAt(1.05), 3);
  EXPECT_EQ(device.OneShotsSoundingAt(1.2), 1);  // the shots are over, the long clip sounds on
  EXPECT_EQ(device.musicClip(), "bgm");          // one-shots never touch the music player
  EXPECT_TRUE(player.isPlaying());
  EXPECT_EQ(device.Count(AudioEventKind::MusicStop), 0);

  const auto& log = device.log();
  // The music start is entry 0, followed by the three one-shots in the order they were asked for.
  ASSERT_EQ(log.size(), 4u);
  EXPECT_EQ(log[1].clip, "gameOver");
  EXPECT_FLOAT_EQ(log[1].volume, 0.5f);
  EXPECT_EQ(log[1].position, Vector3(0, 0, -10));  // a source's one-shot plays where it is
  EXPECT_EQ(log[2].position, Vector3(1, 2, -10));
  // The tolerance allows for the error of summing 60 float frames.
  EXPECT_NEAR(log[2].time, 1.0, 1e-4);
  EXPECT_FLOAT_EQ(shot.length(), 0.1f);
}

TEST_F(AudioTest, TheMusicPlayerIsOneAndOnlyItsOwnerStopsIt) {
  AudioSource& a = MakeSource("a", music, true);
  AudioSource& b = MakeSource("b", gameOver, true);
  a.Play();
  b.Play();
  EXPECT_FALSE(a.isPlaying());  // b took the music player over
  EXPECT_TRUE(b.isPlaying());
  EXPECT_EQ(device.musicClip(), "gameOver");
  a.Stop();  // a holds nothing any more: b plays on
  EXPECT_EQ(device.musicClip(), "gameOver");
  EXPECT_EQ(device.Count(AudioEventKind::MusicStop), 0);
  b.Stop();
  EXPECT_EQ(device.musicClip(), "");
  EXPECT_EQ(device.Count(AudioEventKind::MusicStop), 1);
  // Once its owner stops, the player belongs to nobody.
  EXPECT_EQ(engine::Audio::Installed()->musicOwner(), nullptr);
}

TEST_F(AudioTest, PlaysOnActivationStopsOnDeactivationAndEndsWithItsClip) {
  AudioSource& src = MakeSource("music", gameOver, false, true);
  // No Play call was made: the activation at the end of MakeSource started it.
  EXPECT_TRUE(src.isPlaying());
  EXPECT_EQ(device.Count(AudioEventKind::MusicStart, "gameOver"), 1);
  src.gameObject().SetActive(false);
  EXPECT_FALSE(src.isPlaying());
  EXPECT_EQ(device.Count(AudioEventKind::MusicStop), 1);
  // Each activation starts the clip again, hence the second MusicStart.
  src.gameObject().SetActive(true);
  EXPECT_EQ(device.Count(AudioEventKind::MusicStart, "gameOver"), 2);
  RunSeconds(1);
  EXPECT_TRUE(src.isPlaying());
  EXPECT_NEAR(src.time(), 1.0f, 1e-3f);
  // This brings the time since the last start to 1.6 s, past the clip's 1.5 s.
  RunSeconds(0.6);
  EXPECT_FALSE(src.isPlaying());  // 1.5 s without looping
}

TEST_F(AudioTest, NoClipWarnsAndPlaysNothing) {
  platform::CaptureSink log;
  // Messages go to the sink while this scope lives; the sink is declared first so that it outlives
  // the scope.
  platform::ScopedServices scope{{.log = &log}};
  AudioSource& src = MakeSource("silent", {}, false);
  src.Play();
  src.PlayOneShot({});
  EXPECT_FALSE(src.isPlaying());
  EXPECT_TRUE(device.log().empty());
  EXPECT_TRUE(log.Contains(engine::LogLevel::Warning, "AudioSource on 'silent' has no clip to play"));
}

TEST(Audio, WithoutAnAudioModuleRequestsGoNowhere) {
  Runtime rt;
  auto& src = rt.CreateObject("s").AddComponent<AudioSource>();
  src.clip = AudioClip::FromGenerator("x", "x", 1);
  src.Play();
  AudioSource::PlayClipAtPoint(src.clip, {});
  // The source counts as playing even though no module is there to take the request.
  EXPECT_TRUE(src.isPlaying());
  EXPECT_EQ(engine::Audio::Installed(), nullptr);
}

}  // namespace

namespace {

TEST(AudioClipTest, ASynthesizedClipIsMadeOnItsFirstPlayOnlyOnceAndToItsLength) {
  int made = 0;
  // The length is announced in samples, so length() can answer without running the function: 441
  // at 44100 per second is 0.01 s.
  const AudioClip clip = AudioClip::FromSynthesis("tone", 441, [&made] {
    ++made;
    return std::vector<float>(500, 0.25f);  // longer than announced: cut to the length
  });
  EXPECT_FLOAT_EQ(clip.length(), 0.01f);
  EXPECT_FALSE(clip.samplesReady());
  // The recording device (headless runs) reads the name and the length and makes nothing.
  Runtime rt;
  engine::RecordingAudioDevice& device = *engine::InstallAudio(rt).recording();
  AudioSource::PlayClipAtPoint(clip, {}, 1);
  ASSERT_EQ(device.log().size(), 1u);
  EXPECT_FLOAT_EQ(device.log()[0].length, 0.01f);
  EXPECT_EQ(made, 0);
  // The copy is taken before any samples exist, yet reading both runs the function once: copies
  // share what is made.
  const AudioClip copy = clip;
  EXPECT_EQ(copy.samples().size(), 441u);
  EXPECT_EQ(clip.samples().size(), 441u);
  EXPECT_TRUE(clip.samplesReady());
  EXPECT_EQ(made, 1);
}

TEST(AudioClipTest, UncachedSamplesAreMadeForTheCallerAloneUntilTheClipHasItsOwn) {
  int made = 0;
  const AudioClip clip = AudioClip::FromSynthesis("tone", 441, [&made] {
    ++made;
    return std::vector<float>(400, 0.25f);  // shorter than announced: padded with silence
  });
  {
    const auto once = clip.UncachedSamples();
    ASSERT_EQ(once->size(), 441u);
    // Of the 441 samples, 0 to 399 come from the function and 400 to 440 are the padding.
    EXPECT_EQ((*once)[399], 0.25f);
    EXPECT_EQ((*once)[400], 0.0f);
    EXPECT_FALSE(clip.samplesReady()) << "the clip keeps nothing";
  }
  EXPECT_EQ(clip.UncachedSamples()->size(), 441u);
  EXPECT_EQ(made, 2) << "each consumer has its own";
  // Once the clip has made its own, or was given them, they are shared and nothing is made.
  const std::vector<float>& own = clip.samples();
  // Comparing addresses shows that the very same vector is handed out, not an equal copy.
  EXPECT_EQ(clip.UncachedSamples().get(), &own);
  // Two runs for the uncached calls and one for samples().
  EXPECT_EQ(made, 3);
  const AudioClip given = AudioClip::FromSamples("given", std::vector<float>(10, 0.5f));
  EXPECT_EQ(given.UncachedSamples().get(), &given.samples());
  // A clip without samples still gives a vector that can be read, only an empty one.
  EXPECT_TRUE(AudioClip().UncachedSamples()->empty());
  EXPECT_TRUE(AudioClip::FromGenerator("fall", "fall", 1).UncachedSamples()->empty());
}

}  // namespace

namespace {

TEST(RecordingAudioDeviceTest, KeepsTheLatestRequestsOnlySoALongRunStaysBounded) {
  Runtime rt;
  engine::RecordingAudioDevice& device = *engine::InstallAudio(rt).recording();
  const AudioClip a = AudioClip::FromSamples("a", std::vector<float>(441, 0.0f));
  const AudioClip b = AudioClip::FromSamples("b", std::vector<float>(441, 0.0f));
  const std::size_t n = engine::RecordingAudioDevice::kLogCapacity;
  // Fills the log exactly; each of the ten requests after this pushes out the oldest entry, an
  // "a".
  for (std::size_t i = 0; i < n; ++i) device.PlayOneShot(a, {}, 1);
  for (int i = 0; i < 10; ++i) device.PlayOneShot(b, {}, 1);
  ASSERT_EQ(device.log().size(), n);
  EXPECT_EQ(device.log().dropped(), 10u);
  EXPECT_EQ(device.log()[0].clip, "a");
  EXPECT_EQ(device.log()[n - 10].clip, "b");  // the newest, in order, at the end
  EXPECT_EQ(device.log().back().clip, "b");
  EXPECT_EQ(device.Count(AudioEventKind::OneShot, "b"), 10);
  // Count sees only what the log still holds, so the ten dropped requests are missing here.
  EXPECT_EQ(device.Count(AudioEventKind::OneShot, "a"), static_cast<int>(n - 10));
}

}  // namespace
