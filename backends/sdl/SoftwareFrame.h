#pragma once
/// SoftwareFrame: the layer cache of SDL's software renderer, which writes the frame's pixels itself; the
/// third of the renderer's parts (SdlRenderer.h draws, LayerCache.h keeps layers as textures).
///
/// With SDL's software renderer the frame is the window's surface (XRGB, one frame buffer: SDL draws
/// into it, and so does this). The renderer chooses this cache once, when its frame is set up; every
/// draw then goes to it through LayerCache's calls, never by asking which renderer draws. What it does
/// differently, each where bench/ or the tests show what it buys:
///  - Layers keep their pixels packed in 16×16 blocks by their colours (PackedTiles), unpacked a row at a
///    time and blended straight into the frame with SDL's own integer arithmetic (PixelBlend), so a
///    scaled glow or ring takes a quarter of its pixels' size or less (the end ring's layer 0.8 MB
///    instead of 3.0 MB, the frost's glow 1.8 MB instead of 6.8 MB); an opaque grey layer keeps its
///    levels only and is tinted as it is copied. A layer is made by SDL's own stretch
///    (SDL_SoftStretchLinear) of the whole picture: SDL's software renderer draws a scaled picture by
///    stretching all of it into a surface of the draw's size and copying the part that shows, so a draw
///    past the output's edges is that part of the same layer.
///  - No frame-sized block on a picture's first frame: an opaque picture seen for the first time is
///    stretched and tinted straight into the frame, and a translucent one no larger than the output is
///    made into its layer in the frame's own pixels between two passes of the frame (Deferrable), the
///    second drawing it from the layer. SDL's copy holds a surface of the draw's size for it (8 MiB
///    for a background at 1080×1920) and a peak of play is a first frame of a glow.
///  - Smaller scaled pictures (sprites, particles) and plain fills are stretched into a block kept for
///    them, or their one colour used, and blended straight into the frame: SDL's own copy allocates a
///    surface of the draw's size for each one, and a running frame allocates nothing (tests/alloc).
///  - An opaque video frame is stretched by SDL straight into the frame and turned over there: SDL's
///    flipped copy holds two frame-sized buffers.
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

  bool Draw(PictureTexture& picture, const SDL_Rect& src, const SDL_FRect& dst, int flip, SDL_Color tint,
            SDL_BlendMode mode) override;
  SDL_TextureAccess pictureAccess() const override { return SDL_TEXTUREACCESS_STREAMING; }
  void OutputResized() override;
  void BeginPass(bool first) override;
  void VideoFrameChanged(VideoTexture& video, const engine::VideoFrame& picture) override;
  bool DrawVideo(const VideoTexture& video, const SDL_FRect& dst) override;

 private:
  struct FreeBlock {
    void operator()(Uint32* p) const { std::free(p); }
  };

  bool DrawPlain(const PictureTexture& picture, const SDL_Rect& shown, SDL_Color tint,
                 SDL_BlendMode mode) override;
  bool Deferrable(const Layer& layer, bool greyCandidate) const override;
  bool DrawOpaque(const Layer& layer, SDL_Color tint) override;
  bool MakeInto(Layer& layer, bool tryGrey, bool inFrame) override;
  bool Copy(Layer& layer, int x, int y, SDL_Color tint, SDL_BlendMode mode) override;

  /// Draws a scaled upright picture that is no layer as SDL does: stretched by SDL's own stretch into a
  /// block of the draw's size and blended straight into the frame; false when it cannot.
  bool DrawStretched(SDL_Texture* texture, const SDL_Rect& src, const SDL_FRect& dst, SDL_Color tint,
                     SDL_BlendMode mode);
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
  std::unique_ptr<Uint32[], FreeBlock> smallScratch_;  // DrawStretched's block for small draws
};

}  // namespace backends::sdl
