// Everything is drawn as textured triangles (SDL_RenderGeometry): a sprite, particle or UI graphic is
// the unit square mapped onto its four projected corners, so rotation, flips, camera roll and
// perspective need no special cases, and a Filled image is the same square cut into fewer triangles.
// Untextured shapes use a 1x1 white texture, so tint and blend mode work the same way everywhere.
#include "backends/sdl/SdlRenderer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

#include "backends/sdl/UiFill.h"
#include "engine/Debug.h"
#include "engine/GameObject.h"
#include "engine/Screen.h"
#include "engine/render/Camera.h"
#include "engine/render/DrawList.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/SpriteRenderer.h"

namespace backends::sdl {

using engine::Color;
using engine::Vector2;
using engine::Vector3;

namespace {

Uint8 Channel(float v) {
  return static_cast<Uint8>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
}

SDL_Color ToSdl(Color c) {
  return {Channel(c.r), Channel(c.g), Channel(c.b), Channel(c.a)};
}

constexpr int kDotSize = 32;
constexpr engine::Rect kWhole{0, 0, 1, 1};

}  // namespace

SdlRenderer::SdlRenderer(SDL_Renderer* renderer) : renderer_(nullptr) {
  Bind(renderer);
}

SdlRenderer::~SdlRenderer() {
  Shutdown();
}

SDL_Renderer* SdlRenderer::Release() {
  ForgetTextures();
  text_.reset();
  return std::exchange(renderer_, nullptr);
}

void SdlRenderer::Bind(SDL_Renderer* renderer) {
  renderer_ = renderer;
  text_ = std::make_unique<SdlTextCache>(renderer);
  SDL_RendererInfo info;
  software_ = renderer && SDL_GetRendererInfo(renderer, &info) == 0 && info.name &&
              std::string_view(info.name) == "software" && SDL_RenderGetWindow(renderer) != nullptr;
  clipsAreCrops_ = -1;
  frameTextureFailed_ = false;
}

void SdlRenderer::Shutdown() {
  if (!renderer_) return;
  ForgetTextures();
  text_.reset();
  SDL_DestroyRenderer(renderer_);
  renderer_ = nullptr;
}

void SdlRenderer::ForgetTextures() {
  DropLayers();
  if (text_) text_->Clear();
  for (auto& [name, p] : pictures_)
    if (p.texture) SDL_DestroyTexture(p.texture);
  pictures_.clear();
  for (auto& [player, v] : videos_) {
    if (v.texture) SDL_DestroyTexture(v.texture);
    SDL_FreeSurface(v.opaqueFrame);
  }
  videos_.clear();
  if (white_) SDL_DestroyTexture(white_);
  if (dot_) SDL_DestroyTexture(dot_);
  if (frame_) SDL_DestroyTexture(frame_);
  white_ = dot_ = frame_ = nullptr;
  width_ = height_ = 0;
}

void SdlRenderer::SyncOutputSize() {
  if (!renderer_) return;
  SDL_SetRenderTarget(renderer_, nullptr);  // the output size of a target is the target's size
  int w = 0, h = 0;
  if (SDL_GetRendererOutputSize(renderer_, &w, &h) != 0 || w < 1 || h < 1) return;
  const bool noTexture = frameTextureFailed_ || straightToWindow_ || software_;
  if (w == width_ && h == height_ && (frame_ || noTexture)) return;
  width_ = w;
  height_ = h;
  uniformRow_.assign(static_cast<std::size_t>(w), 0);
  if (frame_) SDL_DestroyTexture(frame_);
  frame_ = nullptr;
  DropLayers();  // made for the old size
  if (noTexture) return;
  frame_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, w, h);
  if (!frame_) {
    frameTextureFailed_ = true;
    engine::Debug::LogWarning(std::string("The renderer cannot draw into a texture (") + SDL_GetError() +
                              "); frames go straight to the window and screenshots read the window");
  }
}

// ---------------------------------------------------------------------------------------------
// Primitives

SDL_FPoint SdlRenderer::ToOutput(Vector3 p) const {
  return {p.x * screenToOutputX_, (static_cast<float>(screenHeight_) - p.y) * screenToOutputY_};
}

void SdlRenderer::DrawTriangles(SDL_Texture* texture, const SDL_FPoint* points, const SDL_FPoint* uv,
                                std::size_t count, Color color, bool additive) {
  if (count == 0) return;
  texture = Pixels(texture);
  FlushClear();
  const SDL_Color c = ToSdl(color);
  vertices_.resize(count);
  for (std::size_t i = 0; i < count; ++i) vertices_[i] = {points[i], c, uv[i]};
  SDL_SetTextureBlendMode(texture, additive ? SDL_BLENDMODE_ADD : SDL_BLENDMODE_BLEND);
  SDL_SetTextureColorMod(texture, 255, 255, 255);  // the vertices carry the colour
  SDL_SetTextureAlphaMod(texture, 255);
  SDL_RenderGeometry(renderer_, texture, vertices_.data(), static_cast<int>(vertices_.size()), nullptr, 0);
}

void SdlRenderer::DrawInQuad(SDL_Texture* texture, const Vector3 corners[4], const Vector2* tris,
                             std::size_t count, Color color, bool additive) {
  if (count == 0) return;
  const Vector3 origin = corners[0];
  const Vector3 alongU = corners[3] - corners[0];
  const Vector3 alongV = corners[1] - corners[0];
  points_.resize(count);
  uvs_.resize(count);
  for (std::size_t i = 0; i < count; ++i) {
    const Vector2 t = tris[i];
    points_[i] = ToOutput(origin + alongU * t.x + alongV * t.y);
    uvs_[i] = {t.x, 1 - t.y};  // textures keep their top row first
  }
  DrawTriangles(texture, points_.data(), uvs_.data(), count, color, additive);
}

void SdlRenderer::DrawRect(SDL_Texture* texture, const Vector3 corners[4], engine::Rect uv, Color color,
                           bool additive, bool picture) {
  const float u0 = uv.xMin(), u1 = uv.xMax(), v0 = uv.yMin(), v1 = uv.yMax();
  if (!(u1 > u0) || !(v1 > v0)) return;
  auto at = [&](float u, float v) {
    return ToOutput(corners[0] + (corners[3] - corners[0]) * u + (corners[1] - corners[0]) * v);
  };
  const SDL_FPoint ll = at(u0, v0), ul = at(u0, v1), ur = at(u1, v1), lr = at(u1, v0);
  constexpr float eps = 1e-3f;
  const bool upright = std::fabs(ll.x - ul.x) < eps && std::fabs(lr.x - ur.x) < eps &&
                       std::fabs(ll.y - lr.y) < eps && std::fabs(ul.y - ur.y) < eps;
  if (!upright) {
    const Vector2 quad[6] = {{u0, v0}, {u1, v0}, {u1, v1}, {u0, v0}, {u1, v1}, {u0, v1}};
    DrawInQuad(texture, corners, quad, 6, color, additive);
    return;
  }
  SDL_FRect dst{std::min(ll.x, lr.x), std::min(ll.y, ul.y), std::fabs(lr.x - ll.x), std::fabs(ll.y - ul.y)};
  // SDL lands a draw on whole pixels by cutting off the fractions: the size of a large picture (one
  // that may be a layer) a rounding error short of a whole pixel (a screen-sized glow under a shaking
  // camera, 1919.9999 rows high) is that pixel, so the draw keeps its size and its layer.
  if (picture &&
      static_cast<double>(dst.w) * dst.h * kMinLayerShare >= static_cast<double>(width_) * height_) {
    auto whole = [](float v) {
      const float r = std::round(v);
      return std::fabs(v - r) < 1e-3f ? r : v;
    };
    dst.w = whole(dst.w);
    dst.h = whole(dst.h);
  }
  if (dst.w <= 0 || dst.h <= 0) return;
  const SDL_Color c = ToSdl(color);
  const SDL_BlendMode mode = additive ? SDL_BLENDMODE_ADD : SDL_BLENDMODE_BLEND;
  if (texture == white_) {
    FlushClear();
    SDL_SetRenderDrawBlendMode(renderer_, mode);
    SDL_SetRenderDrawColor(renderer_, c.r, c.g, c.b, c.a);
    SDL_RenderFillRectF(renderer_, &dst);
    return;
  }
  int tw = 0, th = 0;
  if (const PictureTexture* p = PictureOf(texture)) {  // a parked picture's stand-in is 1×1
    tw = p->width;
    th = p->height;
  } else {
    SDL_QueryTexture(texture, nullptr, nullptr, &tw, &th);
  }
  const int sx = static_cast<int>(std::lround(u0 * static_cast<float>(tw)));
  const int sy = static_cast<int>(std::lround((1 - v1) * static_cast<float>(th)));
  const SDL_Rect src{sx, sy, std::max(1, static_cast<int>(std::lround(u1 * static_cast<float>(tw))) - sx),
                     std::max(1, static_cast<int>(std::lround((1 - v0) * static_cast<float>(th))) - sy)};
  int flip = SDL_FLIP_NONE;
  if (ll.x > lr.x) flip |= SDL_FLIP_HORIZONTAL;
  if (ul.y > ll.y) flip |= SDL_FLIP_VERTICAL;
  if (picture && DrawLayer(texture, src, dst, flip, c, mode)) return;
  texture = Pixels(texture);
  if (picture && DrawStretched(texture, src, dst, flip, c, mode)) return;
  FlushClear();
  SDL_SetTextureBlendMode(texture, mode);
  SDL_SetTextureColorMod(texture, c.r, c.g, c.b);
  SDL_SetTextureAlphaMod(texture, c.a);
  SDL_RenderCopyExF(renderer_, texture, &src, &dst, 0, nullptr, static_cast<SDL_RendererFlip>(flip));
}

void SdlRenderer::Clear(Color color) {
  // Done before the first draw that needs it: an opaque layer over the whole output makes it unneeded.
  clearColor_ = {Channel(color.r), Channel(color.g), Channel(color.b), 255};
  clearPending_ = true;
}

void SdlRenderer::FlushClear() {
  if (!clearPending_) return;
  clearPending_ = false;
  SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
  SDL_SetRenderDrawColor(renderer_, clearColor_.r, clearColor_.g, clearColor_.b, 255);
  SDL_RenderClear(renderer_);
}

// ---------------------------------------------------------------------------------------------
// Textures

SDL_Texture* SdlRenderer::White() {
  if (!white_) {
    white_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC, 1, 1);
    const Uint8 px[4] = {255, 255, 255, 255};
    if (white_) SDL_UpdateTexture(white_, nullptr, px, 4);
  }
  return white_;
}

SDL_Texture* SdlRenderer::Dot() {
  if (!dot_) {
    // A round particle: full in its inner half, fading to nothing at its edge.
    std::vector<Uint8> px(std::size_t{kDotSize} * kDotSize * 4);
    for (int y = 0; y < kDotSize; ++y) {
      for (int x = 0; x < kDotSize; ++x) {
        const float dx = (static_cast<float>(x) + 0.5f) / kDotSize * 2 - 1;
        const float dy = (static_cast<float>(y) + 0.5f) / kDotSize * 2 - 1;
        const float r = std::sqrt(dx * dx + dy * dy);
        const float a = std::clamp((1 - r) * 2, 0.0f, 1.0f);
        Uint8* p = &px[(static_cast<std::size_t>(y) * kDotSize + static_cast<std::size_t>(x)) * 4];
        p[0] = p[1] = p[2] = 255;
        p[3] = Channel(a);
      }
    }
    // Streaming for the software renderer, which then reads its pixels to stretch it itself.
    dot_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGBA32,
                             software_ ? SDL_TEXTUREACCESS_STREAMING : SDL_TEXTUREACCESS_STATIC, kDotSize,
                             kDotSize);
    if (dot_) {
      SDL_UpdateTexture(dot_, nullptr, px.data(), kDotSize * 4);
      SDL_SetTextureScaleMode(dot_, SDL_ScaleModeLinear);
    }
  }
  return dot_ ? dot_ : White();
}

void SdlRenderer::DropGonePictures() {
  const std::uint64_t releases = engine::PictureLibrary::Releases();
  if (releases == pictureReleases_) return;
  pictureReleases_ = releases;
  for (auto it = pictures_.begin(); it != pictures_.end();) {
    if (engine::PictureLibrary::Has(it->first)) {
      ++it;
      continue;
    }
    DropLayers(it->second.texture);
    if (it->second.texture) SDL_DestroyTexture(it->second.texture);
    it = pictures_.erase(it);
  }
}

void SdlRenderer::DropIdle() {
  auto idle = [this](std::int64_t lastUsed) { return frameCount_ - lastUsed > kIdleFrames; };
  layers_.erase(std::remove_if(layers_.begin(), layers_.end(),
                               [&](const Layer& l) {
                                 if (!idle(l.lastUsed)) return false;
                                 if (l.texture) SDL_DestroyTexture(l.texture);
                                 return true;
                               }),
                layers_.end());
  for (auto it = pictures_.begin(); it != pictures_.end();) {
    PictureTexture& p = it->second;
    if (idle(p.lastUsed) && p.width * p.height >= kLargePicturePixels) {
      DropLayers(p.texture);
      if (p.texture) SDL_DestroyTexture(p.texture);
      it = pictures_.erase(it);
      continue;
    }
    // A picture that only its layers have drawn for a few frames (a background, a ring) keeps no pixels
    // of its own: a 1×1 stand-in keys its layers until it is drawn otherwise (Pixels).
    if (!p.parked && p.texture && software_ && frameCount_ - p.pixelsUsed > kParkFrames &&
        std::any_of(layers_.begin(), layers_.end(),
                    [&p](const Layer& l) { return l.made && l.picture == p.texture; })) {
      if (SDL_Texture* standIn =
              SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC, 1, 1)) {
        for (Layer& l : layers_)
          if (l.picture == p.texture) l.picture = standIn;
        SDL_DestroyTexture(p.texture);
        p.texture = standIn;
        p.parked = true;
      }
    }
    ++it;
  }
}

void SdlRenderer::WarnMissing(const std::string& name) {
  if (!missing_.insert(name).second) return;
  engine::Debug::LogWarning(
      "Picture \"" + name +
      "\" is not in the picture library; it is drawn as a plain rectangle of its colour");
}

SDL_Texture* SdlRenderer::Picture(const engine::Sprite& sprite, int* width, int* height) {
  // The library's stamp says whether the texture is still of the picture registered under the name,
  // without making the picture again.
  const std::uint64_t stamp = engine::PictureLibrary::Stamp(sprite.name);
  auto it = stamp ? pictures_.find(sprite.name) : pictures_.end();
  if (it != pictures_.end() && it->second.stamp == stamp) {
    it->second.lastUsed = frameCount_;
    if (width) *width = it->second.width;
    if (height) *height = it->second.height;
    return it->second.texture;
  }
  const engine::Image* image = stamp ? engine::PictureLibrary::Find(sprite.name) : nullptr;
  if (!image || image->width < 1 || image->height < 1 ||
      image->rgba.size() <
          static_cast<std::size_t>(image->width) * static_cast<std::size_t>(image->height) * 4) {
    WarnMissing(sprite.name);
    return nullptr;
  }
  if (width) *width = image->width;
  if (height) *height = image->height;
  if (it != pictures_.end()) {
    DropLayers(it->second.texture);
    if (it->second.texture) SDL_DestroyTexture(it->second.texture);
    pictures_.erase(it);
  }
  PictureTexture p{.stamp = stamp,
                   .width = image->width,
                   .height = image->height,
                   .lastUsed = frameCount_,
                   .pixelsUsed = frameCount_};
  const std::size_t n = static_cast<std::size_t>(image->width) * static_cast<std::size_t>(image->height) * 4;
  const std::uint8_t* px = image->rgba.data();
  p.opaque = true;
  p.uniform = true;
  for (std::size_t i = 0; i < n; ++i) {
    p.opaque = p.opaque && (i % 4 != 3 || px[i] == 255);
    p.uniform = p.uniform && px[i] == px[i % 4];
  }
  p.colour = (Uint32{px[3]} << 24) | (Uint32{px[0]} << 16) | (Uint32{px[1]} << 8) | px[2];
  p.texture = MakePictureTexture(sprite.name, *image);
  pictures_.emplace(sprite.name, p);
  return p.texture;
}

SDL_Texture* SdlRenderer::MakePictureTexture(const std::string& name, const engine::Image& image) {
  // The software renderer keeps the only copy of the pixels in the texture (locked to read them when
  // a layer is made), and the library lets go of its own: it can make the picture again if asked.
  SDL_Texture* texture = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGBA32,
                                           software_ ? SDL_TEXTUREACCESS_STREAMING : SDL_TEXTUREACCESS_STATIC,
                                           image.width, image.height);
  if (!texture) {
    engine::Debug::LogWarning("Picture \"" + name + "\" could not become a texture: " + SDL_GetError());
    return nullptr;
  }
  SDL_UpdateTexture(texture, nullptr, image.rgba.data(), image.width * 4);
  SDL_SetTextureScaleMode(texture, SDL_ScaleModeLinear);
  if (software_) engine::PictureLibrary::Forget(name);
  return texture;
}

SDL_Texture* SdlRenderer::Pixels(SDL_Texture* texture) {
  if (!texture || texture == white_ || texture == dot_) return texture;
  for (auto& [name, p] : pictures_) {
    if (p.texture != texture) continue;
    p.pixelsUsed = frameCount_;
    if (!p.parked) return texture;
    // Made again from the library, the same pixels; its layers are keyed by the new texture.
    const engine::Image* image = engine::PictureLibrary::Find(name);
    SDL_Texture* made = image && image->width == p.width && image->height == p.height
                            ? MakePictureTexture(name, *image)
                            : nullptr;
    if (!made) return texture;  // the stand-in draws nothing; the picture is dropped when it is gone
    for (Layer& l : layers_)
      if (l.picture == texture) l.picture = made;
    SDL_DestroyTexture(texture);
    p.texture = made;
    p.parked = false;
    return made;
  }
  return texture;
}

// ---------------------------------------------------------------------------------------------
// A frame

void SdlRenderer::Draw(engine::Runtime& runtime) {
  if (!renderer_) return;
  if (width_ < 1) SyncOutputSize();
  if (width_ < 1) return;
  // A new scene shows none of the last one's labels: once its first frame is drawn, the labels that
  // frame did not use go at once, not after the usual idle time (they are made again when drawn).
  const std::int64_t frame = runtime.time().frameCount;
  frameCount_ = frame;
  if (runtime.SceneLoadCount() != sceneLoads_) {
    sceneLoads_ = runtime.SceneLoadCount();
    sceneFirstFrame_ = frame;
  }
  if (sceneFirstFrame_ >= 0 && frame > sceneFirstFrame_) {
    text_->Trim(frame, static_cast<int>(std::min<std::int64_t>(frame - sceneFirstFrame_, kIdleFrames)));
    sceneFirstFrame_ = -1;
  } else {
    text_->Trim(frame, kIdleFrames);
  }
  DropGonePictures();
  DropIdle();
  SDL_SetRenderTarget(renderer_, frame_);
  SDL_RenderSetClipRect(renderer_, nullptr);

  const engine::ScreenModule& screen = engine::ScreenModule::Of(&runtime);
  screenHeight_ = screen.height();
  screenToOutputX_ = static_cast<float>(width_) / static_cast<float>(screen.width());
  screenToOutputY_ = static_cast<float>(height_) / static_cast<float>(screen.height());

  // A frame that shows a large translucent picture for the first time is drawn twice: the first pass
  // finds the picture, which is then stretched into the frame's own pixels to make its layer, and the
  // second pass draws the frame with it (no block of the picture's size is held on the way).
  engine::Camera* camera = engine::Camera::main(runtime);
  for (int pass = 0;; ++pass) {
    deferring_ = pass == 0 && layerCache_ && FrameSurface() != nullptr;
    layerWanted_ = false;
    Clear(camera ? camera->backgroundColor : Color::black());
    drawn_.clear();
    DrawWorld(runtime);
    DrawVideo(runtime);
    DrawUi(runtime);
    FlushClear();
    if (!layerWanted_) break;
    deferring_ = false;
    MakeWantedLayers();
  }
  deferring_ = false;
}

void SdlRenderer::DrawWorld(engine::Runtime& runtime) {
  engine::Camera* camera = engine::Camera::main(runtime);
  if (!camera || !engine::GatherWorld(runtime, world_)) return;

  const engine::Rect view = camera->pixelRect();
  if (!(camera->rect == engine::Rect{0, 0, 1, 1})) {
    const SDL_FPoint a = ToOutput({view.x, view.yMax(), 0});
    const SDL_FPoint b = ToOutput({view.xMax(), view.y, 0});
    const SDL_Rect clip{static_cast<int>(std::lround(a.x)), static_cast<int>(std::lround(a.y)),
                        static_cast<int>(std::lround(b.x - a.x)), static_cast<int>(std::lround(b.y - a.y))};
    SDL_RenderSetClipRect(renderer_, &clip);
  }

  const Vector3 right = camera->transform().right();
  const Vector3 up = camera->transform().up();
  for (const engine::WorldDraw& draw : world_) {
    Vector3 world[4];
    SDL_Texture* texture = nullptr;
    Color color;
    bool additive = false;
    const engine::GameObject* source = nullptr;
    if (const engine::SpriteRenderer* sr = draw.sprite) {
      const engine::SpritePlacement item = engine::PlaceSprite(*sr);
      texture = Picture(sr->sprite);
      color = sr->color;
      additive = sr->additive;
      const float rad = item.rotation * engine::Mathf::Deg2Rad;
      const float c = std::cos(rad), s = std::sin(rad);
      const Vector2 pivot = sr->sprite.pivot;
      auto corner = [&](float u, float v) {
        const float lx = (u - pivot.x) * item.size.x, ly = (v - pivot.y) * item.size.y;
        return item.position + Vector3{lx * c - ly * s, lx * s + ly * c, 0};
      };
      // Corner order lower-left, upper-left, upper-right, lower-right; a flip mirrors the order.
      const float u0 = sr->flipX ? 1.0f : 0.0f, u1 = 1 - u0;
      const float v0 = sr->flipY ? 1.0f : 0.0f, v1 = 1 - v0;
      world[0] = corner(u0, v0);
      world[1] = corner(u0, v1);
      world[2] = corner(u1, v1);
      world[3] = corner(u1, v0);
      source = &sr->gameObject();
    } else {
      const engine::Particle& p = *draw.particle;
      texture = Dot();
      color = p.color;
      additive = draw.system->additive;
      const float half = p.size * 0.5f;
      world[0] = p.position - right * half - up * half;
      world[1] = p.position - right * half + up * half;
      world[2] = p.position + right * half + up * half;
      world[3] = p.position + right * half - up * half;
      source = &draw.system->gameObject();
    }
    Vector3 screenCorners[4];
    bool visible = true;
    for (int i = 0; i < 4; ++i) {
      screenCorners[i] = camera->WorldToScreenPoint(world[i]);
      if (!camera->orthographic && screenCorners[i].z <= camera->nearClipPlane) visible = false;
    }
    if (!visible) continue;
    drawn_.push_back(source->name());
    DrawRect(texture ? texture : White(), screenCorners, kWhole, color, additive,
             texture != nullptr && draw.sprite);
  }
  SDL_RenderSetClipRect(renderer_, nullptr);
}

void SdlRenderer::DrawVideo(engine::Runtime& runtime) {
  for (auto& [player, v] : videos_) v.seen = false;
  for (engine::VideoPlayer* player : runtime.FindObjectsOfType<engine::VideoPlayer>()) {
    if (!player->enabled() || player->frame() < 0) continue;
    VideoTexture& v = videos_[player];
    v.seen = true;
    if (!v.texture || v.frame != player->frame()) {
      engine::VideoFrame& picture = videoFrame_;  // its pixels reused from frame to frame
      if (!player->RenderFrame(picture) || picture.width < 1 || picture.height < 1 ||
          picture.rgba.size() <
              static_cast<std::size_t>(picture.width) * static_cast<std::size_t>(picture.height) * 4)
        continue;
      if (!v.texture || v.width != picture.width || v.height != picture.height) {
        if (v.texture) SDL_DestroyTexture(v.texture);
        SDL_FreeSurface(v.opaqueFrame);
        v.opaqueFrame = nullptr;
        v.texture = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STREAMING,
                                      picture.width, picture.height);
        v.width = picture.width;
        v.height = picture.height;
        if (!v.texture) continue;
        SDL_SetTextureScaleMode(v.texture, SDL_ScaleModeLinear);
      }
      SDL_UpdateTexture(v.texture, nullptr, picture.rgba.data(), picture.width * 4);
      v.frame = player->frame();
      bool opaque = FrameSurface() != nullptr;
      for (std::size_t i = 3; opaque && i < picture.rgba.size(); i += 4) opaque = picture.rgba[i] == 255;
      if (opaque && !v.opaqueFrame)
        v.opaqueFrame = SDL_CreateRGBSurfaceWithFormat(0, v.width, v.height, 32, SDL_PIXELFORMAT_RGB888);
      if (v.opaqueFrame &&
          (!opaque ||
           SDL_ConvertPixels(v.width, v.height, SDL_PIXELFORMAT_RGBA32, picture.rgba.data(), v.width * 4,
                             SDL_PIXELFORMAT_RGB888, v.opaqueFrame->pixels, v.opaqueFrame->pitch) != 0)) {
        SDL_FreeSurface(v.opaqueFrame);
        v.opaqueFrame = nullptr;
      }
    }
    // Fitted into the screen, centred; the frame's rows run bottom-up, so its corners go in upside down.
    const engine::ScreenModule& screen = engine::ScreenModule::Of(&runtime);
    const float sw = static_cast<float>(screen.width()), sh = static_cast<float>(screen.height());
    const float scale = std::min(sw / static_cast<float>(v.width), sh / static_cast<float>(v.height));
    const float w = static_cast<float>(v.width) * scale, h = static_cast<float>(v.height) * scale;
    const float x0 = (sw - w) / 2, y0 = (sh - h) / 2;
    const Vector3 corners[4] = {{x0, y0 + h, 0}, {x0, y0, 0}, {x0 + w, y0, 0}, {x0 + w, y0 + h, 0}};
    const SDL_FPoint ll = ToOutput(corners[0]), ul = ToOutput(corners[1]), lr = ToOutput(corners[3]);
    const SDL_FRect dst{std::min(ll.x, lr.x), std::min(ll.y, ul.y), std::fabs(lr.x - ll.x),
                        std::fabs(ll.y - ul.y)};
    if (!DrawVideoDirect(v, dst)) DrawRect(v.texture, corners, kWhole, Color::white(), false);
  }
  for (auto it = videos_.begin(); it != videos_.end();) {
    if (it->second.seen) {
      ++it;
      continue;
    }
    if (it->second.texture) SDL_DestroyTexture(it->second.texture);
    SDL_FreeSurface(it->second.opaqueFrame);
    it = videos_.erase(it);
  }
  // With no video on screen (an intro that has ended) its frame's pixels are not kept either.
  if (videos_.empty() && videoFrame_.rgba.capacity() > 0) videoFrame_ = {};
}

bool SdlRenderer::DrawVideoDirect(const VideoTexture& video, const SDL_FRect& where) {
  SDL_Surface* frame = FrameSurface();
  if (!layerCache_ || !video.opaqueFrame || !frame || SDL_RenderIsClipEnabled(renderer_)) return false;
  SDL_Rect dst{static_cast<int>(where.x), static_cast<int>(where.y), static_cast<int>(where.w),
               static_cast<int>(where.h)};  // where SDL lands it
  const SDL_Rect output{0, 0, width_, height_};
  SDL_Rect inside;
  if (dst.w < 1 || dst.h < 1 || !SDL_IntersectRect(&dst, &output, &inside) ||
      !(inside.x == dst.x && inside.y == dst.y && inside.w == dst.w && inside.h == dst.h) ||
      dst.w > static_cast<int>(uniformRow_.size()))
    return false;
  FlushClear();
  SDL_RenderFlush(renderer_);
  if (SDL_SoftStretchLinear(video.opaqueFrame, nullptr, frame, &dst) != 0) return false;
  if (!LockFrame(frame)) return false;
  const std::size_t bytes = static_cast<std::size_t>(dst.w) * 4;
  for (int top = dst.y, bottom = dst.y + dst.h - 1; top < bottom; ++top, --bottom) {
    Uint32* a = FrameRow(frame, top) + dst.x;
    Uint32* b = FrameRow(frame, bottom) + dst.x;
    std::memcpy(uniformRow_.data(), a, bytes);
    std::memcpy(a, b, bytes);
    std::memcpy(b, uniformRow_.data(), bytes);
  }
  UnlockFrame(frame);
  return true;
}

void SdlRenderer::Present() {
  if (!renderer_) return;
  if (frame_) {
    SDL_SetRenderTarget(renderer_, nullptr);
    SDL_RenderCopy(renderer_, frame_, nullptr, nullptr);
  }
  SDL_RenderPresent(renderer_);
}

bool SdlRenderer::ReadFrame(engine::Image& out, std::string& error) {
  if (!renderer_ || width_ < 1) {
    error = "no frame has been drawn";
    return false;
  }
  SDL_SetRenderTarget(renderer_, frame_);
  out.width = width_;
  out.height = height_;
  out.rgba.assign(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_) * 4, 0);
  if (SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_RGBA32, out.rgba.data(), width_ * 4) != 0) {
    error = std::string("reading the frame failed: ") + SDL_GetError();
    return false;
  }
  for (std::size_t i = 3; i < out.rgba.size(); i += 4) out.rgba[i] = 255;
  return true;
}

void SdlDrawModule::OnDraw() {
  if (!renderer_ || !renderer_->alive()) return;
  renderer_->Draw(runtime_);
  ++framesDrawn_;
}

}  // namespace backends::sdl
