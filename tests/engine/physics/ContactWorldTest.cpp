#include "engine/physics/ContactWorld.h"

#include <box2d/box2d.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <ostream>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace engine::physics {
namespace {

using KeyPairs = std::vector<std::pair<uint64_t, uint64_t>>;

constexpr float kDt = 0.02f;  // the physics step
constexpr float kPi = std::numbers::pi_v<float>;
constexpr Vec2f kOne{1, 1};
constexpr float kSkin = 0.01f;  // Box2D's polygon radius on edges and boxes

ShapeDef Circle(float radius) {
  return ShapeDef{.kind = ShapeKind::Circle, .radius = radius};
}

ShapeDef Box(Vec2f size, Vec2f offset = {}) {
  return ShapeDef{.kind = ShapeKind::Box, .size = size, .offset = offset};
}

// A regular polygon outline with a vertex on the +x axis.
ShapeDef Ring(float radius, int sides = 64) {
  ShapeDef ring{.kind = ShapeKind::Loop};
  for (int i = 0; i < sides; ++i) {
    const float a = 2.0f * kPi * static_cast<float>(i) / static_cast<float>(sides);
    ring.points.push_back({radius * std::cos(a), radius * std::sin(a)});
  }
  return ring;
}

Vec2f Along(float angle, float distance) {
  return {distance * std::cos(angle), distance * std::sin(angle)};
}

KeyPairs Pairs(const std::vector<Contact>& begins) {
  KeyPairs pairs;
  for (const Contact& c : begins) pairs.emplace_back(c.keyA, c.keyB);
  return pairs;
}

// Moves a body in a straight line by SetPose, one step each, and returns the begins of every step.
std::vector<KeyPairs> Fly(ContactWorld& world, BodyId mover, Vec2f from, Vec2f to, int steps) {
  std::vector<KeyPairs> perStep;
  for (int i = 1; i <= steps; ++i) {
    const float t = static_cast<float>(i) / static_cast<float>(steps);
    world.SetPose(mover, {from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t}, 0, kOne);
    world.Step(kDt);
    perStep.push_back(Pairs(world.Begins()));
  }
  return perStep;
}

size_t Total(const std::vector<KeyPairs>& perStep) {
  size_t n = 0;
  for (const KeyPairs& p : perStep) n += p.size();
  return n;
}

// A crowd of bullets on one enemy, every shape overlapping every other: with the bullets' filter
// excluding each other, only the bullet-enemy pairs reach the narrow phase and begin, also while they move.
TEST(ContactWorld, FilteredPairsAreNeverTested) {
  constexpr uint16_t kBullet = 1 << 1, kEnemy = 1 << 2;
  constexpr int kBullets = 12;
  struct Case {
    const char* name;
    ContactFilter bullet;
    size_t tested;  // pairs the narrow phase sees
    size_t begins;
  };
  const Case cases[] = {
      {"no filter", {}, kBullets * (kBullets + 1) / 2, kBullets * (kBullets + 1) / 2},
      {"bullets ignore bullets", {.category = kBullet, .mask = kEnemy}, kBullets, kBullets},
      {"bullets ignore everything", {.category = kBullet, .mask = 0}, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ContactWorld world;
    world.Add(Circle(0.5f), 1000, {0, 0}, 0, kOne,
              {.category = kEnemy, .mask = kBullet | 1});  // and the default category
    std::vector<BodyId> bullets;
    for (int i = 0; i < kBullets; ++i)
      bullets.push_back(world.Add(Circle(0.2f), 1 + i, {0.01f * i, 0}, 0, kOne, c.bullet));
    world.Step(kDt);
    EXPECT_EQ(world.PairsTested(), c.tested);
    EXPECT_EQ(world.Begins().size(), c.begins);
    for (const Contact& contact : world.Begins())
      EXPECT_TRUE(c.bullet.mask == 0xFFFF || contact.keyB == 1000);
    // Moving (swept) bullets take the same road.
    for (int i = 0; i < kBullets; ++i) world.SetPose(bullets[i], {0.01f * i, 0.05f}, 0, kOne);
    world.Step(kDt);
    EXPECT_EQ(world.PairsTested(), c.tested);
  }
}

TEST(ContactWorld, BeginsOncePerOverlapStartAndAgainAfterSeparating) {
  ContactWorld world;
  world.Add(Circle(0.5f), 1, {0, 0}, 0, kOne);
  const BodyId mover = world.Add(Circle(0.25f), 2, {2, 0}, 0, kOne);
  world.Step(kDt);
  EXPECT_TRUE(world.Begins().empty());

  // x of the mover at each step; it overlaps while x < 0.75.
  const std::vector<float> path{1.0f, 0.7f, 0.5f, 0.2f, 0.6f, 0.9f, 1.2f, 0.7f, 0.7f};
  const std::vector<size_t> expected{0, 1, 0, 0, 0, 0, 0, 1, 0};
  for (size_t i = 0; i < path.size(); ++i) {
    world.SetPose(mover, {path[i], 0}, 0, kOne);
    world.Step(kDt);
    EXPECT_EQ(world.Begins().size(), expected[i]) << "step " << i << " at x " << path[i];
  }
}

TEST(ContactWorld, RemovedBodyLeavesAtOnce) {
  ContactWorld world;
  const BodyId a = world.Add(Circle(0.5f), 1, {0, 0}, 0, kOne);
  const BodyId b = world.Add(Circle(0.5f), 2, {0.3f, 0}, 0, kOne);
  world.Add(Circle(0.5f), 3, {-0.3f, 0}, 0, kOne);
  world.Step(kDt);
  ASSERT_EQ(Pairs(world.Begins()), (KeyPairs{{1, 2}, {1, 3}, {2, 3}}));

  // Between Step and reading: the pending list drops the body.
  world.Remove(b);
  EXPECT_FALSE(world.Contains(b));
  EXPECT_EQ(Pairs(world.Begins()), (KeyPairs{{1, 3}}));
  EXPECT_EQ(world.BodyCount(), 2u);
  world.Remove(b);  // stale handle: ignored
  EXPECT_EQ(world.BodyCount(), 2u);

  // Re-added with the same key where it was (a pooled object activated again): a new meeting.
  const BodyId again = world.Add(Circle(0.5f), 2, {0.3f, 0}, 0, kOne);
  EXPECT_NE(again, b);
  EXPECT_FALSE(world.Contains(b));
  world.Step(kDt);
  EXPECT_EQ(Pairs(world.Begins()), (KeyPairs{{1, 2}, {2, 3}}));

  // Inside dispatch: a callback removes a body, so its later entries are skipped and then gone.
  world.Remove(again);
  world.Remove(a);
  const BodyId c = world.Add(Circle(0.5f), 4, {0, 0}, 0, kOne);
  world.Add(Circle(0.5f), 5, {0, 0.3f}, 0, kOne);
  world.Step(kDt);
  ASSERT_EQ(Pairs(world.Begins()), (KeyPairs{{3, 4}, {3, 5}, {4, 5}}));
  KeyPairs delivered;
  world.ForEachBegin([&](const Contact& contact) {
    delivered.emplace_back(contact.keyA, contact.keyB);
    if (contact.keyB == 4) {
      world.Remove(c);
      world.Add(Circle(0.5f), 4, {0, 0}, 0, kOne);  // same key, new body: not the pending one
    }
  });
  EXPECT_EQ(delivered, (KeyPairs{{3, 4}, {3, 5}}));
  EXPECT_EQ(Pairs(world.Begins()), (KeyPairs{{3, 5}}));
}

struct CrossingCase {
  std::string name;
  bool ring;  // a thin ring of radius 5, or else a circle of radius 0.1 at the origin
  float speed;
  bool inward;
  float moverRadius;
  float offset;  // distance of the path from the circle's centre
};

void PrintTo(const CrossingCase& tc, std::ostream* os) {
  *os << tc.name;
}

class NoTunnelling : public testing::TestWithParam<CrossingCase> {};

// The samples at the end of each step straddle the overlap band, so only a sweep can see the meeting.
TEST_P(NoTunnelling, CrossingWithinOneStepBegins) {
  const CrossingCase& tc = GetParam();
  const float step = tc.speed * kDt;
  ContactWorld world;
  Vec2f dir;
  Vec2f side;          // offset of the path from the centre line
  float centre = 0;    // distance along dir where the path meets the shape's middle
  float halfBand = 0;  // half-length of the path segment where the final poses would overlap
  if (tc.ring) {
    world.Add(Ring(5.0f), 1, {0, 0}, 0, kOne);
    const float midEdge = kPi / 64;  // towards the middle of the first edge, away from vertices
    dir = Along(midEdge, 1);
    centre = 5.0f * std::cos(midEdge);
    halfBand = tc.moverRadius + kSkin;
  } else {
    world.Add(Circle(0.1f), 1, {0, 0}, 0, kOne);
    dir = {1, 0};
    side = {0, tc.offset};
    const float reach = 0.1f + tc.moverRadius;
    halfBand = std::sqrt(reach * reach - tc.offset * tc.offset);
  }
  ASSERT_GT(step / 2, halfBand) << "this case could be seen without a sweep";
  const int before = 5;
  const float first = centre + (tc.inward ? 1.0f : -1.0f) * (step / 2 + before * step);
  const float last = centre - (tc.inward ? 1.0f : -1.0f) * (step / 2 + before * step);
  auto at = [&](float d) { return Vec2f{side.x + dir.x * d, side.y + dir.y * d}; };
  const BodyId mover = world.Add(Circle(tc.moverRadius), 2, at(first), 0, kOne);
  world.Step(kDt);
  ASSERT_TRUE(world.Begins().empty());
  const std::vector<KeyPairs> perStep = Fly(world, mover, at(first), at(last), 2 * before + 1);
  EXPECT_EQ(Total(perStep), 1u);
  EXPECT_EQ(perStep[before], (KeyPairs{{1, 2}})) << "the begin comes in the step of the crossing";
}

INSTANTIATE_TEST_SUITE_P(ContactWorld, NoTunnelling,
                         testing::Values(CrossingCase{"RingBulletInward", true, 7.5f, true, 0.02f, 0},
                                         CrossingCase{"RingBulletOutward", true, 7.5f, false, 0.02f, 0},
                                         CrossingCase{"RingEnemyInward", true, 1.5f, true, 0.003f, 0},
                                         CrossingCase{"RingEnemyOutward", true, 1.5f, false, 0.003f, 0},
                                         CrossingCase{"SmallCircleBullet", false, 7.5f, true, 0.003f, 0.08f},
                                         CrossingCase{"SmallCircleBulletBack", false, 7.5f, false, 0.003f,
                                                      0.08f}),
                         [](const testing::TestParamInfo<CrossingCase>& info) { return info.param.name; });

TEST(ContactWorld, SetPoseSweepsAnyDistanceAndTeleportNever) {
  enum class Move { SetPose, Teleport, SetPoseThenTeleport };
  for (const Move move : {Move::SetPose, Move::Teleport, Move::SetPoseThenTeleport}) {
    SCOPED_TRACE(static_cast<int>(move));
    ContactWorld world;
    world.Add(Ring(5.0f), 1, {0, 0}, 0, kOne);
    const BodyId mover = world.Add(Circle(0.1f), 2, {4, 0.2f}, 0, kOne);
    world.Step(kDt);
    // Two units across the ring in one step.
    if (move == Move::SetPose) world.SetPose(mover, {6, 0.2f}, 0, kOne);
    if (move == Move::SetPoseThenTeleport) world.SetPose(mover, {4.5f, 0.2f}, 0, kOne);
    if (move != Move::SetPose) world.Teleport(mover, {6, 0.2f}, 0, kOne);
    world.Step(kDt);
    EXPECT_EQ(world.Begins().size(), move == Move::SetPose ? 1u : 0u);
    // The next sweep starts where the body is now, outside the ring.
    world.SetPose(mover, {6.5f, 0.2f}, 0, kOne);
    world.Step(kDt);
    EXPECT_TRUE(world.Begins().empty());
  }
}

TEST(ContactWorld, BothMoversSweepTogether) {
  struct Case {
    Vec2f bulletTo;
    size_t begins;
  };
  // The enemy crosses the origin at mid-step. The paths always cross there; the bodies meet only if the
  // bullet is there at the same time.
  for (const Case& tc : {Case{{0.1f, 0}, 1}, Case{{0.3f, 0}, 0}}) {
    ContactWorld world;
    const BodyId bullet = world.Add(Circle(0.005f), 1, {-0.1f, 0}, 0, kOne);
    const BodyId enemy = world.Add(Circle(0.005f), 2, {0, -0.05f}, 0, kOne);
    world.Step(kDt);
    world.SetPose(bullet, tc.bulletTo, 0, kOne);
    world.SetPose(enemy, {0, 0.05f}, 0, kOne);
    world.Step(kDt);
    EXPECT_EQ(world.Begins().size(), tc.begins) << "bullet to x " << tc.bulletTo.x;
  }
}

TEST(ContactWorld, TurningSweepsTheShortWay) {
  ContactWorld world;
  // An arm from the origin along its local x axis, turned from 3.0 to -3.0 radians: 0.28 through pi.
  const BodyId arm = world.Add(Box({2, 0.02f}, {1, 0}), 1, {0, 0}, 3.0f, kOne);
  world.Add(Circle(0.05f), 2, {-1.5f, 0}, 0, kOne);  // passed by the short turn through pi
  world.Add(Circle(0.05f), 3, {0, 1.5f}, 0, kOne);   // passed only by the long turn through 0
  world.Step(kDt);
  ASSERT_TRUE(world.Begins().empty());
  world.SetPose(arm, {0, 0}, -3.0f, kOne);
  world.Step(kDt);
  EXPECT_EQ(Pairs(world.Begins()), (KeyPairs{{1, 2}}));
}

TEST(ContactWorld, OneBeginPerObjectPair) {
  // Crossing the ring exactly at a vertex touches two edges; slow (final poses overlap) and fast (sweep).
  for (const float speed : {1.5f, 7.5f, 100.0f}) {
    ContactWorld world;
    world.Add(Ring(5.0f), 1, {0, 0}, 0, kOne);
    const BodyId mover = world.Add(Circle(0.05f), 2, {4, 0}, 0, kOne);
    world.Step(kDt);
    const int steps = static_cast<int>(std::ceil(2.0f / (speed * kDt)));
    const std::vector<KeyPairs> perStep = Fly(world, mover, {4, 0}, {6, 0}, steps);
    EXPECT_EQ(Total(perStep), 1u) << "speed " << speed;
  }

  // Two bodies of one object meeting another in the same step make one begin; one object never meets itself.
  ContactWorld world;
  world.Add(Circle(0.5f), 7, {0, 0}, 0, kOne);
  world.Add(Circle(0.2f), 9, {0.4f, 0}, 0, kOne);
  world.Add(Circle(0.2f), 9, {-0.4f, 0}, 0, kOne);
  world.Add(Circle(0.5f), 7, {0.1f, 0}, 0, kOne);
  world.Step(kDt);
  EXPECT_EQ(Pairs(world.Begins()), (KeyPairs{{7, 9}}));
}

TEST(ContactWorld, OrderDependsOnlyOnKeys) {
  struct Placed {
    uint64_t key;
    Vec2f position;
  };
  // A hub meeting four spokes at once; neighbouring spokes also meet each other.
  const std::vector<Placed> bodies{
      {50, {0, 0}}, {7, {0.6f, 0}}, {3, {0.45f, 0.45f}}, {90, {0, 0.6f}}, {20, {-0.6f, 0}}};
  const KeyPairs expected{{3, 7}, {3, 50}, {3, 90}, {7, 50}, {20, 50}, {50, 90}};
  for (const bool reversed : {false, true}) {
    ContactWorld world;
    std::vector<Placed> order = bodies;
    if (reversed) std::reverse(order.begin(), order.end());
    for (const Placed& p : order) world.Add(Circle(0.35f), p.key, p.position, 0, kOne);
    world.Step(kDt);
    EXPECT_EQ(Pairs(world.Begins()), expected) << (reversed ? "reversed" : "forward");
    for (const Contact& c : world.Begins()) {
      EXPECT_TRUE(world.Contains(c.bodyA) && world.Contains(c.bodyB));
    }
  }
}

// Closest distance of two points moving in straight lines over one step, from (a0, b0) to (a1, b1).
float ClosestApproach(Vec2f a0, Vec2f a1, Vec2f b0, Vec2f b1) {
  const Vec2f r0{a0.x - b0.x, a0.y - b0.y};
  const Vec2f dr{a1.x - b1.x - r0.x, a1.y - b1.y - r0.y};
  const float len2 = dr.x * dr.x + dr.y * dr.y;
  const float t = len2 > 0 ? std::clamp(-(r0.x * dr.x + r0.y * dr.y) / len2, 0.0f, 1.0f) : 0.0f;
  return std::hypot(r0.x + t * dr.x, r0.y + t * dr.y);
}

// What the exact motion of two circles within `reach` of each other says about one step, outside a band
// around the touching distance where Box2D's tolerances decide either way.
struct Verdict {
  bool mustBegin = false;    // apart at the start, met inside
  bool onlyBySweep = false;  // ... and apart again at the end
  bool mustNot = false;      // never met, or overlapped from start to end
};
Verdict Judge(Vec2f a0, Vec2f a1, Vec2f b0, Vec2f b1, float reach) {
  constexpr float kBand = 0.02f;
  const float start = std::hypot(a0.x - b0.x, a0.y - b0.y);
  const float end = std::hypot(a1.x - b1.x, a1.y - b1.y);
  const float closest = ClosestApproach(a0, a1, b0, b1);
  Verdict v;
  v.mustBegin = start > reach + kBand && closest < reach - kBand;
  v.onlyBySweep = v.mustBegin && end > reach + kBand;
  v.mustNot = !v.mustBegin && (closest > reach + kBand || (start < reach - kBand && end < reach - kBand));
  return v;
}

TEST(ContactWorld, CrowdedFieldMatchesExactCircleSweeps) {
  // Small circles fly straight at up to 14 units per second and bounce in a 4 x 4 square, so that many
  // meetings happen inside a step. Each step is checked
  // against the exact closest approach of every pair, outside a band around the touching distance where
  // Box2D's tolerances decide either way.
  constexpr int kBodies = 40;
  std::mt19937 random(7);
  std::uniform_real_distribution<float> unit(0.0f, 1.0f);
  struct Body {
    BodyId id;
    float radius;
    Vec2f position;
    Vec2f velocity;
  };
  ContactWorld world;
  std::vector<Body> bodies;
  for (int i = 0; i < kBodies; ++i) {
    Body b{kNoBody,
           0.01f + 0.09f * unit(random),
           {4 * unit(random) - 2, 4 * unit(random) - 2},
           {20 * unit(random) - 10, 20 * unit(random) - 10}};
    b.id = world.Add(Circle(b.radius), static_cast<uint64_t>(i), b.position, 0, kOne);
    bodies.push_back(b);
  }
  world.Step(kDt);
  int mustBegin = 0;
  int onlyBySweep = 0;  // met inside the step, apart at both ends
  int mustNot = 0;
  for (int step = 0; step < 400; ++step) {
    std::vector<Vec2f> before;
    for (Body& b : bodies) {
      before.push_back(b.position);
      for (float* axis : {&b.position.x, &b.position.y}) {
        float& v = axis == &b.position.x ? b.velocity.x : b.velocity.y;
        *axis += v * kDt;
        if (std::fabs(*axis) > 2) v = -v;
      }
      world.SetPose(b.id, b.position, 0, kOne);
    }
    world.Step(kDt);
    std::vector<int> reported(kBodies * kBodies);  // by keyA * kBodies + keyB
    for (const Contact& c : world.Begins()) ++reported[c.keyA * kBodies + c.keyB];
    for (int i = 0; i < kBodies; ++i) {
      for (int j = i + 1; j < kBodies; ++j) {
        const Verdict v = Judge(before[i], bodies[i].position, before[j], bodies[j].position,
                                bodies[i].radius + bodies[j].radius);
        const int count = reported[i * kBodies + j];
        ASSERT_LE(count, 1);
        mustBegin += v.mustBegin;
        onlyBySweep += v.onlyBySweep;
        mustNot += v.mustNot;
        EXPECT_TRUE(!v.mustBegin || count == 1) << "step " << step << ": " << i << " and " << j << " met";
        EXPECT_TRUE(!v.mustNot || count == 0) << "step " << step << ": " << i << " and " << j;
      }
    }
  }
  // The field is busy enough to mean something.
  EXPECT_GT(mustBegin, 300);
  EXPECT_GT(onlyBySweep, 40);
  EXPECT_GT(mustNot, 100000);
}

// The reference's fixture for a shape at a scale, made the way Box2D's users make one; none for a shape
// scaled below what Box2D can hold (the contact world's rule).
void ReferenceFixture(b2Body& body, const ShapeDef& shape, Vec2f scale, ContactFilter filter = {}) {
  if (b2Fixture* old = body.GetFixtureList()) body.DestroyFixture(old);
  b2FixtureDef fixture;
  fixture.isSensor = true;
  fixture.filter.categoryBits = filter.category;
  fixture.filter.maskBits = filter.mask;
  b2CircleShape circle;
  b2PolygonShape box;
  b2ChainShape loop;
  const b2Vec2 offset{shape.offset.x * scale.x, shape.offset.y * scale.y};
  if (shape.kind == ShapeKind::Circle) {
    circle.m_radius = shape.radius * std::max(scale.x, scale.y);
    if (2 * circle.m_radius < b2_linearSlop) return;
    circle.m_p = offset;
    fixture.shape = &circle;
  } else if (shape.kind == ShapeKind::Box) {
    if (std::min(shape.size.x * scale.x, shape.size.y * scale.y) < b2_linearSlop) return;
    box.SetAsBox(0.5f * shape.size.x * scale.x, 0.5f * shape.size.y * scale.y, offset, 0);
    fixture.shape = &box;
  } else {
    std::vector<b2Vec2> points;
    for (Vec2f p : shape.points) points.push_back({p.x * scale.x, p.y * scale.y});
    for (size_t i = 0; i < points.size(); ++i)
      if (b2DistanceSquared(points[i], points[(i + 1) % points.size()]) <= b2_linearSlop * b2_linearSlop)
        return;
    loop.CreateLoop(points.data(), static_cast<int32>(points.size()));
    fixture.shape = &loop;
  }
  body.CreateFixture(&fixture);
}

using KeySet = std::set<std::pair<uint64_t, uint64_t>>;

// A body of the contact world and its twin in the reference world.
struct Twin {
  uint64_t key = 0;
  ShapeDef shape;
  Vec2f scale = kOne;
  ContactFilter filter;
  BodyId id = kNoBody;
  b2Body* ref = nullptr;
};

// A body of the reference world that carries `key`, with the shape's fixture.
b2Body* ReferenceBody(b2World& reference, uint64_t key, const ShapeDef& shape, Vec2f at, Vec2f scale,
                      ContactFilter filter = {}) {
  b2BodyDef def;
  def.type = b2_dynamicBody;
  def.position = {at.x, at.y};
  def.userData.pointer = static_cast<uintptr_t>(key);
  b2Body* body = reference.CreateBody(&def);
  ReferenceFixture(*body, shape, scale, filter);
  return body;
}

// Steps the reference world (dt 0: nothing moves) and returns the key pairs that touch.
KeySet StepReference(b2World& reference) {
  reference.Step(0, 1, 1);
  KeySet touching;
  for (b2Contact* c = reference.GetContactList(); c != nullptr; c = c->GetNext()) {
    if (!c->IsTouching()) continue;
    const uint64_t a = c->GetFixtureA()->GetBody()->GetUserData().pointer;
    const uint64_t b = c->GetFixtureB()->GetBody()->GetUserData().pointer;
    touching.insert({std::min(a, b), std::max(a, b)});
  }
  return touching;
}

// The pairs of `now` that were not in `before`, in key order: the begins of a step.
KeyPairs Began(const KeySet& now, const KeySet& before) {
  KeyPairs began;
  for (const auto& pair : now)
    if (!before.contains(pair)) began.push_back(pair);
  return began;
}

// Box2D's own world of sensor bodies, placed by SetTransform and stepped with dt 0: the reference for which
// shapes touch. Each step every body jumps to a new pose (no sweeps), so a step's begins are the pairs that
// touch now and did not before. Bodies change scale (now and then to almost nothing), leave, and new bodies
// of other shapes take their slots as the run goes on.
TEST(ContactWorld, TouchingMatchesBox2DSensorWorld) {
  std::mt19937 random(11);
  std::uniform_real_distribution<float> unit(0.0f, 1.0f);
  b2World reference(b2Vec2(0, 0));
  ContactWorld world;
  std::vector<Twin> bodies;
  uint64_t lastKey = 0;
  auto scaleFor = [&](const ShapeDef& shape) {
    const Vec2f s =
        unit(random) < 0.1f ? Vec2f{0.001f, 0.5f} : Vec2f{0.5f + unit(random), 0.5f + unit(random)};
    return shape.kind == ShapeKind::Circle ? Vec2f{s.x, s.x} : s;
  };
  auto make = [&] {
    const float kind = unit(random);
    Twin b{.key = ++lastKey,
           .shape = kind < 0.6f   ? Circle(0.05f + 0.3f * unit(random))
                    : kind < 0.9f ? Box({0.05f + unit(random), 0.05f + unit(random)})
                                  : Ring(0.5f + unit(random), 5 + static_cast<int>(30 * unit(random)))};
    if (b.shape.kind != ShapeKind::Loop && unit(random) < 0.3f)
      b.shape.offset = {unit(random) - 0.5f, unit(random) - 0.5f};
    b.scale = scaleFor(b.shape);
    const Vec2f at{4 * unit(random) - 2, 4 * unit(random) - 2};
    b.id = world.Add(b.shape, b.key, at, 0, b.scale);
    b.ref = ReferenceBody(reference, b.key, b.shape, at, b.scale);
    return b;
  };
  for (int i = 0; i < 60; ++i) bodies.push_back(make());
  KeySet before;
  size_t begins = 0;
  for (int step = 0; step < 300; ++step) {
    for (size_t i = 0; i < bodies.size(); ++i) {
      Twin& b = bodies[i];
      const float fate = unit(random);
      if (fate < 0.02f) {
        world.Remove(b.id);
        reference.DestroyBody(b.ref);
        bodies.erase(bodies.begin() + static_cast<std::ptrdiff_t>(i--));
        continue;
      }
      if (fate < 0.04f) {
        b.scale = scaleFor(b.shape);
        ReferenceFixture(*b.ref, b.shape, b.scale);
      }
      // Mostly small jumps around a crowded 4 x 4 field, so that pairs stay touching for a while.
      const b2Vec2 at = b.ref->GetPosition();
      const float jump = unit(random) < 0.1f ? 4.0f : 0.3f;
      const Vec2f p{std::clamp(at.x + jump * (unit(random) - 0.5f), -2.0f, 2.0f),
                    std::clamp(at.y + jump * (unit(random) - 0.5f), -2.0f, 2.0f)};
      const float angle = b.ref->GetAngle() + unit(random) - 0.5f;
      world.Teleport(b.id, p, angle, b.scale);
      b.ref->SetTransform({p.x, p.y}, angle);
    }
    while (bodies.size() < 60 && unit(random) < 0.6f) bodies.push_back(make());
    world.Step(kDt);
    KeySet now = StepReference(reference);
    const KeyPairs expected = Began(now, before);
    ASSERT_EQ(Pairs(world.Begins()), expected) << "step " << step;
    begins += expected.size();
    before = std::move(now);
  }
  EXPECT_GT(begins, 1000u);  // a crowd, not an empty field
}

// The game's filters and a few others: bullets meet enemies, pickups and the centre; enemies meet bullets
// and the end ring; the default meets everything; one group meets only itself, one nothing.
const ContactFilter kFieldFilters[] = {
    {.category = 1 << 1, .mask = (1 << 2) | (1 << 3) | (1 << 4)},  // bullet
    {.category = 1 << 2, .mask = (1 << 1) | (1 << 5)},             // enemy
    {.category = 1 << 3, .mask = 1 << 1},                          // pickup
    {.category = 1 << 4, .mask = 1 << 1},                          // centre
    {.category = 1 << 5, .mask = 1 << 2},                          // end ring
    {},                                                            // default
    {.category = 1 << 8, .mask = 1 << 8},                          // only its own kind
    {.category = 1 << 9, .mask = 0},                               // nothing
};

bool FiltersMeet(ContactFilter a, ContactFilter b) {
  return (a.category & b.mask) != 0 && (b.category & a.mask) != 0;
}

// A field scaled far past the game's, checked against Box2D's own world with the same filters (its
// dynamic tree, all pairs it proposes): a crowd of bullets converging on the centre, many stacked exactly,
// enemies, pickups, two rings of edges, and now and then a box far larger than the rest (off the grid).
// Every step the begins must be the reference's, and the narrow phase must have seen every allowed pair
// of children whose boxes meet and no pair the filters exclude or that lies apart.
TEST(ContactWorld, ScaledFieldMatchesAllPairsWithFilters) {
  std::mt19937 random(21);
  std::uniform_real_distribution<float> unit(0.0f, 1.0f);
  b2World reference(b2Vec2(0, 0));
  ContactWorld world;
  std::vector<Twin> bodies;
  uint64_t lastKey = 0;
  Vec2f stack{};  // where the last bullet went: a third of the bullets stack on it
  auto place = [&](const Twin& b) {
    const bool bullet = b.filter.category == kFieldFilters[0].category;
    if (bullet && unit(random) < 0.3f) return stack;
    const float spread = unit(random) < 0.6f ? 1.5f : 6.0f;  // most near the centre
    const Vec2f at{spread * (unit(random) - 0.5f), spread * (unit(random) - 0.5f)};
    if (bullet) stack = at;
    return at;
  };
  auto make = [&] {
    const float kind = unit(random);
    Twin b{.key = ++lastKey, .filter = kFieldFilters[0]};
    if (kind < 0.6f) {
      b.shape = Circle(0.12f);
    } else if (kind < 0.8f) {
      b.shape = Circle(0.1f + 0.3f * unit(random));
      b.filter = kFieldFilters[1];
    } else if (kind < 0.97f) {
      b.shape = unit(random) < 0.5f ? Circle(0.05f + 0.3f * unit(random))
                                    : Box({0.05f + 0.5f * unit(random), 0.05f + 0.5f * unit(random)});
      b.filter = kFieldFilters[2 + static_cast<int>(unit(random) * 6) % 6];
    } else {
      b.shape = Box({3 + 3 * unit(random), 0.5f + 3 * unit(random)});
      b.filter = kFieldFilters[static_cast<int>(unit(random) * 8) % 8];
    }
    const Vec2f at = place(b);
    b.id = world.Add(b.shape, b.key, at, 0, kOne, b.filter);
    b.ref = ReferenceBody(reference, b.key, b.shape, at, kOne, b.filter);
    return b;
  };
  auto makeRing = [&](float radius, ContactFilter filter) {
    Twin b{.key = ++lastKey, .shape = Ring(radius, 48), .filter = filter};
    b.id = world.Add(b.shape, b.key, {0, 0}, 0, kOne, b.filter);
    b.ref = ReferenceBody(reference, b.key, b.shape, {0, 0}, kOne, b.filter);
    return b;
  };
  constexpr size_t kCrowd = 400;
  bodies.push_back(makeRing(3.0f, kFieldFilters[4]));
  bodies.push_back(makeRing(1.0f, kFieldFilters[5]));
  while (bodies.size() < kCrowd) bodies.push_back(make());
  // Allowed pairs of children whose boxes meet, grown by `margin`.
  auto meetingChildren = [&](float margin) {
    size_t n = 0;
    for (size_t i = 0; i < bodies.size(); ++i) {
      for (size_t j = i + 1; j < bodies.size(); ++j) {
        const Twin& a = bodies[i];
        const Twin& b = bodies[j];
        if (!FiltersMeet(a.filter, b.filter)) continue;
        if (a.shape.kind == ShapeKind::Loop && b.shape.kind == ShapeKind::Loop) continue;
        const b2Shape* sa = a.ref->GetFixtureList()->GetShape();
        const b2Shape* sb = b.ref->GetFixtureList()->GetShape();
        for (int32 ca = 0; ca < sa->GetChildCount(); ++ca) {
          b2AABB boxA;
          sa->ComputeAABB(&boxA, a.ref->GetTransform(), ca);
          for (int32 cb = 0; cb < sb->GetChildCount(); ++cb) {
            b2AABB boxB;
            sb->ComputeAABB(&boxB, b.ref->GetTransform(), cb);
            n += boxA.lowerBound.x - margin <= boxB.upperBound.x + margin &&
                 boxB.lowerBound.x - margin <= boxA.upperBound.x + margin &&
                 boxA.lowerBound.y - margin <= boxB.upperBound.y + margin &&
                 boxB.lowerBound.y - margin <= boxA.upperBound.y + margin;
          }
        }
      }
    }
    return n;
  };
  KeySet before;
  size_t begins = 0;
  size_t excluded = 0;  // overlapping pairs that the filters keep apart
  for (int step = 0; step < 40; ++step) {
    for (size_t i = 2; i < bodies.size(); ++i) {
      Twin& b = bodies[i];
      if (unit(random) < 0.03f) {
        world.Remove(b.id);
        reference.DestroyBody(b.ref);
        bodies.erase(bodies.begin() + static_cast<std::ptrdiff_t>(i--));
        continue;
      }
      const b2Vec2 at = b.ref->GetPosition();
      const Vec2f p = unit(random) < 0.1f ? place(b) : Vec2f{at.x * 0.9f, at.y * 0.9f};  // toward the centre
      world.Teleport(b.id, p, 0, kOne);
      b.ref->SetTransform({p.x, p.y}, 0);
    }
    while (bodies.size() < kCrowd) bodies.push_back(make());
    world.Step(kDt);
    KeySet now = StepReference(reference);
    const KeyPairs expected = Began(now, before);
    ASSERT_EQ(Pairs(world.Begins()), expected) << "step " << step;
    begins += expected.size();
    before = std::move(now);

    const size_t tested = world.PairsTested();
    EXPECT_GE(tested, meetingChildren(0)) << "step " << step;
    EXPECT_LE(tested, meetingChildren(2 * b2_linearSlop)) << "step " << step;
    for (size_t i = 0; i < bodies.size(); ++i)
      for (size_t j = i + 1; j < bodies.size(); ++j)
        excluded += !FiltersMeet(bodies[i].filter, bodies[j].filter) &&
                    b2TestOverlap(bodies[i].ref->GetFixtureList()->GetShape(), 0,
                                  bodies[j].ref->GetFixtureList()->GetShape(), 0,
                                  bodies[i].ref->GetTransform(), bodies[j].ref->GetTransform());
  }
  EXPECT_GT(begins, 2000u);     // a crowd, not an empty field
  EXPECT_GT(excluded, 20000u);  // and most of its overlaps excluded
}

// The same crowd moving by SetPose: circles converging on the centre at bullet speeds, some jumping across
// the field within one step (paths far larger than the grid's cells). Checked against the exact closest
// approach of every pair, as CrowdedFieldMatchesExactCircleSweeps does, with the filters.
TEST(ContactWorld, ScaledSweepsMatchExactCircleSweepsWithFilters) {
  constexpr int kBodies = 300;
  std::mt19937 random(5);
  std::uniform_real_distribution<float> unit(0.0f, 1.0f);
  struct Body {
    BodyId id;
    float radius;
    ContactFilter filter;
    Vec2f position;
  };
  ContactWorld world;
  std::vector<Body> bodies;
  auto somewhere = [&] { return Vec2f{8 * unit(random) - 4, 8 * unit(random) - 4}; };
  for (int i = 0; i < kBodies; ++i) {
    const bool bullet = unit(random) < 0.7f;
    Body b{kNoBody, bullet ? 0.12f : 0.05f + 0.2f * unit(random),
           bullet ? kFieldFilters[0] : kFieldFilters[1 + static_cast<int>(unit(random) * 7) % 7],
           somewhere()};
    b.id = world.Add(Circle(b.radius), static_cast<uint64_t>(i), b.position, 0, kOne, b.filter);
    bodies.push_back(b);
  }
  world.Step(kDt);
  int mustBegin = 0, onlyBySweep = 0, jumps = 0;
  for (int step = 0; step < 60; ++step) {
    std::vector<Vec2f> from;
    for (Body& b : bodies) {
      from.push_back(b.position);
      const float d = std::hypot(b.position.x, b.position.y);
      if (d < 0.3f || unit(random) < 0.02f) {
        b.position = somewhere();  // swept across the field
        ++jumps;
      } else {
        const float speed = 7.5f * kDt * (0.5f + unit(random));
        b.position = {b.position.x - b.position.x / d * speed, b.position.y - b.position.y / d * speed};
      }
      world.SetPose(b.id, b.position, 0, kOne);
    }
    world.Step(kDt);
    std::vector<int> reported(kBodies * kBodies);
    for (const Contact& c : world.Begins()) ++reported[c.keyA * kBodies + c.keyB];
    for (int i = 0; i < kBodies; ++i) {
      for (int j = i + 1; j < kBodies; ++j) {
        const int count = reported[i * kBodies + j];
        if (!FiltersMeet(bodies[i].filter, bodies[j].filter)) {
          ASSERT_EQ(count, 0) << "step " << step << ": " << i << " and " << j << " are kept apart";
          continue;
        }
        const Verdict v = Judge(from[i], bodies[i].position, from[j], bodies[j].position,
                                bodies[i].radius + bodies[j].radius);
        ASSERT_LE(count, 1);
        mustBegin += v.mustBegin;
        onlyBySweep += v.onlyBySweep;
        EXPECT_TRUE(!v.mustBegin || count == 1) << "step " << step << ": " << i << " and " << j << " met";
        EXPECT_TRUE(!v.mustNot || count == 0) << "step " << step << ": " << i << " and " << j;
      }
    }
  }
  EXPECT_GT(mustBegin, 500);
  EXPECT_GT(onlyBySweep, 100);
  EXPECT_GT(jumps, 200);
}

TEST(ContactWorld, GrowingCircleStartsOverlappingWhenBigEnough) {
  ContactWorld world;
  world.Add(Circle(0.2f), 1, {0.43f, 0}, 0, kOne);
  const BodyId grower = world.Add(Circle(0.5f), 2, {0, 0}, 0, {0, 0});
  // Overlap needs 0.5 * scale + 0.2 > 0.43, so scale > 0.46: the tenth growth step.
  std::vector<int> beginSteps;
  float scale = 0;
  for (int i = 1; i <= 20; ++i) {
    scale = i <= 10 ? scale + 0.05f : scale - 0.05f;  // grow to 0.5, shrink back to 0
    if (i == 20) scale = 0;
    world.SetPose(grower, {0, 0}, 0, {scale, scale});
    world.Step(kDt);
    if (!world.Begins().empty()) beginSteps.push_back(i);
  }
  // Shrunk to nothing and grown again: a new meeting.
  for (int i = 21; i <= 30; ++i) {
    scale += 0.05f;
    world.SetPose(grower, {0, 0}, 0, {scale, scale});
    world.Step(kDt);
    if (!world.Begins().empty()) beginSteps.push_back(i);
  }
  EXPECT_EQ(beginSteps, (std::vector<int>{10, 30}));
}

TEST(ContactWorld, BoxFollowsPoseOffsetAndScale) {
  struct Case {
    std::string name;
    float angle;
    Vec2f scale;
    Vec2f probe;
    bool overlaps;
  };
  // A 2 x 0.5 box whose centre sits 0.5 along its local x axis; the probe is a small circle.
  const std::vector<Case> cases{
      {"InsideFarEnd", 0, kOne, {1.4f, 0}, true},           {"BeyondNearEnd", 0, kOne, {-0.7f, 0}, false},
      {"AboveThinSide", 0, kOne, {0.5f, 0.35f}, false},     {"TurnedInside", kPi / 2, kOne, {0, 1.4f}, true},
      {"TurnedAwayFromX", kPi / 2, kOne, {1.4f, 0}, false}, {"StretchedInside", 0, {2, 1}, {2.9f, 0}, true},
      {"StretchedStillThin", 0, {2, 1}, {1, 0.35f}, false}, {"MirroredInside", 0, {-1, 1}, {-1.4f, 0}, true},
      {"MirroredAway", 0, {-1, 1}, {1.4f, 0}, false},
  };
  for (const Case& tc : cases) {
    ContactWorld world;
    world.Add(Box({2, 0.5f}, {0.5f, 0}), 1, {0, 0}, tc.angle, tc.scale);
    world.Add(Circle(0.05f), 2, tc.probe, 0, kOne);
    world.Step(kDt);
    EXPECT_EQ(world.Begins().size(), tc.overlaps ? 1u : 0u) << tc.name;
  }
}

}  // namespace
}  // namespace engine::physics
