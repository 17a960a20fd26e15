// The frame-side blends repeat SDL's software blitter exactly: the same layer pixels blended by SDL into
// a frame surface and by PixelBlend into a copy of it give the same bytes, for every alpha, with and
// without a tint, plain and additive, at row lengths that end in the vector loop and after it.
#include "backends/sdl/PixelBlend.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

namespace sdltest {
namespace {

using backends::sdl::BlendLayerRow;
using backends::sdl::TintGreyRow;

constexpr int kSide = 256;  // one row per alpha value, the alphas also varying along each row

struct Surfaces {
  SDL_Surface* layer = SDL_CreateRGBSurfaceWithFormat(0, kSide, kSide, 32, SDL_PIXELFORMAT_RGBA32);
  SDL_Surface* frame = SDL_CreateRGBSurfaceWithFormat(0, kSide, kSide, 32, SDL_PIXELFORMAT_RGB888);
  ~Surfaces() {
    SDL_FreeSurface(layer);
    SDL_FreeSurface(frame);
  }
};

Uint32* Row(SDL_Surface* s, int y) {
  return reinterpret_cast<Uint32*>(static_cast<Uint8*>(s->pixels) +
                                   static_cast<std::ptrdiff_t>(y) * s->pitch);
}

TEST(PixelBlendTest, LayerRowsBlendAsSdlBlendsThem) {
  Surfaces s;
  ASSERT_TRUE(s.layer && s.frame) << SDL_GetError();
  std::mt19937 random(7);
  std::vector<Uint32> layerArgb(static_cast<std::size_t>(kSide) * kSide), before(layerArgb.size());
  for (int y = 0; y < kSide; ++y) {
    auto* bytes = reinterpret_cast<Uint8*>(Row(s.layer, y));
    for (int x = 0; x < kSide; ++x) {
      Uint8* p = bytes + x * 4;  // R, G, B, A
      for (int c = 0; c < 3; ++c) p[c] = static_cast<Uint8>(random());
      // Whole rows of 0 and of 255 too, which the vector loop skips or copies four at a time.
      p[3] = static_cast<Uint8>(y < 8 ? (y < 4 ? 0 : 255) : (x + y) & 255);
      if (y % 16 == 9) p[0] = p[1] = p[2] = 0;  // black glow adds nothing
      layerArgb[static_cast<std::size_t>(y) * kSide + x] =
          (Uint32{p[3]} << 24) | (Uint32{p[0]} << 16) | (Uint32{p[1]} << 8) | p[2];
      before[static_cast<std::size_t>(y) * kSide + x] = random() & 0xFFFFFFu;
    }
  }
  const SDL_Color tints[] = {{255, 255, 255, 255}, {153, 204, 255, 204}, {255, 230, 128, 213},
                             {13, 15, 31, 245},    {255, 255, 255, 100}, {0, 0, 0, 255}};
  for (SDL_BlendMode mode : {SDL_BLENDMODE_BLEND, SDL_BLENDMODE_ADD}) {
    for (SDL_Color tint : tints) {
      for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x) Row(s.frame, y)[x] = before[static_cast<std::size_t>(y) * kSide + x];
      SDL_SetSurfaceBlendMode(s.layer, mode);
      SDL_SetSurfaceColorMod(s.layer, tint.r, tint.g, tint.b);
      SDL_SetSurfaceAlphaMod(s.layer, tint.a);
      ASSERT_EQ(SDL_BlitSurface(s.layer, nullptr, s.frame, nullptr), 0) << SDL_GetError();
      int differ = 0;
      for (int y = 0; y < kSide; ++y) {
        std::vector<Uint32> ours(before.begin() + static_cast<std::ptrdiff_t>(y) * kSide,
                                 before.begin() + static_cast<std::ptrdiff_t>(y + 1) * kSide);
        const int length = kSide - y % 7;  // tails of 0 to 3 pixels after the vector loop
        BlendLayerRow(ours.data(), &layerArgb[static_cast<std::size_t>(y) * kSide], length, mode, tint);
        for (int x = 0; x < length; ++x) differ += ((ours[x] ^ Row(s.frame, y)[x]) & 0xFFFFFFu) != 0;
      }
      EXPECT_EQ(differ, 0) << (mode == SDL_BLENDMODE_ADD ? "additive" : "blended") << " with tint "
                           << int{tint.r} << "," << int{tint.g} << "," << int{tint.b} << "," << int{tint.a};
    }
  }
}

TEST(PixelBlendTest, GreyLevelsTintAsSdlTintsAnOpaquePicture) {
  // An opaque grey picture copied by SDL with a colour tint, against the levels tinted here.
  SDL_Surface* grey = SDL_CreateRGBSurfaceWithFormat(0, 256, 1, 32, SDL_PIXELFORMAT_RGBA32);
  SDL_Surface* frame = SDL_CreateRGBSurfaceWithFormat(0, 256, 1, 32, SDL_PIXELFORMAT_RGB888);
  ASSERT_TRUE(grey && frame);
  std::vector<Uint8> levels(256);
  for (int v = 0; v < 256; ++v) {
    levels[static_cast<std::size_t>(v)] = static_cast<Uint8>(v);
    Uint8* p = static_cast<Uint8*>(grey->pixels) + v * 4;
    p[0] = p[1] = p[2] = static_cast<Uint8>(v);
    p[3] = 255;
  }
  for (SDL_Color tint :
       {SDL_Color{33, 46, 102, 255}, SDL_Color{255, 255, 255, 255}, SDL_Color{0, 128, 7, 255}}) {
    SDL_SetSurfaceBlendMode(grey, SDL_BLENDMODE_NONE);
    SDL_SetSurfaceColorMod(grey, tint.r, tint.g, tint.b);
    ASSERT_EQ(SDL_BlitSurface(grey, nullptr, frame, nullptr), 0) << SDL_GetError();
    std::vector<Uint32> ours(256);
    TintGreyRow(ours.data(), levels.data(), 256, tint);
    int differ = 0;
    for (int v = 0; v < 256; ++v)
      differ +=
          ((ours[static_cast<std::size_t>(v)] ^ static_cast<Uint32*>(frame->pixels)[v]) & 0xFFFFFFu) != 0;
    EXPECT_EQ(differ, 0) << int{tint.r} << "," << int{tint.g} << "," << int{tint.b};
  }
  SDL_FreeSurface(grey);
  SDL_FreeSurface(frame);
}

}  // namespace
}  // namespace sdltest
