// The log front door: forwards every line to the installed sink, or to standard error when none is
// installed. The fallback prints the message as given (colour markup included, control bytes and
// invalid UTF-8 escaped as every line is) with a level prefix and without the context (the engine
// cannot name objects here); rendering markup and naming contexts is the business of the platform's
// sinks.
#include "engine/Debug.h"

#include <atomic>
#include <cstdio>
#include <string>

#include "engine/PrintableText.h"

namespace engine {
namespace {

std::atomic<LogSink*> gSink{nullptr};

void WriteFallback(LogLevel level, std::string_view message) {
  std::string line;
  line.reserve(message.size() + 10);
  if (level == LogLevel::Warning) {
    line += "warning: ";
  } else if (level == LogLevel::Error) {
    line += "error: ";
  }
  line += PrintableText(message);
  line += '\n';
  // One call per line, so lines of different writers do not interleave.
  std::fwrite(line.data(), 1, line.size(), stderr);
}

void Dispatch(LogLevel level, std::string_view message, const Object* context) {
  if (LogSink* sink = gSink.load(std::memory_order_acquire)) {
    sink->Write(level, message, context);
  } else {
    WriteFallback(level, message);
  }
}

}  // namespace

namespace Debug {

void SetSink(LogSink* sink) {
  gSink.store(sink, std::memory_order_release);
}
LogSink* Sink() {
  return gSink.load(std::memory_order_acquire);
}

void Log(std::string_view message, const Object* context) {
  Dispatch(LogLevel::Info, message, context);
}
void LogWarning(std::string_view message, const Object* context) {
  Dispatch(LogLevel::Warning, message, context);
}
void LogError(std::string_view message, const Object* context) {
  Dispatch(LogLevel::Error, message, context);
}

}  // namespace Debug
}  // namespace engine
