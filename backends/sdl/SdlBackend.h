#pragma once
/// The SDL2 backend: a real window (or an offscreen one) under the engine's main loop.
///
/// Window mode: a resizable, high-DPI aware window titled "RingGuard" (540x960 points by default,
/// shrunk to fit the display, or where and as large as it was last time when the app gives back a
/// remembered placement), of window class "ringguard" (the menu entry's StartupWMClass) with the
/// game's icon, fullscreen on request and toggled with F11; an accelerated renderer
/// with vsync, the software renderer when there is none (then frames are paced to `fps`); the real
/// clock with frame times capped at `maxFrameTime`; the audio device (SdlAudioDevice). Losing focus or
/// being minimised suspends the app: PumpEvents waits for events, no frames run, audio pauses, and
/// whatever was held (buttons, fingers, keys) is released; the app hears of it as an interruption (a
/// running game pauses), draws the paused frame once, and draws again when the window is uncovered. Closing
/// the window ends the loop. The desktop's screen saver may start unless the app asks to keep the display
/// awake (during play), and always while the app is suspended. A window needs a display: when SDL finds none
/// and falls back to its offscreen or dummy driver without being asked to (SDL_VIDEODRIVER), creation fails.
///
/// Offscreen mode: the same drawing with SDL's offscreen video driver and the software renderer, no
/// audio device (the runtime's recording device stays), a fixed frame time of 1/fps and no pacing,
/// so a run is as reproducible as a headless one and screenshots show what a window would.
///
/// Coordinates: engine::Screen always reports the drawable size in pixels (larger than the window
/// on high-DPI displays); the backend keeps it in sync on every resize. Input arrives in those
/// pixels with the origin at the lower-left corner (SdlInput.h).
///
/// Use: `auto backend = CreateSdlBackend(runtime, {.mode = SdlMode::Window}, error);` then
/// `engine::RunMainLoop(runtime, *backend, limits)`. Destroy the backend before SDL_Quit (the app
/// never calls it; subsystems are released by their owners).
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "backends/sdl/DisplayBackend.h"
#include "backends/sdl/WindowPlacement.h"
#include "engine/Input.h"
#include "engine/MainLoop.h"
#include "engine/render/Pictures.h"

struct SDL_Window;
union SDL_Event;

namespace backends::sdl {

class SdlRenderer;
class SdlInputTranslator;

enum class SdlMode { Window, Offscreen };

/// The window class (X11 WM_CLASS, Wayland app id) that desktops match to the menu entry's
/// StartupWMClass and file name (data/ringguard.desktop).
inline constexpr const char* kWindowClass = "ringguard";

struct SdlBackendConfig {
  static constexpr int kDefaultWidth = 540;
  static constexpr int kDefaultHeight = 960;

  SdlMode mode = SdlMode::Window;
  int width = 0;   ///< window points (offscreen: pixels); 0: kDefaultWidth
  int height = 0;  ///< 0: kDefaultHeight
  bool fullscreen = false;
  int fps = 60;               ///< offscreen: the fixed frame rate; window: the pace without vsync
  float maxFrameTime = 0.1f;  ///< window: the longest frame the real clock reports, seconds
  bool audio = true;          ///< window: open the audio device
  /// Window: where the audio device keeps the music it made, between runs (the game's data directory);
  /// empty: the music is made in every run and held in memory (SdlAudioDevice.h).
  std::filesystem::path musicDirectory;
  /// The host calls every frame and paces them (a browser's animation frames): the backend never waits
  /// (no pacing, no sleeping while suspended), and only a hidden page suspends, not a lost focus;
  /// frames are drawn straight into the canvas (SdlRenderer::DrawStraightToWindow).
  bool hostPacesFrames = false;
  std::string iconFile;  ///< window: a PNG shown as the window's icon; empty: none
  /// SDL's software renderer writes its frame directly (SoftwareFrame.h); false: it draws as a GPU
  /// renderer does, into a frame texture with its layers kept as textures (tests run that path offscreen).
  bool softwareFrame = true;
  /// Window: where the window was last time; its size counts unless width and height are given.
  std::optional<WindowPlacement> placement;
};

class SdlBackend final : public DisplayBackend {
 public:
  ~SdlBackend() override;
  SdlBackend(const SdlBackend&) = delete;
  SdlBackend& operator=(const SdlBackend&) = delete;

  bool PumpEvents() override;
  float NextFrameTime() override;
  bool Suspended() const override;
  /// A lost focus, a minimised or hidden window, the app sent to the background, or the host's own
  /// Interrupt(): once each, however many came between two frames.
  bool TakeInterruption() override;
  /// The window was uncovered (exposed) since the last frame.
  bool TakeRepaint() override;
  void Interrupt() override;
  /// After a lost and restored drawing context (a page's WebGL): the SDL renderer is made again, and
  /// the pictures and labels when next drawn.
  void RemakeRenderer();
  void AfterFrame() override;

  SdlMode mode() const { return config_.mode; }
  /// The drawable size in pixels (what engine::Screen reports).
  int width() const { return drawableWidth_; }
  int height() const { return drawableHeight_; }
  bool fullscreen() const;
  void SetFullscreen(bool fullscreen);
  /// The SDL renderer's name ("opengl", "software", ...) and whether it waits for vsync.
  const std::string& rendererName() const { return rendererName_; }
  bool vsync() const { return vsync_; }
  SDL_Window* window() const { return window_; }
  /// The renderer that paints the frames (alive until the backend goes).
  const SdlRenderer& frameRenderer() const { return *renderer_; }
  /// Window mode: where the window is, or where it last was while neither full screen, maximised nor
  /// minimised (what the app remembers for the next start), after the window system's pending events.
  /// Nothing in offscreen mode.
  std::optional<WindowPlacement> placement() override;
  /// Holds the desktop's screen saver off while `awake` (SDL_DisableScreenSaver); false lets it start
  /// again. A suspended app never holds it off, whatever was asked.
  void KeepDisplayAwake(bool awake) override;
  /// Whether the screen saver is held off now.
  bool screenSaverHeld() const { return screenSaverHeld_; }

  /// The last frame drawn: RGBA pixels, top row first, the drawable's size.
  bool Draws() const override { return true; }
  bool CaptureFrame(engine::Image& out, std::string& error) override;
  /// Saves the last frame drawn as PNG.
  bool SaveScreenshot(const std::string& path, std::string& error);
  /// The hook for ScriptRunner::SetScreenshotHook: saves and logs the outcome (an error line on
  /// failure). Safe to call after the backend is gone (it then logs that there is no frame).
  std::function<void(const std::string& file)> ScreenshotHook();
  /// Called with the drawable size at once and after each resize (engine::Screen is already updated):
  /// the app keeps the platform's screen size in step with it.
  void OnResize(std::function<void(int width, int height)> listener) override;
  /// Whether SDL sees a touch screen (the app may then give the engine touch input).
  static bool HasTouchScreen();

  /// Feeds one SDL event as if the event queue had delivered it (tests, embedding). Window events
  /// with windowID 0 count as this window's.
  void HandleEvent(const SDL_Event& event);

 private:
  friend std::unique_ptr<SdlBackend> CreateSdlBackend(engine::Runtime&, const SdlBackendConfig&,
                                                      std::string&);

  SdlBackend(engine::Runtime& runtime, const SdlBackendConfig& config);
  bool Init(std::string& error);
  bool CreateRenderer(std::string& error);
  void SyncSize();
  void SetSuspended(bool suspended);
  void FlushInput();
  void ApplySuspension();
  void ApplyScreenSaver();
  void SetIcon();
  void NotePlacement();

  engine::Runtime& runtime_;
  SdlBackendConfig config_;
  bool videoStarted_ = false;
  SDL_Window* window_ = nullptr;
  std::shared_ptr<SdlRenderer> renderer_;
  std::unique_ptr<SdlInputTranslator> input_;
  std::vector<engine::InputEvent> pending_;
  std::string rendererName_;
  bool vsync_ = false;
  int drawableWidth_ = 0, drawableHeight_ = 0;
  bool closed_ = false;
  bool focused_ = true, minimized_ = false, hidden_ = false, background_ = false;
  bool suspended_ = false;
  bool interrupted_ = false, exposed_ = false;
  std::int64_t framesShown_ = 0;   // frames presented (or, offscreen, finished)
  std::uint64_t lastTick_ = 0;     // performance counter at the previous NextFrameTime
  std::uint64_t lastPresent_ = 0;  // performance counter at the previous present (pacing)
  std::function<void(int, int)> onResize_;
  bool sizeGiven_ = false;                        // width and height came from the caller
  std::optional<WindowPlacement> lastPlacement_;  // the last normal placement seen
  bool wantAwake_ = false, screenSaverHeld_ = false;
};

/// Creates the backend: SDL video, the window (or the offscreen one) and its renderer; installs the
/// draw module (SdlDrawModule) and, in window mode, the audio device (SdlAudioDevice) into `runtime`, sets
/// engine::Screen to the drawable size, and gives a ScriptRunner already in the runtime the
/// screenshot hook. nullptr, with a one-line reason in `error`, when SDL cannot open a window.
/// A missing audio output is not an error: the runtime keeps its device and a warning is logged.
std::unique_ptr<SdlBackend> CreateSdlBackend(engine::Runtime& runtime, const SdlBackendConfig& config,
                                             std::string& error);

}  // namespace backends::sdl
