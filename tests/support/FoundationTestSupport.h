#pragma once
// Shared fixture pieces of the foundation tests: a plain engine runtime with input, a captured log and
// the picture codec.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/Input.h"
#include "engine/Runtime.h"
#include "platform/Log.h"
#include "platform/Services.h"
#include "platform/pictures/PictureCodec.h"

namespace testsupport {

/// A runtime of its own, with the input module, every log line captured and the picture codec.
class FoundationTest : public ::testing::Test {
 protected:
  FoundationTest() : logScope_({.log = &log, .pictures = &codec}) { engine::InstallInput(rt); }

  /// The captured lines with their levels, as "info: …", "warning: …", "error: …" (markup kept).
  std::vector<std::string> RawLines() const {
    std::vector<std::string> out;
    for (const auto& e : log.Entries()) {
      const char* level = e.level == engine::LogLevel::Info      ? "info: "
                          : e.level == engine::LogLevel::Warning ? "warning: "
                                                                 : "error: ";
      out.push_back(level + e.raw);
    }
    return out;
  }
  void Press(engine::KeyCode key) {
    engine::InstallInput(rt).Enqueue({.type = engine::InputEventType::KeyDown, .key = key});
  }
  void Release(engine::KeyCode key) {
    engine::InstallInput(rt).Enqueue({.type = engine::InputEventType::KeyUp, .key = key});
  }

  platform::CaptureSink log;
  platform::LibPictureCodec codec;
  engine::Runtime rt;

 private:
  platform::ScopedServices logScope_;
};

}  // namespace testsupport
