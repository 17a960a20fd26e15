// The shapes of Filled images: which part of the unit square each fill method covers.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "backends/sdl/UiFill.h"

namespace {

using backends::sdl::FillTriangles;
using backends::sdl::TriangleArea;
using engine::Vector2;
using Method = engine::ui::Image::FillMethod;

// Twice the signed area of the triangle o, a, b: with y pointing up it is positive when b lies to
// the left of the way from o to a, negative to the right, zero on the line. o (0,0), a (1,0), b
// (0,1) gives 1.
float Cross(Vector2 o, Vector2 a, Vector2 b) {
  return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
}

// Reads t as a flat list, three points to a triangle. The bound is written i + 2 < size because
// size() - 2 is unsigned and would wrap to a huge number on an empty list; as it stands, an empty
// fill covers nothing.
bool Covers(const std::vector<Vector2>& t, Vector2 p) {
  for (std::size_t i = 0; i + 2 < t.size(); i += 3) {
    const float d1 = Cross(t[i], t[i + 1], p), d2 = Cross(t[i + 1], t[i + 2], p),
                d3 = Cross(t[i + 2], t[i], p);
    // A point is outside when it lies left of one edge and right of another. Testing for mixed
    // signs accepts triangles of either winding, which matters because fills turn both ways, and a
    // point on an edge (a zero) counts as covered.
    const bool neg = d1 < 0 || d2 < 0 || d3<0, pos = d1> 0 || d2 > 0 || d3 > 0;
    if (!(neg && pos)) return true;
  }
  return false;
}

TEST(UiFill, CoveredAreaFollowsTheAmount) {
  struct Case {
    Method method;
    int origin;
    bool clockwise;
    float amount;
    float area;
  };
  // The radial amounts are ones where the share of the angle equals the share of the area. An
  // eighth of a turn from the centre cuts a triangle with legs of 0.5 and 0.5, area 0.125; half of
  // a Radial90 sweep ends on the diagonal, area 0.5. An amount between such angles would need its
  // own area worked out.
  const Case cases[] = {
      {Method::Horizontal, 0, true, 0.3f, 0.3f},
      {Method::Horizontal, 1, true, 0.7f, 0.7f},
      {Method::Vertical, 1, false, 0.25f, 0.25f},
      {Method::Radial360, 0, true, 0.125f, 0.125f},
      {Method::Radial360, 3, false, 0.375f, 0.375f},
      {Method::Radial360, 2, true, 0.5f, 0.5f},
      {Method::Radial360, 1, true, 1, 1},
      {Method::Radial180, 0, true, 0.5f, 0.5f},
      {Method::Radial180, 2, false, 1, 1},
      {Method::Radial90, 0, true, 0.5f, 0.5f},
      {Method::Radial90, 3, false, 1, 1},
      {Method::Radial360, 0, true, 0, 0},
  };
  for (const Case& c : cases)
    EXPECT_NEAR(TriangleArea(FillTriangles(c.method, c.origin, c.clockwise, c.amount)), c.area, 1e-4f)
        << static_cast<int>(c.method) << " origin " << c.origin << " amount " << c.amount;
  // Stricter than the zero-area row above: triangles collapsed to a line would also have no area,
  // but here there must be no vertices.
  EXPECT_TRUE(FillTriangles(Method::Radial90, 0, true, 0).empty());
}

// Area alone cannot tell a fill from its mirror image, so each row names one point that must be
// covered and one that must not.
TEST(UiFill, FillsStartAtTheirOriginAndTurnTheirWay) {
  struct Case {
    Method method;
    int origin;
    bool clockwise;
    float amount;
    Vector2 inside, outside;
  };
  const Case cases[] = {
      {Method::Horizontal, 0, true, 0.3f, {0.2f, 0.5f}, {0.4f, 0.5f}},
      {Method::Horizontal, 1, true, 0.3f, {0.8f, 0.5f}, {0.6f, 0.5f}},
      {Method::Vertical, 0, true, 0.3f, {0.5f, 0.2f}, {0.5f, 0.4f}},
      {Method::Vertical, 1, true, 0.3f, {0.5f, 0.8f}, {0.5f, 0.6f}},
      // From the bottom, a quarter turn clockwise is the lower-left quarter; the other way the lower-right.
      {Method::Radial360, 0, true, 0.25f, {0.2f, 0.2f}, {0.8f, 0.2f}},
      {Method::Radial360, 0, false, 0.25f, {0.8f, 0.2f}, {0.2f, 0.2f}},
      {Method::Radial360, 2, true, 0.25f, {0.8f, 0.8f}, {0.2f, 0.8f}},
      // From the lower-left corner, clockwise starts straight up.
      {Method::Radial90, 0, true, 0.5f, {0.2f, 0.8f}, {0.8f, 0.2f}},
      {Method::Radial90, 0, false, 0.5f, {0.8f, 0.2f}, {0.2f, 0.8f}},
      {Method::Radial180, 0, true, 0.5f, {0.2f, 0.5f}, {0.8f, 0.5f}},
  };
  for (const Case& c : cases) {
    const auto t = FillTriangles(c.method, c.origin, c.clockwise, c.amount);
    EXPECT_TRUE(Covers(t, c.inside)) << static_cast<int>(c.method) << " origin " << c.origin << " cw "
                                     << c.clockwise;
    EXPECT_FALSE(Covers(t, c.outside))
        << static_cast<int>(c.method) << " origin " << c.origin << " cw " << c.clockwise;
  }
}

TEST(UiFill, AFullRadialFillReachesEveryCorner) {
  for (Method m : {Method::Radial90, Method::Radial180, Method::Radial360})
    for (int origin = 0; origin < 4; ++origin) {
      // The direction alternates with the origin, so both turns are tried for each method without
      // doubling the loop. The sample points sit 0.02 inside the corners: a fan that cut straight
      // across a corner would miss them.
      const auto t = FillTriangles(m, origin, origin % 2 == 0, 1);
      for (Vector2 p :
           {Vector2{0.02f, 0.02f}, Vector2{0.98f, 0.02f}, Vector2{0.98f, 0.98f}, Vector2{0.02f, 0.98f}})
        EXPECT_TRUE(Covers(t, p)) << static_cast<int>(m) << " origin " << origin << " at " << p.x << ","
                                  << p.y;
    }
}

}  // namespace
