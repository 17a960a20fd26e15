/*
 * Measures the CPU time of each frame and labels it with the screen it showed. Begin stores a
 * clock reading in begin_, and End subtracts it from a new one and appends a record, so the two
 * must be called in pairs, on the same thread, around the frame. Write then turns the records into
 * text and leaves them in place.
 */
#include "app/FrameTimes.h"

#include <time.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "app/StateDump.h"
#include "engine/GameObject.h"

namespace app {

namespace {

// IndexOf falls back to the last entry, so "other" must stay last. A frame keeps its position here
// in one byte.
constexpr std::array<std::string_view, 10> kScreens = {"intro", "menu",      "settings", "play",   "over",
                                                       "armed", "countdown", "paused",   "ending", "other"};

/// The main thread's CPU time in milliseconds; the monotonic clock where a thread's CPU time is not
/// kept (the browser page).
double CpuMilliseconds() {
  timespec t{};
  if (clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t) != 0) clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

std::uint8_t IndexOf(std::string_view name) {
  for (std::size_t i = 0; i < kScreens.size(); ++i)
    if (kScreens[i] == name) return static_cast<std::uint8_t>(i);
  return static_cast<std::uint8_t>(kScreens.size() - 1);
}

}  // namespace

void FrameTimes::Begin() {
  begin_ = CpuMilliseconds();
}

void FrameTimes::End(engine::Runtime& runtime) {
  const double ms = CpuMilliseconds() - begin_;
  frames_.push_back({runtime.time().frameCount, ms, Screen(runtime)});
}

std::uint8_t FrameTimes::Screen(engine::Runtime& runtime) {
  if (runtime.ActiveSceneName() == "Intro") return IndexOf("intro");
  const std::string state = rg::GameStateName();
  if (state == "Menu") {
    // Settings is a panel over the menu and no state of its own. Find skips inactive objects, so
    // only an open panel turns a Menu frame into "settings".
    engine::GameObject* settings = named_.Find(runtime, "panelSetting");
    return IndexOf(settings ? "settings" : "menu");
  }
  if (state == "Running") return IndexOf("play");
  if (state == "Over") return IndexOf("over");
  std::string lower = state;
  // The remaining states match the table once in lower case: "Paused" becomes "paused", index 7. A
  // state without an entry is recorded as "other".
  for (char& c : lower) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return IndexOf(lower);
}

bool FrameTimes::Write(const std::string& path, std::string& error) const {
  std::FILE* f = std::fopen(path.c_str(), "w");
  if (!f) {
    error = std::strerror(errno);
    return false;
  }
  for (const Frame& frame : frames_) {
    const std::string_view screen = kScreens[frame.screen];
    std::fprintf(f, "%lld %.4f %.*s\n", static_cast<long long>(frame.frame), frame.ms,
                 static_cast<int>(screen.size()), screen.data());
  }
  if (std::fclose(f) != 0) {
    error = std::strerror(errno);
    return false;
  }
  return true;
}

}  // namespace app
