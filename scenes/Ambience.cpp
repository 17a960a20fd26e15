// The ambient parts of the scenes. The background is a world sprite (the UI is drawn over the world),
// tinted by the colour cycle. The menu's decorations are UI objects placed in the menu's 1080x1920
// reference units: clouds and balloons live in a container scaled up by kDriftScale, so that the
// fixed bounds where they wrap (x ±750, y ±1000 in their parent's units) lie beyond the screen's edges
// with the whole picture, also on taller and wider screens than the reference.
#include "scenes/Ambience.h"

#include <algorithm>
#include <iterator>
#include <string>

#include "engine/render/Camera.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/ui/Image.h"
#include "scenes/SceneKit.h"
#include "scenes/art/Art.h"
#include "scenes/art/PictureNames.h"
#include "screens/EnableDisable.h"
#include "screens/LerpedColor.h"
#include "screens/ambience/BalloonUp.h"
#include "screens/ambience/BirdPanel.h"
#include "screens/ambience/MovingPlatform.h"
#include "screens/ambience/Rotator.h"

namespace rg {

namespace {

using engine::Color;
using engine::GameObject;
using engine::Vector2;
using kit::Centered;

constexpr int kBackgroundOrder = -100;  // behind every other world picture
constexpr float kBackgroundDepth = 20;  // in front of the camera, behind the field (z 0)
constexpr float kDriftScale = 1.3f;

/// The background cycle: dark tints over the light-centred backdrop picture, so the neon stays bright.
const Color kBackgroundColors[] = {
    {0.13f, 0.18f, 0.40f, 1},  // night blue
    {0.26f, 0.13f, 0.38f, 1},  // violet
    {0.07f, 0.26f, 0.33f, 1},  // deep teal
    {0.32f, 0.11f, 0.24f, 1},  // wine
};

struct Drifter {
  const char* name;
  Vector2 position;  // in the drift container's units
  Color tint;
};

const Drifter kClouds[] = {
    {"cloud0", {-480, 560}, {1, 1, 1, 0.22f}},
    {"cloud1", {220, 300}, {1, 1, 1, 0.16f}},
    {"cloud2", {-120, -380}, {1, 1, 1, 0.18f}},
    {"cloud3", {560, -620}, {1, 1, 1, 0.14f}},
};
const Vector2 kCloudSize{300, 150};

const Drifter kBalloons[] = {
    {"balloon0", {-330, -900}, {1, 1, 1, 0.6f}},
    {"balloon1", {330, -200}, {0.5f, 1, 1, 0.6f}},
    {"balloon2", {120, 500}, {1, 1, 0.4f, 0.55f}},
};
const Vector2 kBalloonSize{100, 200};

/// Where the bird perches: on the level arrow, the play button, a theme button, the title (anchored to
/// the top like the title), and one spot in mid-flight.
struct Perch {
  const char* name;
  kit::Box box;
  float tilt;  // degrees
};
const Perch kPerches[] = {
    {"birdSpot0", Centered({400, 372}, {10, 10}), 0},
    {"birdSpot1", Centered({-180, 96}, {10, 10}), 0},
    {"birdSpot2", Centered({200, -444}, {10, 10}), 0},
    {"birdSpot3",
     {.anchorMin = {0.5f, 1}, .anchorMax = {0.5f, 1}, .position = {300, -190}, .size = {10, 10}},
     0},
    {"birdSpot4", Centered({-340, 560}, {10, 10}), 12},
};
const Vector2 kBirdSize{150, 75};

engine::ui::Image& Decoration(GameObject& go, const char* picture, Color tint) {
  engine::ui::Image& image = kit::AddImage(go, ArtSprite(picture), tint);
  image.raycastTarget(false);
  return image;
}

void AddDrifters(engine::Transform& container) {
  for (const Drifter& d : kClouds) {
    GameObject& go = kit::Node(d.name, &container, Centered(d.position, kCloudSize));
    Decoration(go, art::kCloud, d.tint);
    go.AddComponent<BalloonUp>().isCloud = true;
  }
  for (const Drifter& d : kBalloons) {
    GameObject& go = kit::Node(d.name, &container, Centered(d.position, kBalloonSize));
    Decoration(go, art::kBalloon, d.tint);
    go.AddComponent<BalloonUp>().isCloud = false;
  }
}

void AddBird(engine::Transform& menu) {
  GameObject& panel = kit::Node("birdPanel", &menu, kit::Stretch());
  BirdPanel& birds = panel.AddComponent<BirdPanel>();
  for (const Perch& p : kPerches) {
    GameObject& spot = kit::Node(p.name, &panel.transform(), p.box);
    spot.transform().localEulerAngles({0, 0, p.tilt});
    birds.pos.emplace_back(spot.transform());
  }
  GameObject& bird = kit::Node("bird", &panel.transform(), Centered({0, 0}, kBirdSize));
  Decoration(bird, art::kBird, Color::white());
  birds.bird = bird.transform();
  panel.transform().SetAsFirstSibling();
}

/// The title floats up and down a little, with a sparkle spinning at each end.
void AddTitleMotion(engine::Transform& title) {
  title.gameObject().AddComponent<MovingPlatform>();  // vertical, 9 px/s, 10 px either way
  struct Sparkle {
    const char* name;
    Vector2 position;
    float size;
    float degreesPerFrame;
  };
  const Sparkle sparkles[] = {{"titleSpark0", {-470, 40}, 90, 1.5f}, {"titleSpark1", {470, 20}, 70, -2.0f}};
  for (const Sparkle& s : sparkles) {
    GameObject& go = kit::Node(s.name, &title, Centered(s.position, {s.size, s.size}));
    Decoration(go, art::kSpark, {0.6f, 0.95f, 1, 0.9f});
    go.AddComponent<Rotator>().zForceDirection = s.degreesPerFrame;
  }
}

/// A ring of sparks bursting from the field's centre; restarted by the menu every few seconds.
GameObject& AddPulse(engine::Runtime& rt) {
  GameObject& go = rt.CreateObject("menuPulse");
  auto& ps = go.AddComponent<engine::ParticleSystem>();
  ps.burstCount = 28;
  ps.startSpeed = 3.5f;
  ps.startLifetime = 1.1f;
  ps.duration = 1.1f;
  ps.startSize = 0.1f;
  ps.startColor = {0.4f, 0.9f, 1, 0.8f};
  ps.sortingOrder = 3;  // over the end ring, under the centre
  go.SetActive(false);
  return go;
}

}  // namespace

engine::Ref<LerpedColor> AddAmbience(engine::Runtime& rt, engine::Camera& camera) {
  GameObject& go = rt.CreateObject("bgImg", &camera.transform());
  go.transform().localPosition({0, 0, kBackgroundDepth});
  auto& sprite = go.AddComponent<engine::SpriteRenderer>();
  sprite.sprite = ArtSprite(art::kBackground);
  sprite.sortingOrder = kBackgroundOrder;
  // Cover the camera's view whatever the screen's aspect: the larger of the two fitting scales.
  const Vector2 picture = sprite.size();
  const float viewHeight = 2 * camera.orthographicSize;
  const float viewWidth = viewHeight * camera.aspect();
  const float scale = std::max(viewHeight / picture.y, viewWidth / picture.x);
  go.transform().localScale({scale, scale, 1});

  LerpedColor& cycle = go.AddComponent<LerpedColor>();
  cycle.bgImg = sprite;
  cycle.color.assign(std::begin(kBackgroundColors), std::end(kBackgroundColors));
  return cycle;
}

void AddMenuAmbience(engine::Runtime& rt, engine::GameObject& panelMenu) {
  engine::Transform& menu = panelMenu.transform();
  if (engine::Transform* title = menu.Find("txtTitle")) AddTitleMotion(*title);
  AddBird(menu);

  GameObject& drift = kit::Node("menuAmbience", &menu, kit::Stretch());
  drift.transform().localScale({kDriftScale, kDriftScale, 1});
  AddDrifters(drift.transform());
  EnableDisable& pulse = drift.AddComponent<EnableDisable>();
  pulse.objToOnOff = AddPulse(rt);
  drift.transform().SetAsFirstSibling();  // behind the bird and every widget
}

}  // namespace rg
