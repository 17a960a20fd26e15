// The sound switches and the music, played through the real game scene.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/GameObject.h"
#include "engine/audio/AudioSource.h"
#include "engine/ui/Image.h"
#include "scenes/art/PictureNames.h"
#include "screens/ServiceOverlays.h"
#include "screens/UIManager.h"
#include "services/GPGSManager.h"
#include "services/RewardAds.h"
#include "services/SoundManager.h"
#include "support/ScenarioSteps.h"

namespace {

using testsupport::GameHarness;
using testsupport::HarnessOptions;
using testsupport::PlayToGameOver;

// emplace does not overwrite, so a test that passes its own "Instrution" value keeps it.
HarnessOptions Installed(std::map<std::string, int> prefs = {}) {
  prefs.emplace("Instrution", 1);  // past the first launch: no instructions over the menu
  return {.prefs = std::move(prefs)};
}

int Count(const std::vector<std::string>& sounds, const std::string& name) {
  return static_cast<int>(std::count(sounds.begin(), sounds.end(), name));
}

// A missing button yields a marker string, so the comparison fails with a readable message where a
// null pointer would crash the run.
std::string Picture(GameHarness& h, const std::string& button) {
  engine::GameObject* go = h.rt().FindObject(button, true);
  return go ? go->GetComponent<engine::ui::Image>()->sprite().name : "<missing>";
}

// 0.2 s is 12 frames, twice what the opening animation needs, so the buttons inside can be clicked
// on return.
void OpenSettings(GameHarness& h) {
  h.Click("btnSetting");
  h.RunSeconds(0.2);
}

TEST(SoundTest, FreshInstallHasBothSwitchesOnAndPlaysMusicAndEffects) {
  // No preferences at all, unlike the other tests here, so the instructions are open and have to
  // be closed before the settings can be reached.
  GameHarness h;
  h.RunFrames(2);
  EXPECT_TRUE(h.MusicPlaying());
  h.Click("btnCloseInstruction");
  OpenSettings(h);
  EXPECT_EQ(Picture(h, "btnSound"), rg::art::kIconSoundOn);
  EXPECT_EQ(Picture(h, "btnMusic"), rg::art::kIconMusicOn);
  h.Click("btnSettingClose");
  h.RunSeconds(0.2);
  ASSERT_TRUE(PlayToGameOver(h));
  // Shots depend on how the round is played, so any positive number will do, but the end of the
  // game must sound exactly once.
  EXPECT_GT(Count(h.SoundsPlayed(), "shot"), 0);
  EXPECT_EQ(Count(h.SoundsPlayed(), "gameOver"), 1);
}

TEST(SoundTest, SoundOffSilencesEffectsWhileTheMusicPlaysOn) {
  GameHarness h(Installed());
  h.RunFrames(2);
  OpenSettings(h);
  h.Click("btnSound");
  EXPECT_EQ(h.Pref("Sound", -1), 0);
  EXPECT_EQ(Picture(h, "btnSound"), rg::art::kIconSoundOff);
  EXPECT_TRUE(h.MusicPlaying());
  h.Click("btnSettingClose");
  h.RunSeconds(0.2);
  ASSERT_TRUE(PlayToGameOver(h));
  // The streamed message is evaluated only when the check fails, so front() is never called on an
  // empty list.
  EXPECT_TRUE(h.SoundsPlayed().empty())
      << h.SoundsPlayed().size() << " sounds, first " << h.SoundsPlayed().front();
  EXPECT_TRUE(h.MusicPlaying());
}

// Only 1 means on. A stored 2 shows the off icon and plays nothing, and the flip writes 1 rather
// than toggling to 0.
TEST(SoundTest, AStoredSoundOfTwoCountsAsOffAndAFlipWritesOne) {
  GameHarness h(Installed({{"Sound", 2}}));
  h.RunFrames(2);
  OpenSettings(h);
  EXPECT_EQ(Picture(h, "btnSound"), rg::art::kIconSoundOff);
  h.Click("btnSettingClose");
  h.RunSeconds(0.2);
  ASSERT_TRUE(PlayToGameOver(h));
  EXPECT_TRUE(h.SoundsPlayed().empty());
  h.Click("btnHome");
  h.RunFrames(3);
  OpenSettings(h);
  h.Click("btnSound");
  EXPECT_EQ(h.Pref("Sound"), 1);
  EXPECT_EQ(Picture(h, "btnSound"), rg::art::kIconSoundOn);
}

// The switch has to hold through two reloads, a restart and a return to the menu, since each
// brings new managers that could start the music again. Switching it on is checked with no extra
// frames, so the music must start within the click.
TEST(SoundTest, MusicOffStaysOffThroughReloadsAndOnAgainStartsAtOnce) {
  GameHarness h(Installed());
  h.RunFrames(2);
  OpenSettings(h);
  h.Click("btnMusic");
  EXPECT_FALSE(h.MusicPlaying());
  EXPECT_EQ(h.Pref("Music", -1), 0);
  EXPECT_EQ(Picture(h, "btnMusic"), rg::art::kIconMusicOff);
  h.Click("btnSettingClose");
  h.RunSeconds(0.2);

  ASSERT_TRUE(PlayToGameOver(h));
  h.Click("btnRestart");  // a reload brings a second UI manager and sound manager
  h.RunFrames(3);
  EXPECT_EQ(testsupport::StateName(h), "Armed");
  EXPECT_FALSE(h.MusicPlaying());
  ASSERT_TRUE(PlayToGameOver(h));
  h.Click("btnHome");
  h.RunFrames(3);
  EXPECT_EQ(testsupport::StateName(h), "Menu");
  EXPECT_FALSE(h.MusicPlaying());

  OpenSettings(h);
  h.Click("btnMusic");
  EXPECT_TRUE(h.MusicPlaying());
  EXPECT_EQ(h.Pref("Music"), 1);
}

TEST(SoundTest, AStoredMusicSwitchOtherThanOneKeepsTheMusicOffFromTheStart) {
  // Each value gets its own harness, because the preference has to be in place before the first
  // scene loads.
  for (int stored : {0, 5}) {
    GameHarness h(Installed({{"Music", stored}}));
    h.RunFrames(2);
    EXPECT_FALSE(h.MusicPlaying()) << "Music " << stored;
  }
}

TEST(SoundTest, AReloadKeepsOneOfEachManagerAndNeitherRestartsNorInterruptsTheMusic) {
  GameHarness h(Installed());
  h.RunFrames(2);
  ASSERT_TRUE(PlayToGameOver(h));
  // This reference is used again after the reload, so the first manager and its audio source must
  // survive it.
  engine::AudioSource& music = *rg::SoundManager::Instance->m_MyAudioSource;
  // Taken just before the click. Three frames add 0.05 s, and fmod handles the loop point: in a 10
  // s clip, 9.97 becomes 10.02 and is expected as 0.02.
  const float before = music.time();
  h.Click("btnRestart");  // two frames: the tap's down and up, and the reload at the end of the second
  h.RunFrames(1);
  EXPECT_TRUE(h.MusicPlaying());
  // Three frames later in the same looping clip; a restarted clip would be near its start.
  const float expected = std::fmod(before + 3.0f / 60.0f, music.clip.length());
  EXPECT_NEAR(music.time(), expected, 1e-3f);
  h.RunFrames(1);  // the copies the reload brought are gone at the end of their first frame
  // Inactive objects are counted too, so a copy that was merely switched off would still fail
  // these checks.
  EXPECT_EQ(h.rt().FindObjectsOfType<rg::SoundManager>(true).size(), 1u);
  EXPECT_EQ(h.rt().FindObjectsOfType<rg::UIManager>(true).size(), 1u);
  EXPECT_EQ(h.rt().FindObjectsOfType<rg::GPGSManager>(true).size(), 1u);
  EXPECT_EQ(h.rt().FindObjectsOfType<rg::RewardAds>(true).size(), 1u);
  EXPECT_EQ(h.rt().FindObjectsOfType<rg::ServiceOverlays>(true).size(), 1u);
}

// Two presses, so that an action which toggles is covered in both directions.
TEST(SoundTest, TheSpaceKeyMakesNoSound) {
  GameHarness h(Installed());
  h.RunFrames(2);
  h.Key(engine::KeyCode::Space);
  h.Key(engine::KeyCode::Space);
  EXPECT_TRUE(h.SoundsPlayed().empty());
}

}  // namespace
