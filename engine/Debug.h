#pragma once
/// The engine's log front door. Game and engine code write here; the platform installs the sink
/// (terminal, file, capture) at start-up. Without a sink, lines go to standard error as plain text.
///
/// Messages may carry colour markup of the form "<color=red>text</color>" (named colours or #rrggbb);
/// sinks render or strip it. The optional context is the object a line is about; sinks print its name.
#include <string>
#include <string_view>

namespace engine {

class Object;

enum class LogLevel { Info, Warning, Error };

/// Receives every log line. Called on the thread that logs (the main loop, in this game).
class LogSink {
 public:
  virtual ~LogSink() = default;
  virtual void Write(LogLevel level, std::string_view message, const Object* context) = 0;
};

namespace Debug {
/// Installs the sink that receives every line; nullptr restores the standard-error fallback.
/// The sink is not owned and must outlive its installation.
void SetSink(LogSink* sink);
LogSink* Sink();

void Log(std::string_view message, const Object* context = nullptr);
void LogWarning(std::string_view message, const Object* context = nullptr);
void LogError(std::string_view message, const Object* context = nullptr);
}  // namespace Debug

/// "True"/"False", the way log lines of the game print a bool.
inline const char* BoolText(bool value) {
  return value ? "True" : "False";
}

}  // namespace engine
