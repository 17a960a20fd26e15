// The SDL path: the frame and its clear, triangles and rectangles, pictures' textures, the world, video
// and the frame's read-back (the UI is SdlUiRenderer.cpp). Untextured shapes use a 1x1 white texture
// in triangles and SDL's fill as rectangles, so tint and blend mode work the same way everywhere.
#include "backends/sdl/SdlRenderer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

#include "backends/sdl/SoftwareFrame.h"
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

SdlRenderer::SdlRenderer(SDL_Renderer* renderer, bool softwareFrame) : softwareFrameAllowed_(softwareFrame) {
  Bind(renderer);
}

SdlRenderer::~SdlRenderer() {
  Shutdown();
}

SDL_Renderer* SdlRenderer::Release() {
  ForgetTextures();
  text_.reset();
  cache_.reset();  // its layers belong to the renderer let go; the next one chooses again
  layers_ = nullptr;
  return std::exchange(frame_.renderer, nullptr);
}

void SdlRenderer::Bind(SDL_Renderer* renderer) {
  frame_.renderer = renderer;
  text_ = std::make_unique<SdlTextCache>(renderer);
  chosen_ = false;
  softwareFrame_ = false;
  frameTextureFailed_ = false;
}

void SdlRenderer::Shutdown() {
  if (!frame_.renderer) return;
  ForgetTextures();
  text_.reset();
  SDL_DestroyRenderer(frame_.renderer);
  frame_.renderer = nullptr;
}

void SdlRenderer::ForgetTextures() {
  if (cache_) cache_->Drop();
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
  if (frame_.target) SDL_DestroyTexture(frame_.target);
  white_ = dot_ = frame_.target = nullptr;
  frame_.width = frame_.height = 0;
}

void SdlRenderer::ChooseFrame() {
  chosen_ = true;
  if (softwareFrameAllowed_ && SoftwareFrame::Usable(frame_.renderer)) {
    cache_ = std::make_unique<SoftwareFrame>(frame_, static_cast<PictureSource&>(*this));
    softwareFrame_ = true;
  } else if (!straightToWindow_) {
    cache_ = std::make_unique<LayerCache>(frame_, static_cast<PictureSource&>(*this));
  }
  pictureAccess_ = cache_ ? cache_->pictureAccess() : SDL_TEXTUREACCESS_STATIC;
  layers_ = layerCache_ ? cache_.get() : nullptr;
}

void SdlRenderer::SyncOutputSize() {
  if (!frame_.renderer) return;
  if (!chosen_) ChooseFrame();
  SDL_SetRenderTarget(frame_.renderer, nullptr);  // the output size of a target is the target's size
  int w = 0, h = 0;
  if (SDL_GetRendererOutputSize(frame_.renderer, &w, &h) != 0 || w < 1 || h < 1) return;
  const bool noTexture = frameTextureFailed_ || straightToWindow_ || softwareFrame_;
  if (w == frame_.width && h == frame_.height && (frame_.target || noTexture)) return;
  frame_.width = w;
  frame_.height = h;
  if (frame_.target) SDL_DestroyTexture(frame_.target);
  frame_.target = nullptr;
  if (cache_) cache_->OutputResized();  // its layers were made for the old size
  if (noTexture) return;
  frame_.target =
      SDL_CreateTexture(frame_.renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, w, h);
  if (!frame_.target) {
    frameTextureFailed_ = true;
    cache_.reset();  // frames that cannot be read back keep no layers
    layers_ = nullptr;
    engine::Debug::LogWarning(std::string("The renderer cannot draw into a texture (") + SDL_GetError() +
                              "); frames go straight to the window and screenshots read the window");
  }
}

void SdlRenderer::SetLayerCache(bool on) {
  layerCache_ = on;
  if (!on && cache_) cache_->Drop();
  layers_ = on ? cache_.get() : nullptr;
}

// ---------------------------------------------------------------------------------------------
// Primitives

SDL_FPoint SdlRenderer::ToOutput(Vector3 p) const {
  // Screen points have y growing upwards from the bottom, output points have it growing downwards
  // from the top. With a 1920x1080 screen on a 960x540 output, both scales are 0.5 and (480, 1080)
  // lands at (240, 0).
  return {p.x * screenToOutputX_, (static_cast<float>(screenHeight_) - p.y) * screenToOutputY_};
}

void SdlRenderer::DrawTriangles(SDL_Texture* texture, const SDL_FPoint* points, const SDL_FPoint* uv,
                                std::size_t count, Color color, bool additive) {
  if (count == 0) return;
  frame_.FlushClear();
  const SDL_Color c = ToSdl(color);
  vertices_.resize(count);
  for (std::size_t i = 0; i < count; ++i) vertices_[i] = {points[i], c, uv[i]};
  SDL_SetTextureBlendMode(texture, additive ? SDL_BLENDMODE_ADD : SDL_BLENDMODE_BLEND);
  SDL_SetTextureColorMod(texture, 255, 255, 255);  // the vertices carry the colour
  SDL_SetTextureAlphaMod(texture, 255);
  SDL_RenderGeometry(frame_.renderer, texture, vertices_.data(), static_cast<int>(vertices_.size()), nullptr,
                     0);
}

// Maps triangles given in the unit square onto the quad. The position comes from corner 0 and the
// edges to corners 3 and 1; corner 2 is not read, so the quad is taken as a parallelogram: (1, 1)
// lands at corner 3 + corner 1 - corner 0.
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
                           bool additive, PictureTexture* picture) {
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
    // Turned by exactly a quarter (or three), the quad is an upright rectangle again, and SDL's software
    // renderer draws two triangles that make one as a copy of the texture's rectangle, unturned: four
    // triangles meeting at the centre are drawn as triangles, turned.
    const bool quarterTurn = std::fabs(ll.y - ul.y) < eps && std::fabs(lr.y - ur.y) < eps &&
                             std::fabs(ll.x - lr.x) < eps && std::fabs(ul.x - ur.x) < eps;
    if (quarterTurn) {
      const Vector2 c{(u0 + u1) / 2, (v0 + v1) / 2};
      const Vector2 fan[12] = {{u0, v0}, {u1, v0}, c, {u1, v0}, {u1, v1}, c,
                               {u1, v1}, {u0, v1}, c, {u0, v1}, {u0, v0}, c};
      DrawInQuad(picture ? Pixels(*picture) : texture, corners, fan, 12, color, additive);
      return;
    }
    const Vector2 quad[6] = {{u0, v0}, {u1, v0}, {u1, v1}, {u0, v0}, {u1, v1}, {u0, v1}};
    DrawInQuad(picture ? Pixels(*picture) : texture, corners, quad, 6, color, additive);
    return;
  }
  SDL_FRect dst{std::min(ll.x, lr.x), std::min(ll.y, ul.y), std::fabs(lr.x - ll.x), std::fabs(ll.y - ul.y)};
  // SDL lands a draw on whole pixels by cutting off the fractions: the size of a large picture (one
  // that may be a layer) a rounding error short of a whole pixel (a screen-sized glow under a shaking
  // camera, 1919.9999 rows high) is that pixel, so the draw keeps its size and its layer.
  if (picture && static_cast<double>(dst.w) * dst.h * LayerCache::kMinLayerShare >=
                     static_cast<double>(frame_.width) * frame_.height) {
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
  if (!picture && texture == white_) {
    frame_.FlushClear();
    SDL_SetRenderDrawBlendMode(frame_.renderer, mode);
    SDL_SetRenderDrawColor(frame_.renderer, c.r, c.g, c.b, c.a);
    SDL_RenderFillRectF(frame_.renderer, &dst);
    return;
  }
  int tw = 0, th = 0;
  if (picture) {  // a parked picture has no texture
    tw = picture->width;
    th = picture->height;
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
  if (picture && layers_ && layers_->Draw(*picture, src, dst, flip, c, mode)) return;
  if (picture) texture = Pixels(*picture);
  frame_.FlushClear();
  SDL_SetTextureBlendMode(texture, mode);
  SDL_SetTextureColorMod(texture, c.r, c.g, c.b);
  SDL_SetTextureAlphaMod(texture, c.a);
  SDL_RenderCopyExF(frame_.renderer, texture, &src, &dst, 0, nullptr, static_cast<SDL_RendererFlip>(flip));
}

void SdlRenderer::Clear(Color color) {
  // Done before the first draw that needs it: an opaque layer over the whole output makes it unneeded.
  frame_.clearColor = {Channel(color.r), Channel(color.g), Channel(color.b), 255};
  frame_.clearPending = true;
}

// ---------------------------------------------------------------------------------------------
// Textures

SDL_Texture* SdlRenderer::White() {
  if (!white_) {
    white_ = SDL_CreateTexture(frame_.renderer, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC, 1, 1);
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
    dot_ = SDL_CreateTexture(frame_.renderer, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC, kDotSize,
                             kDotSize);
    if (dot_) {
      SDL_UpdateTexture(dot_, nullptr, px.data(), kDotSize * 4);
      SDL_SetTextureScaleMode(dot_, SDL_ScaleModeLinear);
    }
  }
  return dot_ ? dot_ : White();
}

void SdlRenderer::DropPicture(std::map<std::string, PictureTexture, std::less<>>::iterator it) {
  if (cache_) cache_->Drop(&it->second);
  if (it->second.texture) SDL_DestroyTexture(it->second.texture);
  pictures_.erase(it);
}

void SdlRenderer::DropGonePictures() {
  const std::uint64_t releases = engine::PictureLibrary::Releases();
  if (releases == pictureReleases_) return;
  pictureReleases_ = releases;
  for (auto it = pictures_.begin(); it != pictures_.end();) {
    const auto next = std::next(it);
    if (!engine::PictureLibrary::Has(it->first)) DropPicture(it);
    it = next;
  }
}

void SdlRenderer::DropIdle() {
  if (cache_) cache_->DropIdle(kIdleFrames);
  for (auto it = pictures_.begin(); it != pictures_.end();) {
    const auto next = std::next(it);
    PictureTexture& p = it->second;
    if (frame_.frame - p.lastUsed > kIdleFrames && p.width * p.height >= kLargePicturePixels) {
      DropPicture(it);
    } else if (p.texture && frame_.frame - p.pixelsUsed > kParkFrames && cache_ && cache_->Holds(p)) {
      // Only its layers have drawn it for a few frames (a background, a ring): it keeps no pixels of its
      // own until a draw needs them (Pixels).
      SDL_DestroyTexture(p.texture);
      p.texture = nullptr;
      p.parked = true;
    }
    it = next;
  }
}

void SdlRenderer::WarnMissing(const std::string& name) {
  // The set remembers names already reported, so a picture asked for on every frame is reported
  // once.
  if (!missing_.insert(name).second) return;
  engine::Debug::LogWarning(
      "Picture \"" + name +
      "\" is not in the picture library; it is drawn as a plain rectangle of its colour");
}

PictureTexture* SdlRenderer::Picture(const engine::Sprite& sprite) {
  // The library's stamp says whether the texture is still of the picture registered under the name,
  // without making the picture again.
  const std::uint64_t stamp = engine::PictureLibrary::Stamp(sprite.name);
  auto it = stamp ? pictures_.find(sprite.name) : pictures_.end();
  if (it != pictures_.end() && it->second.stamp == stamp) {
    it->second.lastUsed = frame_.frame;
    return it->second.texture || it->second.parked ? &it->second : nullptr;
  }
  PictureTexture made{.stamp = stamp, .lastUsed = frame_.frame, .pixelsUsed = frame_.frame};
  if (!stamp || !MakePictureTexture(sprite.name, made)) {
    WarnMissing(sprite.name);
    return nullptr;
  }
  if (it != pictures_.end()) DropPicture(it);
  PictureTexture& p = pictures_.emplace(sprite.name, made).first->second;
  return p.texture ? &p : nullptr;  // a picture that could not become a texture is drawn as its colour
}

bool SdlRenderer::MakePictureTexture(std::string_view name, PictureTexture& picture) {
  bool usable = false;
  engine::PictureLibrary::CopyPixels(name, [&](const engine::Image& image) {
    const std::size_t n = static_cast<std::size_t>(std::max(image.width, 0)) *
                          static_cast<std::size_t>(std::max(image.height, 0)) * 4;
    if (image.width < 1 || image.height < 1 || image.rgba.size() < n) return;
    usable = true;
    picture.width = image.width;
    picture.height = image.height;
    const std::uint8_t* px = image.rgba.data();
    picture.opaque = true;
    for (std::size_t i = 3; picture.opaque && i < n; i += 4) picture.opaque = px[i] == 255;
    // The software frame reads a picture's pixels from its texture (streaming) to stretch them itself.
    picture.texture =
        SDL_CreateTexture(frame_.renderer, SDL_PIXELFORMAT_RGBA32, pictureAccess_, image.width, image.height);
    if (!picture.texture) {
      engine::Debug::LogWarning("Picture \"" + std::string(name) +
                                "\" could not become a texture: " + SDL_GetError());
      return;
    }
    SDL_UpdateTexture(picture.texture, nullptr, image.rgba.data(), image.width * 4);
    SDL_SetTextureScaleMode(picture.texture, SDL_ScaleModeLinear);
  });
  return usable;
}

SDL_Texture* SdlRenderer::Pixels(PictureTexture& picture) {
  picture.pixelsUsed = frame_.frame;
  if (!picture.parked) return picture.texture;
  // Copied from the library again, the same pixels; its layers never needed the texture.
  PictureTexture again = picture;
  auto it = std::find_if(pictures_.begin(), pictures_.end(),
                         [&](const auto& entry) { return &entry.second == &picture; });
  if (it == pictures_.end() || !MakePictureTexture(it->first, again) || !again.texture ||
      again.width != picture.width || again.height != picture.height) {
    if (again.texture) SDL_DestroyTexture(again.texture);
    return nullptr;  // drawn as nothing; the picture is dropped when it is gone
  }
  picture.texture = again.texture;
  picture.parked = false;
  return picture.texture;
}

// ---------------------------------------------------------------------------------------------
// A frame

void SdlRenderer::Draw(engine::Runtime& runtime) {
  if (!frame_.renderer) return;
  if (frame_.width < 1) SyncOutputSize();
  if (frame_.width < 1) return;
  // A new scene shows none of the last one's labels: once its first frame is drawn, the labels that
  // frame did not use go at once, not after the usual idle time (they are made again when drawn).
  const std::int64_t frame = runtime.time().frameCount;
  frame_.frame = frame;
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
  SDL_SetRenderTarget(frame_.renderer, frame_.target);
  SDL_RenderSetClipRect(frame_.renderer, nullptr);

  const engine::ScreenModule& screen = engine::ScreenModule::Of(&runtime);
  screenHeight_ = screen.height();
  screenToOutputX_ = static_cast<float>(frame_.width) / static_cast<float>(screen.width());
  screenToOutputY_ = static_cast<float>(frame_.height) / static_cast<float>(screen.height());

  // The layers may want the frame drawn twice (SoftwareFrame: a large translucent picture seen for the
  // first time is made into its layer in the frame's own pixels after the first pass).
  engine::Camera* camera = engine::Camera::main(runtime);
  for (int pass = 0;; ++pass) {
    if (cache_) cache_->BeginPass(pass == 0);
    Clear(camera ? camera->backgroundColor : Color::black());
    drawn_.clear();
    DrawWorld(runtime);
    DrawVideo(runtime);
    DrawUi(runtime);
    frame_.FlushClear();
    if (!cache_ || !cache_->EndPass()) break;
  }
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
    SDL_RenderSetClipRect(frame_.renderer, &clip);
  }

  const Vector3 right = camera->transform().right();
  const Vector3 up = camera->transform().up();
  for (const engine::WorldDraw& draw : world_) {
    Vector3 world[4];
    PictureTexture* picture = nullptr;
    SDL_Texture* texture = nullptr;
    Color color;
    bool additive = false;
    const engine::GameObject* source = nullptr;
    if (const engine::SpriteRenderer* sr = draw.sprite) {
      const engine::SpritePlacement item = engine::PlaceSprite(*sr);
      picture = Picture(sr->sprite);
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
    DrawRect(texture ? texture : White(), screenCorners, kWhole, color, additive, picture);
  }
  SDL_RenderSetClipRect(frame_.renderer, nullptr);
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
        v.texture = SDL_CreateTexture(frame_.renderer, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STREAMING,
                                      picture.width, picture.height);
        v.width = picture.width;
        v.height = picture.height;
        if (!v.texture) continue;
        SDL_SetTextureScaleMode(v.texture, SDL_ScaleModeLinear);
      }
      SDL_UpdateTexture(v.texture, nullptr, picture.rgba.data(), picture.width * 4);
      v.frame = player->frame();
      if (cache_) cache_->VideoFrameChanged(v, picture);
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
    if (!(layers_ && layers_->DrawVideo(v, dst))) DrawRect(v.texture, corners, kWhole, Color::white(), false);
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

void SdlRenderer::Present() {
  if (!frame_.renderer) return;
  if (frame_.target) {
    SDL_SetRenderTarget(frame_.renderer, nullptr);
    SDL_RenderCopy(frame_.renderer, frame_.target, nullptr, nullptr);
  }
  SDL_RenderPresent(frame_.renderer);
}

bool SdlRenderer::ReadFrame(engine::Image& out, std::string& error) {
  if (!frame_.renderer || frame_.width < 1) {
    error = "no frame has been drawn";
    return false;
  }
  SDL_SetRenderTarget(frame_.renderer, frame_.target);
  out.width = frame_.width;
  out.height = frame_.height;
  out.rgba.assign(static_cast<std::size_t>(frame_.width) * static_cast<std::size_t>(frame_.height) * 4, 0);
  if (SDL_RenderReadPixels(frame_.renderer, nullptr, SDL_PIXELFORMAT_RGBA32, out.rgba.data(),
                           frame_.width * 4) != 0) {
    error = std::string("reading the frame failed: ") + SDL_GetError();
    return false;
  }
  for (std::size_t i = 3; i < out.rgba.size(); i += 4) out.rgba[i] = 255;
  return true;
}

// Counts a frame only when there was a live renderer to draw it.
void SdlDrawModule::OnDraw() {
  if (!renderer_ || !renderer_->alive()) return;
  renderer_->Draw(runtime_);
  ++framesDrawn_;
}

}  // namespace backends::sdl
