#pragma once
/// SdlRenderer: paints a runtime's frame with an SDL_Renderer, and SdlDrawModule, the module that
/// does it in each frame's draw phase.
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
/// SDL's software renderer draws straight into the window's surface, which keeps the last frame drawn
/// until the next one (one frame buffer, not two), and the layers write into it directly. Any other
/// renderer draws into a target texture of the output's size when it supports it, so a screenshot
/// reads exactly the last frame drawn whenever it is asked for; Present copies it to the window. Engine
/// screen pixels (lower-left origin) are mapped onto the output (top-left origin), scaled when engine::Screen
/// and the output differ in size.
///
/// Lifetime: the backend owns the SDL_Renderer and calls Shutdown before destroying its window;
/// afterwards every call is a no-op, so a module left in the runtime stays harmless.
#include <SDL.h>

#include <algorithm>

#include <cstdint>
#include <cstdlib>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "backends/sdl/PackedTiles.h"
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

class SdlRenderer {
 public:
  /// Takes ownership of `renderer`.
  explicit SdlRenderer(SDL_Renderer* renderer);
  ~SdlRenderer();
  SdlRenderer(const SdlRenderer&) = delete;
  SdlRenderer& operator=(const SdlRenderer&) = delete;

  /// Frees every texture and the renderer; later calls do nothing.
  void Shutdown();
  bool alive() const { return renderer_ != nullptr; }
  SDL_Renderer* renderer() const { return renderer_; }

  /// Sizes the frame to the renderer's output (call after creation and every resize).
  void SyncOutputSize();
  int outputWidth() const { return width_; }
  int outputHeight() const { return height_; }
  /// Whether frames go through a target texture (false: straight into the window's surface or back buffer).
  bool usesFrameTexture() const { return frame_ != nullptr; }
  /// Draws every frame straight into the back buffer, without the frame texture (call before the first
  /// SyncOutputSize). Where switching the render target costs a wait for the GPU every frame (a
  /// browser's WebGL), this saves that wait and a full-screen copy; screenshots then read the back
  /// buffer, which only holds the frame until it is presented.
  void DrawStraightToWindow() { straightToWindow_ = true; }

  /// Large upright pictures (a full-screen background, the field's rings, edge effects) are scaled once
  /// and kept as layers that later frames blend 1:1 with the draw's tint, wherever a shaking camera puts
  /// them, pixel for pixel what the uncached draw gives; with the software renderer, pictures, fills and
  /// opaque video are also stretched and blended straight into the frame (SdlLayers.cpp). On by default;
  /// off leaves every draw to SDL's own path (the reference the image tests compare against).
  void SetLayerCache(bool on);
  /// Layers kept now, and how often a layer was made (scaled, or tinted again) so far.
  std::size_t cachedLayers() const { return layers_.size(); }
  int layersMade() const { return layersMade_; }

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
  /// A picture that only its layers have drawn for this many frames lets go of its pixels (the library
  /// makes them again when a draw needs them).
  static constexpr int kParkFrames = 3;
  /// A draw may be a layer when it covers at least 1/kMinLayerShare of the output.
  static constexpr int kMinLayerShare = 8;

  /// The names of what the last frame drew, in drawing order: one entry per sprite, particle and UI
  /// graphic (a fully transparent graphic counts, drawn as nothing) and "focusRing" for the focus frame.
  /// Valid until the next frame; for tests that compare it with the draw record.
  const std::vector<std::string_view>& drawnObjects() const { return drawn_; }

  /// Picture names that were missing from the library (each warned once).
  const std::set<std::string, std::less<>>& missingPictures() const { return missing_; }
  SdlTextCache* text() { return text_.get(); }

 private:
  struct PictureTexture {
    SDL_Texture* texture = nullptr;
    std::uint64_t stamp = 0;  // the library's registration it was made from
    int width = 0, height = 0;
    bool opaque = false;   // every pixel's alpha is 255
    bool uniform = false;  // every pixel the same: `colour` (ARGB)
    Uint32 colour = 0;
    std::int64_t lastUsed = 0;    // the frame that last drew it
    std::int64_t pixelsUsed = 0;  // the frame that last read or drew its pixels (not through a layer)
    bool parked = false;          // its pixels let go while layers draw it: `texture` is a 1×1 stand-in
  };
  struct VideoTexture {
    SDL_Texture* texture = nullptr;
    SDL_Surface* opaqueFrame = nullptr;  // an opaque frame in the frame surface's format (XRGB), else null
    int width = 0, height = 0;
    std::int64_t frame = -1;
    bool seen = false;
  };

  // Drawing primitives. Points are output pixels (top-left origin); uv has v up (0 = bottom row).
  void DrawTriangles(SDL_Texture* texture, const SDL_FPoint* points, const SDL_FPoint* uv, std::size_t count,
                     engine::Color color, bool additive);
  /// Maps unit-square triangles onto the parallelogram of `corners` (lower-left, upper-left,
  /// upper-right, lower-right, engine screen pixels) and draws them with `texture`.
  void DrawInQuad(SDL_Texture* texture, const engine::Vector3 corners[4], const engine::Vector2* tris,
                  std::size_t count, engine::Color color, bool additive);
  /// Draws the part `uv` (v up) of the texture onto the same part of the parallelogram of `corners`.
  /// Upright rectangles take the renderer's rectangle paths, which are far faster than triangles in
  /// software; anything rotated or sheared goes through DrawInQuad.
  void DrawRect(SDL_Texture* texture, const engine::Vector3 corners[4], engine::Rect uv, engine::Color color,
                bool additive, bool picture = false);
  /// Draws a large upright picture through its layer; false when it is not one (the caller draws it).
  /// `texture` becomes the picture's texture with its pixels when they were needed (Pixels).
  bool DrawLayer(SDL_Texture*& texture, const SDL_Rect& src, const SDL_FRect& dst, int flip, SDL_Color tint,
                 SDL_BlendMode mode);
  void DropLayers(SDL_Texture* picture = nullptr);
  /// Draws a scaled upright picture that is no layer (yet) as SDL does, scaled by SDL's own stretch into
  /// a block of the draw's size and blended straight into the frame; false when the frame cannot be written.
  bool DrawStretched(SDL_Texture* texture, const SDL_Rect& src, const SDL_FRect& dst, int flip,
                     SDL_Color tint, SDL_BlendMode mode);
  SDL_FPoint ToOutput(engine::Vector3 screenPoint) const;

  void Clear(engine::Color color);
  void FlushClear();
  void DrawWorld(engine::Runtime& runtime);
  void DrawVideo(engine::Runtime& runtime);
  /// An opaque video frame, untinted and upside down, stretched by SDL straight into the frame and turned
  /// over there: what SDL's flipped copy draws, without its two frame-sized buffers. False when it cannot.
  bool DrawVideoDirect(const VideoTexture& video, const SDL_FRect& dst);
  void DrawUi(engine::Runtime& runtime);
  /// The keyboard and controller focus frame, over the UI.
  void DrawFocus(engine::Runtime& runtime);
  void DrawImage(engine::ui::Image& image, engine::Color color);
  void DrawText(engine::ui::Text& text, engine::Color color);

  /// The texture of a picture name; nullptr (warned once) when the library does not know it.
  SDL_Texture* Picture(const engine::Sprite& sprite, int* width = nullptr, int* height = nullptr);
  SDL_Texture* White();
  SDL_Texture* Dot();
  void WarnMissing(const std::string& name);
  /// Frees the textures of transient pictures that are gone from the library.
  void DropGonePictures();
  /// The texture with the pixels of picture texture `texture`: a parked picture is made again (the
  /// library makes its pixels again) and its layers follow the new texture. Any other texture is
  /// returned as it is.
  SDL_Texture* Pixels(SDL_Texture* texture);
  /// A picture's texture, with its pixels (the library's copy is let go on the software renderer).
  SDL_Texture* MakePictureTexture(const std::string& name, const engine::Image& image);
  /// Lets go of the layers and large picture textures no frame has drawn for kIdleFrames, and parks the
  /// pixels of pictures that only layers have drawn for that long.
  void DropIdle();

  // One large upright picture draw as SDL lands it in the frame (its rectangle truncated to whole pixels),
  // kept as the picture scaled once, untinted. A translucent or glowing picture keeps only the parts
  // that change the frame (empty tiles left out) and is copied with the draw's tint and blend mode, so a
  // fading picture needs nothing new; a draw wholly inside the output can be copied at any other
  // position inside it (a shaking camera). An opaque grey picture keeps its scaled levels and is
  // tinted by a table look-up per pixel when its colour changes.
  struct LayerRun {
    SDL_Rect at{};     // in the region, relative to its origin
    SDL_Point from{};  // in the texture of tiles (when SDL copies them)
  };
  struct FreeBlock {
    void operator()(Uint32* p) const { std::free(p); }
  };
  struct Layer {
    SDL_Texture* picture = nullptr;
    SDL_Rect src{};
    SDL_Rect dst{};  // where it was drawn last
    int flip = 0;
    SDL_BlendMode mode = SDL_BLENDMODE_BLEND;
    bool movable = false;            // drawn wholly inside the output: valid at any position inside it
    SDL_Color tint{};                // grey layers: the tint of `texture`
    SDL_Rect region{};               // output pixels it covers where it was made
    SDL_Texture* texture = nullptr;  // the tiles (or the tinted grey levels) for SDL to copy
    PackedTiles packed;              // or the region's pixels (ARGB) to blend into the frame's directly
    std::vector<LayerRun> runs;      // the non-empty parts; empty for a grey layer
    std::vector<Uint8> grey;         // region pixels, row by row; empty unless opaque and grey
    std::size_t bytes = 0;           // memory held
    std::int64_t lastUsed = 0;
    std::int64_t retryAt = 0;  // did not fit: not made again before this frame
    bool made = false;         // false: seen once, not made yet
    bool wanted = false;       // to be made before the frame's next pass
  };
  /// Makes the layer: the grey levels of an opaque picture when it has them, else its scaled tiles.
  /// `inFrame`: the frame is drawn again from the start afterwards, so its pixels may serve as space.
  bool MakeLayer(Layer& layer, bool tryGrey, bool inFrame);
  enum class Made { Yes, NoRoom, Failed };
  /// Lets go of what the layer holds (its texture, tiles and levels); it is made again when next drawn.
  void ClearLayer(Layer& layer);
  /// Makes the layer if it fits the layers' budget (else it is drawn directly for a while).
  Made MakeWithinBudget(Layer& layer, bool tryGrey, bool inFrame);
  /// Marks a draw to be made into a layer before the frame is drawn again; true (nothing drawn now).
  bool Want(Layer& layer);
  /// Makes the layers wanted by this pass of the frame, in the frame's pixels; true if any was made.
  bool MakeWantedLayers();
  bool MakeStretchedLayerInFrame(Layer& layer);
  bool MakeGreyLayer(Layer& layer);
  /// Draws an opaque layer's picture, scaled and untinted, straight into the frame as SDL's copy does,
  /// without SDL's frame-sized surface in between; false (nothing drawn) when it cannot.
  bool StretchIntoFrame(SDL_Texture* picture, const SDL_Rect& src, const SDL_Rect& dst);
  /// Draws an opaque picture not kept as a layer (yet) with `tint`, stretched and tinted straight in the
  /// frame; false (nothing drawn) when it cannot.
  bool DrawOpaqueIntoFrame(const Layer& layer, SDL_Color tint);
  bool MakeTiledLayer(Layer& layer);
  /// A layer inside the output, scaled by SDL's own stretch into a block of its size.
  bool MakeStretchedLayer(Layer& layer);
  /// Finds the runs of tiles of the layer's picture scaled (RGBA, rows `stride` words apart) that change
  /// the frame, and packs its pixels.
  bool PackStretched(Layer& layer, const Uint32* rgba, std::ptrdiff_t stride);
  void TintLayer(Layer& layer);
  /// The surface frames are drawn into when its pixels can be written directly (the software renderer's
  /// window surface, 32 bits a pixel); else nullptr.
  SDL_Surface* FrameSurface() const;
  bool LockFrame(SDL_Surface* frame);
  static void UnlockFrame(SDL_Surface* frame);
  static Uint32* FrameRow(SDL_Surface* frame, int y);
  /// Frames can be read back (a frame texture, or the software renderer's window surface).
  bool FramesReadable() const { return frame_ != nullptr || software_; }
  /// The picture whose texture (or a parked picture's stand-in) this is; nullptr for any other texture.
  const PictureTexture* PictureOf(SDL_Texture* texture) const;
  bool PictureOpaque(SDL_Texture* texture) const;
  /// Whether SDL draws a scaled picture that reaches past the target's edges as the part that shows of
  /// the same picture drawn whole (then such a draw is the same layer wherever it lands).
  bool ClippedDrawsAreCrops();
  /// Whether every pixel of the picture is the same (a plain fill scaled up: a dim); `argb` gets it.
  bool PictureUniform(SDL_Texture* texture, Uint32& argb) const;
  /// Blends a uniform picture's pixel over the part of `dst` inside the output, straight into the frame.
  bool DrawUniform(const SDL_Rect& dst, Uint32 argb, SDL_Color tint, SDL_BlendMode mode);

  SDL_Renderer* renderer_;
  SDL_Texture* frame_ = nullptr;
  bool layerCache_ = true;
  bool deferring_ = false;    // the frame's first pass: new translucent layers are made before a second
  bool layerWanted_ = false;  // this pass wants a layer made (Want)
  std::vector<Layer> layers_;
  std::vector<Uint32> uniformRow_;  // one output row of a uniform picture's pixel
  int clipsAreCrops_ = -1;
  std::unique_ptr<Uint32[], FreeBlock> smallScratch_;  // DrawStretched's block for small draws          //
                                                       // ClippedDrawsAreCrops: not asked yet: -1
  int layersMade_ = 0;
  std::int64_t frameCount_ = 0;
  int sceneLoads_ = 0;                 // the runtime's scene loads at the last Draw
  std::int64_t sceneFirstFrame_ = -1;  // the new scene's first frame drawn, until its labels are trimmed
  bool frameTextureFailed_ = false;
  bool straightToWindow_ = false;
  bool software_ = false;  // SDL's software renderer
  bool clearPending_ = false;
  SDL_Color clearColor_{};
  int width_ = 0, height_ = 0;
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
