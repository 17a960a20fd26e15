// The game scene's world: camera, centre, gun carrier with its guns, end ring, pools, pickups, effects.
//
// Geometry (world units, the centre at the origin, the camera looking at it): the guns sit on a circle of
// kGunRadius around the carrier's centre, the main gun straight below it; the extra guns of each group
// stand evenly around the circle together with the main gun (group 2 opposite it, group 3 at thirds, ...).
// Each gun faces the centre and has its muzzle kMuzzleInset inside. The end ring lies just outside the
// guns, so every enemy passes the guns' line of fire before it can end the game.
//
// The centre's contact area is a core around the release point: bullets retire at its rim, and enemies
// emerge from it already grown to most of their size, so a kill takes aim.
//
// Pool sizes. A bullet flies from its muzzle to the core's rim, kFlight = 3.13 units; at the normal
// 7.5 u/s that takes 0.42 s, so eleven guns at five volleys a second keep at most 23 bullets in flight.
// While the slow-bullet effect runs (1 u/s) a bullet takes 3.13 s, and the same eleven guns would keep 173
// in flight; the pool covers that too, plus one volley (184), so no bullet in flight is ever recycled.
// Enemies are released once a second and fly kEnemyTravel units at 0.4 u/s at the slowest (the slow-enemy
// effect), at most 10.9 s: twelve enemies cover the longest time one can be on the field.
#include "scenes/GameScene.h"

#include "foundation/APIManager.h"
#include "scenes/Ambience.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/Screen.h"
#include "engine/physics/Collider2D.h"
#include "engine/render/Camera.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/SpriteRenderer.h"
#include "game/Bullets.h"
#include "game/CameraShake.h"
#include "game/Enemy.h"
#include "game/GameManager.h"
#include "game/MoveForward.h"
#include "game/MoveToward.h"
#include "game/PowerUp.h"
#include "game/SelfDestroy.h"
#include "game/SlowBulletPowerUp.h"
#include "game/SlowPowerUp.h"
#include "game/TriplePowerUp.h"
#include "scenes/GameSceneParts.h"
#include "scenes/SceneKit.h"
#include "scenes/ScreensBuilder.h"
#include "scenes/art/Art.h"
#include "screens/ThemeChange.h"

namespace rg {

namespace {

using engine::GameObject;
using engine::Vector3;
using namespace field;

constexpr int kGuns = 11;
// The beat rounded to whole volleys a second (0.2 s in float is a hair off, and the value is positive).
constexpr int kVolleysPerSecond =
    static_cast<int>(1 / rules::kFiringBeat + 0.5f);  // NOLINT(bugprone-incorrect-roundings)
constexpr float kFlight = (kGunRadius - kMuzzleInset) - (kCenterRadius + kBulletRadius);
constexpr float kEnemyTravel = kEndRadius - kEnemyRadius * rules::kEnemyFullScale;

constexpr int CeilToInt(float v) {
  const int i = static_cast<int>(v);
  return static_cast<float>(i) < v ? i + 1 : i;
}
constexpr int kBulletPool = CeilToInt(kGuns * kVolleysPerSecond * kFlight / rules::kSlowBulletSpeed) + kGuns;
constexpr int kEnemyPool = CeilToInt(kEnemyTravel / rules::kSlowEnemySpeed) + 1;
static_assert(CeilToInt(kGuns * kVolleysPerSecond * kFlight / rules::kBulletSpeed) <= kBulletPool);

using kit::SpriteObject;

// How wide each world picture is drawn, in world units (heights follow the pictures' aspects).
constexpr float kGunWidth = 0.6f;
constexpr float kCenterWidth = 1.2f;
constexpr float kEndRingWidth = 2 * kEndRadius / art::kEndRingFraction;  // its line on the end zone
constexpr float kPickupWidth = 0.7f;
constexpr float kBulletWidth = 0.24f;
constexpr float kEnemyWidth = 1.0f;  // at scale 1
constexpr float kOverlayWidth = 2 * kViewHalfWidth;

engine::Sprite World(const char* picture, float width) {
  return ArtSprite(picture).Across(width);
}

/// A burst effect, inactive: it plays from the start at every activation.
GameObject& Burst(const std::string& name, int count, float speed, float life, engine::Color color) {
  GameObject& go = GameObject::Create(name);
  auto& ps = go.AddComponent<engine::ParticleSystem>();
  ps.burstCount = count;
  ps.startSpeed = speed;
  ps.startLifetime = life;
  ps.duration = life;
  ps.startColor = color;
  ps.startSize = 0.12f;
  ps.sortingOrder = 20;
  go.SetActive(false);
  return go;
}

}  // namespace

GameObject& BuildBackdrop(const std::string& name, engine::Color color, bool active) {
  GameObject& go = GameObject::Create(name);
  auto& ps = go.AddComponent<engine::ParticleSystem>();
  ps.loop = true;
  ps.duration = 2;
  ps.burstCount = 0;
  ps.rateOverTime = 6;
  ps.startLifetime = 6;
  ps.startSpeed = 0.6f;
  ps.startSize = 0.06f;
  ps.startColor = color;
  ps.sortingOrder = -10;
  go.SetActive(active);
  return go;
}

namespace {

/// A gun at `angle` degrees counter-clockwise from the main gun's place below the centre, facing the
/// centre, with its muzzle as first child.
GameObject& Gun(const std::string& name, engine::Transform& carrier, float angle, bool active) {
  GameObject& go = SpriteObject(name, &carrier, {.sprite = World(art::kGun, kGunWidth), .sortingOrder = 5});
  const engine::Quaternion turn = engine::Quaternion::Euler(0, 0, angle);
  go.transform().localPosition(turn * Vector3{0, -kGunRadius, 0});
  go.transform().localRotation(turn);
  GameObject& muzzle = GameObject::Create("muzzle", &go.transform());
  muzzle.transform().localPosition({0, kMuzzleInset, 0});
  go.SetActive(active);
  return go;
}

// Which colliders can meet: only the pairs that a handler acts on are ever tested. A bullet meets
// enemies, pickups and the centre; an enemy meets bullets and the end ring; two bullets never meet.
namespace contact {
constexpr uint16_t kBullet = 1 << 1;
constexpr uint16_t kEnemy = 1 << 2;
constexpr uint16_t kPickup = 1 << 3;
constexpr uint16_t kCentre = 1 << 4;
constexpr uint16_t kEnd = 1 << 5;

engine::Collider2D& Meets(engine::Collider2D& c, uint16_t category, uint16_t mask) {
  c.categoryBits = category;
  c.maskBits = mask;
  return c;
}
}  // namespace contact

engine::Prefab Pickup(const std::string& name, const char* picture, void (*addKind)(GameObject&)) {
  return engine::Prefab(name, [sprite = World(picture, kPickupWidth), addKind](GameObject& root) {
    auto& sr = root.AddComponent<engine::SpriteRenderer>();
    sr.sprite = sprite;
    sr.sortingOrder = 8;
    auto& collider = root.AddComponent<engine::CircleCollider2D>();
    collider.radius = kPickupRadius;
    contact::Meets(collider, contact::kPickup, contact::kBullet);
    addKind(root);
    root.AddComponent<SelfDestroy>();
  });
}

}  // namespace

void BuildField(GameManager& gm, int fieldLoad) {
  // Camera: the field's centre in the middle of the screen, at least kViewHalfWidth visible either side.
  GameObject& cam = GameObject::Create("Main Camera");
  cam.tag("MainCamera");
  cam.transform().position({0, 0, -10});
  auto& camera = cam.AddComponent<engine::Camera>();
  camera.orthographic = true;
  const float aspectHeight =
      static_cast<float>(engine::Screen::height()) / static_cast<float>(engine::Screen::width());
  camera.orthographicSize = std::max(kViewHalfHeight, kViewHalfWidth * aspectHeight);
  camera.backgroundColor = {0.05f, 0.06f, 0.12f, 1};
  gm.cameraShake = &cam.AddComponent<CameraShake>();
  AddAmbience(engine::Runtime::Current(), camera);  // the cycling background colour

  GameObject& center =
      SpriteObject("Center", nullptr, {.sprite = World(art::kCenter, kCenterWidth), .sortingOrder = 9});
  center.tag("Center");
  auto& centerCollider = center.AddComponent<engine::CircleCollider2D>();
  centerCollider.radius = kCenterRadius;
  contact::Meets(centerCollider, contact::kCentre, contact::kBullet);
  gm.center = center;

  GameObject& end =
      SpriteObject("End", nullptr, {.sprite = World(art::kEndRing, kEndRingWidth), .sortingOrder = 1});
  end.tag("End");
  auto& endCollider = end.AddComponent<engine::EdgeLoopCollider2D>();
  endCollider.MakeCircle(kEndRadius, 96);
  contact::Meets(endCollider, contact::kEnd, contact::kEnemy);

  // The carrier is the controller's own object: its rotation turns every gun.
  engine::Transform& carrier = gm.transform();
  gm.gun = Gun("gun", carrier, 0, true);
  gm.player2_1 = Gun("player2_1", carrier, 180, false);
  gm.player3_1 = Gun("player3_1", carrier, 120, false);
  gm.player3_2 = Gun("player3_2", carrier, 240, false);
  gm.player4_1 = Gun("player4_1", carrier, 90, false);
  gm.player4_2 = Gun("player4_2", carrier, 180, false);
  gm.player4_3 = Gun("player4_3", carrier, 270, false);
  gm.player5_1 = Gun("player5_1", carrier, 72, false);
  gm.player5_2 = Gun("player5_2", carrier, 144, false);
  gm.player5_3 = Gun("player5_3", carrier, 216, false);
  gm.player5_4 = Gun("player5_4", carrier, 288, false);

  GameObject& pickups = GameObject::Create("powerupParent");
  gm.powerupParent = pickups;
  // The spawner rides on the controller's object, so it starts with the game and always finds the controller.
  GameObject& spawnerObject = GameObject::Create("PowerUp", &carrier);
  auto& spawner = spawnerObject.AddComponent<PowerUp>();
  spawner.slowPowerup =
      Pickup("slowPowerup", art::kPowerupSlow, [](GameObject& g) { g.AddComponent<SlowPowerUp>(); });
  spawner.triplePowerup =
      Pickup("triplePowerup", art::kPowerupTriple, [](GameObject& g) { g.AddComponent<TriplePowerUp>(); });
  spawner.slowBulletPowerup = Pickup("slowBulletPowerup", art::kPowerupSlowBullet,
                                     [](GameObject& g) { g.AddComponent<SlowBulletPowerUp>(); });
  spawner.origin = Vector3::zero();
  spawner.radius = kPickupCircle;

  GameObject& bulletHolder = GameObject::Create("bullets");
  gm.bulletsPerGun = fieldLoad;
  gm.enemiesPerBeat = fieldLoad;
  for (int i = 0; i < kBulletPool * fieldLoad; ++i) {
    GameObject& b = SpriteObject("bullet", &bulletHolder.transform(),
                                 {.sprite = World(art::kBullet, kBulletWidth), .sortingOrder = 6});
    b.tag("Player");
    auto& bulletCollider = b.AddComponent<engine::CircleCollider2D>();
    bulletCollider.radius = kBulletRadius;
    contact::Meets(bulletCollider, contact::kBullet, contact::kEnemy | contact::kPickup | contact::kCentre);
    b.AddComponent<MoveToward>().target = &center.transform();
    b.AddComponent<Bullets>();
    b.SetActive(false);
    gm.bullets.emplace_back(b);
  }

  GameObject& enemyHolder = GameObject::Create("enemies");
  for (int i = 0; i < kEnemyPool * fieldLoad; ++i) {
    GameObject& e = GameObject::Create("enemy", &enemyHolder.transform());
    e.tag("Enemy");
    auto& enemyCollider = e.AddComponent<engine::CircleCollider2D>();
    enemyCollider.radius = kEnemyRadius;
    contact::Meets(enemyCollider, contact::kEnemy, contact::kBullet | contact::kEnd);
    e.AddComponent<MoveForward>();
    e.AddComponent<Enemy>();
    // Two pictures, one per theme; ThemeChange shows the stored theme's at every release.
    GameObject& pic0 = SpriteObject("imgEnemy0", &e.transform(),
                                    {.sprite = World(art::kEnemyTheme0, kEnemyWidth), .sortingOrder = 7});
    GameObject& pic1 = SpriteObject("imgEnemy1", &e.transform(),
                                    {.sprite = World(art::kEnemyTheme1, kEnemyWidth), .sortingOrder = 7});
    pic1.SetActive(false);
    auto& theme = e.AddComponent<ThemeChange>();
    theme.imgEnemy0 = pic0;
    theme.imgEnemy1 = pic1;
    e.SetActive(false);
    gm.enemy.emplace_back(e);
  }

  // The effects' overlays glow over the field, across its visible width.
  const engine::Color overlay{1, 1, 1, 0.8f};
  gm.slowEffect = SpriteObject("slowEffect", nullptr,
                               {.sprite = World(art::kSlowEffect, kOverlayWidth),
                                .sortingOrder = 2,
                                .color = overlay,
                                .additive = true});
  gm.slowEffect->SetActive(false);
  gm.tripleEffect = SpriteObject("tripleEffect", nullptr,
                                 {.sprite = World(art::kTripleEffect, kOverlayWidth),
                                  .sortingOrder = 2,
                                  .color = overlay,
                                  .additive = true});
  gm.tripleEffect->SetActive(false);

  gm.bulletHitEffect = Burst("bulletHitEffect", 12, 2.5f, 0.3f, {1, 0.9f, 0.5f, 1});
  gm.gameEndEffect = Burst("gameEndEffect", 60, 4, 1.0f, {1, 0.3f, 0.2f, 1});
  gm.gamePlayPartcleEffect = BuildBackdrop("gamePlayPartcleEffect", {0.6f, 0.8f, 1, 0.5f}, false);
  gm.bulletSpeed = rules::kBulletSpeed;  // the speed the slow-bullet effect restores
}

void BuildGameScene(engine::Runtime& rt, int fieldLoad) {
  BuildSurvivingManagers(rt);
  // The controller's object is inactive until a game is armed; its activation applies the level chosen
  // in the menu.
  GameObject& controller = GameObject::Create("gameManager");
  auto& gm = controller.AddComponent<GameManager>();
  controller.SetActive(false);
  BuildField(gm, fieldLoad);
  BuildCanvases(gm);
  // The toolbox's API samples answer their key chords (left Shift + C, left Shift + B) during play.
  GameObject::Create("APIManager").AddComponent<APIManager>();
}

}  // namespace rg
