// A layer's packed pixels come back exactly as they went in, row by row and from any column, whatever
// each block holds (one colour, a few, up to 256, or more), at sizes that end in part blocks; pixels that
// a blend would leave out come back as transparent black, and the packing takes far less memory than
// the pixels where the colours allow it.
#include "backends/sdl/PackedTiles.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace sdltest {
namespace {

using backends::sdl::PackedTiles;

struct Picture {
  int w, h;
  std::vector<Uint32> argb;  // row by row
};

Picture Make(int w, int h, Uint32 (*pixel)(int x, int y, std::mt19937& random)) {
  std::mt19937 random(11);
  Picture p{w, h, {}};
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) p.argb.push_back(pixel(x, y, random));
  return p;
}

/// Packs `p` in bands of `band` rows (a multiple of the block, the last band shorter), as ARGB words or
/// as RGBA bytes.
PackedTiles Pack(const Picture& p, int band, bool rgba, SDL_BlendMode mode) {
  std::vector<Uint32> words = p.argb;
  if (rgba)  // the same pixels as RGBA bytes read as words: red and blue change places
    for (Uint32& q : words) q = (q & 0xFF00FF00u) | ((q >> 16) & 0xFFu) | ((q & 0xFFu) << 16);
  PackedTiles packed;
  EXPECT_TRUE(packed.Begin(p.w, p.h));
  for (int y = 0; y < p.h; y += band)
    EXPECT_TRUE(
        packed.Append(&words[static_cast<std::size_t>(y) * p.w], p.w, std::min(band, p.h - y), rgba, mode));
  packed.Finish();
  return packed;
}

/// Every row read back whole and in pieces that start and end inside blocks, against `expected`.
void ExpectRows(const PackedTiles& packed, const Picture& expected, const std::string& name) {
  std::vector<Uint32> row(static_cast<std::size_t>(expected.w));
  for (int y = 0; y < expected.h; ++y)
    for (const auto& [x, count] : {std::pair{0, expected.w}, std::pair{5, expected.w - 5}, std::pair{17, 3},
                                   std::pair{expected.w - 1, 1}}) {
      packed.Row(y, x, count, row.data());
      for (int i = 0; i < count; ++i)
        ASSERT_EQ(row[static_cast<std::size_t>(i)],
                  expected.argb[static_cast<std::size_t>(y) * expected.w + x + i])
            << name << ": row " << y << ", column " << x + i;
    }
}

TEST(PackedTilesTest, EveryKindOfBlockComesBackExactlyAndTakesLessWhereItCan) {
  struct Case {
    const char* name;
    Uint32 (*pixel)(int x, int y, std::mt19937& random);
    double mostOfRaw;  // the packing's memory at most this share of the pixels' (4 bytes each); noise
                       // keeps its pixels and a few bytes a block
  };
  const Case cases[] = {
      {"one colour", [](int, int, std::mt19937&) { return 0x80FF8040u; }, 0.02},
      {"a few colours a block",
       [](int x, int y, std::mt19937&) { return 0xFF000000u | ((x / 3 + y / 5) % 12) * 0x0A0B0Cu; }, 0.2},
      {"a gradient, up to 256 colours a block",
       [](int x, int y, std::mt19937&) {
         return static_cast<Uint32>(255 - y / 2) << 24 | static_cast<Uint32>(x / 2) << 16 | 0x3300u;
       },
       0.6},
      {"noise", [](int, int, std::mt19937& random) { return static_cast<Uint32>(random()) | 0x01000000u; },
       1.05},
  };
  for (const Case& c : cases) {
    const Picture p = Make(70, 37, c.pixel);  // part blocks at the right and at the bottom
    for (bool rgba : {false, true}) {
      const PackedTiles packed = Pack(p, 16, rgba, SDL_BLENDMODE_BLEND);
      ExpectRows(packed, p, std::string(c.name) + (rgba ? " (RGBA)" : ""));
      EXPECT_LE(static_cast<double>(packed.bytes()), c.mostOfRaw * 4.0 * p.w * p.h) << c.name;
    }
  }
  // Packed all at once or in bands, the same pixels.
  const Picture gradient = Make(70, 37, cases[2].pixel);
  ExpectRows(Pack(gradient, 48, false, SDL_BLENDMODE_BLEND), gradient, "one band");
}

TEST(PackedTilesTest, PixelsABlendLeavesOutComeBackAsTransparentBlack) {
  // Transparent pixels of any colour, and for glow black ones of any alpha, change nothing in the frame.
  const Picture p = Make(40, 20, [](int x, int y, std::mt19937& random) {
    const Uint32 colour = random() & 0xFFFFFFu;
    if (x % 3 == 0) return colour;                            // transparent
    if (y % 4 == 0) return static_cast<Uint32>(x * 6) << 24;  // black, some alpha
    return colour | 0x80000000u;
  });
  for (SDL_BlendMode mode : {SDL_BLENDMODE_BLEND, SDL_BLENDMODE_ADD}) {
    Picture expected = p;
    for (int i = 0; i < p.w * p.h; ++i) {
      const Uint32 q = p.argb[static_cast<std::size_t>(i)];
      if ((q >> 24) == 0 || (mode == SDL_BLENDMODE_ADD && (q & 0xFFFFFFu) == 0))
        expected.argb[static_cast<std::size_t>(i)] = 0;
    }
    ExpectRows(Pack(p, 16, false, mode), expected, mode == SDL_BLENDMODE_ADD ? "glow" : "blend");
  }
}

TEST(PackedTilesTest, RowsAreTakenInWholeBlocksAndNoFurtherThanTheEnd) {
  const Picture p =
      Make(20, 40, [](int x, int y, std::mt19937&) { return static_cast<Uint32>(x * y) | 0xFF000000u; });
  PackedTiles packed;
  ASSERT_TRUE(packed.Begin(p.w, p.h));
  EXPECT_FALSE(packed.Append(p.argb.data(), p.w, 10, false, SDL_BLENDMODE_BLEND))
      << "a part block before the end";
  EXPECT_TRUE(packed.Append(p.argb.data(), p.w, 32, false, SDL_BLENDMODE_BLEND));
  EXPECT_FALSE(packed.Append(&p.argb[32u * 20], p.w, 16, false, SDL_BLENDMODE_BLEND)) << "past the end";
  EXPECT_TRUE(packed.Append(&p.argb[32u * 20], p.w, 8, false, SDL_BLENDMODE_BLEND));
  packed.Finish();
  ExpectRows(packed, p, "in two bands");
}

}  // namespace
}  // namespace sdltest
