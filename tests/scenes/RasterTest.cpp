/*
 * Checks distance fields against hand-computed values, then fills and glows shapes on a 64 by 64
 * Raster and reads back single pixels. Drawing units run from -1 to 1 with y up, while image rows
 * count down from the top, so the pixel positions below are worked out from that mapping.
 */
#include "scenes/art/Raster.h"

#include <gtest/gtest.h>

namespace rg::art {
namespace {

// Pixels lie row by row, four bytes each with alpha last: (48, 16) in a 64 wide image is byte (16
// * 64 + 48) * 4 + 3 = 4291. Nothing checks the bounds, so x and y must lie inside the image.
int Alpha(const engine::Image& image, int x, int y) {
  return image.rgba[static_cast<std::size_t>((y * image.width + x) * 4 + 3)];
}
int Red(const engine::Image& image, int x, int y) {
  return image.rgba[static_cast<std::size_t>((y * image.width + x) * 4)];
}

TEST(RasterFieldTest, DistancesAreSignedAndExactOnKnownPoints) {
  struct Case {
    const char* what;
    Field field;
    Vector2 at;
    float distance;
  };
  // Negative means inside. Segment takes a radius (1 - 0.1 = 0.9), but Ring and Arc take a full
  // width, so their centre line reads -0.1. A placed field scales its distance back: (3, 5)
  // becomes (0, 2.5), 1.5 from the unit circle, times 2 is 3.
  const Case cases[] = {
      {"circle inside", Circle({1, 0}, 0.5f), {1, 0}, -0.5f},
      {"circle outside", Circle({1, 0}, 0.5f), {1, 2}, 1.5f},
      {"box side", Box({0, 0}, {1, 0.5f}), {0, 1}, 0.5f},
      {"box corner", Box({0, 0}, {1, 1}), {2, 2}, 1.4142136f},
      {"rounded box corner", Box({0, 0}, {1, 1}, 0.5f), {1, 1}, 0.5f * 1.4142136f - 0.5f},
      {"segment middle", Segment({-1, 0}, {1, 0}, 0.1f), {0, 1}, 0.9f},
      {"segment end", Segment({-1, 0}, {1, 0}, 0.1f), {2, 0}, 0.9f},
      {"ring", Ring({0, 0}, 1, 0.2f), {0, 1}, -0.1f},
      {"triangle inside", Triangle({-1, -1}, {1, -1}, {0, 1}), {0, -0.5f}, -0.5f},
      {"triangle below", Triangle({-1, -1}, {1, -1}, {0, 1}), {0, -3}, 2},
      {"union", Union(Circle({-2, 0}, 1), Circle({2, 0}, 1)), {1.5f, 0}, -0.5f},
      {"subtract", Subtract(Circle({0, 0}, 1), Circle({0, 0}, 0.5f)), {0, 0}, 0.5f},
      {"arc inside span", Arc({0, 0}, 1, 0, 90, 0.2f), {0.7071068f, 0.7071068f}, -0.1f},
      {"arc outside span", Arc({0, 0}, 1, 0, 90, 0.2f), {0, -1}, 1.4142136f - 0.1f},
      {"placed", Place(Circle({0, 0}, 1), Frame{.offset = {3, 0}, .scale = 2}), {3, 5}, 3},
      {"mirrored", MirrorX(Circle({1, 0}, 0.5f)), {-1, 0}, -0.5f},
  };
  for (const Case& c : cases) EXPECT_NEAR(c.field(c.at), c.distance, 1e-4f) << c.what;
}

TEST(RasterTest, FillsCoverTheInsideWithAnAntiAliasedEdge) {
  Raster r(64, 64);
  r.Fill(Circle({0, 0}, 0.4765625f), Solid({1, 0, 0, 1}));  // 15.25 pixels
  const engine::Image image = r.ToImage();
  EXPECT_EQ(Alpha(image, 32, 32), 255);
  EXPECT_EQ(Red(image, 32, 32), 255);
  EXPECT_EQ(Alpha(image, 2, 2), 0);
  // A pixel on the edge is partly covered, its neighbours inside and outside are not.
  int partial = 0;
  // The edge falls at x = 47.25, inside pixel 47, so that pixel must be partly covered.
  for (int x = 32; x < 64; ++x) partial += (Alpha(image, x, 32) > 10 && Alpha(image, x, 32) < 245) ? 1 : 0;
  EXPECT_GE(partial, 1);
  EXPECT_LE(partial, 2);
}

TEST(RasterTest, FramesPlaceAndScaleDrawings) {
  Raster r(64, 64);  // 1 unit = 32 pixels, y up
  // The unit circle's centre lands at column 32 + 16 and row 32 - 16.
  r.Push(Frame{.offset = {0.5f, 0.5f}, .scale = 0.25f});
  r.Fill(Circle({0, 0}, 1), Solid({1, 1, 1, 1}));
  r.Pop();
  const engine::Image image = r.ToImage();
  EXPECT_EQ(Alpha(image, 48, 16), 255) << "the upper right quarter's centre";
  EXPECT_EQ(Alpha(image, 16, 48), 0);
  EXPECT_EQ(Alpha(image, 48, 30), 0) << "radius 0.25 units = 8 pixels";
}

TEST(RasterTest, GlowFallsOffOutsideAndAddsLight) {
  Raster r(64, 64);
  r.Fill(Circle({0, 0}, 0.2f), Solid({0.2f, 0.2f, 0.2f, 1}));
  r.Glow(Circle({0, 0}, 0.2f), 0.1f, {1, 1, 1, 1}, 0.5f);
  const engine::Image image = r.ToImage();
  EXPECT_GT(Red(image, 32, 32), 51 + 60) << "glow brightens the body under it";
  int last = 256;
  // The body ends near x = 38.4, so these samples see glow alone.
  for (int x = 40; x < 64; x += 4) {
    EXPECT_LE(Alpha(image, x, 32), last);
    last = Alpha(image, x, 32);
  }
  EXPECT_EQ(Alpha(image, 63, 32), 0) << "light too faint to see is cut";
}

TEST(RasterTest, NoiseAndHashAreDeterministicAndInRange) {
  for (std::uint32_t i = 0; i < 1000; ++i) {
    const float h = Hash01(i, 3);
    // Hash01 must stay below 1, while Noise may reach it.
    ASSERT_GE(h, 0);
    ASSERT_LT(h, 1);
    const float n = Noise({static_cast<float>(i) * 0.37f, static_cast<float>(i) * 0.11f}, 9);
    ASSERT_GE(n, 0);
    ASSERT_LE(n, 1);
  }
  EXPECT_EQ(Noise({1.5f, 2.5f}, 4), Noise({1.5f, 2.5f}, 4));
  EXPECT_NE(Hash01(1, 1), Hash01(1, 2));
}

}  // namespace
}  // namespace rg::art
