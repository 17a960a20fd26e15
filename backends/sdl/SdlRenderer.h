#pragma once
/// SdlRenderer: paints a runtime's frame with an SDL_Renderer, and SdlDrawModule, the module that
/// does it in each frame's draw phase. It is the first of three parts: this one draws with SDL
/// (rectangles, triangles, labels, video); LayerCache.h keeps large pictures as layers; SoftwareFrame.h
/// writes the frame of SDL's software renderer directly.
///
/// A frame, in order:
///  1. the main camera's background colour over the whole frame (black without a camera);
///  2. the world as the main camera sees it (engine::CollectWorld): sprites (the picture of their
///     name from engine::PictureLibrary, tinted, rotated, flipped; additive ones as glow) and
///     particles (soft dots, additive when the system says so), by sorting order;
///  3. playing video players, the current frame fitted into the screen;
///  4. the UI: root canvases by sorting order, inside each the hierarchy order
///     (engine::ui::CollectGraphicsInDrawOrder); images (picture or plain colour, Filled images only
///     their filled part), labels (SdlTextCache), each tinted by the button that targets it.
/// A sprite or image whose picture name is unknown is drawn as a plain rectangle of its tint colour,
/// with one warning per name.
///
/// How a draw lands: a sprite, particle or UI graphic is the unit square mapped onto its four projected
/// corners. Anything rotated or sheared is drawn as textured triangles (SDL_RenderGeometry), a Filled
/// image as the same square cut into fewer triangles. An upright rectangle takes SDL's rectangle paths,
/// far faster in software: a plain colour SDL's fill, a label, a video frame or a picture SDL's copy,
/// except a large picture, which its layer draws (LayerCache::Draw: copied as a texture, or blended into
/// the software frame), and the two first draws the software frame makes itself (an opaque picture not
/// kept yet, an opaque video frame).
///
/// The frame, and which layers, are chosen once, when the output is first sized: SDL's software
/// renderer on a window's XRGB surface draws straight into that surface (one frame buffer, not two)
/// with a SoftwareFrame; any other renderer draws into a target texture of the output's size when it
/// supports it, with a LayerCache of textures, so a screenshot reads exactly the last frame drawn
/// whenever it is asked for, and Present copies it to the window. Drawn straight into the window
/// (DrawStraightToWindow, or no target texture), frames keep no layers. Engine screen pixels (lower-left
/// origin) are mapped onto the output (top-left origin), scaled when engine::Screen and the output
/// differ in size.
///
/// Pictures' pixels: the library's (engine::PictureLibrary::CopyPixels) are copied into a texture, and a
/// picture that only its layers have drawn for kParkFrames lets go of that texture until a draw needs
/// its pixels again.
///
/// Lifetime: the backend owns the SDL_Renderer and calls Shutdown before destroying its window;
/// afterwards every call is a no-op, so a module left in the runtime stays harmless.
#include <SDL.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "backends/sdl/LayerCache.h"
#include "backends/sdl/SdlText.h"
#include "engine/Math.h"
#include "engine/Runtime.h"
#include "engine/Sprite.h"
#include "engine/render/DrawList.h"
#include "engine/render/Pictures.h"
#include "engine/video/VideoPlayer.h"

namespace engine::ui {
class Canvas;
class Graphic;
class Image;
class Text;
}  // namespace engine::ui

namespace backends::sdl {

class SdlRenderer final : private PictureSource {
 public:
  /// Takes ownership of `renderer`. `softwareFrame` false: SDL's software renderer draws as any other
  /// renderer does, into a frame texture with its layers kept as textures (what tests use to run that
  /// path on a machine without a GPU).
  explicit SdlRenderer(SDL_Renderer* renderer, bool softwareFrame = true);
  ~SdlRenderer();
  SdlRenderer(const SdlRenderer&) = delete;
  SdlRenderer& operator=(const SdlRenderer&) = delete;

  /// Frees every texture and the renderer; later calls do nothing.
  void Shutdown();
  bool alive() const { return frame_.renderer != nullptr; }
  SDL_Renderer* renderer() const { return frame_.renderer; }

  /// Sizes the frame to the renderer's output (call after creation and every resize).
  void SyncOutputSize();
  int outputWidth() const { return frame_.width; }
  int outputHeight() const { return frame_.height; }
  /// Whether frames go through a target texture (false: straight into the window's surface or back buffer).
  bool usesFrameTexture() const { return frame_.target != nullptr; }
  /// Whether the software renderer's frame is written directly (a SoftwareFrame keeps the layers).
  bool usesSoftwareFrame() const { return softwareFrame_; }
  /// Draws every frame straight into the back buffer, without the frame texture (call before the first
  /// SyncOutputSize). Where switching the render target costs a wait for the GPU every frame (a
  /// browser's WebGL), this saves that wait and a full-screen copy; screenshots then read the back
  /// buffer, which only holds the frame until it is presented.
  void DrawStraightToWindow() { straightToWindow_ = true; }

  /// Large upright pictures (a full-screen background, the field's rings, edge effects) are scaled once
  /// and kept as layers that later frames blend 1:1 with the draw's tint, wherever a shaking camera puts
  /// them, pixel for pixel what the uncached draw gives (LayerCache.h, SoftwareFrame.h). On by default;
  /// off leaves every draw to SDL's own path (the reference the image tests compare against).
  void SetLayerCache(bool on);
  /// Layers kept now, and how often a layer was made (scaled, or tinted again) so far.
  std::size_t cachedLayers() const { return cache_ ? cache_->size() : 0; }
  int layersMade() const { return cache_ ? cache_->made() : 0; }

  /// Draws the runtime's current frame.
  void Draw(engine::Runtime& runtime);
  /// Shows the last frame drawn in the window.
  void Present();
  /// The last frame drawn, RGBA top row first, opaque.
  bool ReadFrame(engine::Image& out, std::string& error);
  /// The renderer lost its textures (device reset): drop them all; they are made again on use.
  void ForgetTextures();
  /// Lets go of the SDL renderer (its textures first) and gives it to the caller to destroy; then
  /// Bind gives this renderer a new one, and what is drawn is made again on it.
  SDL_Renderer* Release();
  void Bind(SDL_Renderer* renderer);

  /// How many picture textures are held now (transient pictures that went are dropped at each Draw).
  std::size_t pictureTextureCount() const { return pictures_.size(); }
  /// How many of them hold no pixels now, drawn only through their layers.
  std::size_t parkedPictureCount() const {
    return static_cast<std::size_t>(std::count_if(pictures_.begin(), pictures_.end(),
                                                  [](const auto& entry) { return entry.second.parked; }));
  }

  /// What the renderer keeps to draw faster (labels, layers, the textures of large pictures) goes once
  /// no frame has drawn it for this many frames (half a second at 60 frames a second), so a panel that
  /// was closed or a screen that was left holds no memory; it is made again, the same pixels, when next
  /// drawn.
  static constexpr int kIdleFrames = 30;
  /// Pictures of at least this many pixels (512×512) let go of their textures when idle; smaller ones
  /// are kept for the renderer's life, as making them again would cost more than they hold.
  static constexpr int kLargePicturePixels = 512 * 512;
  /// A picture that only its layers have drawn for this many frames lets go of its texture (its pixels
  /// are copied from the library again when a draw needs them).
  static constexpr int kParkFrames = 3;

  /// The names of what the last frame drew, in drawing order: one entry per sprite, particle and UI
  /// graphic (a fully transparent graphic counts, drawn as nothing) and "focusRing" for the focus frame.
  /// Valid until the next frame; for tests that compare it with the draw record.
  const std::vector<std::string_view>& drawnObjects() const { return drawn_; }

  /// Picture names that were missing from the library (each warned once).
  const std::set<std::string, std::less<>>& missingPictures() const { return missing_; }
  SdlTextCache* text() { return text_.get(); }

 private:
  // Drawing primitives. Points are output pixels (top-left origin); uv has v up (0 = bottom row).
  void DrawTriangles(SDL_Texture* texture, const SDL_FPoint* points, const SDL_FPoint* uv, std::size_t count,
                     engine::Color color, bool additive);
  /// Maps unit-square triangles onto the parallelogram of `corners` (lower-left, upper-left,
  /// upper-right, lower-right, engine screen pixels) and draws them with `texture`.
  void DrawInQuad(SDL_Texture* texture, const engine::Vector3 corners[4], const engine::Vector2* tris,
                  std::size_t count, engine::Color color, bool additive);
  /// Draws the part `uv` (v up) of the texture onto the same part of the parallelogram of `corners`.
  /// Upright rectangles take the renderer's rectangle paths, which are far faster than triangles in
  /// software; anything rotated or sheared goes through DrawInQuad. With `picture` (a library picture,
  /// which may be a layer) `texture` is not used: the picture's own is.
  void DrawRect(SDL_Texture* texture, const engine::Vector3 corners[4], engine::Rect uv, engine::Color color,
                bool additive, PictureTexture* picture = nullptr);
  SDL_FPoint ToOutput(engine::Vector3 screenPoint) const;

  /// Chooses the frame and its layers, once (SyncOutputSize).
  void ChooseFrame();
  void Clear(engine::Color color);
  void DrawWorld(engine::Runtime& runtime);
  void DrawVideo(engine::Runtime& runtime);
  void DrawUi(engine::Runtime& runtime);
  /// The keyboard and controller focus frame, over the UI.
  void DrawFocus(engine::Runtime& runtime);
  void DrawImage(engine::ui::Image& image, engine::Color color);
  void DrawText(engine::ui::Text& text, engine::Color color);

  /// The picture of a name; nullptr (warned once) when the library does not know it.
  PictureTexture* Picture(const engine::Sprite& sprite);
  SDL_Texture* White();
  SDL_Texture* Dot();
  void WarnMissing(const std::string& name);
  /// Frees the textures of transient pictures that are gone from the library.
  void DropGonePictures();
  /// Frees a picture's texture and layers, and forgets it.
  void DropPicture(std::map<std::string, PictureTexture, std::less<>>::iterator it);
  SDL_Texture* Pixels(PictureTexture& picture) override;
  /// Copies the library's pixels of a picture into a new texture; false (the picture unknown or its
  /// pixels unusable: `picture` unchanged) when it cannot.
  bool MakePictureTexture(std::string_view name, PictureTexture& picture);
  /// Lets go of the layers and large picture textures no frame has drawn for kIdleFrames, and parks the
  /// pictures that only layers have drawn for kParkFrames.
  void DropIdle();

  FrameState frame_;
  bool softwareFrameAllowed_ = true;
  bool chosen_ = false;                // ChooseFrame has run
  bool softwareFrame_ = false;         // cache_ is a SoftwareFrame, and frames go into the window's surface
  std::unique_ptr<LayerCache> cache_;  // the layers, chosen once; null: frames keep none
  LayerCache* layers_ = nullptr;       // cache_ while the layer cache is on, else null
  bool layerCache_ = true;
  SDL_TextureAccess pictureAccess_ = SDL_TEXTUREACCESS_STATIC;
  int sceneLoads_ = 0;                 // the runtime's scene loads at the last Draw
  std::int64_t sceneFirstFrame_ = -1;  // the new scene's first frame drawn, until its labels are trimmed
  bool frameTextureFailed_ = false;
  bool straightToWindow_ = false;
  float screenToOutputX_ = 1, screenToOutputY_ = 1;
  int screenHeight_ = 1;
  SDL_Texture* white_ = nullptr;
  SDL_Texture* dot_ = nullptr;
  std::map<std::string, PictureTexture, std::less<>> pictures_;
  std::uint64_t pictureReleases_ = 0;  // engine::PictureLibrary::Releases() at the last check
  std::map<const engine::VideoPlayer*, VideoTexture> videos_;
  std::set<std::string, std::less<>> missing_;
  std::unique_ptr<SdlTextCache> text_;
  // Reused from frame to frame, so that drawing allocates nothing once they are large enough.
  std::vector<SDL_Vertex> vertices_;
  std::vector<SDL_FPoint> points_, uvs_;
  std::vector<engine::Vector2> fill_;
  std::vector<engine::WorldDraw> world_;
  engine::VideoFrame videoFrame_;
  std::vector<engine::ui::Graphic*> graphics_;
  std::vector<engine::ui::Canvas*> canvases_;
  std::vector<std::pair<const engine::ui::Graphic*, engine::Color>> tints_;
  std::vector<std::string_view> drawn_;
};

/// The runtime's drawing module for a window or offscreen frame.
class SdlDrawModule final : public engine::Module {
 public:
  SdlDrawModule(engine::Runtime& runtime, std::shared_ptr<SdlRenderer> renderer)
      : runtime_(runtime), renderer_(std::move(renderer)) {}
  /// Draws with another renderer from now on (a new backend on the same runtime).
  void Bind(std::shared_ptr<SdlRenderer> renderer) { renderer_ = std::move(renderer); }
  SdlRenderer* renderer() const { return renderer_.get(); }
  int framesDrawn() const { return framesDrawn_; }

  void OnDraw() override;

 private:
  engine::Runtime& runtime_;
  std::shared_ptr<SdlRenderer> renderer_;
  int framesDrawn_ = 0;
};

}  // namespace backends::sdl
