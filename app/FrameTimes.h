#pragma once
// The frame probe of `--frame-times FILE`: the main thread's CPU time of every frame, kept in memory and
// written at exit, one line a frame ("<frame> <milliseconds> <screen>"). The screen is what the frame
// showed: intro, menu, settings, play, over, or the game's state name in lower case (armed, paused,
// countdown, ending). It is read after the frame's time is taken, so the probe's own work is not in it.
#include <cstdint>
#include <string>
#include <vector>

#include "app/NamedObjects.h"
#include "engine/Runtime.h"

namespace app {

class FrameTimes {
 public:
  FrameTimes() { frames_.reserve(1 << 15); }  // nine minutes at 60 frames a second before it grows
  /// Before a frame.
  void Begin();
  /// After it: keeps the frame's CPU time and screen.
  void End(engine::Runtime& runtime);
  /// Writes every kept frame to `path` (made or truncated); false with `error` when it cannot.
  bool Write(const std::string& path, std::string& error) const;

 private:
  struct Frame {
    std::int64_t frame;
    double ms;
    std::uint8_t screen;  // an index into the names of FrameTimes.cpp
  };
  std::uint8_t Screen(engine::Runtime& runtime);

  std::vector<Frame> frames_;
  double begin_ = 0;
  rg::NamedObjects named_;
};

}  // namespace app
