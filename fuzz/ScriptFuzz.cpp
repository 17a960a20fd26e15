// The script parser and runner on any text: Parse keeps its bounds and its ordering promise, the
// line reader agrees with it, and a runtime plays whatever parsed for a few frames without fault.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>
#include <string_view>

#include "engine/Debug.h"
#include "engine/Runtime.h"
#include "engine/automation/Script.h"
#include "engine/automation/ScriptRunner.h"
#include "fuzz/FuzzCheck.h"

namespace {

using namespace engine::automation;

class Silent final : public engine::LogSink {
 public:
  void Write(engine::LogLevel, std::string_view, const engine::Object*) override {}
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Silent silent;
  engine::Debug::SetSink(&silent);
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  const Script script = Parse(text);
  if (size > kMaxScriptBytes)
    RG_FUZZ_CHECK(!script.ok() && script.error->line == 0, "an over-long script is refused");
  double last = 0;
  int lastLine = 0;
  for (const ScriptCommand& c : script.commands) {
    RG_FUZZ_CHECK(std::isfinite(c.time) && c.time >= last, "times are finite and never go back");
    RG_FUZZ_CHECK(c.line > lastLine, "commands keep their line order");
    RG_FUZZ_CHECK(
        std::isfinite(c.from.x) && std::isfinite(c.from.y) && std::isfinite(c.to.x) && std::isfinite(c.to.y),
        "points are finite floats");
    RG_FUZZ_CHECK(c.verb != ScriptVerb::Drag || (std::isfinite(c.seconds) && c.seconds >= 0),
                  "a drag lasts zero seconds or more");
    RG_FUZZ_CHECK(c.verb != ScriptVerb::Key || !c.keys.empty() || !c.padButtons.empty() || !c.padAxes.empty(),
                  "a key command presses a key or a controller's button, or sets an axis");
    RG_FUZZ_CHECK(!c.hold || (std::isfinite(*c.hold) && *c.hold >= 0), "a key is held zero seconds or more");
    last = c.time;
    lastLine = c.line;
  }
  if (script.error) {
    RG_FUZZ_CHECK(!script.error->message.empty(), "an error says what is wrong");
    RG_FUZZ_CHECK(script.error->line == 0 || script.error->line > lastLine, "the error follows its commands");
    RG_FUZZ_CHECK(script.error->ToString().rfind("script:", 0) == 0, "errors read script:...");
  }

  // The stream reader cuts no line short within the limit and never hands over more than one byte past it.
  std::istringstream in{std::string(text)};
  auto next = ScriptRunner::Lines(in);
  ScriptParser parser;
  std::size_t lines = 0;
  bool streamError = false;
  while (auto line = next()) {
    RG_FUZZ_CHECK(line->size() <= kMaxScriptLineBytes + 1, "a streamed line is cut past the limit");
    if (++lines > size + 1) RG_FUZZ_CHECK(false, "the reader ends");
    if (parser.ParseLine(*line).error) {
      streamError = true;
      break;
    }
  }
  if (size <= kMaxScriptBytes) RG_FUZZ_CHECK(streamError == !script.ok(), "a stream and a file agree");

  // Play what parsed: a few frames long enough to reach the last command.
  if (!script.commands.empty()) {
    engine::Runtime runtime;
    ScriptRunner& runner = InstallScriptRunner(runtime);
    std::ostringstream dumps;
    runner.SetOutput(&dumps);
    runner.Load(script.commands);
    const float dt = static_cast<float>(std::clamp(last / 30.0, 1.0 / 60.0, 0.5));
    for (int frame = 0; frame < 40 && !runtime.QuitRequested(); ++frame) runtime.Frame(dt);
  }
  // And stream it, as --script - does: the runner reads lines as the run reaches them.
  {
    engine::Runtime runtime;
    ScriptRunner& runner = InstallScriptRunner(runtime);
    std::ostringstream dumps;
    runner.SetOutput(&dumps);
    std::istringstream stream{std::string(text)};
    runner.Stream(ScriptRunner::Lines(stream));
    const float dt = static_cast<float>(std::clamp(last / 30.0, 1.0 / 60.0, 0.5));
    for (int frame = 0; frame < 40 && !runtime.QuitRequested(); ++frame) runtime.Frame(dt);
  }
  engine::Debug::SetSink(nullptr);
  return 0;
}
