/*
 * Keeps one screen state per runtime and serves it along two paths: code that names a runtime goes
 * through Of, which caches the lookup, while the Screen functions work on the current runtime.
 * Reads fall back to a shared default module and do not install one; writes install a module on
 * first use. Changes of size or safe area bump a version that layouts can compare, while density
 * and sleep settings leave it alone.
 */
#include "engine/Screen.h"

#include <algorithm>
#include <string>

#include "engine/Debug.h"

namespace engine {

// Clamps the edges rather than the size, so an area that starts left of the screen loses its
// outside part: on a width of 100, x -10 with width 50 gives x 0 and width 40. The far edge is
// clamped from the near one upwards, so an area wholly outside ends with size 0, never a negative
// one.
Rect ScreenModule::Clip(Rect area, int width, int height) {
  const float w = static_cast<float>(width), h = static_cast<float>(height);
  const float x0 = std::clamp(area.x, 0.0f, w), y0 = std::clamp(area.y, 0.0f, h);
  const float x1 = std::clamp(area.x + std::max(area.width, 0.0f), x0, w);
  const float y1 = std::clamp(area.y + std::max(area.height, 0.0f), y0, h);
  return {x0, y0, x1 - x0, y1 - y0};
}

void ScreenModule::SetSize(int width, int height) {
  if (width < 1 || height < 1) {
    Debug::LogError("Screen size " + std::to_string(width) + "x" + std::to_string(height) +
                    " refused: both sides must be at least 1 pixel");
    return;
  }
  width_ = width;
  height_ = height;
  safeArea_ = safeAreaSet_ ? Clip(safeArea_, width, height)
                           : Rect{0, 0, static_cast<float>(width), static_cast<float>(height)};
  ++version_;
}

void ScreenModule::SetSafeArea(Rect area) {
  safeArea_ = Clip(area, width_, height_);
  safeAreaSet_ = true;
  ++version_;
}

void ScreenModule::ResetSafeArea() {
  safeAreaSet_ = false;
  safeArea_ = {0, 0, static_cast<float>(width_), static_cast<float>(height_)};
  ++version_;
}

ScreenModule& InstallScreen(Runtime& runtime) {
  if (ScreenModule* m = runtime.GetModule<ScreenModule>()) return *m;
  return runtime.AddModule<ScreenModule>();
}

namespace {
std::uint64_t gModuleGeneration = 0;

const ScreenModule* Reading() {
  Runtime* rt = Runtime::CurrentOrNull();
  return rt ? rt->GetModule<ScreenModule>() : nullptr;
}
ScreenModule* Writing() {
  Runtime* rt = Runtime::CurrentOrNull();
  if (!rt) {
    Debug::LogError("Screen settings need a running engine; ignored");
    return nullptr;
  }
  return &InstallScreen(*rt);
}
const ScreenModule kDefaults;
const ScreenModule& Read() {
  const ScreenModule* m = Reading();
  return m ? *m : kDefaults;
}
}  // namespace

// Layout asks for the screen many times per pointer event; the module lookup (a dynamic_cast per
// module) is cached per thread. Every module's construction and destruction bumps the generation, so
// the cache never outlives its module, and a runtime that gains one later is looked up again.
ScreenModule::ScreenModule() {
  ++gModuleGeneration;
}
ScreenModule::~ScreenModule() {
  ++gModuleGeneration;
}

// The reference is good only while the module lives, so callers ask again rather than keep it.
const ScreenModule& ScreenModule::Of(const Runtime* runtime) {
  struct Cache {
    const Runtime* runtime = nullptr;
    // The counter does not start here, so the first call on a thread does a lookup even for a null
    // runtime, which the null field above would otherwise match.
    std::uint64_t generation = ~std::uint64_t{0};
    const ScreenModule* module = nullptr;
  };
  thread_local Cache cache;
  if (cache.runtime != runtime || cache.generation != gModuleGeneration) {
    cache.runtime = runtime;
    cache.generation = gModuleGeneration;
    cache.module = runtime ? runtime->GetModule<ScreenModule>() : nullptr;
  }
  return cache.module ? *cache.module : kDefaults;
}

namespace Screen {
int width() {
  return Read().width();
}
int height() {
  return Read().height();
}
Rect safeArea() {
  return Read().safeArea();
}
float dpi() {
  return Read().dpi();
}
int sleepTimeout() {
  return Read().sleepTimeout();
}
std::uint64_t version() {
  return Read().version();
}
void sleepTimeout(int value) {
  if (ScreenModule* m = Writing()) m->sleepTimeout(value);
}
void SetSize(int width, int height) {
  if (ScreenModule* m = Writing()) m->SetSize(width, height);
}
void SetSafeArea(Rect area) {
  if (ScreenModule* m = Writing()) m->SetSafeArea(area);
}
void SetDpi(float dpi) {
  if (ScreenModule* m = Writing()) m->SetDpi(dpi);
}
}  // namespace Screen

}  // namespace engine
