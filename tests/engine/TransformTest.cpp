/*
 * Checks that transforms carry local values into world space and back through their parents, and
 * that random sources with equal seeds repeat each other. Each transform test builds objects in
 * its own Runtime, writes through one accessor and reads through another, so that setters and
 * getters check each other. Coordinates are compared with a tolerance because rotations leave
 * rounding errors. The random test draws from two sources in lockstep.
 */
#include <gtest/gtest.h>

#include "engine/Random.h"
#include "engine/Runtime.h"
#include "support/Near.h"

using engine::Quaternion;
using engine::Runtime;
using engine::Vector3;

namespace {

using testsupport::ExpectNear;

TEST(Transform, ChildFollowsARotatedScaledParent) {
  Runtime rt;
  auto& carrier = rt.CreateObject("carrier");
  auto& gun = rt.CreateObject("gun", &carrier.transform());
  // Set before the carrier moves, so the checks show that the child keeps its local offset and
  // follows later changes of the parent.
  gun.transform().localPosition({0, -2, 0});
  carrier.transform().position({1, 1, 0});
  carrier.transform().localScale({2, 2, 2});
  carrier.transform().rotation(Quaternion::Euler(0, 0, 90));
  // (0,-2) scaled to (0,-4), turned 90 degrees counter-clockwise to (4,0), moved by (1,1).
  ExpectNear(gun.transform().position(), {5, 1, 0});
  ExpectNear(carrier.transform().InverseTransformPoint(gun.transform().position()), {0, -2, 0});
  // The inverse path: (1,3) less (1,1) is (0,2), turned back 90 degrees it is (2,0), and halved it
  // is (1,0).
  gun.transform().position({1, 3, 0});
  ExpectNear(gun.transform().localPosition(), {1, 0, 0});
}

TEST(Transform, SetParentKeepsWorldPlacementOrLocalValues) {
  Runtime rt;
  auto& p = rt.CreateObject("p");
  p.transform().position({10, 0, 0});
  auto& a = rt.CreateObject("a");
  a.transform().position({1, 1, 0});
  // With true the world position stays and the local one becomes 1 - 10 = -9. With false, as for b
  // below, the local value stays and the world one becomes 10 + 1 = 11.
  a.transform().SetParent(&p.transform(), true);
  ExpectNear(a.transform().position(), {1, 1, 0});
  ExpectNear(a.transform().localPosition(), {-9, 1, 0});
  auto& b = rt.CreateObject("b");
  b.transform().position({1, 1, 0});
  b.transform().SetParent(&p.transform(), false);
  ExpectNear(b.transform().position(), {11, 1, 0});
  EXPECT_EQ(p.transform().childCount(), 2);
  EXPECT_EQ(p.transform().GetChild(1), &b.transform());
}

TEST(Transform, EulerZTurnsUpCounterClockwise) {
  Runtime rt;
  auto& e = rt.CreateObject("enemy");
  struct Case {
    float degrees;
    Vector3 up;
  };
  for (Case c : {Case{0, {0, 1, 0}}, Case{90, {-1, 0, 0}}, Case{180, {0, -1, 0}}, Case{270, {1, 0, 0}}}) {
    e.transform().eulerAngles({0, 0, c.degrees});
    ExpectNear(e.transform().up(), c.up);
    EXPECT_NEAR(e.transform().eulerAngles().z, c.degrees, 1e-3f);
  }
  Vector3 euler = Quaternion::Euler(30, 40, 50).eulerAngles();
  ExpectNear(euler, {30, 40, 50}, 1e-3f);
  // Up at angle z is (-sin z, cos z), so (1,1) means -45 degrees, read back as 315.
  e.transform().up({1, 1, 0});
  EXPECT_NEAR(e.transform().eulerAngles().z, 315.0f, 1e-3f);
}

TEST(Transform, UpPointsAlongTheDirectionWhateverHappenedToTheParentSinceTheLastTime) {
  // The same direction asked for again after each change: the world up must follow the direction, not
  // the local rotation the last call made.
  Runtime rt;
  auto& a = rt.CreateObject("a");
  auto& b = rt.CreateObject("b");
  b.transform().rotation(Quaternion::Euler(0, 0, 90));
  auto& bullet = rt.CreateObject("bullet", &a.transform());
  const Vector3 direction{1, 1, 0};
  const Vector3 along = direction.normalized();
  bullet.transform().up(direction);
  ExpectNear(bullet.transform().up(), along);
  // Something else turns the object; the next call turns it back.
  bullet.transform().localRotation(Quaternion::Euler(0, 0, 10));
  bullet.transform().up(direction);
  ExpectNear(bullet.transform().up(), along);
  // The world angle wanted is -45 degrees, so under a parent turned by 45 the local one must
  // become -90. Reusing the earlier -45 would point the object straight up.
  a.transform().rotation(Quaternion::Euler(0, 0, 45));
  bullet.transform().up(direction);
  ExpectNear(bullet.transform().up(), along);
  bullet.transform().SetParent(&b.transform(), false);
  bullet.transform().up(direction);
  ExpectNear(bullet.transform().up(), along);
  bullet.transform().SetParent(nullptr, false);
  bullet.transform().up(direction);
  ExpectNear(bullet.transform().up(), along);
}

TEST(Random, SeedReplaysAndRangesKeepTheirEnds) {
  engine::RandomSource a(7), b(7);
  bool sawMin = false, sawMaxMinusOne = false;
  for (int i = 0; i < 2000; ++i) {
    int v = a.Range(120, 330);
    ASSERT_EQ(v, b.Range(120, 330));
    ASSERT_GE(v, 120);
    ASSERT_LT(v, 330);
    sawMin |= v == 120;
    sawMaxMinusOne |= v == 329;
    float f = a.Range(0.5f, 1.5f);
    ASSERT_EQ(f, b.Range(0.5f, 1.5f));
    ASSERT_GE(f, 0.5f);
    ASSERT_LE(f, 1.5f);
    ASSERT_LE(a.InsideUnitSphere().sqrMagnitude(), 1.0f);
    // The result is dropped, but the draw is needed: without it b would fall behind a and the next
    // comparison would fail.
    b.InsideUnitSphere();
  }
  EXPECT_TRUE(sawMin && sawMaxMinusOne);
  // An empty range gives its lower end.
  EXPECT_EQ(a.Range(5, 5), 5);
  engine::RandomSource c(8);
  EXPECT_NE(c.NextU64(), engine::RandomSource(7).NextU64());
}

}  // namespace
