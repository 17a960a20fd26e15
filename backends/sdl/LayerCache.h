#pragma once
/// LayerCache: large upright pictures scaled once and kept as layers, then copied 1:1 with each draw's
/// tint and blend mode; the second of the renderer's three parts (SdlRenderer.h draws, this keeps, and
/// SoftwareFrame.h writes the software renderer's frame directly).
///
/// A scaled picture costs a renderer every one of its pixels on every frame; a full-screen one alone
/// costs more than the rest of a frame. Kept scaled, a frame only blends it (bench/'s full-load field at
/// 1080×1920 offscreen, BM_FullLoadFrameOffscreen against BM_FullLoadFrameOffscreenNoLayers run
/// alternately: 5.2 ms a frame against 30.5, 5.96× as fast; the bench's peak memory 34 MiB against 45).
///  - Find: a draw is a layer when it is upright, unflipped, unclipped and covers at least
///    1/kMinLayerShare of the output. SDL lands a draw on whole pixels (it truncates the rectangle); a
///    layer is the picture, its part, the landed size and the blend mode. A draw wholly inside the output
///    is the same pixels wherever it lands, so a picture under a shaking camera is one layer moved. A
///    draw past the output's edges is the part that shows of the whole picture drawn, as SDL's renderers
///    draw it, so it can be one too (a grey layer, which keeps what shows only, holds for its place).
///  - Make: an opaque draw becomes a layer the second frame in a row it is seen, a translucent one too
///    unless the software frame makes it at once (SoftwareFrame::Deferrable). Here a layer is made with
///    SDL: an opaque grey picture (the background, which the cycling colour tints) is drawn untinted, its
///    levels read back and kept, and each new tint is made with the integer arithmetic SDL's blitter uses
///    ((level × tint) / 255) into a texture copied over the frame as it is; any other picture no larger
///    than the output is drawn whole into a transparent target, and only the 64×64 tiles that change the
///    frame are kept, in rows of a texture SDL copies (an atlas): a ring keeps its band, an edge effect
///    its edges.
///  - Budget: at most kMaxLayers layers, the oldest giving way, holding at most kLayerBudget frames'
///    worth of pixels; a draw that does not fit is drawn directly and not tried again for a while.
///  - Idle release: a layer no frame has drawn for SdlRenderer::kIdleFrames goes (DropIdle), and is made
///    again, the same pixels, when next drawn.
///
/// The renderer owns one cache, chosen once when its frame is set up: this one, which keeps layers as
/// SDL textures (a GPU renderer, or any renderer drawing into a frame texture), or a SoftwareFrame.
/// Lifetime: its textures belong to the renderer given; the renderer drops them (Drop) before it goes.
#include <SDL.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "backends/sdl/PackedTiles.h"
#include "backends/sdl/PixelBlend.h"
#include "engine/video/VideoPlayer.h"

namespace backends::sdl {

/// A picture of the library as the renderer holds it.
struct PictureTexture {
  SDL_Texture* texture = nullptr;  // its pixels; null while parked
  /// Its texture went while only layers drew it: PictureSource::Pixels makes it again when a draw needs it.
  bool parked = false;
  std::uint64_t stamp = 0;  // the library's registration it was made from
  int width = 0, height = 0;
  bool opaque = false;          // every pixel's alpha is 255
  std::int64_t lastUsed = 0;    // the frame that last drew it
  std::int64_t pixelsUsed = 0;  // the frame that last read or drew its pixels (not through a layer)
};

/// The renderer's pictures as its layers see them.
class PictureSource {
 public:
  /// The picture's texture with its pixels (a parked picture's are made again); null when they cannot be.
  virtual SDL_Texture* Pixels(PictureTexture& picture) = 0;

 protected:
  ~PictureSource() = default;
};

/// A playing video's texture, and an opaque frame's copy in the software frame's format.
struct VideoTexture {
  SDL_Texture* texture = nullptr;
  SDL_Surface* opaqueFrame = nullptr;  // XRGB, kept by the software frame only; else null
  int width = 0, height = 0;
  std::int64_t frame = -1;
  bool seen = false;
};

/// What the renderer shares with its layers about the frame being drawn.
struct FrameState {
  SDL_Renderer* renderer = nullptr;
  SDL_Texture* target = nullptr;  // the frame texture; null: the window
  int width = 0, height = 0;
  std::int64_t frame = 0;  // the frame being drawn
  /// The frame's background colour is filled before the first draw that needs it: an opaque layer over
  /// the whole output makes it unneeded.
  bool clearPending = false;
  SDL_Color clearColor{};
  void FlushClear();
};

class LayerCache {
 public:
  /// A draw may be a layer when it covers at least 1/kMinLayerShare of the output.
  static constexpr int kMinLayerShare = 8;
  static constexpr std::size_t kMaxLayers = 4;
  /// Frames' worth of 4-byte pixels all layers together may hold.
  static constexpr double kLayerBudget = 2.3;
  /// A layer that did not fit is not tried again sooner.
  static constexpr std::int64_t kLayerRetryFrames = 120;

  LayerCache(FrameState& frame, PictureSource& pictures) : frame_(frame), pictures_(pictures) {}
  virtual ~LayerCache() = default;
  LayerCache(const LayerCache&) = delete;
  LayerCache& operator=(const LayerCache&) = delete;

  /// Draws an upright picture (`dst` in output pixels, as the renderer would hand it to SDL) through its
  /// layer; false when it is not one, and the caller draws it as SDL does.
  bool Draw(PictureTexture& picture, const SDL_Rect& src, const SDL_FRect& dst, int flip, SDL_Color tint,
            SDL_BlendMode mode);
  /// The texture access picture textures need (the software frame reads their pixels).
  virtual SDL_TextureAccess pictureAccess() const { return SDL_TEXTUREACCESS_STATIC; }
  /// The output was resized: every layer was made for the old size.
  virtual void OutputResized() { Drop(); }
  /// Called before each pass over a frame's draws (a frame may take two, Deferrable); `first` for the
  /// first pass of the frame.
  virtual void BeginPass(bool first) { (void)first; }
  /// Makes the layers this pass wanted; true when the frame is to be drawn again, with them.
  bool EndPass();
  /// A video's new frame (RGBA); the software frame keeps an opaque one in its own format.
  virtual void VideoFrameChanged(VideoTexture& video, const engine::VideoFrame& picture) {
    (void)video;
    (void)picture;
  }
  /// Draws a video's frame by a path of this cache's own; false: the renderer draws it with SDL.
  virtual bool DrawVideo(const VideoTexture& video, const SDL_FRect& dst) {
    (void)video;
    (void)dst;
    return false;
  }

  /// Lets go of every layer of `picture` (of every picture when null).
  void Drop(const PictureTexture* picture = nullptr);
  /// Lets go of the layers no frame has drawn for `idleFrames`.
  void DropIdle(int idleFrames);
  /// Whether a made layer draws `picture` (it can then be drawn without the picture's own pixels).
  bool Holds(const PictureTexture& picture) const;
  std::size_t size() const { return layers_.size(); }
  /// How often a layer was made (scaled, or tinted again) so far.
  int made() const { return made_; }

 protected:
  struct LayerRun {
    SDL_Rect at{};     // in the region, relative to its origin
    SDL_Point from{};  // in the atlas (the texture SDL copies the tiles from)
  };
  // One large upright picture draw as SDL lands it in the frame, kept as the picture scaled once, untinted.
  struct Layer {
    PictureTexture* picture = nullptr;
    SDL_Rect src{};
    SDL_Rect dst{};  // where it was drawn last
    SDL_BlendMode mode = SDL_BLENDMODE_BLEND;
    bool movable = false;            // drawn wholly inside the output: valid at any position inside it
    SDL_Color tint{};                // grey layers: the tint of `texture`
    SDL_Rect region{};               // output pixels it covers where it was made
    SDL_Texture* texture = nullptr;  // the atlas of tiles, or the tinted grey levels, for SDL to copy
    PackedTiles packed;              // or the region's pixels (ARGB) to blend into the frame's directly
    std::vector<LayerRun> runs;      // the non-empty parts; empty for a grey layer
    std::vector<Uint8> grey;         // region pixels, row by row; empty unless opaque and grey
    std::size_t bytes = 0;           // memory held
    std::int64_t lastUsed = 0;
    std::int64_t retryAt = 0;  // did not fit: not made again before this frame
    bool made = false;         // false: seen once, not made yet
    bool wanted = false;       // to be made before the frame's next pass
  };
  enum class Made { Yes, NoRoom, Failed };

  /// Whether a translucent draw not made yet is made between this pass and the next (no block of its size
  /// held), and so drawn in neither.
  virtual bool Deferrable(const Layer& layer, bool greyCandidate) const {
    (void)layer;
    (void)greyCandidate;
    return false;
  }
  /// Draws an opaque picture that is no layer (yet) by a path of the cache's own; false: not drawn.
  virtual bool DrawOpaque(const Layer& layer, SDL_Color tint) {
    (void)layer;
    (void)tint;
    return false;
  }
  /// Makes the layer's pixels (the region and movable are set): the grey levels of an opaque grey
  /// picture when `tryGrey`, else its tiles. `inFrame`: the frame is drawn again from the start
  /// afterwards, so its pixels may serve as space.
  virtual bool MakeInto(Layer& layer, bool tryGrey, bool inFrame);
  /// Copies a made layer into the frame, its region's origin at (x, y); false: not drawn.
  virtual bool Copy(Layer& layer, int x, int y, SDL_Color tint, SDL_BlendMode mode);

  /// Draws the layer's picture untinted at the layer's size with its corner at (x, y), with SDL.
  void DrawUntinted(const Layer& layer, int x, int y);
  /// Reads the layer's region of the frame into its grey levels; false when it is not all grey.
  bool ReadGreyLevels(Layer& layer);
  /// Where a grey layer is copied with its region's origin at (x, y): tinted anew if `tint` is new, and
  /// the frame's clear done, or dropped when the layer covers the whole frame.
  SDL_Rect BeginGreyCopy(Layer& layer, int x, int y, SDL_Color tint);
  /// Counts a new tint of a grey layer, and tints its texture (if it has one) with `layer.tint`.
  void Retint(Layer& layer);
  /// Lets go of what the layer holds (its texture, tiles and levels); it is made again when next drawn.
  static void ClearLayer(Layer& layer);

  FrameState& frame_;
  PictureSource& pictures_;

 private:
  Layer* Find(const PictureTexture& picture, const SDL_Rect& src, const SDL_Rect& dst, SDL_BlendMode mode,
              bool inside, bool greyCandidate);
  /// Keeps a new draw seen, making room for it.
  Layer& Add(Layer layer);
  bool MakeLayer(Layer& layer, bool tryGrey, bool inFrame);
  /// Makes the layer if it fits the layers' budget (else it is drawn directly for a while).
  Made MakeWithinBudget(Layer& layer, bool tryGrey, bool inFrame);
  bool MakeTextureGrey(Layer& layer);
  bool MakeTiledLayer(Layer& layer);
  /// Marks a draw to be made into a layer before the frame is drawn again; true (nothing drawn now).
  bool Want(Layer& layer);

  std::vector<Layer> layers_;
  int made_ = 0;
  bool wanted_ = false;  // this pass wants a layer made (Want)
};

/// The side of the tiles a layer keeps or leaves out.
inline constexpr int kLayerTile = 64;

/// Calls `run(x, width)` for each run of side-by-side tiles of a band (`rows` rows of `width` RGBA
/// pixels, row r at `row(r)`) that holds a pixel changing the frame in `mode`.
template <typename Row, typename Run>
inline void ForEachLiveRun(Row row, int width, int rows, SDL_BlendMode mode, Run run) {
  const int tiles = (width + kLayerTile - 1) / kLayerTile;
  int runStart = -1;
  for (int t = 0; t <= tiles; ++t) {
    const int tx = t * kLayerTile;
    bool live = false;
    for (int r = 0; t < tiles && !live && r < rows; ++r) {
      const Uint8* p = row(r) + static_cast<std::size_t>(tx) * 4;
      for (int c = std::min(kLayerTile, width - tx); c > 0; --c, p += 4) {
        Uint32 word = 0;
        std::memcpy(&word, p, 4);
        if (!LeavesFrameAsIs(word, mode)) {
          live = true;
          break;
        }
      }
    }
    if (live && runStart < 0) runStart = tx;
    if (!live && runStart >= 0) {
      run(runStart, std::min(tx, width) - runStart);
      runStart = -1;
    }
  }
}

/// Whether two rectangles are the same.
inline bool SameRect(const SDL_Rect& a, const SDL_Rect& b) {
  return a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h;
}

/// Where SDL lands a draw: its rectangle truncated to whole pixels.
inline SDL_Rect Landed(const SDL_FRect& where) {
  return {static_cast<int>(where.x), static_cast<int>(where.y), static_cast<int>(where.w),
          static_cast<int>(where.h)};
}

}  // namespace backends::sdl
