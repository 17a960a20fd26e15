// The sandbox's cameras, played through the engine's input: the map camera's pan and zoom bounds, the
// pinch's first frame and its hand-back to the dragging finger, and the follow camera over the player
// that the virtual joystick drives.
#include <gtest/gtest.h>

#include <string>

#include "engine/GameObject.h"
#include "engine/Input.h"
#include "engine/render/Camera.h"
#include "engine/render/Pictures.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "game/VJHandler.h"
#include "scenes/SandboxScene.h"
#include "screens/camera/CameraHandler.h"
#include "support/GameHarness.h"

namespace {

using engine::InputEventType;
using engine::Vector3;
using testsupport::GameHarness;

constexpr float kMapY = rg::sandbox::kMapCentreY;
using Handler = rg::CameraHandler;
constexpr float kMinX = Handler::BoundsX[0], kMaxX = Handler::BoundsX[1];
constexpr float kNearZ = Handler::BoundsZ[1], kFarZ = Handler::BoundsZ[0];
constexpr float kNarrowest = Handler::ZoomBounds[0], kWidest = Handler::ZoomBounds[1];
constexpr float kStartFov = 60;  // the sandbox's cameras
/// World units panned by a drag of `pixels` along a screen side of `side` pixels.
constexpr float Pan(float pixels, float side) {
  return pixels / side * Handler::PanSpeed;
}

class SandboxCameras : public ::testing::Test {
 protected:
  SandboxCameras() { h.RunFrames(2); }

  engine::GameObject& Object(const std::string& name) {
    engine::GameObject* go = h.rt().FindObject(name, true);
    EXPECT_NE(go, nullptr) << name;
    return *go;
  }
  Vector3 MapPosition() { return Object("MapCamera").transform().position(); }
  float Fov(const std::string& camera) { return Object(camera).GetComponent<engine::Camera>()->fieldOfView; }
  void Send(engine::InputEvent e) {
    engine::InstallInput(h.rt()).Enqueue(e);
    h.RunFrames(1);
  }
  void Wheel(float amount) { Send({.type = InputEventType::Wheel, .wheel = amount}); }
  void Finger(InputEventType type, int finger, float x, float y) {
    Send({.type = type, .fingerId = finger, .position = {x, y}});
  }

  GameHarness h{{.scene = "sandbox"}};
};

TEST_F(SandboxCameras, DraggingPansTheMapCameraWithinItsBounds) {
  EXPECT_EQ(MapPosition(), (Vector3{0, kMapY, -10}));
  struct Step {
    float x1, y1, x2, y2;
    float x, z;  // where the camera is afterwards
  };
  // PanSpeed world units per full screen width (1080 px) or height (1920 px), opposite to the drag.
  const float x1 = -Pan(54, 1080), z1 = -10 - Pan(96, 1920);
  const Step steps[] = {
      {540, 960, 594, 960, x1, -10},       // a twentieth of the width to the right
      {540, 960, 540, 1056, x1, z1},       // a twentieth of the height up: world z
      {1080, 960, 0, 960, kMaxX, z1},      // right to left: a full pan, stopped at the bound
      {0, 960, 1080, 960, kMinX, z1},      // left edge to right edge: stopped at the other bound
      {540, 0, 540, 1920, kMinX, kFarZ},   // full height up: stopped at the far bound
      {540, 1920, 540, 0, kMinX, kNearZ},  // full height down: stopped at the near bound
  };
  for (const Step& s : steps) {
    h.Drag(s.x1, s.y1, s.x2, s.y2, 0.1);
    const Vector3 p = MapPosition();
    EXPECT_NEAR(p.x, s.x, 1e-4) << s.x1 << "," << s.y1 << " -> " << s.x2 << "," << s.y2;
    EXPECT_NEAR(p.z, s.z, 1e-4) << s.x1 << "," << s.y1 << " -> " << s.x2 << "," << s.y2;
    EXPECT_EQ(p.y, kMapY);
  }
}

TEST_F(SandboxCameras, TheWheelNarrowsTheMapViewWithinItsZoomBounds) {
  EXPECT_EQ(Fov("MapCamera"), kStartFov);
  Wheel(4);  // a positive value narrows
  EXPECT_NEAR(Fov("MapCamera"), kStartFov - 4 * Handler::ZoomSpeedMouse, 1e-4);
  Wheel(-200);
  EXPECT_EQ(Fov("MapCamera"), kWidest);
  h.RunFrames(3);  // no wheel: untouched
  EXPECT_EQ(Fov("MapCamera"), kWidest);
  Wheel(200);
  EXPECT_EQ(Fov("MapCamera"), kNarrowest);
}

TEST_F(SandboxCameras, APinchStartsWithARecordingFrameAndHandsBackToTheDraggingFinger) {
  engine::InstallInput(h.rt()).SetTouchSupported(true);
  Finger(InputEventType::TouchDown, 0, 300, 960);
  Finger(InputEventType::TouchMove, 0, 354, 960);  // 54 px right: toward -x
  const float x1 = -Pan(54, 1080);
  EXPECT_NEAR(MapPosition().x, x1, 1e-4);

  Finger(InputEventType::TouchDown, 1, 700, 960);  // the pinch's first frame only records the fingers
  EXPECT_NEAR(MapPosition().x, x1, 1e-4);
  EXPECT_EQ(Fov("MapCamera"), kStartFov);

  // Both fingers move: the distance grows from 346 to 420 px; no panning.
  const float pinched = kStartFov - (420 - 346) * Handler::ZoomSpeedTouch;
  engine::InstallInput(h.rt()).Enqueue(
      {.type = InputEventType::TouchMove, .fingerId = 0, .position = {380, 960}});
  Finger(InputEventType::TouchMove, 1, 800, 960);
  EXPECT_NEAR(Fov("MapCamera"), pinched, 1e-3);
  EXPECT_NEAR(MapPosition().x, x1, 1e-4);

  Finger(InputEventType::TouchUp, 1, 800, 960);
  h.RunFrames(1);
  // The remaining finger is the one that began the drag: it pans from where the drag stood before the
  // pinch (354), not from where the finger went during it (380): 80 px more to the right.
  Finger(InputEventType::TouchMove, 0, 434, 960);
  EXPECT_NEAR(MapPosition().x, x1 - Pan(80, 1080), 1e-4);
  EXPECT_NEAR(Fov("MapCamera"), pinched, 1e-3);

  // A pinch left by the dragging finger: the other one does not pan.
  Finger(InputEventType::TouchDown, 1, 700, 960);
  Finger(InputEventType::TouchUp, 0, 434, 960);
  h.RunFrames(1);
  const float x = MapPosition().x;
  Finger(InputEventType::TouchMove, 1, 900, 960);
  EXPECT_EQ(MapPosition().x, x);
}

TEST_F(SandboxCameras, TheFollowCameraTracksThePlayerTheJoystickDrives) {
  h.Click("btnSwitchCamera");
  EXPECT_FALSE(Object("MapCamera").activeInHierarchy());
  ASSERT_TRUE(Object("FollowCamera").activeInHierarchy());
  EXPECT_EQ(engine::Camera::main(h.rt()), Object("FollowCamera").GetComponent<engine::Camera>());

  engine::GameObject& stickObject = Object("jsMovement");
  const rg::VJHandler& stick = *stickObject.GetComponent<rg::VJHandler>();
  const engine::Rect base = stickObject.GetComponent<engine::ui::RectTransform>()->ScreenRect();
  engine::Transform& player = Object("player").transform();
  engine::Transform& camera = Object("FollowCamera").transform();

  h.Down(base.center().x, base.center().y);
  EXPECT_NEAR(stick.InputDirection.magnitude(), 0, 1e-4);
  h.Move(base.xMax() + 500, base.center().y);  // dragged past the rim: full deflection to the right
  EXPECT_NEAR(stick.InputDirection.x, 1, 1e-5);
  EXPECT_NEAR(stick.InputDirection.y, 0, 1e-5);
  const Vector3 start = player.position();
  h.RunFrames(10);  // 5 pixels a frame
  EXPECT_NEAR(player.position().x, start.x + 50, 1e-3);
  EXPECT_EQ(player.position().y, start.y);
  EXPECT_EQ(camera.position(), (player.position() + Vector3{0, 0, -700}));

  h.Up(base.xMax() + 500, base.center().y);
  EXPECT_EQ(stick.InputDirection, Vector3::zero());
  const Vector3 rest = player.position();
  h.RunFrames(5);
  EXPECT_EQ(player.position(), rest);

  // The follow camera's zoom reads the wheel the other way round: a positive value widens the view.
  Wheel(0.1f);
  EXPECT_NEAR(Fov("FollowCamera"), kStartFov + 1.5f, 1e-4);  // the follow zoom's 15 degrees a unit
  EXPECT_EQ(Fov("MapCamera"), kStartFov);                    // hidden, so it took no input
}

}  // namespace
