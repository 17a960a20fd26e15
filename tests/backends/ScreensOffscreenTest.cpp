// Every screen of the real game drawn by the offscreen SDL backend on a 540x960 screen, reached through
// real input. The checks read what must be visible in a frame, not exact images: bright (text) pixels in
// a label's rectangle, and a rectangle that looks different from another (a switch's two pictures, a
// button's enabled and disabled looks, a button against the background). A failing test saves its frames
// as PNG files and names them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>

#include "backends/sdl/PngFile.h"
#include "backends/sdl/SdlBackend.h"
#include "engine/GameObject.h"
#include "engine/ui/RectTransform.h"
#include "support/ScenarioSteps.h"

namespace {

using engine::Image;
using engine::Rect;
using testsupport::GameHarness;
using testsupport::HarnessOptions;
using testsupport::IsActive;
using testsupport::IsInteractable;
using testsupport::RunUntil;
using testsupport::StateName;

constexpr int kW = 540, kH = 960;
constexpr int kMinTextPixels = 80;  // a short word at the game's smallest font lights a few hundred

/// Bright pixels inside a rectangle of the screen and how far they spread.
struct Lit {
  int count = 0;
  int minX = kW, maxX = -1, minY = kH, maxY = -1;
  int width() const { return count > 0 ? maxX - minX + 1 : 0; }
  int height() const { return count > 0 ? maxY - minY + 1 : 0; }
};

/// The RGBA pixel at screen point (x, y): lower-left origin, while the image's top row comes first.
const std::uint8_t* PixelAt(const Image& img, int x, int y) {
  const std::size_t row = static_cast<std::size_t>(img.height - 1 - y);
  return &img.rgba[(row * static_cast<std::size_t>(img.width) + static_cast<std::size_t>(x)) * 4];
}

/// Calls `visit(x, y, pixel)` for every pixel of `r` (screen pixels, lower-left origin) inside the image.
template <typename Visit>
void ForEachPixel(const Image& img, Rect r, Visit visit) {
  const int x0 = std::max(0, static_cast<int>(std::floor(r.xMin())));
  const int x1 = std::min(img.width, static_cast<int>(std::ceil(r.xMax())));
  const int y0 = std::max(0, static_cast<int>(std::floor(r.yMin())));
  const int y1 = std::min(img.height, static_cast<int>(std::ceil(r.yMax())));
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) visit(x, y, PixelAt(img, x, y));
}

/// The game's text is white: a pixel counts when all three channels are bright.
Lit TextPixels(const Image& img, Rect r) {
  Lit lit;
  ForEachPixel(img, r, [&](int x, int y, const std::uint8_t* p) {
    if (std::min({p[0], p[1], p[2]}) < 200) return;
    ++lit.count;
    lit.minX = std::min(lit.minX, x);
    lit.maxX = std::max(lit.maxX, x);
    lit.minY = std::min(lit.minY, y);
    lit.maxY = std::max(lit.maxY, y);
  });
  return lit;
}

/// How much the text of a rectangle changed between two frames: the share of its bright pixels (in
/// either frame) that are bright in only one. The same words over a moving field give about 0.
double TextChange(const Image& a, const Image& b, Rect r) {
  int either = 0, one = 0;
  ForEachPixel(a, r, [&](int x, int y, const std::uint8_t* p) {
    const std::uint8_t* q = PixelAt(b, x, y);
    const bool litA = std::min({p[0], p[1], p[2]}) >= 200, litB = std::min({q[0], q[1], q[2]}) >= 200;
    either += litA || litB ? 1 : 0;
    one += litA != litB ? 1 : 0;
  });
  return either > 0 ? static_cast<double>(one) / either : 0;
}

/// The fraction of the pixels of `ra` in `a` that differ from those of `rb` in `b` (same size, compared
/// from their lower-left corners) by more than `tolerance` in some channel.
double Differing(const Image& a, Rect ra, const Image& b, Rect rb, int tolerance = 24) {
  const int dx = static_cast<int>(std::floor(rb.xMin())) - static_cast<int>(std::floor(ra.xMin()));
  const int dy = static_cast<int>(std::floor(rb.yMin())) - static_cast<int>(std::floor(ra.yMin()));
  int total = 0, differ = 0;
  ForEachPixel(a, ra, [&](int x, int y, const std::uint8_t* p) {
    const int bx = x + dx, by = y + dy;
    if (bx < 0 || by < 0 || bx >= b.width || by >= b.height) return;
    const std::uint8_t* q = PixelAt(b, bx, by);
    ++total;
    for (int c = 0; c < 3; ++c)
      if (std::abs(p[c] - q[c]) > tolerance) {
        ++differ;
        break;
      }
  });
  return total > 0 ? static_cast<double>(differ) / total : 0;
}
double Differing(const Image& a, const Image& b, Rect r) {
  return Differing(a, r, b, r);
}

/// The average brightness (0..255) of a rectangle.
double Brightness(const Image& img, Rect r) {
  double sum = 0;
  int n = 0;
  ForEachPixel(img, r, [&](int, int, const std::uint8_t* p) {
    sum += (p[0] + p[1] + p[2]) / 3.0;
    ++n;
  });
  return n > 0 ? sum / n : 0;
}

/// The real game booted as the harness boots it, with the offscreen SDL backend made where the app makes
/// its backend (after the engine's modules, before the first scene): every frame is drawn.
class ScreensOffscreenTest : public ::testing::Test {
 protected:
  void Boot(HarnessOptions options) {
    options.width = kW;
    options.height = kH;
    options.afterInstall = [this](engine::Runtime& rt) {
      std::string error;
      backend_ = backends::sdl::CreateSdlBackend(
          rt, {.mode = backends::sdl::SdlMode::Offscreen, .width = kW, .height = kH}, error);
      if (!backend_) throw std::runtime_error("no offscreen backend: " + error);
    };
    harness_ = std::make_unique<GameHarness>(std::move(options));
    h().RunFrames(2);
  }
  /// An installed game: the first-launch instructions were seen before.
  void BootInstalled(std::map<std::string, int> prefs = {}, HarnessOptions options = {}) {
    prefs.emplace("Instrution", 1);
    options.prefs = std::move(prefs);
    Boot(std::move(options));
  }

  void TearDown() override {
    if (HasFailure()) SaveShots();
    backend_.reset();  // the app ends its backend before its runtime
    harness_.reset();
  }

  GameHarness& h() { return *harness_; }

  /// The last frame drawn, kept under `name` (one name per frame) for the failure report.
  const Image& Shot(const std::string& name) {
    Image& img = shots_[name];
    std::string error;
    EXPECT_TRUE(backend_->CaptureFrame(img, error)) << error;
    EXPECT_EQ(img.width, kW);
    EXPECT_EQ(img.height, kH);
    return img;
  }

  /// The screen rectangle of a UI object, active or not.
  Rect RectOf(const std::string& name) {
    engine::GameObject* go = h().rt().FindObject(name, true);
    auto* rect = go ? go->GetComponent<engine::ui::RectTransform>() : nullptr;
    EXPECT_TRUE(rect) << "no UI object named " << name;
    return rect ? rect->ScreenRect() : Rect{};
  }

  /// Whether the label's rectangle shows text in that frame.
  ::testing::AssertionResult HasText(const Image& img, const std::string& label) {
    const int n = TextPixels(img, RectOf(label)).count;
    if (n >= kMinTextPixels) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << label << " shows " << n << " text pixels";
  }

 private:
  void SaveShots() {
    const auto dir =
        std::filesystem::temp_directory_path() /
        ("rg-screens-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    std::filesystem::create_directories(dir);
    for (const auto& [name, img] : shots_) {
      std::string error;
      const std::string path = (dir / (name + ".png")).string();
      if (img.width > 0 && backends::sdl::WritePng(img, path, error))
        std::cout << "frame saved to " << path << "\n";
    }
  }

  std::unique_ptr<backends::sdl::SdlBackend> backend_;
  std::unique_ptr<GameHarness> harness_;
  std::map<std::string, Image> shots_;
};

TEST_F(ScreensOffscreenTest, MenuShowsTitleLevelSelectorAndButtons) {
  BootInstalled();
  const Image& menu = Shot("menu");
  EXPECT_TRUE(HasText(menu, "txtTitle"));
  EXPECT_TRUE(HasText(menu, "txtLevel"));
  for (const char* caption : {"btnStartCaption", "btnTheme0Caption", "btnTheme1Caption"})
    EXPECT_TRUE(HasText(menu, caption));

  // The buttons' pictures stand out from the backdrop: compared with an equal box at the foot of the
  // screen, where only the background is drawn. The icons are thin glyphs on transparency.
  for (const char* button : {"btnStart", "btnTheme0", "btnTheme1"}) {
    const Rect r = RectOf(button);
    EXPECT_GT(Differing(menu, r, menu, {r.x, 4, r.width, r.height}), 0.5) << button;
  }
  for (const char* icon : {"btnPrev", "btnNext", "btnSetting"}) {
    const Rect r = RectOf(icon);
    EXPECT_GT(Differing(menu, r, menu, {r.x, 4, r.width, r.height}), 0.05) << icon;
  }

  // The level's name follows the selector: EASY, back to HARD, back to MEDIUM (the widest).
  h().Click("btnPrev");
  const Image& hard = Shot("hard");
  h().Click("btnPrev");
  const Image& medium = Shot("medium");
  const Rect level = RectOf("txtLevel");
  EXPECT_GT(TextChange(menu, hard, level), 0.3);
  EXPECT_GT(TextPixels(medium, level).width(), TextPixels(hard, level).width() + 20);
  EXPECT_TRUE(HasText(medium, "txtLevel"));

  // Start: the menu gives way to the armed game.
  h().Click("btnStart");
  const Image& armed = Shot("armed");
  EXPECT_GT(Differing(menu, armed, RectOf("btnStart")), 0.5);
  EXPECT_TRUE(HasText(armed, "txtControls"));  // "Touch to start"
  EXPECT_TRUE(HasText(armed, "txtScore"));
  EXPECT_TRUE(HasText(armed, "txtLevelGamePlay"));
}

TEST_F(ScreensOffscreenTest, FirstLaunchInstructionsStepThroughTheirSlidesAndCloseToTheMenu) {
  Boot({});
  ASSERT_TRUE(IsActive(h(), "panelInstrution"));
  const Rect slide = RectOf("imgDemo");
  const Image& first = Shot("slide0");
  EXPECT_TRUE(HasText(first, "btnCloseInstructionCaption"));

  h().Click("btnSlideNext");
  const Image& second = Shot("slide1");
  h().Click("btnSlideNext");
  const Image& third = Shot("slide2");
  h().Click("btnSlideNext");  // wraps around
  const Image& again = Shot("slide0again");
  EXPECT_GT(Differing(first, second, slide), 0.05);
  EXPECT_GT(Differing(second, third, slide), 0.05);
  EXPECT_GT(Differing(first, third, slide), 0.05);
  EXPECT_LT(Differing(first, again, slide), 0.01);
  h().Click("btnSlidePrev");
  EXPECT_LT(Differing(third, Shot("slide2back"), slide), 0.01);

  h().Click("btnCloseInstruction");
  h().RunFrames(1);
  const Image& menu = Shot("menu");
  EXPECT_TRUE(HasText(menu, "txtTitle"));
  // The panel lay over the menu: its buttons show only now.
  EXPECT_LT(TextPixels(first, RectOf("btnTheme0Caption")).count, kMinTextPixels);
  EXPECT_GT(Differing(first, menu, RectOf("btnTheme0")), 0.5);
}

TEST_F(ScreensOffscreenTest, SettingsSwitchesShowTheirPicturesAndTheServicesScreensTheirTitles) {
  BootInstalled();
  const Image& menu = Shot("menu");
  h().Click("btnSetting");
  h().RunSeconds(0.2);  // the panel's fill has run
  const Image& open = Shot("settings");
  EXPECT_TRUE(HasText(open, "txtSettingTitle"));
  for (const char* label : {"txtSound", "txtMusic", "btnAchievementsCaption", "btnLeaderboardCaption",
                            "btnAboutCaption", "btnOtherGameCaption"})
    EXPECT_TRUE(HasText(open, label));
  EXPECT_GT(Differing(menu, open, RectOf("btnTheme1")), 0.5);  // the panel covers the menu

  for (const char* button : {"btnSound", "btnMusic"}) {
    const Rect r = RectOf(button);
    const Image& on = Shot(std::string(button) + "On");
    h().Click(button);
    const Image& off = Shot(std::string(button) + "Off");
    const double change = Differing(on, off, r);
    EXPECT_GT(change, 0.02) << button << ": the off picture";
    h().Click(button);
    EXPECT_LT(Differing(on, Shot(std::string(button) + "OnAgain"), r), change / 10)
        << button << ": the on picture";
  }

  // The games-service screens cover everything with their title on top.
  struct {
    const char* button;
    const char* shot;
    const char* panel;
    const char* title;
    const char* body;
    const char* close;
  } const screens[] = {
      {"btnAchievements", "achievements", "panelAchievements", "txtAchievementsTitle", "achievementRow0Title",
       "btnCloseAchievements"},
      {"btnLeaderboard", "leaderboards", "panelBoards", "txtBoardTitle", "txtBoardStatus", "btnCloseBoards"}};
  Image titles[2];
  for (int i = 0; i < 2; ++i) {
    h().Click(screens[i].button);
    h().RunFrames(2);
    ASSERT_TRUE(IsActive(h(), screens[i].panel)) << screens[i].button;
    titles[i] = Shot(screens[i].shot);
    EXPECT_TRUE(HasText(titles[i], screens[i].title));
    EXPECT_TRUE(HasText(titles[i], screens[i].body));
    EXPECT_TRUE(HasText(titles[i], std::string(screens[i].close) + "Caption"));
    EXPECT_GT(Differing(open, titles[i], RectOf("btnAbout")), 0.5);  // the settings' buttons are covered
    h().Click(screens[i].close);
    EXPECT_FALSE(IsActive(h(), screens[i].panel));
  }
  EXPECT_GT(TextChange(titles[0], titles[1], RectOf("txtBoardTitle")), 0.3);
  EXPECT_TRUE(HasText(Shot("settingsAgain"), "txtSettingTitle"));
}

TEST_F(ScreensOffscreenTest, PlayShowsScoreMessagesPauseHintAndTheResumeCountdown) {
  BootInstalled();
  h().Click("btnPrev");  // hard: the first kill comes within seconds
  h().Click("btnStart");
  const Image& armed = Shot("armed");
  // The messages take the score's place, centred like it: both are measured in the score's box (the
  // message's own box reaches under the corner buttons).
  const Rect score = RectOf("txtScore");
  const Rect timer = RectOf("txtTimer");
  const Rect pause = RectOf("btnPause");
  const Lit zero = TextPixels(armed, score);  // "0"
  EXPECT_TRUE(HasText(armed, "txtScore"));
  const int scoreWidth = zero.width();

  // The first touch: "Let's Roll!" replaces the score for two seconds, and the pause button shows.
  h().Click("playArea");
  const Image& rolling = Shot("letsRoll");
  EXPECT_TRUE(HasText(rolling, "txtInfo"));
  EXPECT_GT(TextPixels(rolling, score).width(), scoreWidth * 3);
  // In a smaller font than the score's digits: were the score still drawn, its tall digit would show.
  EXPECT_LT(TextPixels(rolling, score).height(), zero.height());
  EXPECT_LT(TextPixels(rolling, RectOf("txtControls")).count, kMinTextPixels);  // the hint is gone
  EXPECT_GT(Differing(armed, rolling, pause), 0.1);
  h().RunSeconds(2.1);
  const Image& playing = Shot("playing");
  EXPECT_TRUE(HasText(playing, "txtScore"));
  EXPECT_LT(TextPixels(playing, score).width(), scoreWidth * 2);

  // The first kill brings its message.
  ASSERT_TRUE(RunUntil(
      h(), [&] { return h().State()["score"].get<int>() > 0; }, 10));
  ASSERT_EQ(StateName(h()), "Running");
  h().RunFrames(1);
  EXPECT_GT(TextPixels(Shot("firstKill"), score).width(), scoreWidth * 3);

  // Paused: "Drag to resume" and no pause button.
  h().Click("btnPause");
  const Image& paused = Shot("paused");
  EXPECT_TRUE(HasText(paused, "txtControls"));
  EXPECT_GT(Differing(rolling, paused, pause), 0.1);

  // The touch that resumes counts down 3, 2, 1 in the middle of the screen.
  h().Click("playArea");
  const Image& three = Shot("countdown3");
  ASSERT_EQ(StateName(h()), "Countdown");
  EXPECT_TRUE(HasText(three, "txtTimer"));
  EXPECT_GT(TextPixels(three, timer).count, 3 * TextPixels(paused, timer).count);  // the field's core
  EXPECT_LT(TextPixels(three, RectOf("txtControls")).count, kMinTextPixels);
  h().RunSeconds(1);
  const Image& two = Shot("countdown2");
  EXPECT_TRUE(HasText(two, "txtTimer"));
  EXPECT_GT(TextChange(three, two, timer), 0.3);
  h().RunSeconds(2.1);
  const Image& resumed = Shot("resumed");
  EXPECT_EQ(StateName(h()), "Running");
  EXPECT_LT(TextPixels(resumed, timer).count * 3, TextPixels(three, timer).count);
  EXPECT_TRUE(HasText(resumed, "txtScore"));
  EXPECT_LT(Differing(rolling, resumed, pause), 0.05);  // the pause button is back
}

TEST_F(ScreensOffscreenTest, GameOverShowsScoresTheAdvertButtonsTwoLooksAndTheAdvertOverlay) {
  // The advert loads after the game ends; the button follows at the next readiness check (every 5 s).
  BootInstalled({}, {.adLoadSeconds = 8});
  h().Click("btnPrev");  // hard: the game ends within seconds
  ASSERT_TRUE(testsupport::PlayToGameOver(h(), 30));
  h().RunFrames(1);
  ASSERT_FALSE(IsInteractable(h(), "btnShowVideo")) << "the advert must still be loading at game over";
  const Image& over = Shot("overDisabled");
  for (const char* label : {"txtGameOverTitle", "txtScoreGameOver", "txtHighScoreGameOver",
                            "btnShowVideoCaption", "btnRestartCaption", "btnHomeCaption"})
    EXPECT_TRUE(HasText(over, label));

  ASSERT_TRUE(RunUntil(
      h(), [&] { return IsInteractable(h(), "btnShowVideo"); }, 10));
  h().RunFrames(1);
  const Image& ready = Shot("overEnabled");
  const Rect video = RectOf("btnShowVideo");
  EXPECT_GT(Differing(over, ready, video), 0.1);
  EXPECT_GT(Brightness(ready, video), Brightness(over, video) + 5) << "the disabled look is the dimmer one";
  EXPECT_LT(Differing(over, ready, RectOf("btnRestart")), 0.01);  // nothing else changed

  // Continue: the advert covers the whole screen and counts down to its reward.
  h().Click("btnShowVideo");
  ASSERT_TRUE(IsActive(h(), "adOverlay"));
  const Image& advert = Shot("advert");
  EXPECT_TRUE(HasText(advert, "txtAdTitle"));
  EXPECT_TRUE(HasText(advert, "txtAdCountdown"));
  EXPECT_LT(TextPixels(advert, RectOf("txtGameOverTitle")).count, kMinTextPixels);
  const Rect close = RectOf("btnCloseAd");
  EXPECT_GT(Differing(advert, close, advert, {close.x, 4, close.width, close.height}), 0.05);
  h().RunSeconds(1);
  EXPECT_GT(TextChange(advert, Shot("advertLater"), RectOf("txtAdCountdown")), 0.05);

  // Closed early: back on the game-over screen, no reward.
  h().Click("btnCloseAd");
  EXPECT_FALSE(IsActive(h(), "adOverlay"));
  EXPECT_EQ(StateName(h()), "Over");
  EXPECT_TRUE(HasText(Shot("overAgain"), "txtGameOverTitle"));
}

TEST_F(ScreensOffscreenTest, GameOverCaptionsKeepAMarginInsideTheirButtons) {
  BootInstalled();
  h().Click("btnPrev");
  ASSERT_TRUE(testsupport::PlayToGameOver(h(), 30));
  h().RunFrames(1);
  const Image& over = Shot("over");
  // Each pill carries its icon in a square at its left end; the caption keeps clear of the icon and
  // stays at least a fifth of the button's height from its right end ("Restart" is the longest).
  for (const char* button : {"btnShowVideo", "btnRestart", "btnHome"}) {
    SCOPED_TRACE(button);
    const Rect r = RectOf(button);
    const float iconEnd = r.xMin() + 0.8f * r.height;
    const Lit caption = TextPixels(over, {iconEnd + 2, r.y, r.xMax() - iconEnd - 2, r.height});
    ASSERT_GE(caption.count, kMinTextPixels);
    EXPECT_GE(r.xMax() - static_cast<float>(caption.maxX), 0.2f * r.height) << "right margin";
    EXPECT_GE(static_cast<float>(caption.minX) - iconEnd, 0.05f * r.height) << "gap to the icon";
  }
}

TEST_F(ScreensOffscreenTest, TheFocusIsAFrameAroundItsButtonThatTheKeysMove) {
  BootInstalled();
  // The frame lies just outside the focused button: bright yellow pixels along its edges, none around
  // a button without the focus; it shows once a key was pressed, and a touch or a click hides it.
  auto framePixels = [&](const Image& img, const std::string& button) {
    const Rect r = RectOf(button);
    int n = 0;
    const Rect ring{r.x - 10, r.y - 10, r.width + 20, r.height + 20};
    ForEachPixel(img, ring, [&](int x, int y, const std::uint8_t* p) {
      if (r.Contains({static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f})) return;
      n += p[0] > 200 && p[1] > 160 && p[2] < 110 ? 1 : 0;
    });
    return n;
  };
  EXPECT_LT(framePixels(Shot("menuNoKeys"), "btnStart"), 10);
  h().Key(engine::KeyCode::LeftShift);  // a key that does nothing here
  const Image& menu = Shot("menuFocus");
  const Rect start = RectOf("btnStart");
  EXPECT_GT(framePixels(menu, "btnStart"), static_cast<int>(start.width + start.height));
  EXPECT_LT(framePixels(menu, "btnTheme0"), 10);
  h().Key(engine::KeyCode::DownArrow);
  const Image& moved = Shot("focusMoved");
  EXPECT_LT(framePixels(moved, "btnStart"), 10);
  const Rect theme = RectOf("btnTheme0");
  EXPECT_GT(framePixels(moved, "btnTheme0"), static_cast<int>(theme.width + theme.height));
  h().Tap(theme.x - 40, theme.y - 40);  // beside every button
  EXPECT_LT(framePixels(Shot("focusHidden"), "btnTheme0"), 10);
}

TEST_F(ScreensOffscreenTest, RatePopUpsCoverTheGameOverPanel) {
  BootInstalled({{"rateUsCount", 5}});  // the next game over is a prompting one
  h().Click("btnPrev");
  ASSERT_TRUE(testsupport::PlayToGameOver(h(), 30));
  h().RunFrames(1);
  ASSERT_TRUE(IsActive(h(), "LikeGamePopUp"));
  const Image& like = Shot("likeGame");
  for (const char* label : {"LikeGamePopUpText", "btnLikeYesCaption", "btnLikeNoCaption"})
    EXPECT_TRUE(HasText(like, label));
  // The dim behind the popup darkens the game-over title.
  EXPECT_LT(TextPixels(like, RectOf("txtGameOverTitle")).count, kMinTextPixels);

  h().Click("btnLikeYes");
  ASSERT_TRUE(IsActive(h(), "RateUsPopUp"));
  const Image& rate = Shot("rateUs");
  for (const char* label : {"RateUsPopUpText", "btnRateUsCaption", "btnLaterCaption"})
    EXPECT_TRUE(HasText(rate, label));
  EXPECT_GT(TextChange(like, rate, RectOf("RateUsPopUpText")), 0.3);  // another question

  h().Click("btnLater");
  const Image& over = Shot("over");
  EXPECT_TRUE(HasText(over, "txtGameOverTitle"));
  EXPECT_GT(TextChange(rate, over, RectOf("RateUsPopUpText")), 0.3);  // the question is gone
}

}  // namespace
