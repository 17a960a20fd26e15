// The software renderer's frame, written directly: layers packed and blended there, and the draws that
// would otherwise make SDL hold blocks of their size.
#include "backends/sdl/SoftwareFrame.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "backends/sdl/PixelBlend.h"

namespace backends::sdl {

namespace {
constexpr int kTile = kLayerTile;

/// Stretches `src` of a picture texture (RGBA, streaming: the software renderer hands out its pixels)
/// with SDL's own stretch into `w`×`h` RGBA pixels at `into`, rows `pitch` bytes apart; false when it
/// cannot.
bool StretchPicture(SDL_Texture* picture, const SDL_Rect& src, void* into, int w, int h, int pitch) {
  int pw = 0, ph = 0;
  Uint32 format = 0;
  void* pixels = nullptr;
  int pictureRowBytes = 0;
  if (!into || !picture || SDL_QueryTexture(picture, &format, nullptr, &pw, &ph) != 0 ||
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

SDL_Surface* WindowSurface(SDL_Renderer* renderer, int width, int height) {
  SDL_Window* window = SDL_RenderGetWindow(renderer);
  SDL_Surface* surface = window ? SDL_GetWindowSurface(window) : nullptr;
  if (!surface || surface->format->format != SDL_PIXELFORMAT_RGB888 ||
      (width > 0 && (surface->w != width || surface->h != height)))
    return nullptr;
  return surface;
}
}  // namespace

bool SoftwareFrame::Usable(SDL_Renderer* renderer) {
  SDL_RendererInfo info;
  return renderer && SDL_GetRendererInfo(renderer, &info) == 0 && info.name &&
         std::string_view(info.name) == "software" && WindowSurface(renderer, 0, 0) != nullptr;
}

void SoftwareFrame::OutputResized() {
  LayerCache::OutputResized();
  row_.assign(static_cast<std::size_t>(frame_.width), 0);
}

void SoftwareFrame::BeginPass(bool first) {
  if (first) surface_ = WindowSurface(frame_.renderer, frame_.width, frame_.height);
  deferring_ = first && surface_ != nullptr;
}

bool SoftwareFrame::LockFrame() {
  SDL_RenderFlush(frame_.renderer);  // whatever SDL still has queued lands first
  return !SDL_MUSTLOCK(surface_) || SDL_LockSurface(surface_) == 0;
}

void SoftwareFrame::UnlockFrame() {
  if (SDL_MUSTLOCK(surface_)) SDL_UnlockSurface(surface_);
}

Uint32* SoftwareFrame::FrameRow(int y) const {
  return reinterpret_cast<Uint32*>(static_cast<Uint8*>(surface_->pixels) +
                                   static_cast<std::ptrdiff_t>(y) * surface_->pitch);
}

bool SoftwareFrame::Deferrable(const Layer& layer, bool greyCandidate) const {
  return deferring_ && !greyCandidate && layer.dst.w <= frame_.width && layer.dst.h <= frame_.height;
}

bool SoftwareFrame::DrawOpaque(const Layer& layer, SDL_Color tint) {
  // An opaque picture replaces what is under it: stretched straight into the frame and tinted there, it
  // is the same pixels as SDL's draw without SDL's surface of the draw's size (a whole frame's worth for
  // a background the first time it shows).
  const SDL_Rect output{0, 0, frame_.width, frame_.height};
  SDL_Rect shown;
  if (!surface_ || !SDL_IntersectRect(&layer.dst, &output, &shown) || !SameRect(shown, layer.dst))
    return false;
  const bool coversFrame = SameRect(shown, output);
  if (!coversFrame) frame_.FlushClear();
  if (!StretchIntoFrame(layer.picture->texture, layer.src, layer.dst)) return false;
  if (coversFrame) frame_.clearPending = false;  // nothing of the clear would show
  if (tint.r == 255 && tint.g == 255 && tint.b == 255) return true;
  if (!LockFrame()) return false;
  for (int y = 0; y < shown.h; ++y) TintOpaqueRow(FrameRow(shown.y + y) + shown.x, shown.w, tint);
  UnlockFrame();
  return true;
}

bool SoftwareFrame::StretchIntoFrame(SDL_Texture* picture, const SDL_Rect& src, const SDL_Rect& dst) {
  // SDL's own copy of a scaled picture stretches it into a surface of the draw's size (a whole frame's
  // worth for a background) and converts that into the frame. The stretch works on each byte of a pixel
  // alike, so stretching the picture's RGBA bytes straight into the frame's XRGB words gives the same
  // levels with red and blue in each other's places: for a grey picture, the very pixels SDL draws; any
  // other picture is turned back below.
  const SDL_Rect output{0, 0, frame_.width, frame_.height};
  SDL_Rect shown;
  if (!surface_ || !SDL_IntersectRect(&dst, &output, &shown) || !SameRect(shown, dst) ||
      (src.w == dst.w && src.h == dst.h))  // not scaled: SDL copies it as it is
    return false;
  if (!LockFrame()) return false;
  const bool stretched = StretchPicture(picture, src, FrameRow(dst.y) + dst.x, dst.w, dst.h, surface_->pitch);
  if (stretched)
    for (int y = 0; y < dst.h; ++y) {
      Uint32* row = FrameRow(dst.y + y) + dst.x;
      for (int x = 0; x < dst.w; ++x) {
        const Uint32 p = row[x];  // RGBA bytes to XRGB
        row[x] = (p & 0x0000FF00u) | ((p >> 16) & 0xFFu) | ((p & 0xFFu) << 16);
      }
    }
  UnlockFrame();
  return stretched;
}

bool SoftwareFrame::MakeInto(Layer& layer, bool tryGrey, bool inFrame) {
  if (!surface_) return false;
  if (tryGrey) {
    // The levels are all a grey layer keeps: it is tinted as it is copied.
    if (!SameRect(layer.region, layer.dst) || !StretchIntoFrame(layer.picture->texture, layer.src, layer.dst))
      DrawUntinted(layer, layer.dst.x, layer.dst.y);
    if (ReadGreyLevels(layer)) {
      layer.bytes = layer.grey.size();
      Retint(layer);
      return true;
    }
  }
  // The whole picture, whatever of it shows now: valid wherever the draw lands.
  const SDL_Rect visible = layer.region;
  const bool inside = layer.movable;
  layer.region = layer.dst;
  layer.movable = true;
  if (MakeStretched(layer, inFrame && layer.dst.w <= frame_.width && layer.dst.h <= frame_.height))
    return true;
  layer.region = visible;
  layer.movable = inside;
  return false;
}

bool SoftwareFrame::MakeStretched(Layer& layer, bool inFrame) {
  const SDL_Rect& dst = layer.dst;
  if (inFrame) {
    // The frame's own pixels (to be drawn again) are the space SDL stretches the whole picture into,
    // from the frame's corner.
    if (dst.w > surface_->w || dst.h > surface_->h || !LockFrame()) return false;
    const bool ok =
        StretchPicture(layer.picture->texture, layer.src, surface_->pixels, dst.w, dst.h, surface_->pitch) &&
        PackStretched(layer, FrameRow(0), surface_->pitch / 4);
    UnlockFrame();
    return ok;
  }
  // SDL draws an upright picture by stretching it (SDL_SoftStretchLinear) into a surface of the draw's
  // size and blending that; the same stretch here goes into a block of that size, held while the tiles
  // that change the frame are found and the pixels are packed.
  const std::size_t w = static_cast<std::size_t>(dst.w), h = static_cast<std::size_t>(dst.h);
  std::unique_ptr<Uint32[], FreeBlock> block(static_cast<Uint32*>(std::malloc(w * h * 4)));
  if (!StretchPicture(layer.picture->texture, layer.src, block.get(), dst.w, dst.h, dst.w * 4)) return false;
  return PackStretched(layer, block.get(), static_cast<std::ptrdiff_t>(w));
}

bool SoftwareFrame::PackStretched(Layer& layer, const Uint32* rgba, std::ptrdiff_t stride) {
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

bool SoftwareFrame::Copy(Layer& layer, int ox, int oy, SDL_Color tint, SDL_BlendMode mode) {
  if ((!layer.grey.empty() || !layer.runs.empty()) && !surface_) return false;  // drawn by SDL
  if (!layer.grey.empty()) {
    const SDL_Rect at = BeginGreyCopy(layer, ox, oy, tint);
    if (!LockFrame()) return false;
    for (int y = 0; y < at.h; ++y)
      TintGreyRow(FrameRow(at.y + y) + at.x, &layer.grey[static_cast<std::size_t>(y) * at.w], at.w, tint);
    UnlockFrame();
    return true;
  }
  if (layer.runs.empty()) return true;  // nothing of it shows
  frame_.FlushClear();
  if (!LockFrame()) return false;
  Uint32* row = row_.data();
  for (const LayerRun& run : layer.runs) {
    // The part of the run inside the output (all of it unless the draw reaches past the edges).
    const int x0 = ox + run.at.x, skip = std::max(0, -x0);
    const int count = std::min({run.at.w - skip, frame_.width - (x0 + skip), static_cast<int>(row_.size())});
    const int y0 = std::max(0, -(oy + run.at.y)), y1 = std::min(run.at.h, frame_.height - (oy + run.at.y));
    for (int y = y0; count > 0 && y < y1; ++y) {
      layer.packed.Row(run.at.y + y, run.at.x + skip, count, row);
      BlendLayerRow(FrameRow(oy + run.at.y + y) + x0 + skip, row, count, mode, tint);
    }
  }
  UnlockFrame();
  return true;
}

void SoftwareFrame::VideoFrameChanged(VideoTexture& v, const engine::VideoFrame& picture) {
  bool opaque = surface_ != nullptr;
  for (std::size_t i = 3; opaque && i < picture.rgba.size(); i += 4) opaque = picture.rgba[i] == 255;
  if (opaque && !v.opaqueFrame)
    v.opaqueFrame = SDL_CreateRGBSurfaceWithFormat(0, v.width, v.height, 32, SDL_PIXELFORMAT_RGB888);
  if (v.opaqueFrame && (!opaque || SDL_ConvertPixels(v.width, v.height, SDL_PIXELFORMAT_RGBA32,
                                                     picture.rgba.data(), v.width * 4, SDL_PIXELFORMAT_RGB888,
                                                     v.opaqueFrame->pixels, v.opaqueFrame->pitch) != 0)) {
    SDL_FreeSurface(v.opaqueFrame);
    v.opaqueFrame = nullptr;
  }
}

bool SoftwareFrame::DrawVideo(const VideoTexture& video, const SDL_FRect& where) {
  // An opaque video frame, untinted and upside down, stretched by SDL straight into the frame and turned
  // over there: what SDL's flipped copy draws, without its two frame-sized buffers.
  if (!video.opaqueFrame || !surface_ || SDL_RenderIsClipEnabled(frame_.renderer)) return false;
  const SDL_Rect dst = Landed(where);
  const SDL_Rect output{0, 0, frame_.width, frame_.height};
  SDL_Rect inside;
  if (dst.w < 1 || dst.h < 1 || !SDL_IntersectRect(&dst, &output, &inside) || !SameRect(inside, dst) ||
      dst.w > static_cast<int>(row_.size()))
    return false;
  frame_.FlushClear();
  SDL_RenderFlush(frame_.renderer);
  if (SDL_SoftStretchLinear(video.opaqueFrame, nullptr, surface_, &dst) != 0) return false;
  if (!LockFrame()) return false;
  const std::size_t bytes = static_cast<std::size_t>(dst.w) * 4;
  for (int top = dst.y, bottom = dst.y + dst.h - 1; top < bottom; ++top, --bottom) {
    Uint32* a = FrameRow(top) + dst.x;
    Uint32* b = FrameRow(bottom) + dst.x;
    std::memcpy(row_.data(), a, bytes);
    std::memcpy(a, b, bytes);
    std::memcpy(b, row_.data(), bytes);
  }
  UnlockFrame();
  return true;
}

}  // namespace backends::sdl
