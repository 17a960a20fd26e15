#pragma once
// Shared fixture pieces of the foundation tests: a plain engine runtime with input and a captured log.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/Input.h"
#include "engine/Runtime.h"
#include "platform/Log.h"
#include "platform/Services.h"

namespace testsupport {

/// A runtime of its own, with the input module and every log line captured.
class FoundationTest : public ::testing::Test {
 protected:
  FoundationTest() : logScope_({.log = &log}) { engine::InstallInput(rt); }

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
  engine::Runtime rt;

 private:
  platform::ScopedServices logScope_;
};

}  // namespace testsupport
