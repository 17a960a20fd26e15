#pragma once
/// Log sinks for engine::Debug: the terminal, a log file, a capture for tests, and a tee.
///
/// Messages may carry colour markup: "<color=NAME>text</color>", where NAME is one of red, green,
/// blue, yellow, cyan, magenta, white, black, orange, grey (or gray), or "#rrggbb" ("#rrggbbaa" is
/// accepted, alpha ignored). Names and the tag word are case-insensitive and may be quoted.
/// A well-formed tag with a value that is no colour (a misspelt name) is still markup: it is removed
/// and its text keeps the surrounding colour. Tags nest; an unclosed tag colours to the end of the
/// message and a "</color>" with nothing open is dropped. Anything else that starts with '<' is text.
///
/// Line format, shared by every sink: "warning: " or "error: " before warnings and errors (info lines
/// have no prefix), then the message, then " (context: NAME)" when a context object is given. NAME
/// comes from the namer installed with SetContextNamer; without one, the object's address is printed.
/// Control bytes and invalid UTF-8 in the message and the name are written as "\xhh"
/// (engine::PrintableText), so a line is always one line of printable text.
///
/// Installing: as the run's `log` service (platform/Services.h), or ScopedServices for a scope. Sinks are not
/// owned by the engine and must outlive their installation. All sinks here are safe to call from any thread.
#include <cstdio>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Debug.h"
#include "engine/RingLog.h"

namespace platform {

/// The text with every colour tag removed.
std::string StripColorMarkup(std::string_view text);
/// The text with colour tags turned into ANSI foreground escapes; ends in the default colour.
std::string RenderColorMarkupAnsi(std::string_view text);

/// Gives the printable name of a context object; called only with non-null objects.
using ContextNamer = std::function<std::string(const engine::Object*)>;
/// Installs the namer used by every sink (an empty function restores the address form). Set it at
/// start-up, before logging begins; it is not synchronised with concurrent logging.
void SetContextNamer(ContextNamer namer);

/// One log line in the shared format, without a newline; markup rendered as ANSI or stripped.
std::string FormatLogLine(engine::LogLevel level, std::string_view message, const engine::Object* context,
                          bool ansi);

/// Writes to a terminal or any stdio stream. Colour markup becomes ANSI colour when the stream is a
/// terminal (and NO_COLOR is unset and TERM is not "dumb"); otherwise it is stripped.
class ConsoleSink final : public engine::LogSink {
 public:
  enum class ColorMode { Auto, Always, Never };

  /// The stream is not owned and must stay open while the sink is in use.
  explicit ConsoleSink(std::FILE* stream = stderr, ColorMode mode = ColorMode::Auto);
  void Write(engine::LogLevel level, std::string_view message, const engine::Object* context) override;
  bool UsesColor() const { return ansi_; }

 private:
  std::FILE* stream_;
  bool ansi_;
  std::mutex mutex_;
};

/// Appends every line to a file (markup stripped), flushed after each line.
class FileSink final : public engine::LogSink {
 public:
  FileSink() = default;
  ~FileSink() override;
  FileSink(const FileSink&) = delete;
  FileSink& operator=(const FileSink&) = delete;

  /// Opens the file for appending (creating it). On failure returns false and sets error to a
  /// message naming the file and the reason; the sink then drops lines until a successful Open.
  bool Open(const std::filesystem::path& path, std::string& error);
  void Close();
  bool IsOpen() const;
  void Write(engine::LogLevel level, std::string_view message, const engine::Object* context) override;

 private:
  std::filesystem::path path_;
  std::FILE* file_ = nullptr;
  bool writeFailed_ = false;  // a failed write is reported once on stderr, not once per line
  mutable std::mutex mutex_;
};

/// Keeps the latest kCapacity lines for tests to read (a run of any length holds a bounded log).
class CaptureSink final : public engine::LogSink {
 public:
  static constexpr std::size_t kCapacity = 65536;

  struct Entry {
    engine::LogLevel level;
    std::string text;               ///< the message with markup stripped, no prefix, no context
    std::string raw;                ///< the message exactly as logged
    const engine::Object* context;  ///< as logged; may dangle later, compare only
  };

  void Write(engine::LogLevel level, std::string_view message, const engine::Object* context) override;
  std::vector<Entry> Entries() const;
  /// The plain texts of all entries, in order.
  std::vector<std::string> Lines() const;
  /// True when the plain text of some entry contains text.
  bool Contains(std::string_view text) const;
  /// True when the plain text of some entry of that level contains text.
  bool Contains(engine::LogLevel level, std::string_view text) const;
  void Clear();

 private:
  engine::RingLog<Entry> entries_{kCapacity, false};
  mutable std::mutex mutex_;
};

/// Forwards every line to each of its sinks, in order. The sinks are not owned.
class TeeSink final : public engine::LogSink {
 public:
  TeeSink(std::initializer_list<engine::LogSink*> sinks = {});
  /// Not synchronised with logging: add sinks before the tee is installed.
  void Add(engine::LogSink* sink);
  void Write(engine::LogLevel level, std::string_view message, const engine::Object* context) override;

 private:
  std::vector<engine::LogSink*> sinks_;
};

}  // namespace platform
