// The sandbox scene. World: the map grid (4-unit tiles around y = kMapCentreY, z = 0) under the map
// camera, and the pixel arena (tiles over the screen's size in world units, z = 0) with the player
// under the follow camera. UI: one canvas fitted to the safe area, with the buttons along the top and
// the joystick in the lower-left corner; the message panel comes with the surviving managers.
#include "scenes/SandboxScene.h"

#include <cmath>
#include <string>

#include "engine/Debug.h"
#include "engine/GameObject.h"
#include "engine/Screen.h"
#include "engine/render/Camera.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "foundation/Utility.h"
#include "game/MovePlayers.h"
#include "game/VJHandler.h"
#include "scenes/SafeAreaFitting.h"
#include "scenes/SceneKit.h"
#include "scenes/ScreensBuilder.h"
#include "scenes/art/Art.h"
#include "scenes/art/SandboxArt.h"
#include "screens/UIManager.h"
#include "screens/camera/CameraFollow.h"
#include "screens/camera/CameraHandler.h"
#include "screens/camera/ZoomBehaviour.h"

namespace rg {

/// The sandbox's buttons: the two cameras, the message panel and the toolbox demonstration.
class SandboxControls : public engine::Component {
 public:
  engine::Ref<engine::GameObject> mapCamera;
  engine::Ref<engine::GameObject> followCamera;
  engine::Ref<engine::ui::Text> txtCameraMode;
  engine::Ref<engine::ui::Text> txtToolboxTimer;
  engine::Ref<engine::Transform> toolboxMarker;

  void OnShowMessageButtonTap();
  void OnShowQuestionButtonTap();
  void OnSwitchCameraButtonTap();
  void OnToolboxButtonTap();

 private:
  bool markerAway = false;
};

namespace {

using engine::Color;
using engine::GameObject;
using engine::Vector2;
using engine::Vector3;
using kit::Box;

constexpr const char* kMapHint = "Map: drag to pan, pinch or wheel to zoom";
constexpr const char* kFollowHint = "Follow: steer with the stick";

// The map grid: 11 x 9 tiles of 4 units, wide enough for the farthest, widest view of the map camera
// (18 units away at 85 degrees: 16.5 units up and down, 9.3 to the sides on a portrait screen).
constexpr float kMapTile = 4;
constexpr int kMapColumns = 11;
constexpr int kMapRows = 9;
constexpr float kMapLeft = -24;  // the grid's left edge; it spans -24..20 in x
constexpr Vector3 kMapCameraStart{0, sandbox::kMapCentreY, -10};
constexpr Vector3 kMarkerHome{0, sandbox::kMapCentreY, 0};
constexpr Vector3 kMarkerAway{4, sandbox::kMapCentreY + 4, 0};
constexpr float kToolboxSeconds = 1;
constexpr int kToolboxCountdown = 5;

// The arena: six tiles across the screen's width; the follow camera shows about four of them.
constexpr int kArenaColumns = 6;
constexpr Vector3 kFollowOffset{0, 0, -700};
constexpr float kPlayerSize = 120;  // world units = pixels in the arena
constexpr float kMarkerSize = 2;    // the toolbox's marker, world units across

const Color kBackground{0.03f, 0.04f, 0.1f, 1};
const Color kMapTint0{0.25f, 0.92f, 1.0f, 0.8f};
const Color kMapTint1{0.3f, 0.62f, 1.0f, 0.55f};
const Color kArenaTint0{0.72f, 0.4f, 1.0f, 0.8f};
const Color kArenaTint1{1.0f, 0.25f, 0.78f, 0.5f};

GameObject& SpriteObject(const std::string& name, Vector3 position, const kit::SpriteDef& def) {
  GameObject& go = kit::SpriteObject(name, nullptr, def);
  go.transform().position(position);
  return go;
}

GameObject& PerspectiveCamera(const std::string& name, Vector3 position, float farClip) {
  GameObject& go = GameObject::Create(name);
  go.tag("MainCamera");
  go.transform().position(position);
  auto& camera = go.AddComponent<engine::Camera>();
  camera.orthographic = false;
  camera.fieldOfView = 60;
  camera.farClipPlane = farClip;
  camera.backgroundColor = kBackground;
  return go;
}

/// The map grid, the toolbox's marker and the map camera; returns the camera's object.
GameObject& BuildMap(SandboxControls& controls) {
  const engine::Sprite tile = ArtSprite(art::kGridTile).Across(kMapTile);
  for (int row = 0; row < kMapRows; ++row) {
    for (int column = 0; column < kMapColumns; ++column) {
      const Vector3 centre{
          kMapLeft + (static_cast<float>(column) + 0.5f) * kMapTile,
          sandbox::kMapCentreY + (static_cast<float>(row) - (kMapRows - 1) * 0.5f) * kMapTile, 0};
      SpriteObject("mapTile", centre,
                   {.sprite = tile, .color = (row + column) % 2 == 0 ? kMapTint0 : kMapTint1});
    }
  }
  GameObject& marker =
      SpriteObject("toolboxMarker", kMarkerHome,
                   {.sprite = ArtSprite(art::kPowerupTriple).Across(kMarkerSize), .sortingOrder = 1});
  controls.toolboxMarker = &marker.transform();

  GameObject& camera = PerspectiveCamera("MapCamera", kMapCameraStart, 1000);
  camera.AddComponent<CameraHandler>();
  return camera;
}

/// The pixel arena, the player and the follow camera (hidden); returns the camera's object.
GameObject& BuildArena(const engine::Ref<VJHandler>& stick) {
  const float width = static_cast<float>(engine::Screen::width());
  const float height = static_cast<float>(engine::Screen::height());
  const float size = width / kArenaColumns;
  const engine::Sprite tile = ArtSprite(art::kGridTile).Across(size);
  const int rows = static_cast<int>(std::ceil(height / size));
  for (int row = 0; row < rows; ++row) {
    for (int column = 0; column < kArenaColumns; ++column) {
      const Vector3 centre{(static_cast<float>(column) + 0.5f) * size,
                           (static_cast<float>(row) + 0.5f) * size, 0};
      SpriteObject("arenaTile", centre,
                   {.sprite = tile, .color = (row + column) % 2 == 0 ? kArenaTint0 : kArenaTint1});
    }
  }
  GameObject& player =
      SpriteObject("player", {width / 2, height / 2, 0},
                   {.sprite = ArtSprite(art::kCenter).Across(kPlayerSize), .sortingOrder = 2});
  player.AddComponent<MovePlayers>().jsMovement = stick;

  GameObject& camera = PerspectiveCamera("FollowCamera", player.transform().position() + kFollowOffset, 2000);
  auto& follow = camera.AddComponent<CameraFollow>();
  follow.player = &player.transform();
  follow.offset = kFollowOffset;
  camera.AddComponent<ZoomBehaviour>();
  camera.SetActive(false);
  return camera;
}

/// The joystick in the lower-left corner: the base takes the pointer, the knob (its first child) not.
engine::Ref<VJHandler> BuildJoystick(engine::Transform* parent) {
  // Pivot on the lower-left corner: the stick's deflection spans -1..1 across the base.
  GameObject& base = kit::Node("jsMovement", parent,
                               {.anchorMin = kit::kBottomLeft,
                                .anchorMax = kit::kBottomLeft,
                                .position = {60, 60},
                                .size = {360, 360},
                                .pivot = {0, 0}});
  kit::AddImage(base, ArtSprite(art::kJoystickBase), Color::white());
  GameObject& knob = kit::Node("joystick", &base.transform(), kit::Centered({0, 0}, {150, 150}));
  kit::AddImage(knob, ArtSprite(art::kJoystickKnob), Color::white()).raycastTarget(false);
  return base.AddComponent<VJHandler>();
}

void BuildCanvas(SandboxControls& controls, engine::Ref<VJHandler>& stick) {
  GameObject& canvas = kit::RootCanvas("CanvasSandbox");
  engine::Transform* c = &canvas.transform();
  engine::Ref<SandboxControls> self(controls);
  const engine::Sprite button = ArtSprite(art::kButton);
  auto top = [](Vector2 position, Vector2 size) {
    return Box{.anchorMin = {0.5f, 1}, .anchorMax = {0.5f, 1}, .position = position, .size = size};
  };
  controls.txtCameraMode = kit::Label("txtCameraMode", c, top({0, -90}, {960, 100}), kMapHint, 44);
  kit::MakeButton("btnShowMessage", c, top({-230, -230}, {420, 140}), button, "Message",
                  [self] { self->OnShowMessageButtonTap(); });
  kit::MakeButton("btnShowQuestion", c, top({230, -230}, {420, 140}), button, "Question",
                  [self] { self->OnShowQuestionButtonTap(); });
  kit::MakeButton("btnSwitchCamera", c, top({-230, -390}, {420, 140}), button, "Camera",
                  [self] { self->OnSwitchCameraButtonTap(); });
  kit::MakeButton("btnToolbox", c, top({230, -390}, {420, 140}), button, "Toolbox",
                  [self] { self->OnToolboxButtonTap(); });
  controls.txtToolboxTimer = kit::Label("txtToolboxTimer", c, top({0, -540}, {400, 120}), "", 80);
  stick = BuildJoystick(c);
  FitCanvasToSafeArea(canvas);
}

}  // namespace

void SandboxControls::OnShowMessageButtonTap() {
  UIManager::Instance->DisplayMessagePanel(sandbox::kMessageText,
                                           [] { engine::Debug::Log(sandbox::kLogMessageOk); });
}

void SandboxControls::OnShowQuestionButtonTap() {
  UIManager::Instance->DisplayConfirmationPanel(
      sandbox::kQuestionText, [] { engine::Debug::Log(sandbox::kLogQuestionYes); },
      [] { engine::Debug::Log(sandbox::kLogQuestionNo); });
}

void SandboxControls::OnSwitchCameraButtonTap() {
  const bool follow = !followCamera->activeSelf();
  mapCamera->SetActive(!follow);
  followCamera->SetActive(follow);
  txtCameraMode->text(follow ? kFollowHint : kMapHint);
  engine::Debug::Log(follow ? "Sandbox camera: follow" : "Sandbox camera: map");
}

void SandboxControls::OnToolboxButtonTap() {
  Utility* utility = Utility::Instance();
  if (!utility) {
    engine::Debug::LogWarning("Sandbox toolbox: the Utility is gone for this run; nothing moves");
    return;
  }
  markerAway = !markerAway;
  utility->MoveObject(*toolboxMarker, markerAway ? kMarkerAway : kMarkerHome, kToolboxSeconds);
  utility->ScaleObject(toolboxMarker->gameObject(), kToolboxSeconds,
                       markerAway ? Vector3{2, 2, 1} : Vector3::one());
  utility->StartCountdownTimer(*txtToolboxTimer, kToolboxCountdown);
}

void BuildSandboxScene(engine::Runtime& rt) {
  RegisterSandboxArt();
  BuildSurvivingManagers(rt);
  GameObject& controlsObject = GameObject::Create("sandboxControls");
  SandboxControls& controls = controlsObject.AddComponent<SandboxControls>();
  engine::Ref<VJHandler> stick;
  BuildCanvas(controls, stick);
  controls.mapCamera = BuildMap(controls);
  controls.followCamera = BuildArena(stick);
}

}  // namespace rg
