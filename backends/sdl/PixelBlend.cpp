// Each function is a scalar loop that states the arithmetic, and an SSE2 loop that does the same on
// four pixels (sixteen 16-bit lanes) at a time. Division by 255 of a product of two bytes is exact as
// (x × 0x8081) >> 23, so the vector code needs no division.
#include "backends/sdl/PixelBlend.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace backends::sdl {

namespace {

// Truncates like the vector version below. The callers pass products of two bytes, at most 255 ×
// 255 = 65025.
constexpr Uint32 Div255(Uint32 x) {
  return x / 255;
}

Uint32 Channel(Uint32 pixel, int shift) {
  return (pixel >> shift) & 255;
}

/// Plain blending without a tint.
Uint32 BlendPlain(Uint32 frame, Uint32 layer) {
  const Uint32 a = layer >> 24;
  if (a == 255) return layer;
  if (a == 0) return frame;
  Uint32 out = frame & 0xFF000000u;
  for (int shift = 0; shift < 24; shift += 8) {
    // Signed, because the layer may be darker than the frame. The shift then rounds down: layer 0
    // over frame 255 at alpha 128 gives -32640 >> 8 = -128, so 127.
    const int s = static_cast<int>(Channel(layer, shift)), d = static_cast<int>(Channel(frame, shift));
    out |= static_cast<Uint32>(d + (((s - d) * static_cast<int>(a)) >> 8)) << shift;
  }
  return out;
}

/// Tinted blending (additive when `add`).
Uint32 BlendTinted(Uint32 frame, Uint32 layer, const Uint32 tint[4], bool add) {
  const Uint32 a = Div255((layer >> 24) * tint[3]);
  Uint32 out = frame & 0xFF000000u;
  for (int c = 0, shift = 0; c < 3; ++c, shift += 8) {
    // Two divisions, each dropping its remainder, and they must not be merged: colour 3, tint 169,
    // alpha' 254 gives 507 / 255 = 1, then 254 / 255 = 0, while a single division by 255 × 255
    // would give 1.
    const Uint32 s = Div255(Div255(Channel(layer, shift) * tint[c]) * a);
    const Uint32 d = Channel(frame, shift);
    // Only the additive sum needs a clamp. When blending, the first term is at most a and the
    // second at most 255 - a, so the sum cannot spill into the next channel.
    const Uint32 v = add ? (s + d > 255 ? 255 : s + d) : s + Div255((255 - a) * d);
    out |= v << shift;
  }
  return out;
}

#if defined(__SSE2__)
// The high half of the product is already a shift by 16, and 7 more make 23. The multiply must be
// unsigned, since x reaches 65025: that gives 32640, then 255.
inline __m128i Div255(__m128i x) {
  return _mm_srli_epi16(_mm_mulhi_epu16(x, _mm_set1_epi16(static_cast<short>(0x8081))), 7);
}

/// Each pixel's alpha (lane 3 of its four) in all four of its lanes.
inline __m128i SpreadAlpha(__m128i v) {
  return _mm_shufflehi_epi16(_mm_shufflelo_epi16(v, _MM_SHUFFLE(3, 3, 3, 3)), _MM_SHUFFLE(3, 3, 3, 3));
}

inline __m128i BlendPlain2(__m128i s, __m128i d) {
  __m128i a = SpreadAlpha(s);
  // The comparison yields -1 in lanes equal to 255, so subtracting it adds 1. Without this, an
  // opaque 255 over 0 would come out as 255 × 255 >> 8 = 254.
  a = _mm_sub_epi16(a, _mm_cmpeq_epi16(a, _mm_set1_epi16(255)));  // 255 copies: weight 256
  const __m128i keep = _mm_sub_epi16(_mm_set1_epi16(256), a);
  // frame + (((s − frame) × a) >> 8) = (s × a + frame × (256 − a)) >> 8, which stays below 65536.
  return _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(s, a), _mm_mullo_epi16(d, keep)), 8);
}

/// The tinted colour' of two pixels (lane 3: junk) and their alpha' in every lane.
inline __m128i TintedColour2(__m128i s, __m128i tint, __m128i& alpha) {
  // Lane 3 holds alpha × tint.a / 255 after this step, which is the alpha' spread next. Products
  // of two bytes fit an unsigned 16-bit lane, so the low half loses nothing.
  const __m128i modulated = Div255(_mm_mullo_epi16(s, tint));
  alpha = SpreadAlpha(modulated);
  return Div255(_mm_mullo_epi16(modulated, alpha));
}
#endif

}  // namespace

void BlendLayerRow(Uint32* frame, const Uint32* layer, int count, SDL_BlendMode mode, SDL_Color tint) {
  // The AND of the four bytes is 255 only if each of them is 255.
  const bool plain = mode == SDL_BLENDMODE_BLEND && (tint.r & tint.g & tint.b & tint.a) == 255;
  const bool add = mode == SDL_BLENDMODE_ADD;
  int i = 0;
#if defined(__SSE2__)
  const __m128i zero = _mm_setzero_si128();
  // Arguments run from the highest lane down, so the lanes read b, g, r, a from the bottom, the
  // order of an ARGB word's bytes once unpacked.
  const __m128i tints = _mm_set_epi16(tint.a, tint.r, tint.g, tint.b, tint.a, tint.r, tint.g, tint.b);
  for (; i + 4 <= count; i += 4) {
    const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(layer + i));
    const __m128i alphas = _mm_srli_epi32(s, 24);
    // With four zero alphas both modes leave the colours as they are, so the frame is neither read
    // nor written.
    if (_mm_movemask_epi8(_mm_cmpeq_epi32(alphas, zero)) == 0xFFFF) continue;  // nothing shows
    __m128i* at = reinterpret_cast<__m128i*>(frame + i);
    const __m128i d = _mm_loadu_si128(at);
    // Interleaving with zero widens each byte to 16 bits, two pixels per register, which leaves
    // room for the products.
    const __m128i sl = _mm_unpacklo_epi8(s, zero), sh = _mm_unpackhi_epi8(s, zero);
    const __m128i dl = _mm_unpacklo_epi8(d, zero), dh = _mm_unpackhi_epi8(d, zero);
    __m128i out;
    if (plain) {
      out = _mm_packus_epi16(BlendPlain2(sl, dl), BlendPlain2(sh, dh));
    } else {
      __m128i al, ah;
      const __m128i cl = TintedColour2(sl, tints, al), ch = TintedColour2(sh, tints, ah);
      if (add) {
        // The saturating byte add is the scalar code's clamp at 255. Lane 3 only reaches the
        // frame's top byte, which does not matter.
        out = _mm_adds_epu8(_mm_packus_epi16(cl, ch), d);
      } else {
        const __m128i keep = _mm_set1_epi16(255);
        out = _mm_packus_epi16(_mm_add_epi16(cl, Div255(_mm_mullo_epi16(_mm_sub_epi16(keep, al), dl))),
                               _mm_add_epi16(ch, Div255(_mm_mullo_epi16(_mm_sub_epi16(keep, ah), dh))));
      }
    }
    _mm_storeu_si128(at, out);
  }
#endif
  // Blue first, so that index c goes with shift 8 × c in BlendTinted.
  const Uint32 tints4[4] = {tint.b, tint.g, tint.r, tint.a};
  // Continues at the i the vector loop stopped at: up to three pixels, or the whole row without
  // SSE2.
  for (; i < count; ++i)
    frame[i] = plain ? BlendPlain(frame[i], layer[i]) : BlendTinted(frame[i], layer[i], tints4, add);
}

void TintGreyRow(Uint32* out, const Uint8* levels, int count, SDL_Color tint) {
  int i = 0;
#if defined(__SSE2__)
  const __m128i zero = _mm_setzero_si128();
  const __m128i r = _mm_set1_epi16(tint.r), g = _mm_set1_epi16(tint.g), b = _mm_set1_epi16(tint.b);
  const __m128i opaque = _mm_set1_epi16(static_cast<short>(0xFF00));
  for (; i + 16 <= count; i += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(levels + i));
    for (int half = 0; half < 2; ++half) {
      const __m128i level = half ? _mm_unpackhi_epi8(v, zero) : _mm_unpacklo_epi8(v, zero);
      // Blue in the low byte and green in the high byte of each lane; red and the opaque 255 are
      // paired likewise below. Interleaving the two gives whole words, bg in the lower half.
      const __m128i bg = _mm_or_si128(Div255(_mm_mullo_epi16(level, b)),
                                      _mm_slli_epi16(Div255(_mm_mullo_epi16(level, g)), 8));
      const __m128i ra = _mm_or_si128(Div255(_mm_mullo_epi16(level, r)), opaque);
      // Each half turns eight levels into eight pixels, stored as two groups of four.
      auto* at = reinterpret_cast<__m128i*>(out + i + half * 8);
      _mm_storeu_si128(at, _mm_unpacklo_epi16(bg, ra));
      _mm_storeu_si128(at + 1, _mm_unpackhi_epi16(bg, ra));
    }
  }
#endif
  for (; i < count; ++i) {
    const Uint32 v = levels[i];
    out[i] = 0xFF000000u | (Div255(v * tint.r) << 16) | (Div255(v * tint.g) << 8) | Div255(v * tint.b);
  }
}

void TintOpaqueRow(Uint32* pixels, int count, SDL_Color tint) {
  for (int i = 0; i < count; ++i) {
    // Read once before the write, as all three channels come from the old pixel. Its top byte is
    // ignored.
    const Uint32 p = pixels[i];
    pixels[i] = 0xFF000000u | (Div255(((p >> 16) & 0xFFu) * tint.r) << 16) |
                (Div255(((p >> 8) & 0xFFu) * tint.g) << 8) | Div255((p & 0xFFu) * tint.b);
  }
}

}  // namespace backends::sdl
