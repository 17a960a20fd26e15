// Fitting to the safe area on notched screens, in the sandbox: the canvas's SafeArea child by its
// anchors, and the message panel's box area by its offsets (PinToSafeArea), whose safe-area y counts
// from the bottom of the screen like the platform's.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "engine/GameObject.h"
#include "engine/Screen.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "support/GameHarness.h"

namespace {

using engine::Rect;
using engine::Vector2;
using testsupport::GameHarness;

engine::ui::RectTransform& RectOf(GameHarness& h, const std::string& name) {
  engine::GameObject* go = h.rt().FindObject(name, true);
  EXPECT_NE(go, nullptr) << name;
  return *go->GetComponent<engine::ui::RectTransform>();
}

void ExpectRect(Rect actual, Rect expected, const std::string& what) {
  EXPECT_NEAR(actual.x, expected.x, 0.05) << what;
  EXPECT_NEAR(actual.y, expected.y, 0.05) << what;
  EXPECT_NEAR(actual.width, expected.width, 0.05) << what;
  EXPECT_NEAR(actual.height, expected.height, 0.05) << what;
}

void ExpectInside(Rect inner, Rect outer, const std::string& what) {
  EXPECT_GE(inner.xMin(), outer.xMin() - 0.05f) << what;
  EXPECT_GE(inner.yMin(), outer.yMin() - 0.05f) << what;
  EXPECT_LE(inner.xMax(), outer.xMax() + 0.05f) << what;
  EXPECT_LE(inner.yMax(), outer.yMax() + 0.05f) << what;
}

TEST(SafeArea, AnchorsTheCanvasContentToTheSafeArea) {
  struct Case {
    int width, height;
    std::optional<Rect> safeArea;
    Vector2 anchorMin, anchorMax;
  };
  const Case cases[] = {
      {1080, 1920, std::nullopt, {0, 0}, {1, 1}},  // no notch: the whole canvas
      {1080, 2340, Rect{0, 80, 1080, 2180}, {0, 80.0f / 2340}, {1, 2260.0f / 2340}},
      {2340, 1080, Rect{88, 42, 2164, 1038}, {88.0f / 2340, 42.0f / 1080}, {2252.0f / 2340, 1}},
  };
  for (const Case& c : cases) {
    GameHarness h({.width = c.width, .height = c.height, .safeArea = c.safeArea, .scene = "sandbox"});
    h.RunFrames(2);
    const std::string what = std::to_string(c.width) + "x" + std::to_string(c.height);
    engine::ui::RectTransform& fitted = RectOf(h, "CanvasSandboxSafeArea");
    EXPECT_NEAR(fitted.anchorMin().x, c.anchorMin.x, 1e-6) << what;
    EXPECT_NEAR(fitted.anchorMin().y, c.anchorMin.y, 1e-6) << what;
    EXPECT_NEAR(fitted.anchorMax().x, c.anchorMax.x, 1e-6) << what;
    EXPECT_NEAR(fitted.anchorMax().y, c.anchorMax.y, 1e-6) << what;
    EXPECT_EQ(fitted.offsetMin(), (Vector2{0, 0})) << what;
    EXPECT_EQ(fitted.offsetMax(), (Vector2{0, 0})) << what;
    const Rect safe =
        c.safeArea.value_or(Rect{0, 0, static_cast<float>(c.width), static_cast<float>(c.height)});
    ExpectRect(fitted.ScreenRect(), safe, what);
    // The content moved with it: the joystick and the top buttons sit inside the safe area.
    ExpectInside(RectOf(h, "jsMovement").ScreenRect(), safe, what + " joystick");
    ExpectInside(RectOf(h, "btnShowMessage").ScreenRect(), safe, what + " buttons");
    EXPECT_NEAR(RectOf(h, "jsMovement").ScreenRect().yMin() - safe.yMin(),
                RectOf(h, "jsMovement").ScreenRect().xMin() - safe.xMin(), 0.05)
        << what << ": the joystick keeps its corner margin";
  }
}

TEST(SafeArea, RefitsToANewSafeAreaWithOrWithoutAResize) {
  GameHarness h({.width = 1080, .height = 2340, .safeArea = Rect{0, 80, 1080, 2180}, .scene = "sandbox"});
  h.RunFrames(2);
  engine::ui::RectTransform& fitted = RectOf(h, "CanvasSandboxSafeArea");

  // A new safe area without a resize (a bar shown, a notch moved to the other side) changes no
  // dimensions; the fitter takes it at the next frame all the same.
  engine::Screen::SetSafeArea({0, 100, 1080, 2140});
  h.RunFrames(1);
  EXPECT_NEAR(fitted.anchorMin().y, 100.0f / 2340, 1e-6);
  ExpectRect(fitted.ScreenRect(), {0, 100, 1080, 2140}, "a new safe area, same size");

  // The device turns: the canvas changes size and the fitter takes the new safe area.
  engine::Screen::SetSize(2340, 1080);
  engine::Screen::SetSafeArea({80, 0, 2180, 1080});
  h.RunFrames(1);
  EXPECT_NEAR(fitted.anchorMin().x, 80.0f / 2340, 1e-6);
  EXPECT_NEAR(fitted.anchorMin().y, 0, 1e-6);
  EXPECT_NEAR(fitted.anchorMax().x, 2260.0f / 2340, 1e-6);
  EXPECT_NEAR(fitted.anchorMax().y, 1, 1e-6);
  ExpectRect(fitted.ScreenRect(), {80, 0, 2180, 1080}, "landscape");
}

TEST(PinToSafeArea, InsetsTheMessageBoxAreaByTheSafeAreasEdges) {
  struct Case {
    int width, height;
    Rect safeArea;  // different bands at the bottom and the top, to tell the vertical convention
  };
  const Case cases[] = {
      {1080, 1920, {40, 120, 1020, 1750}},  // the reference screen, its canvas fitted to the safe area
      {1080, 2340, {40, 120, 1020, 2120}},  // a taller screen
  };
  for (const Case& c : cases) {
    GameHarness h({.width = c.width, .height = c.height, .safeArea = c.safeArea, .scene = "sandbox"});
    h.RunFrames(2);
    h.Click("btnShowMessage");
    h.RunFrames(1);
    const std::string what = std::to_string(c.width) + "x" + std::to_string(c.height);
    engine::ui::RectTransform& area = RectOf(h, "messagePanelArea");
    ExpectRect(area.ScreenRect(), c.safeArea, what);
    ExpectInside(RectOf(h, "messagePanelBox").ScreenRect(), c.safeArea, what + " box");
    if (c.height == 1920) {
      // The insets in canvas units: s = the canvas's width in units / the screen's in pixels.
      const float s = 1 / area.gameObject().GetComponentInParent<engine::ui::Canvas>()->scaleFactor();
      EXPECT_NEAR(area.offsetMin().x, 40 * s, 1e-3);   // the left inset
      EXPECT_NEAR(area.offsetMax().x, -20 * s, 1e-3);  // the right inset
      EXPECT_NEAR(area.offsetMin().y, 120 * s, 1e-3);  // the band at the bottom
      EXPECT_NEAR(area.offsetMax().y, -50 * s, 1e-3);  // the band at the top
    }
  }
}

TEST(PinToSafeArea, FollowsANewSafeAreaAtTheNextFrame) {
  GameHarness h({.width = 1080, .height = 1920, .safeArea = Rect{40, 120, 1020, 1750}, .scene = "sandbox"});
  h.RunFrames(2);
  h.Click("btnShowMessage");
  engine::Screen::SetSafeArea({0, 0, 1080, 1920});
  h.RunFrames(1);
  engine::ui::RectTransform& area = RectOf(h, "messagePanelArea");
  for (const Vector2 offset : {area.offsetMin(), area.offsetMax()}) {
    EXPECT_NEAR(offset.x, 0, 1e-3);
    EXPECT_NEAR(offset.y, 0, 1e-3);
  }
  ExpectRect(area.ScreenRect(), {0, 0, 1080, 1920}, "whole screen");
}

}  // namespace
