// Layers: large upright pictures scaled once, then copied 1:1.
//
// A software renderer pays for every pixel of a scaled, tinted, blended picture on every frame; a
// full-screen picture alone costs more than the rest of a frame. SDL draws such a picture in two steps:
// it scales the untinted picture into a surface of the draw's size, then blends that surface into the
// frame with the tint and blend mode. A layer keeps the first step: the picture is scaled by the same
// call into a transparent target of the same pixel format and read back, so a later frame only does
// the second step, which is the same blit over the same pixels. Its tint and blend mode are the draw's
// own, so a picture that fades or changes colour uses the same layer.
//
// Only the 64×64 tiles that change the frame are kept (for plain blending, any pixel not fully
// transparent; for glow, any pixel with colour and alpha), packed in rows: a ring keeps its band, an
// edge effect its edges. SDL lands a draw on whole pixels (it truncates the rectangle), and a draw
// wholly inside the output is the same pixels wherever it lands, so a picture under a shaking camera is
// the same layer copied at another place. A draw past the output's edges is too where SDL stretches
// the whole picture and copies the part that shows (asked of SDL once, ClippedDrawsAreCrops); else it
// is kept for its one position.
//
// With SDL's software renderer the frame is the window's surface and is written directly: the tiles
// are blended there with SDL's own arithmetic (PixelBlend), a large picture that is no layer yet is
// stretched by SDL_SoftStretchLinear and blended the same way, a plain fill is its one pixel blended.
// There a layer keeps its pixels packed in small blocks by their colours (PackedTiles), unpacked a row
// at a time as they are blended: a scaled glow or ring takes a quarter of its pixels' size or less.
//
// An opaque grey picture (the background, which the cycling colour tints) is drawn into the frame and
// keeps its untinted levels; a new tint is then made with the integer arithmetic SDL's blitter uses
// ((level × tint) / 255) and copied over the frame as it is.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "backends/sdl/PixelBlend.h"
#include "backends/sdl/SdlRenderer.h"
#include "engine/Debug.h"

namespace backends::sdl {

namespace {
constexpr int kMinLayerShare = 8;                // a layer covers at least 1/8 of the output
constexpr std::int64_t kLayerRetryFrames = 120;  // a layer that did not fit is not tried again sooner
constexpr std::size_t kMaxLayers = 4;
constexpr double kLayerBudget = 2.3;  // frames' worth of 4-byte pixels all layers together may hold
constexpr int kTile = 64;
constexpr std::size_t kSmallDraw = 128 * 128;  // pixels of a draw stretched into the kept small block
// The format SDL scales a picture texture into before blending it: the layer's tiles are blended from
// the same format, so the blit is the same.
constexpr Uint32 kLayerFormat = SDL_PIXELFORMAT_RGBA32;

bool SameRect(const SDL_Rect& a, const SDL_Rect& b) {
  return a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h;
}

/// Stretches `src` of a picture texture (RGBA, streaming: the software renderer hands out its pixels)
/// with SDL's own stretch into `w`×`h` RGBA pixels at `into`, rows `pitch` bytes apart; false when it
/// cannot.
bool StretchPicture(SDL_Texture* picture, const SDL_Rect& src, void* into, int w, int h, int pitch) {
  int pw = 0, ph = 0;
  Uint32 format = 0;
  void* pixels = nullptr;
  int pictureRowBytes = 0;
  if (!into || SDL_QueryTexture(picture, &format, nullptr, &pw, &ph) != 0 ||
      format != SDL_PIXELFORMAT_RGBA32 || SDL_LockTexture(picture, nullptr, &pixels, &pictureRowBytes) != 0)
    return false;
  SDL_Surface* from =
      SDL_CreateRGBSurfaceWithFormatFrom(pixels, pw, ph, 32, pictureRowBytes, SDL_PIXELFORMAT_RGBA32);
  SDL_Surface* to = SDL_CreateRGBSurfaceWithFormatFrom(into, w, h, 32, pitch, SDL_PIXELFORMAT_RGBA32);
  const bool stretched = from && to && SDL_SoftStretchLinear(from, &src, to, nullptr) == 0;
  SDL_FreeSurface(from);
  SDL_FreeSurface(to);
  SDL_UnlockTexture(picture);
  return stretched;
}

/// Whether a pixel (RGBA or ARGB bytes: alpha last) leaves the frame as it is when blended in `mode`
/// with any tint.
bool Inert(const Uint8* p, SDL_BlendMode mode) {
  Uint32 word = 0;
  std::memcpy(&word, p, 4);
  return LeavesFrameAsIs(word, mode);
}

/// Calls `run(x, width)` for each run of side-by-side tiles of a band (`rows` rows of `width` RGBA
/// pixels, row r at `row(r)`) that holds a pixel changing the frame in `mode`.
template <typename Row, typename Run>
void ForEachLiveRun(Row row, int width, int rows, SDL_BlendMode mode, Run run) {
  const int tiles = (width + kTile - 1) / kTile;
  int runStart = -1;
  for (int t = 0; t <= tiles; ++t) {
    const int tx = t * kTile;
    bool live = false;
    for (int r = 0; t < tiles && !live && r < rows; ++r) {
      const Uint8* p = row(r) + static_cast<std::size_t>(tx) * 4;
      for (int c = std::min(kTile, width - tx); c > 0; --c, p += 4)
        if (!Inert(p, mode)) {
          live = true;
          break;
        }
    }
    if (live && runStart < 0) runStart = tx;
    if (!live && runStart >= 0) {
      run(runStart, std::min(tx, width) - runStart);
      runStart = -1;
    }
  }
}
}  // namespace

void SdlRenderer::SetLayerCache(bool on) {
  layerCache_ = on;
  if (!on) DropLayers();
}

void SdlRenderer::DropLayers(SDL_Texture* picture) {
  for (auto it = layers_.begin(); it != layers_.end();) {
    if (picture && it->picture != picture) {
      ++it;
      continue;
    }
    if (it->texture) SDL_DestroyTexture(it->texture);
    it = layers_.erase(it);
  }
}

bool SdlRenderer::DrawLayer(SDL_Texture*& texture, const SDL_Rect& src, const SDL_FRect& where, int flip,
                            SDL_Color tint, SDL_BlendMode mode) {
  if (!layerCache_ || !FramesReadable() || flip != SDL_FLIP_NONE || SDL_RenderIsClipEnabled(renderer_))
    return false;
  // Where SDL lands the draw.
  const SDL_Rect dst{static_cast<int>(where.x), static_cast<int>(where.y), static_cast<int>(where.w),
                     static_cast<int>(where.h)};
  if (dst.w < 1 || dst.h < 1) return false;
  const SDL_Rect output{0, 0, width_, height_};
  SDL_Rect shown;
  if (!SDL_IntersectRect(&dst, &output, &shown)) return false;
  // A plain fill scales to itself: its pixel is blended over the part that shows, at any size.
  if (Uint32 argb = 0; (mode == SDL_BLENDMODE_BLEND || mode == SDL_BLENDMODE_ADD) && FrameSurface() &&
                       PictureUniform(texture, argb))
    return DrawUniform(shown, argb, tint, mode);
  if (static_cast<double>(shown.w) * shown.h * kMinLayerShare < static_cast<double>(width_) * height_)
    return false;
  const bool inside = SameRect(shown, dst);
  const bool greyCandidate = mode == SDL_BLENDMODE_BLEND && tint.a == 255 && PictureOpaque(texture);

  Layer* layer = nullptr;
  for (Layer& l : layers_)
    if (l.picture == texture && SameRect(l.src, src) && l.dst.w == dst.w && l.dst.h == dst.h &&
        l.mode == mode && (l.grey.empty() || greyCandidate) &&
        ((l.movable && (inside || l.grey.empty())) || (l.dst.x == dst.x && l.dst.y == dst.y))) {
      layer = &l;
      break;
    }
  // A translucent picture no larger than the output is made into a layer in the frame itself, which is
  // then drawn again from the start (Draw), so no block of the draw's size is held; not while it changes
  // size (a picture of which another draw was seen last frame), which is drawn directly.
  const bool deferrable = deferring_ && !greyCandidate && FrameSurface() != nullptr && dst.w <= width_ &&
                          dst.h <= height_ && (inside || ClippedDrawsAreCrops());
  if (!layer) {
    const bool changing = std::any_of(layers_.begin(), layers_.end(), [&](const Layer& l) {
      return l.picture == texture && l.lastUsed == frameCount_ - 1;
    });
    // Layers unused for a while have gone (DropIdle); the number kept is bounded, the oldest giving way.
    if (layers_.size() >= kMaxLayers) {
      // The oldest draw seen but not made gives way first, then the oldest layer.
      auto oldest = layers_.end();
      for (auto it = layers_.begin(); it != layers_.end(); ++it)
        if (oldest == layers_.end() ||
            (it->made != oldest->made ? !it->made : it->lastUsed < oldest->lastUsed))
          oldest = it;
      if (oldest->texture) SDL_DestroyTexture(oldest->texture);
      layers_.erase(oldest);
    }
    // An opaque draw becomes a layer the second frame in a row it is seen, a translucent one at once
    // where it can be made in the frame; a picture that changes size every frame is drawn directly
    // rather than made again and again.
    layers_.push_back({.picture = texture,
                       .src = src,
                       .dst = dst,
                       .mode = mode,
                       // grey levels are kept of what shows only: such a layer holds for its place
                       .movable = inside || (!greyCandidate && ClippedDrawsAreCrops()),
                       .tint = tint,
                       .lastUsed = frameCount_});
    if (deferrable && !changing) return Want(layers_.back());
    if (!greyCandidate) return false;
    texture = Pixels(texture);
    return DrawOpaqueIntoFrame(layers_.back(), tint);
  }
  if (!layer->made) {
    const bool again = layer->lastUsed == frameCount_ - 1 && frameCount_ >= layer->retryAt;
    layer->lastUsed = frameCount_;
    layer->dst = dst;
    layer->tint = tint;
    if (deferrable && frameCount_ >= layer->retryAt) return Want(*layer);
    texture = Pixels(texture);  // the layer is made, or the picture drawn, from its pixels
    if (!again) return greyCandidate && DrawOpaqueIntoFrame(*layer, tint);
    if (const Made made = MakeWithinBudget(*layer, greyCandidate, false); made != Made::Yes) {
      if (made == Made::Failed) DropLayers(texture);
      return false;
    }
  }
  layer->lastUsed = frameCount_;
  layer->dst = dst;
  const int ox = layer->movable ? dst.x : layer->region.x, oy = layer->movable ? dst.y : layer->region.y;
  const bool direct = layer->texture == nullptr && (!layer->grey.empty() || !layer->runs.empty());
  SDL_Surface* frame = direct ? FrameSurface() : nullptr;
  if (direct && !frame) return false;  // the frame cannot be written now: drawn by SDL
  if (!layer->grey.empty()) {
    if (!(layer->tint.r == tint.r && layer->tint.g == tint.g && layer->tint.b == tint.b)) {
      layer->tint = tint;
      TintLayer(*layer);
    }
    const SDL_Rect at{ox, oy, layer->region.w, layer->region.h};
    if (SameRect(at, output))
      clearPending_ = false;  // it covers the whole frame
    else
      FlushClear();
    if (frame) {
      if (!LockFrame(frame)) return false;
      for (int y = 0; y < at.h; ++y)
        TintGreyRow(FrameRow(frame, at.y + y) + at.x, &layer->grey[static_cast<std::size_t>(y) * at.w], at.w,
                    tint);
      UnlockFrame(frame);
      return true;
    }
    SDL_SetTextureBlendMode(layer->texture, SDL_BLENDMODE_NONE);
    SDL_SetTextureColorMod(layer->texture, 255, 255, 255);
    SDL_SetTextureAlphaMod(layer->texture, 255);
    SDL_RenderCopy(renderer_, layer->texture, nullptr, &at);
    return true;
  }
  if (layer->runs.empty()) return true;  // nothing of it shows
  FlushClear();
  if (frame) {
    if (!LockFrame(frame)) return false;
    Uint32* row = uniformRow_.data();
    for (const LayerRun& run : layer->runs) {
      // The part of the run inside the output (all of it unless the draw reaches past the edges).
      const int x0 = ox + run.at.x, skip = std::max(0, -x0);
      const int count = std::min({run.at.w, width_ - x0, static_cast<int>(uniformRow_.size())}) - skip;
      const int y0 = std::max(0, -(oy + run.at.y)), y1 = std::min(run.at.h, height_ - (oy + run.at.y));
      for (int y = y0; count > 0 && y < y1; ++y) {
        layer->packed.Row(run.at.y + y, run.at.x + skip, count, row);
        BlendLayerRow(FrameRow(frame, oy + run.at.y + y) + x0 + skip, row, count, mode, tint);
      }
    }
    UnlockFrame(frame);
    return true;
  }
  SDL_SetTextureBlendMode(layer->texture, mode);
  SDL_SetTextureColorMod(layer->texture, tint.r, tint.g, tint.b);
  SDL_SetTextureAlphaMod(layer->texture, tint.a);
  for (const LayerRun& run : layer->runs) {
    const SDL_Rect from{run.from.x, run.from.y, run.at.w, run.at.h};
    const SDL_Rect to{ox + run.at.x, oy + run.at.y, run.at.w, run.at.h};
    SDL_RenderCopy(renderer_, layer->texture, &from, &to);
  }
  return true;
}

void SdlRenderer::ClearLayer(Layer& layer) {
  if (layer.texture) SDL_DestroyTexture(layer.texture);
  layer.texture = nullptr;
  layer.runs.clear();
  layer.grey.clear();
  layer.packed = {};
  layer.bytes = 0;
}

bool SdlRenderer::Want(Layer& layer) {
  layer.wanted = true;
  layerWanted_ = true;
  return true;  // drawn in the frame's next pass, from the layer
}

SdlRenderer::Made SdlRenderer::MakeWithinBudget(Layer& layer, bool tryGrey, bool inFrame) {
  // Layers hold at most kLayerBudget frames of pixels: a draw that does not fit is drawn directly (its
  // size is known once it is made), and not tried again for a while.
  if (!MakeLayer(layer, tryGrey, inFrame)) return Made::Failed;
  double held = 0;
  for (const Layer& l : layers_) held += static_cast<double>(l.bytes);
  if (held > kLayerBudget * 4.0 * width_ * height_) {
    layer.made = false;
    ClearLayer(layer);
    layer.runs.shrink_to_fit();
    layer.grey.shrink_to_fit();
    layer.retryAt = frameCount_ + kLayerRetryFrames;  // not tried again at once
    return Made::NoRoom;
  }
  layer.made = true;
  return Made::Yes;
}

bool SdlRenderer::MakeWantedLayers() {
  // The frame is drawn again from the start after this, so its pixels serve as the space the pictures
  // are stretched into.
  bool made = false;
  for (std::size_t i = 0; i < layers_.size(); ++i) {
    if (!layers_[i].wanted) continue;
    layers_[i].wanted = false;
    SDL_Texture* picture = Pixels(layers_[i].picture);
    Layer& layer = layers_[i];  // Pixels may key it anew, not move it
    layer.picture = picture;
    if (MakeWithinBudget(layer, false, true) == Made::Yes)
      made = true;
    else  // drawn directly in the next pass, and for a while
      layer.retryAt = frameCount_ + kLayerRetryFrames;
  }
  return made;
}

bool SdlRenderer::LockFrame(SDL_Surface* frame) {
  SDL_RenderFlush(renderer_);  // whatever SDL still has queued lands first
  return !SDL_MUSTLOCK(frame) || SDL_LockSurface(frame) == 0;
}

void SdlRenderer::UnlockFrame(SDL_Surface* frame) {
  if (SDL_MUSTLOCK(frame)) SDL_UnlockSurface(frame);
}

Uint32* SdlRenderer::FrameRow(SDL_Surface* frame, int y) {
  return reinterpret_cast<Uint32*>(static_cast<Uint8*>(frame->pixels) +
                                   static_cast<std::ptrdiff_t>(y) * frame->pitch);
}

bool SdlRenderer::DrawStretched(SDL_Texture* texture, const SDL_Rect& src, const SDL_FRect& where, int flip,
                                SDL_Color tint, SDL_BlendMode mode) {
  SDL_Surface* frame = FrameSurface();
  if (!layerCache_ || !frame || flip != SDL_FLIP_NONE || SDL_RenderIsClipEnabled(renderer_) ||
      (mode != SDL_BLENDMODE_BLEND && mode != SDL_BLENDMODE_ADD))
    return false;
  const SDL_Rect dst{static_cast<int>(where.x), static_cast<int>(where.y), static_cast<int>(where.w),
                     static_cast<int>(where.h)};
  if (dst.w < 1 || dst.h < 1 || src.w < 1 || src.h < 1) return false;
  // SDL stretches the whole picture for a draw past the output's edges too, and copies the part that
  // shows.
  const SDL_Rect output{0, 0, width_, height_};
  SDL_Rect shown;
  if (!SDL_IntersectRect(&dst, &output, &shown)) return true;  // nothing shows
  if (!SameRect(shown, dst) && !ClippedDrawsAreCrops()) return false;
  if (src.w == dst.w && src.h == dst.h) return false;  // not scaled: SDL copies it as it is
  // A small draw (a sprite, a particle) is stretched into a block kept for them; a large one, as SDL's
  // own draw does, into a block of its size held for the draw only.
  const std::size_t need = static_cast<std::size_t>(dst.w) * static_cast<std::size_t>(dst.h);
  std::unique_ptr<Uint32[], FreeBlock> large;
  Uint32* scratch = nullptr;
  if (need <= kSmallDraw) {
    if (!smallScratch_) smallScratch_.reset(static_cast<Uint32*>(std::malloc(kSmallDraw * 4)));
    scratch = smallScratch_.get();
  } else {
    large.reset(static_cast<Uint32*>(std::malloc(need * 4)));
    scratch = large.get();
  }
  if (!StretchPicture(texture, src, scratch, dst.w, dst.h, dst.w * 4)) return false;
  FlushClear();
  if (!LockFrame(frame)) return false;
  Uint32* row = uniformRow_.data();
  for (int y = shown.y; y < shown.y + shown.h; ++y) {
    const Uint32* line = &scratch[static_cast<std::size_t>(y - dst.y) * static_cast<std::size_t>(dst.w) +
                                  static_cast<std::size_t>(shown.x - dst.x)];
    for (int x = 0; x < shown.w; ++x) row[x] = RgbaToArgb(line[x]);
    BlendLayerRow(FrameRow(frame, y) + shown.x, row, shown.w, mode, tint);
  }
  UnlockFrame(frame);
  return true;
}

bool SdlRenderer::ClippedDrawsAreCrops() {
  // Asked of SDL once: a small picture scaled to reach past a target's corner, against the same draw
  // inside a larger target, read back where they overlap.
  if (clipsAreCrops_ >= 0) return clipsAreCrops_ == 1;
  clipsAreCrops_ = 0;
  constexpr int kPicture = 5, kDraw = 13, kShift = 4;
  Uint8 px[kPicture * kPicture * 4];
  for (int i = 0; i < kPicture * kPicture * 4; ++i) px[i] = static_cast<Uint8>(i * 53 + (i >> 2) * 29);
  SDL_Texture* picture =
      SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC, kPicture, kPicture);
  SDL_Texture* whole =
      SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_TARGET, kDraw, kDraw);
  SDL_Texture* cut = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_TARGET,
                                       kDraw - kShift, kDraw - kShift);
  Uint32 a[kDraw * kDraw] = {}, b[kDraw * kDraw] = {};
  bool ok = picture && whole && cut && SDL_UpdateTexture(picture, nullptr, px, kPicture * 4) == 0;
  if (ok) {
    SDL_SetTextureScaleMode(picture, SDL_ScaleModeLinear);
    SDL_SetTextureBlendMode(picture, SDL_BLENDMODE_NONE);
    const SDL_Rect at{0, 0, kDraw, kDraw}, past{-kShift, -kShift, kDraw, kDraw};
    SDL_SetRenderTarget(renderer_, whole);
    ok = SDL_RenderCopy(renderer_, picture, nullptr, &at) == 0 &&
         SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_RGBA32, a, kDraw * 4) == 0;
    SDL_SetRenderTarget(renderer_, cut);
    ok = ok && SDL_RenderCopy(renderer_, picture, nullptr, &past) == 0 &&
         SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_RGBA32, b, (kDraw - kShift) * 4) == 0;
    SDL_SetRenderTarget(renderer_, frame_);
    for (int y = 0; ok && y < kDraw - kShift; ++y)
      for (int x = 0; ok && x < kDraw - kShift; ++x)
        ok = a[(y + kShift) * kDraw + x + kShift] == b[y * (kDraw - kShift) + x];
  }
  if (picture) SDL_DestroyTexture(picture);
  if (whole) SDL_DestroyTexture(whole);
  if (cut) SDL_DestroyTexture(cut);
  clipsAreCrops_ = ok ? 1 : 0;
  return ok;
}

const SdlRenderer::PictureTexture* SdlRenderer::PictureOf(SDL_Texture* texture) const {
  for (const auto& [name, p] : pictures_)
    if (p.texture == texture) return &p;
  return nullptr;
}

bool SdlRenderer::PictureOpaque(SDL_Texture* texture) const {
  const PictureTexture* p = PictureOf(texture);
  return p && p->opaque;
}

bool SdlRenderer::PictureUniform(SDL_Texture* texture, Uint32& argb) const {
  const PictureTexture* p = PictureOf(texture);
  if (!p) return false;
  argb = p->colour;
  return p->uniform;
}

bool SdlRenderer::DrawUniform(const SDL_Rect& shown, Uint32 argb, SDL_Color tint, SDL_BlendMode mode) {
  SDL_Surface* frame = FrameSurface();
  if (!frame || shown.w > static_cast<int>(uniformRow_.size())) return false;
  FlushClear();
  if (!LockFrame(frame)) return false;
  std::fill(uniformRow_.begin(), uniformRow_.begin() + shown.w, argb);
  for (int y = shown.y; y < shown.y + shown.h; ++y)
    BlendLayerRow(FrameRow(frame, y) + shown.x, uniformRow_.data(), shown.w, mode, tint);
  UnlockFrame(frame);
  return true;
}

bool SdlRenderer::MakeLayer(Layer& layer, bool tryGrey, bool inFrame) {
  FlushClear();
  const SDL_Rect output{0, 0, width_, height_};
  if (!SDL_IntersectRect(&layer.dst, &output, &layer.region)) layer.region = {0, 0, 0, 0};
  const bool inside = SameRect(layer.region, layer.dst);
  layer.movable = inside;
  ClearLayer(layer);
  if (layer.region.w < 1) return true;
  bool ok = tryGrey && MakeGreyLayer(layer);
  if (!ok && (inside || ClippedDrawsAreCrops()) && FrameSurface()) {
    // The whole picture, whatever of it shows now: valid wherever the draw lands.
    const SDL_Rect visible = layer.region;
    layer.region = layer.dst;
    layer.movable = true;
    ok = inFrame && layer.dst.w <= width_ && layer.dst.h <= height_ ? MakeStretchedLayerInFrame(layer)
                                                                    : MakeStretchedLayer(layer);
    if (!ok) layer.region = visible, layer.movable = inside;
  }
  if (!ok) ok = MakeTiledLayer(layer);
  if (ok) ++layersMade_;
  return ok;
}

bool SdlRenderer::MakeGreyLayer(Layer& layer) {
  // Opaque, so it covers whatever is under it: drawn untinted straight into the frame, which the tinted
  // copy then covers.
  if (!SameRect(layer.region, layer.dst) || !StretchIntoFrame(layer.picture, layer.src, layer.dst)) {
    SDL_SetTextureBlendMode(layer.picture, SDL_BLENDMODE_NONE);
    SDL_SetTextureColorMod(layer.picture, 255, 255, 255);
    SDL_SetTextureAlphaMod(layer.picture, 255);
    const SDL_FRect at{static_cast<float>(layer.dst.x), static_cast<float>(layer.dst.y),
                       static_cast<float>(layer.dst.w), static_cast<float>(layer.dst.h)};
    SDL_RenderCopyF(renderer_, layer.picture, &layer.src, &at);
  }
  const std::size_t w = static_cast<std::size_t>(layer.region.w);
  const std::size_t h = static_cast<std::size_t>(layer.region.h);
  constexpr int kStrip = 64;
  std::vector<Uint32> strip(w * kStrip);
  layer.grey.assign(w * h, 0);
  bool grey = true;
  for (int y = 0; grey && y < layer.region.h; y += kStrip) {
    const int rows = std::min(kStrip, layer.region.h - y);
    const SDL_Rect part{layer.region.x, layer.region.y + y, layer.region.w, rows};
    if (SDL_RenderReadPixels(renderer_, &part, SDL_PIXELFORMAT_ARGB8888, strip.data(), layer.region.w * 4) !=
        0)
      grey = false;
    Uint8* levels = &layer.grey[static_cast<std::size_t>(y) * w];
    for (std::size_t i = 0; grey && i < w * static_cast<std::size_t>(rows); ++i) {
      const Uint32 p = strip[i];
      grey = ((p >> 16) & 255) == ((p >> 8) & 255) && ((p >> 8) & 255) == (p & 255);
      levels[i] = static_cast<Uint8>(p & 255);
    }
  }
  // Where the frame's pixels can be written, the levels are all it keeps; else a texture of the tint.
  const bool direct = FrameSurface() != nullptr;
  if (grey && !direct)
    layer.texture = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                      layer.region.w, layer.region.h);
  if (!grey || (!direct && !layer.texture)) {
    layer.grey.clear();
    layer.grey.shrink_to_fit();
    return false;
  }
  layer.bytes = w * h * (direct ? 1 : 5);
  TintLayer(layer);
  return true;
}

bool SdlRenderer::DrawOpaqueIntoFrame(const Layer& layer, SDL_Color tint) {
  // An opaque picture replaces what is under it: stretched straight into the frame and tinted there, it
  // is the same pixels as SDL's draw without SDL's surface of the draw's size (a whole frame's worth for
  // a background the first time it shows).
  SDL_Surface* frame = FrameSurface();
  const SDL_Rect output{0, 0, width_, height_};
  SDL_Rect shown;
  if (!frame || !SDL_IntersectRect(&layer.dst, &output, &shown) || !SameRect(shown, layer.dst)) return false;
  const bool coversFrame = SameRect(shown, output);
  if (!coversFrame) FlushClear();
  if (!StretchIntoFrame(layer.picture, layer.src, layer.dst)) return false;
  if (coversFrame) clearPending_ = false;  // nothing of the clear would show
  if (tint.r == 255 && tint.g == 255 && tint.b == 255) return true;
  if (!LockFrame(frame)) return false;
  for (int y = 0; y < shown.h; ++y) TintOpaqueRow(FrameRow(frame, shown.y + y) + shown.x, shown.w, tint);
  UnlockFrame(frame);
  return true;
}

bool SdlRenderer::StretchIntoFrame(SDL_Texture* picture, const SDL_Rect& src, const SDL_Rect& dst) {
  // SDL's own copy of a scaled picture stretches it into a surface of the draw's size (a whole frame's
  // worth for a background) and converts that into the frame. The stretch works on each byte of a pixel
  // alike, so stretching the picture's RGBA bytes straight into the frame's XRGB words gives the same
  // levels with red and blue in each other's places: for a grey picture, the very pixels SDL draws; any
  // other picture is turned back below.
  SDL_Surface* frame = FrameSurface();
  const SDL_Rect output{0, 0, width_, height_};
  SDL_Rect shown;
  if (!frame || !SDL_IntersectRect(&dst, &output, &shown) || !SameRect(shown, dst) ||
      (src.w == dst.w && src.h == dst.h))  // not scaled: SDL copies it as it is
    return false;
  if (!LockFrame(frame)) return false;
  const bool stretched =
      StretchPicture(picture, src, FrameRow(frame, dst.y) + dst.x, dst.w, dst.h, frame->pitch);
  if (stretched)
    for (int y = 0; y < dst.h; ++y) {
      Uint32* row = FrameRow(frame, dst.y + y) + dst.x;
      for (int x = 0; x < dst.w; ++x) {
        const Uint32 p = row[x];  // RGBA bytes to XRGB
        row[x] = (p & 0x0000FF00u) | ((p >> 16) & 0xFFu) | ((p & 0xFFu) << 16);
      }
    }
  UnlockFrame(frame);
  return stretched;
}

bool SdlRenderer::MakeTiledLayer(Layer& layer) {
  // The picture scaled as SDL scales it, into a transparent target: of the draw's size when the draw
  // lies inside the output, else of the output's size with the draw where it is (SDL then scales a
  // clipped part of the picture).
  const bool inside = layer.movable;
  SDL_Texture* own = SDL_CreateTexture(renderer_, kLayerFormat, SDL_TEXTUREACCESS_TARGET,
                                       inside ? layer.dst.w : width_, inside ? layer.dst.h : height_);
  if (!own) return false;
  SDL_SetRenderTarget(renderer_, own);
  SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 0);
  SDL_RenderClear(renderer_);
  SDL_SetTextureBlendMode(layer.picture, SDL_BLENDMODE_NONE);
  SDL_SetTextureColorMod(layer.picture, 255, 255, 255);
  SDL_SetTextureAlphaMod(layer.picture, 255);
  const SDL_FRect at{inside ? 0.0f : static_cast<float>(layer.dst.x),
                     inside ? 0.0f : static_cast<float>(layer.dst.y), static_cast<float>(layer.dst.w),
                     static_cast<float>(layer.dst.h)};
  SDL_RenderCopyF(renderer_, layer.picture, &layer.src, &at);

  // The scaled picture is read a band of tiles at a time, so that no second copy of it is held. Where
  // the frame's pixels can be written, each band is packed (ARGB, the frame's order) as it is read, to be
  // blended there. Else there are two passes: the first finds the runs of tiles that change the frame
  // and places them in rows of a texture that SDL copies, the second fills that texture.
  const SDL_Rect read{inside ? 0 : layer.region.x, inside ? 0 : layer.region.y, layer.region.w,
                      layer.region.h};
  const std::size_t w = static_cast<std::size_t>(read.w);
  const bool direct = FrameSurface() != nullptr;
  const Uint32 keptFormat = direct ? Uint32{SDL_PIXELFORMAT_ARGB8888} : kLayerFormat;
  std::vector<Uint8> band(w * kTile * 4);
  auto readBand = [&](int y, int rows) {
    const SDL_Rect part{read.x, read.y + y, read.w, rows};
    return SDL_RenderReadPixels(renderer_, &part, keptFormat, band.data(), read.w * 4) == 0;
  };
  bool ok = !direct || layer.packed.Begin(read.w, read.h);
  int shelfY = 0, shelfX = 0;
  for (int y = 0; ok && y < read.h; y += kTile) {
    const int rows = std::min(kTile, read.h - y);
    ok = readBand(y, rows) &&
         (!direct || layer.packed.Append(reinterpret_cast<const Uint32*>(band.data()),
                                         static_cast<std::ptrdiff_t>(w), rows, false, layer.mode));
    if (!ok) break;
    ForEachLiveRun([&](int r) { return &band[static_cast<std::size_t>(r) * w * 4]; }, read.w, rows,
                   layer.mode,
                   [&](int x, int runW) {
                     if (shelfX + runW > read.w) shelfX = 0, shelfY += kTile;
                     layer.runs.push_back({{x, y, runW, rows}, {shelfX, shelfY}});
                     shelfX += runW;
                   });
  }
  if (direct && ok) {
    layer.packed.Finish();
    layer.bytes = layer.packed.bytes() + layer.runs.size() * sizeof(LayerRun);
  } else if (ok && !layer.runs.empty()) {
    const int atlasH = shelfY + kTile;
    layer.texture = SDL_CreateTexture(renderer_, kLayerFormat, SDL_TEXTUREACCESS_STATIC, read.w, atlasH);
    ok = layer.texture != nullptr;
    layer.bytes = w * static_cast<std::size_t>(atlasH) * 4 + layer.runs.size() * sizeof(LayerRun);
  }
  for (std::size_t i = 0; !direct && ok && i < layer.runs.size();) {
    const int y = layer.runs[i].at.y;
    ok = readBand(y, layer.runs[i].at.h);
    for (; ok && i < layer.runs.size() && layer.runs[i].at.y == y; ++i) {
      const LayerRun& run = layer.runs[i];
      const SDL_Rect into{run.from.x, run.from.y, run.at.w, run.at.h};
      SDL_UpdateTexture(layer.texture, &into, &band[static_cast<std::size_t>(run.at.x) * 4], read.w * 4);
    }
  }
  SDL_SetRenderTarget(renderer_, frame_);
  SDL_DestroyTexture(own);
  if (!ok) ClearLayer(layer);
  return ok;
}

bool SdlRenderer::MakeStretchedLayer(Layer& layer) {
  // SDL draws an upright picture by stretching it (SDL_SoftStretchLinear) into a surface of the draw's
  // size and blending that; the same stretch here goes into a block of that size, held while the tiles
  // that change the frame are found and the pixels are packed.
  // The picture's pixels are its (streaming) texture's: the software renderer hands them out as they are.
  const std::size_t w = static_cast<std::size_t>(layer.dst.w), h = static_cast<std::size_t>(layer.dst.h);
  std::unique_ptr<Uint32[], FreeBlock> block(static_cast<Uint32*>(std::malloc(w * h * 4)));
  if (!StretchPicture(layer.picture, layer.src, block.get(), layer.dst.w, layer.dst.h, layer.dst.w * 4))
    return false;
  return PackStretched(layer, block.get(), static_cast<std::ptrdiff_t>(w));
}

bool SdlRenderer::MakeStretchedLayerInFrame(Layer& layer) {
  // As MakeStretchedLayer, with the frame's own pixels (to be drawn again) as the space SDL stretches
  // the whole picture into, from the frame's corner.
  SDL_Surface* frame = FrameSurface();
  const SDL_Rect& dst = layer.dst;
  if (!frame || dst.w > frame->w || dst.h > frame->h || !LockFrame(frame)) return false;
  const bool ok = StretchPicture(layer.picture, layer.src, frame->pixels, dst.w, dst.h, frame->pitch) &&
                  PackStretched(layer, FrameRow(frame, 0), frame->pitch / 4);
  UnlockFrame(frame);
  return ok;
}

bool SdlRenderer::PackStretched(Layer& layer, const Uint32* rgba, std::ptrdiff_t stride) {
  const SDL_Rect& dst = layer.dst;
  for (int y = 0; y < dst.h; y += kTile)
    ForEachLiveRun(
        [&](int r) {
          return reinterpret_cast<const Uint8*>(rgba + static_cast<std::ptrdiff_t>(y + r) * stride);
        },
        dst.w, std::min(kTile, dst.h - y), layer.mode,
        [&](int x, int width) {
          layer.runs.push_back({{x, y, width, std::min(kTile, dst.h - y)}, {}});
        });
  if (!layer.packed.Begin(dst.w, dst.h) || !layer.packed.Append(rgba, stride, dst.h, true, layer.mode)) {
    ClearLayer(layer);
    return false;
  }
  layer.packed.Finish();
  layer.bytes = layer.packed.bytes() + layer.runs.size() * sizeof(LayerRun);
  return true;
}

void SdlRenderer::TintLayer(Layer& layer) {
  ++layersMade_;
  void* memory = nullptr;
  int pitch = 0;
  if (!layer.texture || SDL_LockTexture(layer.texture, nullptr, &memory, &pitch) != 0) return;
  for (int y = 0; y < layer.region.h; ++y)
    TintGreyRow(
        reinterpret_cast<Uint32*>(static_cast<Uint8*>(memory) + static_cast<std::ptrdiff_t>(y) * pitch),
        &layer.grey[static_cast<std::size_t>(y) * static_cast<std::size_t>(layer.region.w)], layer.region.w,
        layer.tint);
  SDL_UnlockTexture(layer.texture);
}

SDL_Surface* SdlRenderer::FrameSurface() const {
  if (!software_ || frame_) return nullptr;
  SDL_Surface* surface = SDL_GetWindowSurface(SDL_RenderGetWindow(renderer_));
  // XRGB, as a desktop's and the offscreen driver's window surfaces are.
  if (!surface || surface->format->format != SDL_PIXELFORMAT_RGB888 || surface->w != width_ ||
      surface->h != height_)
    return nullptr;
  return surface;
}

}  // namespace backends::sdl
