#pragma once
/// PixelBlend: the software renderer's last step for a layer, done directly in the frame's pixels.
///
/// SDL's software blitter blends a 32-bit picture into a 32-bit frame with integer arithmetic that
/// these functions repeat exactly (the layer tests compare them with SDL pixel for pixel):
///  - plain blending, no tint: a pixel of alpha 255 is copied, one of alpha 0 leaves the frame, any
///    other gives frame + (((picture − frame) × alpha) >> 8) per channel;
///  - with a tint (any of its channels below 255): alpha' = alpha × tint.a / 255 and
///    colour' = (colour × tint.c / 255) × alpha' / 255; blending gives colour' + (255 − alpha') × frame /
///    255, glow (additive) gives min(255, colour' + frame).
/// Pixels are XRGB words (red in bits 16–23, green 8–15, blue 0–7); the frame's top byte is not looked
/// at and may change. Four pixels at a time where the processor has SSE2.
#include <SDL.h>

namespace backends::sdl {

/// A pixel's RGBA bytes read as a word, as an ARGB word: red and blue change places.
constexpr Uint32 RgbaToArgb(Uint32 p) {
  return (p & 0xFF00FF00u) | ((p >> 16) & 0xFFu) | ((p & 0xFFu) << 16);
}

/// Whether a layer pixel (ARGB) leaves the frame as it is when blended in `mode`, whatever the tint.
constexpr bool LeavesFrameAsIs(Uint32 argb, SDL_BlendMode mode) {
  if (mode == SDL_BLENDMODE_BLEND) return (argb >> 24) == 0;
  if (mode == SDL_BLENDMODE_ADD) return (argb >> 24) == 0 || (argb & 0xFFFFFFu) == 0;
  return false;
}

/// Blends `count` layer pixels (ARGB, their own alpha) into `frame` in `mode` (SDL_BLENDMODE_BLEND or
/// SDL_BLENDMODE_ADD) with `tint`, as SDL_RenderCopy of the same pixels would.
void BlendLayerRow(Uint32* frame, const Uint32* layer, int count, SDL_BlendMode mode, SDL_Color tint);

/// Writes `count` grey levels tinted as SDL tints an opaque picture: (level × tint.c) / 255 per channel,
/// the top byte 255.
void TintGreyRow(Uint32* out, const Uint8* levels, int count, SDL_Color tint);

/// Tints `count` opaque pixels in place as SDL tints an opaque picture: (colour × tint.c) / 255 per
/// channel, the top byte 255.
void TintOpaqueRow(Uint32* pixels, int count, SDL_Color tint);

}  // namespace backends::sdl
