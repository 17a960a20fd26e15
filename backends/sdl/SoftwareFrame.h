#pragma once
/// SoftwareFrame: the layer cache of SDL's software renderer, which writes the frame's pixels itself; the
/// third of the renderer's parts (SdlRenderer.h draws, LayerCache.h keeps layers as textures).
///
/// With SDL's software renderer the frame is the window's surface (XRGB, one frame buffer: SDL draws
/// into it, and so does this). The renderer chooses this cache once, when its frame is set up; every
/// draw then goes to it through LayerCache's calls, never by asking which renderer draws. Its own ways
/// are kept where they measured a gain (offscreen at 1080×1920; "play" is the peak memory of a 35 s
/// `--autoplay --seed 11` run, and of 120 s of seed 12, which takes the frost and the triple shot):
///  - Layers keep their pixels packed in 16×16 blocks by their colours (PackedTiles), unpacked a row at a
///    time and blended straight into the frame with SDL's own integer arithmetic (PixelBlend); an opaque
///    grey layer keeps its levels only and is tinted as it is copied. Against the same layers kept as
///    SDL textures in a frame texture (bench/ BM_FullLoadFrameOffscreenTextureLayers, run alternately):
///    a full-load frame 1.36× as fast (5.2 against 7.0 ms) and 34 MiB against 54 MiB. A layer is made by
///    SDL's own stretch (SDL_SoftStretchLinear) of the whole picture: SDL's software renderer draws a
///    scaled picture by stretching all of it and copying the part that shows, so a draw past the
///    output's edges is that part of the same layer.
///  - A translucent picture no larger than the output, seen for the first time, is made into its layer
///    in the frame's own pixels between two passes of the frame (Deferrable), the second drawing it from
///    the layer, instead of in a block of its size: play 32.6 MiB against 35.1, and 32.9 against 39.9
///    with the power-ups' glows.
///  - An opaque picture that is no layer yet (a background's first frame) is stretched and tinted
///    straight into the frame (DrawOpaque), without SDL's surface of the draw's size: play 32.6 MiB
///    against 38.6, 32.9 against 38.1.
///  - An opaque video frame is stretched by SDL straight into the frame and turned over there, without
///    the two frame-sized buffers of SDL's flipped copy: play 32.6 MiB against 41.3, and 12.0 s of CPU
///    against 15.3 for the 35 s.
/// Smaller scaled pictures and plain fills are SDL's to draw: blending them here from a kept block, or
/// from their one colour, measured nothing on the full-load frame (0.94-1.0×) and in play 0.2 MiB and
/// 0.7 MiB (a dim kept as a packed layer instead).
/// Every one of these draws the pixels SDL's own draw gives: the image tests (tests/backends) compare
/// each with SDL's at zero tolerance, and with the layers kept as textures (LayerCache).
#include <SDL.h>

#include <cstdlib>
#include <memory>
#include <vector>

#include "backends/sdl/LayerCache.h"

namespace backends::sdl {

class SoftwareFrame final : public LayerCache {
 public:
  using LayerCache::LayerCache;
  /// Whether the renderer's frame can be written as this cache writes it: SDL's software renderer drawing
  /// into a window's 32-bit XRGB surface (a desktop's, or the offscreen driver's).
  static bool Usable(SDL_Renderer* renderer);

  SDL_TextureAccess pictureAccess() const override { return SDL_TEXTUREACCESS_STREAMING; }
  void OutputResized() override;
  void BeginPass(bool first) override;
  void VideoFrameChanged(VideoTexture& video, const engine::VideoFrame& picture) override;
  bool DrawVideo(const VideoTexture& video, const SDL_FRect& dst) override;

 private:
  struct FreeBlock {
    void operator()(Uint32* p) const { std::free(p); }
  };

  bool Deferrable(const Layer& layer, bool greyCandidate) const override;
  bool DrawOpaque(const Layer& layer, SDL_Color tint) override;
  bool MakeInto(Layer& layer, bool tryGrey, bool inFrame) override;
  bool Copy(Layer& layer, int x, int y, SDL_Color tint, SDL_BlendMode mode) override;

  /// Draws an opaque picture's part `src`, scaled and untinted, straight into the frame as SDL's copy
  /// does, without SDL's frame-sized surface in between; false (nothing drawn) when it cannot.
  bool StretchIntoFrame(SDL_Texture* picture, const SDL_Rect& src, const SDL_Rect& dst);
  /// A layer of the whole picture, scaled by SDL's own stretch into a block of its size (or the frame's
  /// own pixels when `inFrame`).
  bool MakeStretched(Layer& layer, bool inFrame);
  /// Finds the runs of tiles of the layer's picture scaled (RGBA, rows `stride` words apart) that change
  /// the frame, and packs its pixels.
  bool PackStretched(Layer& layer, const Uint32* rgba, std::ptrdiff_t stride);
  bool LockFrame();
  void UnlockFrame();
  Uint32* FrameRow(int y) const;

  SDL_Surface* surface_ = nullptr;  // the frame's pixels for this frame; null when they cannot be written
  bool deferring_ = false;          // the frame's first pass: new translucent layers are made before a second
  std::vector<Uint32> row_;         // one output row
};

}  // namespace backends::sdl
