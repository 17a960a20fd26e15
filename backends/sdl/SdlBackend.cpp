#include "backends/sdl/SdlBackend.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <utility>
#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

#include "backends/sdl/PngFile.h"
#include "backends/sdl/SdlAudioDevice.h"
#include "backends/sdl/SdlInput.h"
#include "backends/sdl/SdlRenderer.h"
#include "engine/Debug.h"
#include "engine/Screen.h"
#include "engine/audio/AudioDevice.h"
#include "engine/automation/ScriptRunner.h"

namespace backends::sdl {

namespace {

constexpr const char* kTitle = "RingGuard";
constexpr int kMinWindowWidth = 135, kMinWindowHeight = 240;

int RenderDriverIndex(const char* name) {
  const int n = SDL_GetNumRenderDrivers();
  for (int i = 0; i < n; ++i) {
    SDL_RendererInfo info;
    if (SDL_GetRenderDriverInfo(i, &info) == 0 && info.name && std::strcmp(info.name, name) == 0) return i;
  }
  return -1;
}

#ifdef __EMSCRIPTEN__
// Deleting a page's GL context also removes every event handler on its canvas (the touches and the
// mouse): a renderer made again keeps them.
EM_JS(void, rg_keep_canvas_handlers, (int keep), {
  if (keep) {
    JSEvents.rgRemoveAll = JSEvents.removeAllHandlersOnTarget;
    JSEvents.removeAllHandlersOnTarget = function(){};
  } else if (JSEvents.rgRemoveAll) {
    JSEvents.removeAllHandlersOnTarget = JSEvents.rgRemoveAll;
    delete JSEvents.rgRemoveAll;
  }
});
#endif

/// Destroys `old` and makes a renderer of the same driver for the window; nullptr when SDL cannot.
SDL_Renderer* RecreateRenderer(SDL_Window* window, SDL_Renderer* old) {
  SDL_RendererInfo info{};
  const std::string name = old && SDL_GetRendererInfo(old, &info) == 0 && info.name ? info.name : "";
  const Uint32 flags =
      info.flags & (SDL_RENDERER_SOFTWARE | SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
#ifdef __EMSCRIPTEN__
  rg_keep_canvas_handlers(1);
  if (old) SDL_DestroyRenderer(old);
  rg_keep_canvas_handlers(0);
#else
  if (old) SDL_DestroyRenderer(old);
#endif
  return SDL_CreateRenderer(window, name.empty() ? -1 : RenderDriverIndex(name.c_str()), flags);
}

}  // namespace

#ifdef __EMSCRIPTEN__
// The page's WebGL context came back after a loss (its webglcontextrestored handler calls this): the
// backend makes its renderer again in the next frame's events, as after a device reset.
extern "C" EMSCRIPTEN_KEEPALIVE void ringguard_display_restored() {
  SDL_Event event{};
  event.type = SDL_RENDER_DEVICE_RESET;
  SDL_PushEvent(&event);
}
#endif

SdlBackend::SdlBackend(engine::Runtime& runtime, const SdlBackendConfig& config)
    : runtime_(runtime),
      config_(config),
      input_(std::make_unique<SdlInputTranslator>()),
      sizeGiven_(config.width > 0 && config.height > 0) {
  if (config_.width < 1) config_.width = SdlBackendConfig::kDefaultWidth;
  if (config_.height < 1) config_.height = SdlBackendConfig::kDefaultHeight;
  if (config_.fps < 1) config_.fps = 60;
  if (!(config_.maxFrameTime > 0)) config_.maxFrameTime = 0.1f;
}

SdlBackend::~SdlBackend() {
  if (screenSaverHeld_) SDL_EnableScreenSaver();
  if (renderer_) renderer_->Shutdown();
  if (window_) SDL_DestroyWindow(window_);
  input_->StopControllers();
  if (videoStarted_) SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
  // The last user of SDL also frees what SDL keeps for the whole process (its D-Bus connection).
  if (SDL_WasInit(SDL_INIT_EVERYTHING) == 0) SDL_Quit();
}

bool SdlBackend::Init(std::string& error) {
  const bool offscreen = config_.mode == SdlMode::Offscreen;
  // The driver is read when video starts. Offscreen overrides whatever the environment asks for;
  // a window goes back to the default (the environment's choice, else SDL's).
  // Offscreen also keeps the window's own surface in plain memory: by default SDL would back it
  // with an OpenGL texture and load the whole GL stack for a window nobody sees.
  if (offscreen) {
    SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "offscreen", SDL_HINT_OVERRIDE);
    SDL_SetHintWithPriority(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0", SDL_HINT_OVERRIDE);
  } else {
    SDL_ResetHint(SDL_HINT_VIDEODRIVER);
    SDL_ResetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION);
  }
  SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");  // the click that focuses the window counts
  // SDL holds the screen saver off from the start by default; here it waits until play asks for it.
  SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
  if (!offscreen) {
    // Read when the window is made: the desktop finds the menu entry, and its icon, by this class.
    SDL_SetHint("SDL_VIDEO_X11_WMCLASS", kWindowClass);
    SDL_SetHint("SDL_VIDEO_WAYLAND_WMCLASS", kWindowClass);
    SDL_SetHint(SDL_HINT_APP_NAME, kTitle);
  }
  if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    error = std::string("SDL could not start its video: ") + SDL_GetError();
    return false;
  }
  videoStarted_ = true;
  const char* driver = SDL_GetCurrentVideoDriver();
  if (offscreen && (!driver || std::strcmp(driver, "offscreen") != 0)) {
    error = std::string("SDL video already runs on the \"") + (driver ? driver : "?") +
            "\" driver; an offscreen backend needs it to itself";
    return false;
  }
  // With no display SDL settles for a driver that shows nothing; a window nobody sees is no window.
  const char* asked = std::getenv("SDL_VIDEODRIVER");
  if (!offscreen && driver && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0) &&
      !(asked && std::strcmp(asked, driver) == 0)) {
    error = std::string("no display: SDL found none and fell back to its \"") + driver +
            "\" driver (is DISPLAY set?); use --headless or --offscreen to run without a window";
    return false;
  }

  int w = config_.width, h = config_.height;
  int x = SDL_WINDOWPOS_CENTERED, y = SDL_WINDOWPOS_CENTERED;
  // The remembered size, unless the caller gave one; FitPlacement below keeps it on the displays.
  const bool rememberedSize = !offscreen && !sizeGiven_ && config_.placement;
  if (rememberedSize) {
    w = config_.placement->width;
    h = config_.placement->height;
  }
  SDL_Rect usable;
  if (!offscreen && !rememberedSize && !config_.fullscreen && SDL_GetDisplayUsableBounds(0, &usable) == 0 &&
      usable.w > 0 && usable.h > 0 && (w > usable.w || h > usable.h)) {
    // Too tall for the display: the same shape, as large as fits (with room for a title bar).
    const double s = std::min(usable.w / static_cast<double>(w), usable.h * 0.92 / static_cast<double>(h));
    w = std::max(kMinWindowWidth, static_cast<int>(w * s));
    h = std::max(kMinWindowHeight, static_cast<int>(h * s));
  }
  if (!offscreen && config_.placement) {
    // Where the player left it, adapted to the displays of today.
    std::vector<DisplayArea> displays;
    for (int i = 0, n = SDL_GetNumVideoDisplays(); i < n; ++i)
      if (SDL_GetDisplayUsableBounds(i, &usable) == 0)
        displays.push_back({usable.x, usable.y, usable.w, usable.h});
    const WindowPlacement wanted{config_.placement->x, config_.placement->y, w, h};
    if (std::optional<FittedPlacement> fitted =
            FitPlacement(wanted, displays, kMinWindowWidth, kMinWindowHeight)) {
      w = fitted->width;
      h = fitted->height;
      if (fitted->x) {
        x = *fitted->x;
        y = *fitted->y;
      }
    }
  }
  Uint32 flags = SDL_WINDOW_ALLOW_HIGHDPI;
  if (!offscreen) flags |= SDL_WINDOW_RESIZABLE;
  if (!offscreen && config_.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  window_ = SDL_CreateWindow(kTitle, x, y, w, h, flags);
  if (!window_) {
    error = std::string("SDL could not open a window: ") + SDL_GetError();
    return false;
  }
  if (!offscreen) SetIcon();
  if (!offscreen) SDL_SetWindowMinimumSize(window_, kMinWindowWidth, kMinWindowHeight);
  SDL_StopTextInput();  // no text fields: keys are keys, and no input method pops up
  if (std::string why; !offscreen && !input_->StartControllers(why))
    engine::Debug::LogWarning("Game controllers are not available: " + why);
  if (!CreateRenderer(error)) return false;
  SyncSize();
  NotePlacement();
  if (!offscreen) {
    float ddpi = 0;
    if (SDL_GetDisplayDPI(SDL_GetWindowDisplayIndex(window_), &ddpi, nullptr, nullptr) == 0 && ddpi > 0)
      engine::InstallScreen(runtime_).SetDpi(ddpi);
  }
  return true;
}

namespace {
/// The name of the GL renderer behind `renderer` when it rasterises in software (Mesa's llvmpipe or
/// softpipe, SwiftShader); empty for a hardware GL, another kind of renderer, or a renderer driver the
/// user chose with SDL_RENDER_DRIVER.
std::string SoftwareGlDriver(SDL_Renderer* renderer) {
  if (SDL_GetHint(SDL_HINT_RENDER_DRIVER)) return {};
  SDL_RendererInfo info;
  if (SDL_GetRendererInfo(renderer, &info) != 0 || !info.name || std::strncmp(info.name, "opengl", 6) != 0)
    return {};
  using GetString = const unsigned char* (*)(unsigned int);
  auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
  if (!getString) return {};
  constexpr unsigned int kGlRenderer = 0x1F01;
  const unsigned char* name = getString(kGlRenderer);
  if (!name) return {};
  std::string gl(reinterpret_cast<const char*>(name));
  for (const char* soft : {"llvmpipe", "softpipe", "Software Rasterizer", "SwiftShader", "swrast"})
    if (gl.find(soft) != std::string::npos) return gl;
  return {};
}
}  // namespace

/// True where no GPU can draw: a Linux desktop whose kernel offers no render node has only software GL.
bool NoRenderNode() {
#if defined(__linux__) && !defined(__ANDROID__) && !defined(__EMSCRIPTEN__)
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator("/dev/dri", ec))
    if (entry.path().filename().string().rfind("renderD", 0) == 0) return false;
  return true;
#else
  return false;
#endif
}

bool SdlBackend::CreateRenderer(std::string& error) {
  const bool offscreen = config_.mode == SdlMode::Offscreen;
  SDL_Renderer* renderer = nullptr;
  // Without a GPU, GL rasterises on the processor (Mesa's llvmpipe): SDL's software renderer draws the
  // same frames with less work and a fifth of the memory, and keeps its layers (SdlRenderer.h). It is
  // chosen before any GL is loaded, and the window's surface is then shown without GL too.
  const char* asked = SDL_GetHint(SDL_HINT_RENDER_DRIVER);
  const bool software = !offscreen && !asked && NoRenderNode();
  if (software) {
    engine::Debug::Log("No GPU render node: drawing with SDL's software renderer");
    SDL_SetHintWithPriority(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0", SDL_HINT_OVERRIDE);
  } else if (!offscreen && asked && std::strcmp(asked, "software") == 0) {
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION,
                "0");  // asked for by name: its frames shown without GL too
  }
  if (!offscreen && !software) {
    renderer = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
    if (!renderer)
      engine::Debug::LogWarning(std::string("No accelerated renderer (") + SDL_GetError() +
                                "); drawing in software");
    if (const std::string gl = renderer ? SoftwareGlDriver(renderer) : std::string(); !gl.empty()) {
      // A GL that rasterises on the processor (found only once it is loaded): as above.
      engine::Debug::Log("The GL driver draws in software (" + gl +
                         "); drawing with SDL's software renderer");
      SDL_DestroyRenderer(renderer);
      renderer = nullptr;
      SDL_SetHintWithPriority(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0", SDL_HINT_OVERRIDE);
    }
  }
  if (!renderer) {
    // Asked for by name: the offscreen driver would otherwise pick an OpenGL renderer.
    const int softwareIndex = RenderDriverIndex("software");
    if (softwareIndex < 0) {
      error = "SDL has no software renderer";
      return false;
    }
    renderer = SDL_CreateRenderer(window_, softwareIndex, SDL_RENDERER_SOFTWARE);
  }
  if (!renderer) {
    error = std::string("SDL could not create a renderer: ") + SDL_GetError();
    return false;
  }
  SDL_RendererInfo info;
  if (SDL_GetRendererInfo(renderer, &info) == 0) {
    rendererName_ = info.name ? info.name : "";
    // The software renderer may report vsync but never waits for the display; it is paced instead.
    vsync_ = !offscreen && (info.flags & SDL_RENDERER_PRESENTVSYNC) != 0 && rendererName_ != "software";
  }
  renderer_ = std::make_shared<SdlRenderer>(renderer, config_.softwareFrame);
  if (config_.hostPacesFrames) renderer_->DrawStraightToWindow();
  return true;
}

void SdlBackend::SyncSize() {
  int ww = 0, wh = 0;
  SDL_GetWindowSize(window_, &ww, &wh);
  renderer_->SyncOutputSize();
  int dw = renderer_->outputWidth(), dh = renderer_->outputHeight();
  if (dw < 1 || dh < 1) {
    dw = ww;
    dh = wh;
  }
  if (dw < 1 || dh < 1) return;
  input_->SetGeometry({ww, wh, dw, dh});
  const bool changed = dw != drawableWidth_ || dh != drawableHeight_;
  drawableWidth_ = dw;
  drawableHeight_ = dh;
  engine::ScreenModule& screen = engine::InstallScreen(runtime_);
  if (screen.width() != dw || screen.height() != dh) screen.SetSize(dw, dh);
  if (changed && onResize_) onResize_(dw, dh);
}

// ---------------------------------------------------------------------------------------------
// Events

bool SdlBackend::PumpEvents() {
  // Music made on this thread (a page without threads) waits until a first frame is shown: the page
  // is ready, and drawn, before the loop is made.
  if (framesShown_ > 0)
    if (engine::AudioModule* audio = runtime_.GetModule<engine::AudioModule>())
      if (auto* device = dynamic_cast<SdlAudioDevice*>(&audio->device())) device->RunDeferredWork();
  SDL_Event event;
  // Suspended: sleep until something happens instead of spinning; the loop runs no frames meanwhile.
  if (suspended_ && !config_.hostPacesFrames && SDL_WaitEventTimeout(&event, 100)) HandleEvent(event);
  while (SDL_PollEvent(&event)) HandleEvent(event);
  ApplySuspension();
  // Someone else may have set the screen (the app's defaults); the drawable size wins.
  const engine::ScreenModule& screen = engine::ScreenModule::Of(&runtime_);
  if (screen.width() != drawableWidth_ || screen.height() != drawableHeight_) SyncSize();
  return !closed_;
}

void SdlBackend::HandleEvent(const SDL_Event& event) {
  const bool window = config_.mode == SdlMode::Window;
  switch (event.type) {
    case SDL_QUIT:
      closed_ = true;
      return;
    case SDL_WINDOWEVENT:
      if (window_ && event.window.windowID != 0 && event.window.windowID != SDL_GetWindowID(window_)) return;
      switch (event.window.event) {
        case SDL_WINDOWEVENT_CLOSE:
          closed_ = true;
          break;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
        case SDL_WINDOWEVENT_RESIZED:
        case SDL_WINDOWEVENT_DISPLAY_CHANGED:
          SyncSize();
          NotePlacement();
          break;
        case SDL_WINDOWEVENT_MOVED:
          NotePlacement();
          break;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
          focused_ = true;
          break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
          focused_ = false;
          interrupted_ = true;
          break;
        case SDL_WINDOWEVENT_MINIMIZED:
          minimized_ = true;
          interrupted_ = true;
          break;
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_MAXIMIZED:
          minimized_ = false;
          break;
        case SDL_WINDOWEVENT_SHOWN:
          hidden_ = false;
          break;
        case SDL_WINDOWEVENT_HIDDEN:
          hidden_ = true;
          interrupted_ = true;
          break;
        case SDL_WINDOWEVENT_EXPOSED:
          exposed_ = true;
          break;
        default:
          break;
      }
      return;
    case SDL_APP_WILLENTERBACKGROUND:
    case SDL_APP_DIDENTERBACKGROUND:
      background_ = true;
      interrupted_ = true;
      return;
    case SDL_APP_WILLENTERFOREGROUND:
    case SDL_APP_DIDENTERFOREGROUND:
      background_ = false;
      return;
    case SDL_RENDER_DEVICE_RESET:
      // Every texture is gone, and with a page's lost WebGL context the renderer's own state too.
      RemakeRenderer();
      return;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
      if (window && event.key.keysym.sym == SDLK_F11) {
        if (event.type == SDL_KEYDOWN && !event.key.repeat) SetFullscreen(!fullscreen());
        return;
      }
      break;
    default:
      break;
  }
  engine::InputModule* input = runtime_.GetModule<engine::InputModule>();
  if (!input) return;
  input_->SetTouchSupported(input->touchSupported());
  pending_.clear();
  input_->Translate(event, pending_);
  for (const engine::InputEvent& e : pending_) input->Enqueue(e);
}

void SdlBackend::ApplySuspension() {
  const bool unfocused = !focused_ && !config_.hostPacesFrames;
  const bool away = config_.mode == SdlMode::Window && (unfocused || minimized_ || hidden_ || background_);
  if (away != suspended_) SetSuspended(away);
}

void SdlBackend::SetSuspended(bool suspended) {
  suspended_ = suspended;
  if (suspended) {
    // Nothing stays held while the app is away: the first frame back sees the releases.
    pending_.clear();
    input_->ReleaseAll(pending_);
    if (engine::InputModule* input = runtime_.GetModule<engine::InputModule>())
      for (const engine::InputEvent& e : pending_) input->Enqueue(e);
  } else {
    lastTick_ = 0;  // the time away is not game time
  }
  if (engine::AudioModule* audio = runtime_.GetModule<engine::AudioModule>())
    if (auto* device = dynamic_cast<SdlAudioDevice*>(&audio->device())) device->SetPaused(suspended);
  ApplyScreenSaver();
}

// ---------------------------------------------------------------------------------------------
// The desktop around the window: icon, placement, screen saver

void SdlBackend::SetIcon() {
  if (config_.iconFile.empty()) return;
  engine::Image image;
  std::string why;
  if (!ReadPng(config_.iconFile, image, why)) {
    engine::Debug::LogWarning("The window has no icon: " + why);
    return;
  }
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(image.rgba.data(), image.width, image.height, 32,
                                                            image.width * 4, SDL_PIXELFORMAT_RGBA32);
  if (!surface) {
    engine::Debug::LogWarning(std::string("The window has no icon: ") + SDL_GetError());
    return;
  }
  SDL_SetWindowIcon(window_, surface);  // SDL keeps its own copy
  SDL_FreeSurface(surface);
}

void SdlBackend::NotePlacement() {
  if (!window_ || config_.mode != SdlMode::Window) return;
  const Uint32 abnormal = SDL_WINDOW_FULLSCREEN | SDL_WINDOW_FULLSCREEN_DESKTOP | SDL_WINDOW_MAXIMIZED |
                          SDL_WINDOW_MINIMIZED | SDL_WINDOW_HIDDEN;
  if (SDL_GetWindowFlags(window_) & abnormal) return;
  WindowPlacement p;
  SDL_GetWindowPosition(window_, &p.x, &p.y);
  SDL_GetWindowSize(window_, &p.width, &p.height);
  // SDL reports where the client area is, but a window manager puts a new window's frame where it was
  // asked to: kept as the frame's corner, the window opens again exactly where it was (without a window
  // manager the borders are none and the two are one).
  int top = 0, left = 0;
  if (SDL_GetWindowBordersSize(window_, &top, &left, nullptr, nullptr) == 0) {
    p.x -= left;
    p.y -= top;
  }
  if (p.width > 0 && p.height > 0) lastPlacement_ = p;
}

std::optional<WindowPlacement> SdlBackend::placement() {
  if (config_.mode != SdlMode::Window) return std::nullopt;
  // A move or resize just before the end may not have been pumped yet: SDL learns the window's
  // geometry from those events (what else is pending is left in SDL's queue).
  SDL_PumpEvents();
  NotePlacement();
  return lastPlacement_;
}

void SdlBackend::KeepDisplayAwake(bool awake) {
  wantAwake_ = awake;
  ApplyScreenSaver();
}

void SdlBackend::ApplyScreenSaver() {
  if (!videoStarted_) return;
  const bool hold = wantAwake_ && !suspended_;
  if (hold == screenSaverHeld_) return;
  screenSaverHeld_ = hold;
  if (hold)
    SDL_DisableScreenSaver();
  else
    SDL_EnableScreenSaver();
}

bool SdlBackend::Suspended() const {
  return suspended_;
}

bool SdlBackend::TakeInterruption() {
  return std::exchange(interrupted_, false);
}

bool SdlBackend::TakeRepaint() {
  return std::exchange(exposed_, false);
}

void SdlBackend::Interrupt() {
  interrupted_ = true;
}

void SdlBackend::RemakeRenderer() {
  // The old renderer goes first: a window has one renderer at a time.
  SDL_Renderer* fresh = RecreateRenderer(window_, renderer_->Release());
  if (!fresh) {
    engine::Debug::LogError(std::string("Cannot draw again after the display was reset: ") + SDL_GetError());
    return;
  }
  renderer_->Bind(fresh);
  if (config_.hostPacesFrames) renderer_->DrawStraightToWindow();
  SyncSize();
  engine::Debug::Log("The display was reset: drawing everything again");
}

void SdlBackend::OnResize(std::function<void(int, int)> listener) {
  onResize_ = std::move(listener);
  if (onResize_ && drawableWidth_ > 0) onResize_(drawableWidth_, drawableHeight_);
}

bool SdlBackend::HasTouchScreen() {
  return SDL_GetNumTouchDevices() > 0;
}

// ---------------------------------------------------------------------------------------------
// Clock and presenting

float SdlBackend::NextFrameTime() {
  const float fixed = 1.0f / static_cast<float>(config_.fps);
  if (config_.mode == SdlMode::Offscreen) return fixed;
  const std::uint64_t now = SDL_GetPerformanceCounter();
  if (lastTick_ == 0) {
    lastTick_ = now;
    return fixed;
  }
  const double seconds =
      static_cast<double>(now - lastTick_) / static_cast<double>(SDL_GetPerformanceFrequency());
  lastTick_ = now;
  return std::clamp(static_cast<float>(seconds), 0.0f, config_.maxFrameTime);
}

void SdlBackend::AfterFrame() {
  ++framesShown_;
  if (config_.mode == SdlMode::Offscreen) return;  // nobody looks; screenshots read the frame itself
  renderer_->Present();
  if (vsync_ || config_.hostPacesFrames) return;
  // No vsync (software renderer): do not draw faster than the configured rate.
  const std::uint64_t freq = SDL_GetPerformanceFrequency();
  const std::uint64_t period = freq / static_cast<std::uint64_t>(config_.fps);
  const std::uint64_t now = SDL_GetPerformanceCounter();
  if (lastPresent_ != 0 && now - lastPresent_ < period) {
    const std::uint64_t ms = (period - (now - lastPresent_)) * 1000 / freq;
    if (ms > 0) SDL_Delay(static_cast<Uint32>(ms));
  }
  lastPresent_ = SDL_GetPerformanceCounter();
}

bool SdlBackend::fullscreen() const {
  return window_ && (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN) != 0;
}

void SdlBackend::SetFullscreen(bool fullscreen) {
  if (!window_ || config_.mode != SdlMode::Window) return;
  if (SDL_SetWindowFullscreen(window_, fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0)
    engine::Debug::LogWarning(std::string("Cannot switch fullscreen: ") + SDL_GetError());
  SyncSize();
}

// ---------------------------------------------------------------------------------------------
// Screenshots

bool SdlBackend::CaptureFrame(engine::Image& out, std::string& error) {
  return renderer_->ReadFrame(out, error);
}

bool SdlBackend::SaveScreenshot(const std::string& path, std::string& error) {
  engine::Image image;
  return CaptureFrame(image, error) && WritePng(image, path, error);
}

std::function<void(const std::string&)> SdlBackend::ScreenshotHook() {
  std::weak_ptr<SdlRenderer> weak = renderer_;
  return [weak](const std::string& file) {
    std::shared_ptr<SdlRenderer> renderer = weak.lock();
    engine::Image image;
    std::string error = "the window is closed";
    if (renderer && renderer->alive() && renderer->ReadFrame(image, error) && WritePng(image, file, error)) {
      engine::Debug::Log("Screenshot saved to " + file + " (" + std::to_string(image.width) + "x" +
                         std::to_string(image.height) + ")");
      return;
    }
    engine::Debug::LogError("Cannot save the screenshot " + file + ": " + error);
  };
}

// ---------------------------------------------------------------------------------------------

std::unique_ptr<SdlBackend> CreateSdlBackend(engine::Runtime& runtime, const SdlBackendConfig& config,
                                             std::string& error) {
  std::unique_ptr<SdlBackend> backend(new SdlBackend(runtime, config));
  if (!backend->Init(error)) return nullptr;
  if (SdlDrawModule* draw = runtime.GetModule<SdlDrawModule>())
    draw->Bind(backend->renderer_);
  else
    runtime.AddModule<SdlDrawModule>(runtime, backend->renderer_);
  if (config.mode == SdlMode::Window && config.audio) {
    std::string audioError;
    if (std::unique_ptr<SdlAudioDevice> device =
            SdlAudioDevice::Open(audioError, SdlAudioDevice::kDefaultOneShotChannels, config.musicDirectory))
      engine::InstallAudio(runtime, std::move(device));
    else
      engine::Debug::LogWarning("No sound: " + audioError + "; the game runs silent");
  }
  if (auto* runner = runtime.GetModule<engine::automation::ScriptRunner>())
    runner->SetScreenshotHook(backend->ScreenshotHook());
  return backend;
}

}  // namespace backends::sdl
