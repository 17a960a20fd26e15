// Layers: large upright pictures drawn once per size and colour, then copied 1:1.
//
// A software renderer pays for every pixel of a scaled, tinted, blended picture on every frame; a
// full-screen background alone costs more than the rest of a frame. A layer is made by drawing the
// picture exactly as an uncached frame would (same call, same destination, into a target of the frame's
// size), reading the result back and keeping only the region it covers. Later frames copy that region,
// so they show the same pixels. The tint is part of the key: an opaque, grey picture (the background,
// which the cycling colour tints) keeps its untinted levels, and a new tint is then made with the same
// integer arithmetic SDL's blitter uses ((level × tint) / 255), without drawing anything again.
#include <algorithm>
#include <array>
#include <cmath>

#include "backends/sdl/SdlRenderer.h"
#include "engine/Debug.h"

namespace backends::sdl {

namespace {
constexpr int kMinLayerShare = 8;  // a layer covers at least 1/8 of the output
constexpr std::int64_t kLayerIdleFrames = 120;
constexpr std::size_t kMaxLayers = 8;

bool SameRect(const SDL_Rect& a, const SDL_Rect& b) {
  return a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h;
}
bool SameFRect(const SDL_FRect& a, const SDL_FRect& b) {
  return a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h;
}
bool SameColor(SDL_Color a, SDL_Color b) {
  return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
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

bool SdlRenderer::DrawLayer(SDL_Texture* texture, const SDL_Rect& src, const SDL_FRect& dst, int flip,
                            SDL_Color tint, SDL_BlendMode mode) {
  if (!layerCache_ || !frame_ || SDL_RenderIsClipEnabled(renderer_)) return false;
  const float covered =
      std::min(dst.w, static_cast<float>(width_)) * std::min(dst.h, static_cast<float>(height_));
  if (covered * kMinLayerShare < static_cast<float>(width_) * static_cast<float>(height_)) return false;

  Layer* layer = nullptr;
  for (Layer& l : layers_)
    if (l.picture == texture && SameRect(l.src, src) && SameFRect(l.dst, dst) && l.flip == flip &&
        l.mode == mode) {
      layer = &l;
      break;
    }
  if (!layer) {
    // Layers unused for a while go; the number kept is bounded, the oldest giving way.
    layers_.erase(std::remove_if(layers_.begin(), layers_.end(),
                                 [this](const Layer& l) {
                                   const bool idle = frameCount_ - l.lastUsed > kLayerIdleFrames;
                                   if (idle && l.texture) SDL_DestroyTexture(l.texture);
                                   return idle;
                                 }),
                  layers_.end());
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
    // A draw becomes a layer the second frame in a row it is the same: a picture that moves every
    // frame (under a shaking camera) is drawn directly rather than made again and again.
    layers_.push_back({.picture = texture,
                       .src = src,
                       .dst = dst,
                       .flip = flip,
                       .mode = mode,
                       .tint = tint,
                       .lastUsed = frameCount_});
    return false;
  } else if (!layer->made) {
    const bool again = layer->lastUsed == frameCount_ - 1;
    layer->lastUsed = frameCount_;
    layer->tint = tint;
    if (!again) return false;
    if (!MakeLayer(*layer, true)) {
      DropLayers(texture);
      return false;
    }
    layer->made = true;
  } else if (!SameColor(layer->tint, tint)) {
    layer->tint = tint;
    if (!layer->grey.empty()) {
      TintLayer(*layer);
    } else {
      if (layer->texture) SDL_DestroyTexture(layer->texture);
      layer->texture = nullptr;
      if (!MakeLayer(*layer, false)) {
        DropLayers(texture);
        return false;
      }
    }
  }
  layer->lastUsed = frameCount_;
  if (layer->region.w < 1 || layer->region.h < 1) return true;  // nothing of it shows
  SDL_SetTextureBlendMode(layer->texture, layer->drawMode);
  SDL_SetTextureColorMod(layer->texture, 255, 255, 255);
  SDL_SetTextureAlphaMod(layer->texture, 255);
  SDL_RenderCopy(renderer_, layer->texture, nullptr, &layer->region);
  return true;
}

bool SdlRenderer::MakeLayer(Layer& layer, bool tryGrey) {
  SDL_Texture* full =
      SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, width_, height_);
  if (!full) return false;
  // The picture is drawn with the frame's own call into an empty frame-sized target, copied rather than
  // blended, so the target holds exactly what a blend would put over the frame. An opaque picture is
  // drawn untinted first: if it is grey, its levels make every tint.
  SDL_SetRenderTarget(renderer_, full);
  SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 0);
  SDL_RenderClear(renderer_);
  tryGrey = tryGrey && layer.mode == SDL_BLENDMODE_BLEND && layer.tint.a == 255;
  const SDL_Color drawTint = tryGrey ? SDL_Color{255, 255, 255, 255} : layer.tint;
  SDL_SetTextureBlendMode(layer.picture, SDL_BLENDMODE_NONE);
  SDL_SetTextureColorMod(layer.picture, drawTint.r, drawTint.g, drawTint.b);
  SDL_SetTextureAlphaMod(layer.picture, drawTint.a);
  SDL_RenderCopyExF(renderer_, layer.picture, &layer.src, &layer.dst, 0, nullptr,
                    static_cast<SDL_RendererFlip>(layer.flip));
  std::vector<Uint32> pixels(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_));
  const bool read =
      SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_ARGB8888, pixels.data(), width_ * 4) == 0;
  SDL_SetRenderTarget(renderer_, frame_);
  SDL_DestroyTexture(full);
  if (!read) return false;

  // The region it covers: the bounding box of every pixel it drew.
  int x0 = width_, y0 = height_, x1 = -1, y1 = -1;
  bool opaque = true, grey = true;
  for (int y = 0; y < height_; ++y) {
    const Uint32* row = &pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width_)];
    for (int x = 0; x < width_; ++x) {
      const Uint32 p = row[x];
      if ((p >> 24) == 0) continue;
      x0 = std::min(x0, x);
      x1 = std::max(x1, x);
      y0 = std::min(y0, y);
      y1 = std::max(y1, y);
    }
  }
  layer.region = x1 < 0 ? SDL_Rect{0, 0, 0, 0} : SDL_Rect{x0, y0, x1 - x0 + 1, y1 - y0 + 1};
  const std::size_t w = static_cast<std::size_t>(layer.region.w),
                    h = static_cast<std::size_t>(layer.region.h);
  layer.tinted.resize(w * h);
  for (std::size_t y = 0; y < h; ++y)
    for (std::size_t x = 0; x < w; ++x) {
      const Uint32 p =
          pixels[(static_cast<std::size_t>(layer.region.y) + y) * static_cast<std::size_t>(width_) +
                 static_cast<std::size_t>(layer.region.x) + x];
      layer.tinted[y * w + x] = p;
      opaque = opaque && (p >> 24) == 255;
      grey = grey && ((p >> 16) & 255) == ((p >> 8) & 255) && ((p >> 8) & 255) == (p & 255);
    }
  ++layersMade_;
  layer.drawMode = opaque ? SDL_BLENDMODE_NONE : layer.mode;
  if (!layer.texture && w > 0 && h > 0) {
    layer.texture = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC,
                                      layer.region.w, layer.region.h);
    if (!layer.texture) return false;
  }
  if (tryGrey && opaque && grey) {
    layer.grey.resize(w * h);
    for (std::size_t i = 0; i < w * h; ++i) layer.grey[i] = static_cast<Uint8>(layer.tinted[i] & 255);
    TintLayer(layer);
    return true;
  }
  if (tryGrey) return MakeLayer(layer, false);  // not grey after all: drawn again with its tint
  if (layer.texture) SDL_UpdateTexture(layer.texture, nullptr, layer.tinted.data(), layer.region.w * 4);
  layer.tinted = {};
  return true;
}

void SdlRenderer::TintLayer(Layer& layer) {
  // SDL's blitter tints a channel as (value × tint) / 255 and, over an opaque pixel, blends nothing in.
  std::array<Uint32, 256> lut;
  for (Uint32 v = 0; v < 256; ++v)
    lut[v] = 0xFF000000u | ((v * layer.tint.r / 255) << 16) | ((v * layer.tint.g / 255) << 8) |
             (v * layer.tint.b / 255);
  layer.tinted.resize(layer.grey.size());
  for (std::size_t i = 0; i < layer.grey.size(); ++i) layer.tinted[i] = lut[layer.grey[i]];
  if (layer.texture) SDL_UpdateTexture(layer.texture, nullptr, layer.tinted.data(), layer.region.w * 4);
  ++layersMade_;
}

}  // namespace backends::sdl
