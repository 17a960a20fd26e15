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
constexpr std::size_t kMaxLayers = 4;
constexpr double kLayerBudget = 1.6;  // frames' worth of pixels all layers together may hold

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
    // frame (under a shaking camera) is drawn directly rather than made again and again. Layers hold at
    // most kLayerBudget frames of pixels: a draw that does not fit is drawn directly.
    double held = 0;
    for (const Layer& l : layers_)
      if (l.made) held += static_cast<double>(l.region.w) * l.region.h;
    if (held + static_cast<double>(covered) > kLayerBudget * width_ * height_) return false;
    layers_.push_back({.picture = texture,
                       .src = src,
                       .dst = dst,
                       .flip = flip,
                       .mode = mode,
                       .tint = tint,
                       .lastUsed = frameCount_});
    return false;
  } else if (!layer->made) {
    const bool again = layer->lastUsed == frameCount_ - 1 && SameColor(layer->tint, tint);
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
      // Drawn again by SDL only once the new colour holds for two frames: a fading picture is drawn
      // directly while it fades.
      if (layer->texture) SDL_DestroyTexture(layer->texture);
      layer->texture = nullptr;
      layer->made = false;
      layer->lastUsed = frameCount_;
      return false;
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

bool SdlRenderer::PictureOpaque(SDL_Texture* texture) {
  for (auto& [name, p] : pictures_) {
    if (p.texture != texture) continue;
    if (p.opaque < 0) {
      p.opaque = 1;
      const std::size_t n = static_cast<std::size_t>(p.width) * static_cast<std::size_t>(p.height) * 4;
      for (std::size_t i = 3; i < n; i += 4)
        if (p.pixels[i] != 255) {
          p.opaque = 0;
          break;
        }
    }
    return p.opaque == 1;
  }
  return false;
}

bool SdlRenderer::MakeLayer(Layer& layer, bool tryGrey) {
  // The output pixels the draw can touch: its rectangle, rounded out, inside the output.
  const int x0 = std::max(0, static_cast<int>(std::floor(layer.dst.x)));
  const int y0 = std::max(0, static_cast<int>(std::floor(layer.dst.y)));
  const int x1 = std::min(width_, static_cast<int>(std::ceil(layer.dst.x + layer.dst.w)));
  const int y1 = std::min(height_, static_cast<int>(std::ceil(layer.dst.y + layer.dst.h)));
  layer.region = x1 > x0 && y1 > y0 ? SDL_Rect{x0, y0, x1 - x0, y1 - y0} : SDL_Rect{0, 0, 0, 0};
  if (layer.region.w < 1) return true;

  // The picture is drawn with the frame's own call, copied rather than blended, so what it leaves is
  // exactly what a blend would put over the frame. An opaque picture covers whatever is under it, so it
  // is drawn straight into the frame (the layer then covers it); any other goes into a target of its
  // own: of the region's size when the draw lies inside the output (moved by whole pixels, which SDL
  // draws the same), else of the output's size, as SDL takes another path for a draw past the edges.
  // An opaque picture is drawn untinted first: if it is grey, its levels make every tint.
  const bool opaquePicture = PictureOpaque(layer.picture);
  tryGrey = tryGrey && opaquePicture && layer.mode == SDL_BLENDMODE_BLEND && layer.tint.a == 255;
  const bool inside = layer.dst.x >= 0 && layer.dst.y >= 0 &&
                      layer.dst.x + layer.dst.w <= static_cast<float>(width_) &&
                      layer.dst.y + layer.dst.h <= static_cast<float>(height_);
  SDL_Texture* own = nullptr;
  SDL_FRect at = layer.dst;
  SDL_Rect read = layer.region;
  if (!opaquePicture) {
    own = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET,
                            inside ? layer.region.w : width_, inside ? layer.region.h : height_);
    if (!own) return false;
    if (inside) {
      at.x -= static_cast<float>(layer.region.x);
      at.y -= static_cast<float>(layer.region.y);
      read.x = read.y = 0;
    }
    SDL_SetRenderTarget(renderer_, own);
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 0);
    SDL_RenderClear(renderer_);
  }
  const SDL_Color drawTint = tryGrey ? SDL_Color{255, 255, 255, 255} : layer.tint;
  SDL_SetTextureBlendMode(layer.picture, SDL_BLENDMODE_NONE);
  SDL_SetTextureColorMod(layer.picture, drawTint.r, drawTint.g, drawTint.b);
  SDL_SetTextureAlphaMod(layer.picture, drawTint.a);
  SDL_RenderCopyExF(renderer_, layer.picture, &layer.src, &at, 0, nullptr,
                    static_cast<SDL_RendererFlip>(layer.flip));

  // Read back in strips, so that making a layer never holds a second copy of it.
  const std::size_t w = static_cast<std::size_t>(layer.region.w),
                    h = static_cast<std::size_t>(layer.region.h);
  if (layer.texture) SDL_DestroyTexture(layer.texture);
  layer.texture = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888,
                                    tryGrey ? SDL_TEXTUREACCESS_STREAMING : SDL_TEXTUREACCESS_STATIC,
                                    layer.region.w, layer.region.h);
  bool ok = layer.texture != nullptr, grey = true;
  constexpr int kStrip = 64;
  std::vector<Uint32> strip(w * kStrip);
  layer.grey.assign(tryGrey ? w * h : 0, 0);
  for (int y = 0; ok && y < layer.region.h; y += kStrip) {
    const int rows = std::min(kStrip, layer.region.h - y);
    const SDL_Rect part{read.x, read.y + y, read.w, rows};
    ok = SDL_RenderReadPixels(renderer_, &part, SDL_PIXELFORMAT_ARGB8888, strip.data(), layer.region.w * 4) ==
         0;
    if (!ok) break;
    if (tryGrey) {
      Uint8* levels = &layer.grey[static_cast<std::size_t>(y) * w];
      for (std::size_t i = 0; i < w * static_cast<std::size_t>(rows); ++i) {
        const Uint32 p = strip[i];
        grey = grey && ((p >> 16) & 255) == ((p >> 8) & 255) && ((p >> 8) & 255) == (p & 255);
        levels[i] = static_cast<Uint8>(p & 255);
      }
      if (!grey) break;
    } else {
      const SDL_Rect into{0, y, layer.region.w, rows};
      SDL_UpdateTexture(layer.texture, &into, strip.data(), layer.region.w * 4);
    }
  }
  if (own) {
    SDL_SetRenderTarget(renderer_, frame_);
    SDL_DestroyTexture(own);
  }
  if (!ok) return false;
  ++layersMade_;
  layer.drawMode = opaquePicture ? SDL_BLENDMODE_NONE : layer.mode;
  if (tryGrey && !grey) return MakeLayer(layer, false);  // not grey after all: drawn again with its tint
  if (tryGrey) TintLayer(layer);
  return true;
}

void SdlRenderer::TintLayer(Layer& layer) {
  // SDL's blitter tints a channel as (value × tint) / 255 and, over an opaque pixel, blends nothing in.
  std::array<Uint32, 256> lut;
  for (Uint32 v = 0; v < 256; ++v)
    lut[v] = 0xFF000000u | ((v * layer.tint.r / 255) << 16) | ((v * layer.tint.g / 255) << 8) |
             (v * layer.tint.b / 255);
  void* memory = nullptr;
  int pitch = 0;
  if (!layer.texture || SDL_LockTexture(layer.texture, nullptr, &memory, &pitch) != 0) return;
  const std::size_t w = static_cast<std::size_t>(layer.region.w);
  for (std::size_t y = 0; y < static_cast<std::size_t>(layer.region.h); ++y) {
    auto* row = reinterpret_cast<Uint32*>(static_cast<Uint8*>(memory) + y * static_cast<std::size_t>(pitch));
    const Uint8* levels = &layer.grey[y * w];
    for (std::size_t x = 0; x < w; ++x) row[x] = lut[levels[x]];
  }
  SDL_UnlockTexture(layer.texture);
  ++layersMade_;
}

}  // namespace backends::sdl
