// Aiming through the rotary control: the carrier follows the finger's angle around the control's centre
// once a drag is under way, and only while the game runs.
#include <gtest/gtest.h>

#include <cmath>

#include "support/GamePlay.h"

namespace gameplay {
namespace {

/// Degrees between two angles, the short way.
float AngleGap(float a, float b) {
  float d = std::fmod(std::fabs(a - b), 360.0f);
  return d > 180 ? 360 - d : d;
}

TEST(Aiming, TheCarrierTurnsToTheFingerAngleOnlyOnceADragIsUnderWay) {
  GameHarness h(Returning());
  StartFromMenu(h);
  const engine::Vector2 c = ScreenCentre(h);

  // The first touch starts the game but does not turn the guns.
  h.Down(c.x + 400, c.y - 100);
  h.RunFrames(3);
  EXPECT_EQ(StateName(h), "Running");
  EXPECT_NEAR(CarrierAngle(), 0, 0.01);

  // Finger angle phi (0 = right of the centre, counter-clockwise) turns the carrier by phi + 90.
  struct Case {
    float fingerX, fingerY, carrier;
  };
  const Case cases[] = {{400, 0, 90}, {0, 400, 180}, {-400, 0, -90}, {0, -400, 0}, {300, 300, 135}};
  for (const Case& k : cases) {
    h.Move(c.x + k.fingerX, c.y + k.fingerY);
    h.RunFrames(2);  // the carrier takes the control's rotation at the next physics step
    EXPECT_LT(AngleGap(CarrierAngle(), k.carrier), 0.05f)
        << "finger (" << k.fingerX << ", " << k.fingerY << ")";
  }
  // The main gun sits on the ray from the centre toward the finger.
  const engine::Vector3 gun = rg::GameManager::Instance->gun->transform().position();
  EXPECT_NEAR(std::atan2(gun.y, gun.x) * engine::Mathf::Rad2Deg, 45, 0.05);
  h.Up(c.x + 300, c.y + 300);

  // Paused and in the countdown, dragging turns nothing.
  h.Click("btnPause");
  const float held = CarrierAngle();
  h.Down(c.x + 400, c.y);
  h.Move(c.x, c.y + 400);
  h.Move(c.x - 400, c.y);
  h.RunFrames(2);
  EXPECT_EQ(StateName(h), "Countdown");
  EXPECT_NEAR(CarrierAngle(), held, 0.01);
  h.Up(c.x - 400, c.y);
}

}  // namespace
}  // namespace gameplay
