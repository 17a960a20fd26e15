/*
 * Checks how a camera converts between screen pixels, viewport fractions and world points, and
 * which camera counts as the main one. Each test builds its cameras in the fixture's runtime,
 * after the screen has been set to 1080 by 1920. The expected values come from the visible half
 * height, which is orthographicSize, or the distance times the tangent of half the field of view;
 * the half width is that times the aspect ratio.
 */
#include "engine/render/Camera.h"
#include "support/Near.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/Runtime.h"
#include "engine/Screen.h"

using engine::Camera;
using engine::GameObject;
using engine::Quaternion;
using engine::Runtime;
using engine::Vector3;

namespace {

using testsupport::ExpectNear;

class CameraTest : public ::testing::Test {
 protected:
  // Runs before each test, so the landscape size that one test sets does not carry over to the
  // next.
  void SetUp() override { engine::Screen::SetSize(1080, 1920); }
  Camera& MakeCamera(Vector3 position, bool orthographic) {
    auto& go = rt.CreateObject("cam");
    go.transform().position(position);
    auto& cam = go.AddComponent<Camera>();
    cam.orthographic = orthographic;
    return cam;
  }
  Runtime rt;
};

TEST_F(CameraTest, OrthographicSizeFiveOnPortraitScreen) {
  Camera& cam = MakeCamera({2, 3, -10}, true);
  cam.orthographicSize = 5;
  // 5 * 0.5625 = 2.8125, which puts the right edge of the view at world x 4.8125.
  const float halfWidth = 5.0f * 1080.0f / 1920.0f;
  struct Case {
    Vector3 screen;
    Vector3 world;
  } cases[] = {
      {{540, 960, 10}, {2, 3, 0}},               // centre: the camera's position
      {{540, 1920, 10}, {2, 8, 0}},              // top edge: +5
      {{540, 0, 10}, {2, -2, 0}},                // bottom edge: -5
      {{1080, 960, 10}, {2 + halfWidth, 3, 0}},  // the width follows the aspect ratio
      {{0, 0, 4}, {2 - halfWidth, -2, -6}},      // z is the distance in front
      {{270, 1440, 10}, {2 - halfWidth / 2, 5.5f, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "screen " << c.screen.x << "," << c.screen.y << "," << c.screen.z);
    ExpectNear(cam.ScreenToWorldPoint(c.screen), c.world);
    // The way back is measured in pixels, at 1920 / 10 = 192 per world unit, so rounding weighs
    // more and the tolerance is wider.
    ExpectNear(cam.WorldToScreenPoint(c.world), c.screen, 0.05f);
  }
  EXPECT_FLOAT_EQ(cam.aspect(), 0.5625f);
}

TEST_F(CameraTest, PerspectiveFieldOfViewSixtyAtDistanceTen) {
  Camera& cam = MakeCamera({0, 0, -10}, false);
  cam.fieldOfView = 60;
  const float half = 10.0f * std::tan(30.0f * engine::Mathf::Deg2Rad);  // 5.7735
  ExpectNear(cam.ScreenToWorldPoint({540, 960, 10}), {0, 0, 0});
  ExpectNear(cam.ScreenToWorldPoint({540, 1920, 10}), {0, half, 0});
  ExpectNear(cam.ScreenToWorldPoint({1080, 0, 10}), {half * 0.5625f, -half, 0});
  // Twice as far, the same screen point covers twice as much of the world.
  ExpectNear(cam.ScreenToWorldPoint({540, 1920, 20}), {0, 2 * half, 10});

  ExpectNear(cam.WorldToScreenPoint({0, half, 0}), {540, 1920, 10}, 0.05f);
  // At distance 20 the visible half height is 11.547, so 5.7735 lies halfway from the centre to
  // the top: 960 + 480 = 1440.
  ExpectNear(cam.WorldToScreenPoint({0, half, 10}), {540, 1440, 20}, 0.05f);

  engine::Ray ray = cam.ScreenPointToRay({540, 1920, 0});
  ExpectNear(ray.direction, Vector3(0, half, 10).normalized());
  // The ray starts on the near plane, not at the camera's position, so its height is already
  // scaled by nearClipPlane.
  ExpectNear(ray.origin,
             {0, cam.nearClipPlane * std::tan(30.0f * engine::Mathf::Deg2Rad), -10 + cam.nearClipPlane});
}

TEST_F(CameraTest, ViewportConversionsUseTheViewportRectAndTheCameraTurn) {
  Camera& cam = MakeCamera({0, 0, -10}, true);
  cam.orthographicSize = 4;
  ExpectNear(cam.ScreenToViewportPoint({270, 480, 3}), {0.25f, 0.25f, 3});
  ExpectNear(cam.ViewportToWorldPoint({1, 1, 10}), {4 * 0.5625f, 4, 0});

  // A camera drawing into the right half of the screen.
  cam.rect = {0.5f, 0, 0.5f, 1};
  // The rect spans x 540 to 1080, so 810 maps to (810 - 540) / 540 = 0.5.
  ExpectNear(cam.ScreenToViewportPoint({810, 960, 0}), {0.5f, 0.5f, 0});
  EXPECT_FLOAT_EQ(cam.aspect(), 540.0f / 1920.0f);

  // Turned a quarter counter-clockwise: the top of the screen shows the world's -x.
  cam.rect = {0, 0, 1, 1};
  cam.transform().rotation(Quaternion::Euler(0, 0, 90));
  ExpectNear(cam.ScreenToWorldPoint({540, 1920, 10}), {-4, 0, 0});
  ExpectNear(cam.WorldToScreenPoint({-4, 0, 0}), {540, 1920, 10}, 0.05f);
}

TEST_F(CameraTest, ScreenSizeComesFromTheScreen) {
  engine::Screen::SetSize(1920, 1080);
  Camera& cam = MakeCamera({0, 0, -10}, true);
  cam.orthographicSize = 5;
  ExpectNear(cam.ScreenToWorldPoint({1920, 1080, 10}), {5 * 1920.0f / 1080.0f, 5, 0});
}

TEST_F(CameraTest, MainPrefersAnActiveEnabledCameraTaggedMainCamera) {
  EXPECT_EQ(Camera::main(), nullptr);
  Camera& first = MakeCamera({}, true);
  Camera& tagged = MakeCamera({}, true);
  EXPECT_EQ(Camera::main(), &first);  // nothing tagged: the first active camera
  tagged.gameObject().tag("MainCamera");
  EXPECT_EQ(Camera::main(), &tagged);
  tagged.enabled(false);
  EXPECT_EQ(Camera::main(), &first);
  // Enabled again first, so that the next check depends on the inactive object alone.
  tagged.enabled(true);
  tagged.gameObject().SetActive(false);
  EXPECT_EQ(Camera::main(), &first);
  first.gameObject().SetActive(false);
  EXPECT_EQ(Camera::main(), nullptr);
}

}  // namespace
