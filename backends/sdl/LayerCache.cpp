// Layers kept as SDL textures: finding a draw's layer, making it, the budget and the idle release.
#include "backends/sdl/LayerCache.h"

#include <algorithm>

#include "backends/sdl/PixelBlend.h"

namespace backends::sdl {

namespace {
constexpr int kTile = kLayerTile;
// The format SDL scales a picture texture into before blending it: the tiles are kept in the same
// format, so SDL's copy of them is the same blit.
constexpr Uint32 kLayerFormat = SDL_PIXELFORMAT_RGBA32;

}  // namespace

void FrameState::FlushClear() {
  if (!clearPending) return;
  clearPending = false;
  SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_NONE);
  SDL_SetRenderDrawColor(renderer, clearColor.r, clearColor.g, clearColor.b, 255);
  SDL_RenderClear(renderer);
}

bool LayerCache::Draw(PictureTexture& picture, const SDL_Rect& src, const SDL_FRect& where, int flip,
                      SDL_Color tint, SDL_BlendMode mode) {
  if (flip != SDL_FLIP_NONE || SDL_RenderIsClipEnabled(frame_.renderer)) return false;
  const SDL_Rect dst = Landed(where);
  if (dst.w < 1 || dst.h < 1) return false;
  const SDL_Rect output{0, 0, frame_.width, frame_.height};
  SDL_Rect shown;
  if (!SDL_IntersectRect(&dst, &output, &shown)) return false;
  if (static_cast<double>(shown.w) * shown.h * kMinLayerShare <
      static_cast<double>(frame_.width) * frame_.height)
    return false;
  const bool inside = SameRect(shown, dst);
  const bool greyCandidate = mode == SDL_BLENDMODE_BLEND && tint.a == 255 && picture.opaque;

  Layer* layer = Find(picture, src, dst, mode, inside, greyCandidate);
  if (!layer) {
    // A translucent picture is not made at once while it changes size (a picture of which another draw
    // was seen last frame): it is drawn directly rather than made again and again.
    const bool changing = std::any_of(layers_.begin(), layers_.end(), [&](const Layer& l) {
      return l.picture == &picture && l.lastUsed == frame_.frame - 1;
    });
    Layer& seen = Add({.picture = &picture,
                       .src = src,
                       .dst = dst,
                       .mode = mode,
                       // grey levels are kept of what shows only: such a layer holds for its place
                       .movable = inside || !greyCandidate,
                       .tint = tint,
                       .lastUsed = frame_.frame});
    if (!changing && Deferrable(seen, greyCandidate)) return Want(seen);
    if (!greyCandidate) return false;
    pictures_.Pixels(picture);
    return DrawOpaque(seen, tint);
  }
  if (!layer->made) {
    const bool again = layer->lastUsed == frame_.frame - 1 && frame_.frame >= layer->retryAt;
    layer->lastUsed = frame_.frame;
    layer->dst = dst;
    layer->tint = tint;
    if (frame_.frame >= layer->retryAt && Deferrable(*layer, greyCandidate)) return Want(*layer);
    pictures_.Pixels(picture);  // the layer is made, or the picture drawn, from its pixels
    if (!again) return greyCandidate && DrawOpaque(*layer, tint);
    if (const Made made = MakeWithinBudget(*layer, greyCandidate, false); made != Made::Yes) {
      if (made == Made::Failed) Drop(&picture);
      return false;
    }
  }
  layer->lastUsed = frame_.frame;
  layer->dst = dst;
  return Copy(*layer, layer->movable ? dst.x : layer->region.x, layer->movable ? dst.y : layer->region.y,
              tint, mode);
}

LayerCache::Layer* LayerCache::Find(const PictureTexture& picture, const SDL_Rect& src, const SDL_Rect& dst,
                                    SDL_BlendMode mode, bool inside, bool greyCandidate) {
  for (Layer& l : layers_)
    if (l.picture == &picture && SameRect(l.src, src) && l.dst.w == dst.w && l.dst.h == dst.h &&
        l.mode == mode && (l.grey.empty() || greyCandidate) &&
        ((l.movable && (inside || l.grey.empty())) || (l.dst.x == dst.x && l.dst.y == dst.y)))
      return &l;
  return nullptr;
}

LayerCache::Layer& LayerCache::Add(Layer layer) {
  // Layers unused for a while have gone (DropIdle); the number kept is bounded: the oldest draw seen but
  // not made gives way first, then the oldest layer.
  if (layers_.size() >= kMaxLayers) {
    auto oldest = layers_.end();
    for (auto it = layers_.begin(); it != layers_.end(); ++it)
      if (oldest == layers_.end() || (it->made != oldest->made ? !it->made : it->lastUsed < oldest->lastUsed))
        oldest = it;
    if (oldest->texture) SDL_DestroyTexture(oldest->texture);
    layers_.erase(oldest);
  }
  layers_.push_back(std::move(layer));
  return layers_.back();
}

SDL_Rect LayerCache::BeginGreyCopy(Layer& layer, int x, int y, SDL_Color tint) {
  if (!(layer.tint.r == tint.r && layer.tint.g == tint.g && layer.tint.b == tint.b)) {
    layer.tint = tint;
    Retint(layer);
  }
  const SDL_Rect at{x, y, layer.region.w, layer.region.h};
  if (SameRect(at, {0, 0, frame_.width, frame_.height}))
    frame_.clearPending = false;  // it covers the whole frame
  else
    frame_.FlushClear();
  return at;
}

bool LayerCache::Copy(Layer& layer, int x, int y, SDL_Color tint, SDL_BlendMode mode) {
  if (!layer.grey.empty()) {
    const SDL_Rect at = BeginGreyCopy(layer, x, y, tint);
    SDL_SetTextureBlendMode(layer.texture, SDL_BLENDMODE_NONE);
    SDL_SetTextureColorMod(layer.texture, 255, 255, 255);
    SDL_SetTextureAlphaMod(layer.texture, 255);
    SDL_RenderCopy(frame_.renderer, layer.texture, nullptr, &at);
    return true;
  }
  if (layer.runs.empty()) return true;  // nothing of it shows
  frame_.FlushClear();
  SDL_SetTextureBlendMode(layer.texture, mode);
  SDL_SetTextureColorMod(layer.texture, tint.r, tint.g, tint.b);
  SDL_SetTextureAlphaMod(layer.texture, tint.a);
  for (const LayerRun& run : layer.runs) {
    const SDL_Rect from{run.from.x, run.from.y, run.at.w, run.at.h};
    const SDL_Rect to{x + run.at.x, y + run.at.y, run.at.w, run.at.h};
    SDL_RenderCopy(frame_.renderer, layer.texture, &from, &to);
  }
  return true;
}

void LayerCache::Drop(const PictureTexture* picture) {
  for (auto it = layers_.begin(); it != layers_.end();) {
    if (picture && it->picture != picture) {
      ++it;
      continue;
    }
    if (it->texture) SDL_DestroyTexture(it->texture);
    it = layers_.erase(it);
  }
}

void LayerCache::DropIdle(int idleFrames) {
  layers_.erase(std::remove_if(layers_.begin(), layers_.end(),
                               [&](const Layer& l) {
                                 if (frame_.frame - l.lastUsed <= idleFrames) return false;
                                 if (l.texture) SDL_DestroyTexture(l.texture);
                                 return true;
                               }),
                layers_.end());
}

bool LayerCache::Holds(const PictureTexture& picture) const {
  return std::any_of(layers_.begin(), layers_.end(),
                     [&](const Layer& l) { return l.made && l.picture == &picture; });
}

void LayerCache::ClearLayer(Layer& layer) {
  if (layer.texture) SDL_DestroyTexture(layer.texture);
  layer.texture = nullptr;
  layer.runs.clear();
  layer.grey.clear();
  layer.packed = {};
  layer.bytes = 0;
}

bool LayerCache::Want(Layer& layer) {
  layer.wanted = true;
  wanted_ = true;
  return true;  // drawn in the frame's next pass, from the layer
}

bool LayerCache::EndPass() {
  if (!wanted_) return false;
  wanted_ = false;
  // The frame is drawn again from the start after this, so its pixels serve as the space the pictures
  // are stretched into.
  for (Layer& layer : layers_) {
    if (!layer.wanted) continue;
    layer.wanted = false;
    pictures_.Pixels(*layer.picture);
    if (MakeWithinBudget(layer, false, true) !=
        Made::Yes)  // drawn directly in the next pass, and for a while
      layer.retryAt = frame_.frame + kLayerRetryFrames;
  }
  return true;
}

LayerCache::Made LayerCache::MakeWithinBudget(Layer& layer, bool tryGrey, bool inFrame) {
  // Layers hold at most kLayerBudget frames of pixels: a draw that does not fit is drawn directly (its
  // size is known once it is made), and not tried again for a while.
  if (!MakeLayer(layer, tryGrey, inFrame)) return Made::Failed;
  double held = 0;
  for (const Layer& l : layers_) held += static_cast<double>(l.bytes);
  if (held > kLayerBudget * 4.0 * frame_.width * frame_.height) {
    layer.made = false;
    ClearLayer(layer);
    layer.runs.shrink_to_fit();
    layer.grey.shrink_to_fit();
    layer.retryAt = frame_.frame + kLayerRetryFrames;  // not tried again at once
    return Made::NoRoom;
  }
  layer.made = true;
  return Made::Yes;
}

bool LayerCache::MakeLayer(Layer& layer, bool tryGrey, bool inFrame) {
  frame_.FlushClear();
  const SDL_Rect output{0, 0, frame_.width, frame_.height};
  if (!SDL_IntersectRect(&layer.dst, &output, &layer.region)) layer.region = {0, 0, 0, 0};
  layer.movable = SameRect(layer.region, layer.dst);
  ClearLayer(layer);
  if (layer.region.w < 1) return true;
  const bool ok = MakeInto(layer, tryGrey, inFrame);
  if (ok) ++made_;
  return ok;
}

bool LayerCache::MakeInto(Layer& layer, bool tryGrey, bool inFrame) {
  (void)inFrame;
  return (tryGrey && MakeTextureGrey(layer)) || MakeTiledLayer(layer);
}

void LayerCache::DrawUntinted(const Layer& layer, int x, int y) {
  SDL_Texture* picture = layer.picture->texture;
  SDL_SetTextureBlendMode(picture, SDL_BLENDMODE_NONE);
  SDL_SetTextureColorMod(picture, 255, 255, 255);
  SDL_SetTextureAlphaMod(picture, 255);
  const SDL_FRect at{static_cast<float>(x), static_cast<float>(y), static_cast<float>(layer.dst.w),
                     static_cast<float>(layer.dst.h)};
  SDL_RenderCopyF(frame_.renderer, picture, &layer.src, &at);
}

bool LayerCache::ReadGreyLevels(Layer& layer) {
  // Opaque, so it covers whatever is under it: the picture drawn untinted into the frame (which the
  // tinted copy then covers) is read back a strip at a time.
  const std::size_t w = static_cast<std::size_t>(layer.region.w);
  const std::size_t h = static_cast<std::size_t>(layer.region.h);
  constexpr int kStrip = 64;
  std::vector<Uint32> strip(w * kStrip);
  layer.grey.assign(w * h, 0);
  bool grey = true;
  for (int y = 0; grey && y < layer.region.h; y += kStrip) {
    const int rows = std::min(kStrip, layer.region.h - y);
    const SDL_Rect part{layer.region.x, layer.region.y + y, layer.region.w, rows};
    if (SDL_RenderReadPixels(frame_.renderer, &part, SDL_PIXELFORMAT_ARGB8888, strip.data(),
                             layer.region.w * 4) != 0)
      grey = false;
    Uint8* levels = &layer.grey[static_cast<std::size_t>(y) * w];
    for (std::size_t i = 0; grey && i < w * static_cast<std::size_t>(rows); ++i) {
      const Uint32 p = strip[i];
      grey = ((p >> 16) & 255) == ((p >> 8) & 255) && ((p >> 8) & 255) == (p & 255);
      levels[i] = static_cast<Uint8>(p & 255);
    }
  }
  if (!grey) {
    layer.grey.clear();
    layer.grey.shrink_to_fit();
  }
  return grey;
}

bool LayerCache::MakeTextureGrey(Layer& layer) {
  // The levels, and a texture of them tinted.
  DrawUntinted(layer, layer.dst.x, layer.dst.y);
  if (!ReadGreyLevels(layer)) return false;
  layer.texture = SDL_CreateTexture(frame_.renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                    layer.region.w, layer.region.h);
  if (!layer.texture) {
    layer.grey.clear();
    layer.grey.shrink_to_fit();
    return false;
  }
  layer.bytes = static_cast<std::size_t>(layer.region.w) * static_cast<std::size_t>(layer.region.h) * 5;
  Retint(layer);
  return true;
}

void LayerCache::Retint(Layer& layer) {
  ++made_;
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

bool LayerCache::MakeTiledLayer(Layer& layer) {
  // The picture scaled as SDL scales it, into a transparent target. A draw no larger than the output
  // is drawn whole, into a target of its size: a draw past the output's edges shows the part of it that
  // SDL's renderers draw of the whole picture, so the layer is valid wherever the draw lands. A larger
  // one goes into a target of the output's size where it is (SDL then scales a clipped part of the
  // picture), and holds for its place.
  const bool whole = layer.dst.w <= frame_.width && layer.dst.h <= frame_.height;
  if (whole) {
    layer.region = layer.dst;
    layer.movable = true;
  }
  SDL_Texture* own =
      SDL_CreateTexture(frame_.renderer, kLayerFormat, SDL_TEXTUREACCESS_TARGET,
                        whole ? layer.dst.w : frame_.width, whole ? layer.dst.h : frame_.height);
  if (!own) return false;
  SDL_SetRenderTarget(frame_.renderer, own);
  SDL_SetRenderDrawBlendMode(frame_.renderer, SDL_BLENDMODE_NONE);
  SDL_SetRenderDrawColor(frame_.renderer, 0, 0, 0, 0);
  SDL_RenderClear(frame_.renderer);
  DrawUntinted(layer, whole ? 0 : layer.dst.x, whole ? 0 : layer.dst.y);

  // The scaled picture is read a band of tiles at a time, so that no second copy of it is held, in two
  // passes: the first finds the runs of tiles that change the frame and places them in rows of the
  // atlas, the second fills the atlas.
  const SDL_Rect read{whole ? 0 : layer.region.x, whole ? 0 : layer.region.y, layer.region.w, layer.region.h};
  const std::size_t w = static_cast<std::size_t>(read.w);
  std::vector<Uint8> band(w * kTile * 4);
  auto readBand = [&](int y, int rows) {
    const SDL_Rect part{read.x, read.y + y, read.w, rows};
    return SDL_RenderReadPixels(frame_.renderer, &part, kLayerFormat, band.data(), read.w * 4) == 0;
  };
  bool ok = true;
  int shelfY = 0, shelfX = 0;
  for (int y = 0; ok && y < read.h; y += kTile) {
    const int rows = std::min(kTile, read.h - y);
    ok = readBand(y, rows);
    if (!ok) break;
    ForEachLiveRun([&](int r) { return &band[static_cast<std::size_t>(r) * w * 4]; }, read.w, rows,
                   layer.mode,
                   [&](int x, int runW) {
                     if (shelfX + runW > read.w) shelfX = 0, shelfY += kTile;
                     layer.runs.push_back({{x, y, runW, rows}, {shelfX, shelfY}});
                     shelfX += runW;
                   });
  }
  if (ok && !layer.runs.empty()) {
    const int atlasH = shelfY + kTile;
    layer.texture =
        SDL_CreateTexture(frame_.renderer, kLayerFormat, SDL_TEXTUREACCESS_STATIC, read.w, atlasH);
    ok = layer.texture != nullptr;
    layer.bytes = w * static_cast<std::size_t>(atlasH) * 4 + layer.runs.size() * sizeof(LayerRun);
  }
  for (std::size_t i = 0; ok && i < layer.runs.size();) {
    const int y = layer.runs[i].at.y;
    ok = readBand(y, layer.runs[i].at.h);
    for (; ok && i < layer.runs.size() && layer.runs[i].at.y == y; ++i) {
      const LayerRun& run = layer.runs[i];
      const SDL_Rect into{run.from.x, run.from.y, run.at.w, run.at.h};
      SDL_UpdateTexture(layer.texture, &into, &band[static_cast<std::size_t>(run.at.x) * 4], read.w * 4);
    }
  }
  SDL_SetRenderTarget(frame_.renderer, frame_.target);
  SDL_DestroyTexture(own);
  if (!ok) ClearLayer(layer);
  return ok;
}

}  // namespace backends::sdl
