// The menu: level selector, first-launch instructions with their slide show, theme buttons, back key.
#include <gtest/gtest.h>

#include <string>

#include "engine/GameObject.h"
#include "engine/Screen.h"
#include "engine/ui/Image.h"
#include "platform/system/SystemServices.h"
#include "scenes/art/PictureNames.h"
#include "support/ScenarioSteps.h"

namespace {

using testsupport::GameHarness;
using testsupport::HarnessOptions;
using testsupport::IsActive;
using testsupport::StateName;
using testsupport::TextOf;

// The menu tests start from stored preferences that already hold the instructions marker, so the
// first-launch panel does not open over the buttons they click. emplace leaves an existing key
// alone, so a caller that passes its own "Instrution" value keeps it.
HarnessOptions Installed(std::map<std::string, int> prefs = {}) {
  prefs.emplace("Instrution", 1);
  return {.prefs = std::move(prefs)};
}

int LevelType(GameHarness& h) {
  return h.State()["levelType"].get<int>();
}

/// The themed pictures of the menu's preview.
bool Shown(GameHarness& h, const std::string& name) {
  // The lookup also finds inactive objects. A name that finds nothing counts as not shown, so a
  // false result alone does not tell a hidden picture from an absent one.
  engine::GameObject* go = h.rt().FindObject(name, true);
  return go && go->activeInHierarchy();
}

TEST(LevelSelectorTest, StepsWrapInBothDirectionsAndBothLabelsFollow) {
  GameHarness h(Installed());
  h.RunFrames(2);
  EXPECT_EQ(TextOf(h, "txtLevel"), "EASY");
  EXPECT_EQ(TextOf(h, "txtLevelGamePlay"), "EASY");
  // The rows build on each other, since one harness runs them all. From level 0 the clicks give 2,
  // 1, 2, 0, 1: the first crosses the lower end and the fourth crosses the upper end.
  struct {
    const char* button;
    int level;
    const char* name;
  } const steps[] = {{"btnPrev", 2, "HARD"},
                     {"btnPrev", 1, "MEDIUM"},
                     {"btnNext", 2, "HARD"},
                     {"btnNext", 0, "EASY"},
                     {"btnNext", 1, "MEDIUM"}};
  for (const auto& s : steps) {
    h.Click(s.button);
    EXPECT_EQ(LevelType(h), s.level) << "after " << s.button;
    EXPECT_EQ(TextOf(h, "txtLevel"), s.name);
    EXPECT_EQ(TextOf(h, "txtLevelGamePlay"), s.name);
  }
}

TEST(LevelSelectorTest, TheChosenLevelIsKeptThroughGamesAndReloadsButNotToTheNextRun) {
  testsupport::TempDir dir;
  {
    // The inner scope destroys this harness before the relaunch below opens the same data
    // directory.
    HarnessOptions options = Installed();
    options.dataDir = dir.Path().string();
    GameHarness h(options);
    h.RunFrames(2);
    // One step back from level 0 wraps to 2. A level other than the starting one is needed here,
    // because a reload that reset the choice would otherwise go unnoticed.
    h.Click("btnPrev");  // hard
    h.Click("btnStart");
    EXPECT_EQ(TextOf(h, "txtLevelGamePlay"), "HARD");
    ASSERT_TRUE(testsupport::PlayToGameOver(h));
    h.Click("btnRestart");
    h.RunFrames(3);
    EXPECT_EQ(StateName(h), "Armed");
    EXPECT_EQ(TextOf(h, "txtLevelGamePlay"), "HARD");
    h.Key(engine::KeyCode::Escape);  // home: the menu of a reloaded scene
    h.RunFrames(3);
    EXPECT_EQ(StateName(h), "Menu");
    EXPECT_EQ(LevelType(h), 2);
    EXPECT_EQ(TextOf(h, "txtLevel"), "HARD");
    EXPECT_EQ(TextOf(h, "txtLevelGamePlay"), "HARD");
  }
  GameHarness relaunched({.dataDir = dir.Path().string()});  // the level lives only while the app runs
  relaunched.RunFrames(2);
  EXPECT_EQ(LevelType(relaunched), 0);
  EXPECT_EQ(TextOf(relaunched, "txtLevel"), "EASY");
}

TEST(InstructionsTest, TheFirstLaunchShowsThemOnceAndTheMarkerStays) {
  testsupport::TempDir dir;
  {
    // No preferences are passed, so the marker is missing and this counts as a first launch. The
    // second harness gets only the directory, so what keeps its panel closed has to come from the
    // stored data.
    GameHarness first({.dataDir = dir.Path().string()});
    first.RunFrames(2);
    EXPECT_TRUE(IsActive(first, "panelInstrution"));
    // The fallback of -1 tells a marker that was never written from one stored as 0 or 1.
    EXPECT_EQ(first.Pref("Instrution", -1), 1);
    first.Click("btnCloseInstruction");
    EXPECT_FALSE(IsActive(first, "panelInstrution"));
    first.Click("btnStart");  // the menu takes taps again
    EXPECT_EQ(StateName(first), "Armed");
  }
  {
    GameHarness second({.dataDir = dir.Path().string()});
    second.RunFrames(2);
    EXPECT_FALSE(IsActive(second, "panelInstrution"));
  }
  // The presence of the key decides, not its value: a stored 0 also keeps the panel closed, and it
  // is not rewritten to 1.
  GameHarness anyValue({.prefs = {{"Instrution", 0}}});
  anyValue.RunFrames(2);
  EXPECT_FALSE(IsActive(anyValue, "panelInstrution"));
  EXPECT_EQ(anyValue.Pref("Instrution", -1), 0);
}

TEST(InstructionsTest, TheSlideShowWrapsInBothDirections) {
  GameHarness h;
  h.RunFrames(2);
  // The sprite is looked up afresh on each call, so the lambda reports the slide showing at that
  // moment.
  auto slide = [&] { return h.rt().FindObject("imgDemo")->GetComponent<engine::ui::Image>()->sprite().name; };
  EXPECT_EQ(slide(), rg::art::kSlide0);
  h.Click("btnSlidePrev");
  EXPECT_EQ(slide(), rg::art::kSlide2);
  h.Click("btnSlideNext");
  EXPECT_EQ(slide(), rg::art::kSlide0);
  // Three steps forward from slide 0 end on slide 0 again, which fixes the length of the ring at
  // three.
  h.Click("btnSlideNext");
  h.Click("btnSlideNext");
  h.Click("btnSlideNext");
  EXPECT_EQ(slide(), rg::art::kSlide0);
}

TEST(ThemeTest, ThemeButtonsStoreTheThemeThatThemedObjectsShowAtTheirNextActivation) {
  GameHarness h(Installed());
  h.RunFrames(2);
  EXPECT_TRUE(Shown(h, "themePreview0"));
  EXPECT_FALSE(Shown(h, "themePreview1"));
  h.Click("btnTheme1");
  EXPECT_EQ(h.Pref("theme", -1), 1);
  EXPECT_TRUE(Shown(h, "themePreview0"));  // nothing changes at once
  // The game has to be started first, because Escape on the menu itself quits the app instead of
  // reloading the scene. The reload activates the themed objects again, and only then do they
  // follow the stored theme.
  h.Click("btnStart");
  h.Key(engine::KeyCode::Escape);  // home reloads the scene
  h.RunFrames(3);
  ASSERT_EQ(StateName(h), "Menu");
  EXPECT_FALSE(Shown(h, "themePreview0"));
  EXPECT_TRUE(Shown(h, "themePreview1"));
  h.Click("btnTheme0");
  EXPECT_EQ(h.Pref("theme", -1), 0);
}

TEST(ThemeTest, AnUnknownStoredThemeLeavesThePicturesAsTheSceneHasThem) {
  // Theme 2 matches neither preview, so both keep the state the scene gives them: the first on,
  // the second off.
  GameHarness h(Installed({{"theme", 2}}));
  h.RunFrames(2);
  EXPECT_TRUE(Shown(h, "themePreview0"));
  EXPECT_FALSE(Shown(h, "themePreview1"));
}

TEST(MenuTest, TheDisplayNeverSleepsOnceTheAppRuns) {
  GameHarness h(Installed());
  h.RunFrames(2);
  EXPECT_EQ(h.services().System().SleepTimeout(), platform::SystemServices::kSleepNever);
  EXPECT_EQ(engine::Screen::sleepTimeout(), engine::SleepTimeout::NeverSleep);
}

TEST(MenuTest, TheBackKeyOnTheMenuQuitsTheApp) {
  GameHarness h(Installed());
  h.RunFrames(2);
  EXPECT_FALSE(h.rt().QuitRequested());
  h.Key(engine::KeyCode::Escape);
  // The request is checked at both ends, in the engine's runtime and in the platform service it
  // has to reach.
  EXPECT_TRUE(h.rt().QuitRequested());
  EXPECT_TRUE(h.services().System().QuitRequested());
}

}  // namespace
