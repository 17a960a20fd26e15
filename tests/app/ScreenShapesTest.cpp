// Every screen on every shape: from a small old phone to a 4K monitor, portrait and landscape, with and
// without a notch, each screen and panel is reached through real taps at the rectangles the state
// object reports, and on each the buttons and texts shown together lie whole inside the screen and the
// safe area and overlap none of the others; on a phone, upright or turned, the play screen's buttons
// are as large as a thumb. A touch outside the panels (beside the portrait column, in
// a notch's strip) reaches the game.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/games/GamesService.h"
#include "platform/games/GamesStore.h"
#include "services/GPGSIds.h"
#include "support/GameHarness.h"
#include "support/ScenarioSteps.h"

namespace {

using engine::Rect;
using testsupport::GameHarness;

struct Shape {
  int width, height;
  std::optional<Rect> safeArea;
  /// A phone's pixels per CSS pixel: its play screen's buttons are then at least a thumb's 44 CSS
  /// pixels wide and high. 0: not a phone, not checked.
  float pixelRatio = 0;
  std::string Name() const {
    return std::to_string(width) + "x" + std::to_string(height) + (safeArea ? " with a notch" : "");
  }
};

const Shape kShapes[] = {
    {320, 480, {}},
    {480, 320, {}},
    {360, 800, {}, 1},
    {1080, 1920, {}},
    {1080, 2520, Rect{0, 60, 1080, 2330}, 3},   // a notch at the top, a gesture bar at the bottom
    {2520, 1080, Rect{130, 0, 2330, 1080}, 3},  // the same phone turned: the notch at one side
    {2400, 1080, {}, 3},                        // 800x360 CSS pixels, turned
    {2402, 1082, {}, 2.625f},                   // 915x412 CSS pixels, turned
    {1920, 1080, {}},
    {3840, 2160, {}},
    {2048, 1536, {}},
};

constexpr float kThumbCssPixels = 44;  // the smallest touch target a finger hits reliably

constexpr float kSlack = 0.5f;  // pixels: rounding of a rectangle's edges

bool Inside(const Rect& r, const Rect& area) {
  return r.x >= area.x - kSlack && r.y >= area.y - kSlack && r.x + r.width <= area.x + area.width + kSlack &&
         r.y + r.height <= area.y + area.height + kSlack;
}

float OverlapArea(const Rect& a, const Rect& b) {
  const float w = std::min(a.x + a.width, b.x + b.width) - std::max(a.x, b.x);
  const float h = std::min(a.y + a.height, b.y + b.height) - std::max(a.y, b.y);
  return w > kSlack && h > kSlack ? w * h : 0;
}

std::string Describe(const Rect& r) {
  return "[" + std::to_string(static_cast<int>(r.x)) + ", " + std::to_string(static_cast<int>(r.y)) + ", " +
         std::to_string(static_cast<int>(r.width)) + ", " + std::to_string(static_cast<int>(r.height)) + "]";
}

class Sweep {
 public:
  explicit Sweep(const Shape& shape, const std::string& scene = "Game", const std::string& dataDir = "")
      : shape_(shape),
        safe_(shape.safeArea.value_or(
            Rect{0, 0, static_cast<float>(shape.width), static_cast<float>(shape.height)})),
        game_({.width = shape.width,
               .height = shape.height,
               .dataDir = dataDir,
               .prefs = {{"rateUsCount", 5}},  // the first game over asks for a rating
               .safeArea = shape.safeArea,
               .scene = scene}) {}

  GameHarness& game() { return game_; }

  static Rect RectIn(const nlohmann::json& state, const std::string& name) {
    const auto& r = state.at("rects").at(name);
    return {r[0].get<float>(), r[1].get<float>(), r[2].get<float>(), r[3].get<float>()};
  }

  /// The buttons and texts of one screen, shown together: each one shown, inside the screen and the safe
  /// area, none over another; and every button shown at all (under the screen too) inside the safe area.
  void Check(const std::string& screen, const std::vector<std::string>& together) {
    SCOPED_TRACE(shape_.Name() + ", " + screen);
    const nlohmann::json s = game_.State();
    const Rect whole{0, 0, static_cast<float>(shape_.width), static_cast<float>(shape_.height)};
    std::vector<Rect> rects;
    for (const std::string& name : together) {
      ASSERT_TRUE(s["active"].contains(name) && s["active"][name].get<bool>()) << name << " is not shown";
      const Rect r = RectIn(s, name);
      EXPECT_GT(r.width, 0) << name;
      EXPECT_TRUE(Inside(r, whole)) << name << " " << Describe(r) << " leaves the screen";
      EXPECT_TRUE(Inside(r, safe_)) << name << " " << Describe(r) << " leaves the safe area "
                                    << Describe(safe_);
      rects.push_back(r);
    }
    for (std::size_t i = 0; i < rects.size(); ++i)
      for (std::size_t j = i + 1; j < rects.size(); ++j)
        EXPECT_EQ(OverlapArea(rects[i], rects[j]), 0)
            << together[i] << " " << Describe(rects[i]) << " overlaps " << together[j] << " "
            << Describe(rects[j]);
    for (const auto& [name, interactable] : s["interactable"].items()) {
      if (!s["active"][name].get<bool>()) continue;
      EXPECT_TRUE(Inside(RectIn(s, name), safe_)) << name << " " << Describe(RectIn(s, name));
    }
  }

  /// On a phone, each of the buttons is at least a thumb's size in both directions.
  void CheckTouchTargets(const std::string& screen, const std::vector<std::string>& buttons) {
    if (shape_.pixelRatio <= 0) return;
    SCOPED_TRACE(shape_.Name() + ", " + screen + ", touch targets");
    const nlohmann::json s = game_.State();
    const float least = kThumbCssPixels * shape_.pixelRatio - kSlack;
    for (const std::string& name : buttons) {
      const Rect r = RectIn(s, name);
      EXPECT_TRUE(r.width >= least && r.height >= least)
          << name << " " << Describe(r) << " is under " << kThumbCssPixels << " CSS pixels at "
          << shape_.pixelRatio << " pixels each";
    }
  }

  /// A tap at the centre of the object's reported rectangle, then `seconds` of play.
  void Tap(const std::string& name, double seconds = 0.5) {
    const Rect r = RectIn(game_.State(), name);
    game_.Tap(r.x + r.width / 2, r.y + r.height / 2);
    game_.RunSeconds(seconds);
  }

  /// A point outside every panel: in the strip a notch leaves, else at the screen's left edge.
  engine::Vector2 OutsidePanels() const {
    if (safe_.y + safe_.height < static_cast<float>(shape_.height) - 2)
      return {static_cast<float>(shape_.width) / 2, static_cast<float>(shape_.height) - 2};
    if (safe_.x > 2) return {1, static_cast<float>(shape_.height) / 2};
    return {2, static_cast<float>(shape_.height) / 2};
  }

  std::string Score() {
    return game_.State()["active"]["txtInfo"].get<bool>() ? "txtInfo" : "txtScore";  // a message replaces it
  }

  bool WaitFor(const std::function<bool(const nlohmann::json&)>& done, double seconds) {
    for (double t = 0; t < seconds; t += 0.25) {
      if (done(game_.State())) return true;
      game_.RunSeconds(0.25);
    }
    return done(game_.State());
  }

 private:
  Shape shape_;
  Rect safe_;
  GameHarness game_;
};

TEST(ScreenShapes, EveryScreenFitsEveryShapeAndTouchesOutsideThePanelsReachTheGame) {
  for (const Shape& shape : kShapes) {
    SCOPED_TRACE(shape.Name());
    Sweep sweep(shape);
    GameHarness& game = sweep.game();
    game.RunSeconds(0.5);
    sweep.Check("instructions", {"btnSlidePrev", "btnSlideNext", "btnCloseInstruction"});
    sweep.Tap("btnCloseInstruction");
    ASSERT_FALSE(game.State()["active"]["panelInstrution"].get<bool>());

    const std::vector<std::string> menu = {"txtTitle", "txtLevel",  "btnPrev",   "btnNext",
                                           "btnStart", "btnTheme0", "btnTheme1", "btnSetting"};
    sweep.Check("menu", menu);
    sweep.Tap("btnNext");
    EXPECT_EQ(game.State()["texts"]["txtLevel"], "MEDIUM");
    sweep.Check("level select", menu);

    sweep.Tap("btnSetting");
    sweep.Check("settings",
                {"txtSettingTitle", "btnSound", "txtSound", "btnMusic", "txtMusic", "btnAchievements",
                 "btnLeaderboard", "btnAbout", "btnOtherGame", "btnDisplayName", "btnSettingClose"});
    sweep.Tap("btnLeaderboard");
    sweep.Check("an empty leaderboard",
                {"txtBoardTitle", "btnBoardEasy", "btnBoardMedium", "btnBoardHard", "btnSpanDay",
                 "btnSpanWeek", "btnSpanAllTime", "txtBoardStatus", "btnCloseBoards"});
    sweep.Tap("btnCloseBoards");
    sweep.Tap("btnSettingClose");
    ASSERT_FALSE(game.State()["active"]["panelSetting"].get<bool>());

    sweep.Tap("btnStart");
    ASSERT_EQ(game.State()["state"], "Armed");
    sweep.Check("armed", {"txtScore", "txtLevelGamePlay", "btnMenu", "txtControls"});
    // The first touch, outside every panel, starts the game.
    const engine::Vector2 outside = sweep.OutsidePanels();
    game.Tap(outside.x, outside.y);
    game.RunSeconds(0.3);
    ASSERT_EQ(game.State()["state"], "Running") << "a touch at " << outside.x << ", " << outside.y;
    sweep.Check("running", {sweep.Score(), "txtLevelGamePlay", "btnMenu", "btnPause"});
    sweep.CheckTouchTargets("running", {"btnMenu", "btnPause"});
    sweep.Tap("btnPause", 0.3);
    ASSERT_EQ(game.State()["state"], "Paused");
    sweep.Check("paused", {sweep.Score(), "txtLevelGamePlay", "btnMenu", "txtControls"});
    game.Tap(outside.x, outside.y);
    game.RunSeconds(0.5);
    ASSERT_EQ(game.State()["state"], "Countdown");
    sweep.Check("countdown", {sweep.Score(), "txtLevelGamePlay", "btnMenu", "txtTimer"});

    // Left alone, the game ends; the rate prompt shows over the game-over panel.
    ASSERT_TRUE(sweep.WaitFor([](const nlohmann::json& s) { return s["state"] == "Over"; }, 90));
    game.RunSeconds(0.5);
    sweep.Check("rate prompt", {"LikeGamePopUpText", "btnLikeYes", "btnLikeNo"});
    sweep.Tap("btnLikeYes");
    sweep.Check("rate prompt, second question", {"RateUsPopUpText", "btnRateUs", "btnLater"});
    sweep.Tap("btnLater");
    ASSERT_TRUE(
        sweep.WaitFor([](const nlohmann::json& s) { return s["interactable"]["btnShowVideo"] == true; }, 10));
    sweep.Check("game over",
                {"txtGameOverTitle", "txtScoreCaption", "txtScoreGameOver", "txtHighScoreCaption",
                 "txtHighScoreGameOver", "btnShowVideo", "btnRestart", "btnHome"});
    sweep.Tap("btnShowVideo");
    sweep.Check("advert", {"txtAdTitle", "txtAdCountdown", "btnCloseAd"});
    sweep.Tap("btnCloseAd");
    EXPECT_FALSE(game.State()["active"]["adOverlay"].get<bool>());
  }
}

TEST(ScreenShapes, TheMessageAndQuestionPanelsFitEveryShape) {
  for (const Shape& shape : kShapes) {
    SCOPED_TRACE(shape.Name());
    Sweep sweep(shape, "sandbox");
    GameHarness& game = sweep.game();
    game.RunFrames(2);
    game.Click("btnShowMessage");
    game.RunSeconds(0.3);
    sweep.Check("message", {"txtTitle", "btnClose", "btnOK"});
    sweep.Tap("btnClose", 0.3);
    ASSERT_FALSE(game.State()["active"]["messagePanel"].get<bool>());
    game.Click("btnShowQuestion");
    game.RunSeconds(0.3);
    sweep.Check("question", {"txtTitle", "btnAffirmativeAction", "btnNegativeAction"});
  }
}

}  // namespace

// The games-service screens with what they show filled in: a best on the easy board, an unlocked
// achievement, the longest display name.
TEST(ScreenShapes, TheGamesServiceScreensFitEveryShape) {
  for (const Shape& shape : kShapes) {
    SCOPED_TRACE(shape.Name());
    testsupport::TempDir dir;
    {
      platform::GamesStore store(dir.Path() / "games.sqlite");
      store.SubmitScore(rg::GPGSIds::leaderboard_easy, platform::GamesService::kLocalUserId, 1250, 1);
      store.ReportProgress(rg::GPGSIds::achievement_snailed_it, platform::GamesService::kLocalUserId, 100, 1);
    }
    Sweep sweep(shape, "Game", dir.Path().string());
    GameHarness& game = sweep.game();
    game.RunSeconds(0.5);
    sweep.Tap("btnCloseInstruction");
    sweep.Tap("btnSetting");

    sweep.Tap("btnDisplayName");
    for (int i = 0; i < 64; ++i) game.Key(engine::KeyCode::Backspace);
    game.Type(std::string(24, 'W'));
    sweep.Tap("btnNameSave");
    ASSERT_EQ(game.State()["displayName"]["status"], "saved");
    sweep.Check("display name", {"txtDisplayNameTitle", "txtNameCurrent", "fieldName", "txtNameMessage",
                                 "btnNameSave", "btnCloseDisplayName"});
    sweep.Tap("btnCloseDisplayName");

    sweep.Tap("btnLeaderboard");
    ASSERT_EQ(game.State()["boards"]["status"], "shown");
    const std::vector<std::string> board = {
        "txtBoardTitle", "btnBoardEasy",   "btnBoardMedium", "btnBoardHard", "btnSpanDay",
        "btnSpanWeek",   "btnSpanAllTime", "boardRow0",      "txtBoardRank", "btnCloseBoards"};
    sweep.Check("leaderboard", board);
    sweep.Tap("btnCloseBoards");

    sweep.Tap("btnAchievements");
    ASSERT_EQ(game.State()["achievements"]["status"], "shown");
    sweep.Check("achievements", {"txtAchievementsTitle", "achievementRow0", "achievementRow1",
                                 "achievementRow2", "achievementRow3", "achievementRow4", "achievementRow5",
                                 "achievementRow6", "btnCloseAchievements"});
    sweep.Tap("btnCloseAchievements");
    EXPECT_TRUE(game.State()["active"]["panelSetting"].get<bool>());
  }
}
