// Log sinks. Every sink formats a whole line first and writes it with one call, so lines from
// different writers never interleave inside a line. FormatLogLine is the one writer of a line: it
// escapes what the message carries from outside (engine/PrintableText.h) for every sink.
#include "platform/Log.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "engine/PrintableText.h"

namespace platform {
namespace {

// A function-local static is built on first use, so a line logged during static initialisation
// still finds a valid, empty namer.
ContextNamer& Namer() {
  static ContextNamer namer;
  return namer;
}

std::string ContextName(const engine::Object* context) {
  // The reference avoids copying the function for each line; an empty one falls through to the
  // address form.
  if (const ContextNamer& namer = Namer()) {
    return namer(context);
  }
  char address[32];
  std::snprintf(address, sizeof address, "%p", static_cast<const void*>(context));
  return address;
}

// The mere presence of NO_COLOR turns colour off, even with an empty value. A stream without a
// descriptor counts as no terminal.
bool TerminalWantsColor(std::FILE* stream) {
  if (std::getenv("NO_COLOR") != nullptr) {
    return false;
  }
  const char* term = std::getenv("TERM");
  if (term != nullptr && std::strcmp(term, "dumb") == 0) {
    return false;
  }
  const int fd = fileno(stream);
  return fd >= 0 && isatty(fd) == 1;
}

}  // namespace

void SetContextNamer(ContextNamer namer) {
  Namer() = std::move(namer);
}

std::string FormatLogLine(engine::LogLevel level, std::string_view message, const engine::Object* context,
                          bool ansi) {
  std::string line;
  line.reserve(message.size() + 24);
  if (level == engine::LogLevel::Warning) {
    line += ansi ? "\x1b[1;33mwarning:\x1b[0m " : "warning: ";
  } else if (level == engine::LogLevel::Error) {
    line += ansi ? "\x1b[1;31merror:\x1b[0m " : "error: ";
  }
  // Escaped before the markup is rendered: the message's own control bytes never reach the terminal,
  // the colour escapes made from its markup do.
  const std::string text = engine::PrintableText(message);
  line += ansi ? RenderColorMarkupAnsi(text) : StripColorMarkup(text);
  if (context != nullptr) {
    line += " (context: ";
    line += engine::PrintableText(ContextName(context));
    line += ')';
  }
  return line;
}

// ---- ConsoleSink ----

ConsoleSink::ConsoleSink(std::FILE* stream, ColorMode mode)
    : stream_(stream),
      ansi_(mode == ColorMode::Always || (mode == ColorMode::Auto && TerminalWantsColor(stream))) {}

// Formatting runs outside the lock, which then covers just the write and flush. An installed namer
// can therefore be called from several threads at once.
void ConsoleSink::Write(engine::LogLevel level, std::string_view message, const engine::Object* context) {
  std::string line = FormatLogLine(level, message, context, ansi_);
  line += '\n';
  std::lock_guard lock(mutex_);
  std::fwrite(line.data(), 1, line.size(), stream_);
  std::fflush(stream_);
}

// ---- FileSink ----

FileSink::~FileSink() {
  Close();
}

bool FileSink::Open(const std::filesystem::path& path, std::string& error) {
  std::lock_guard lock(mutex_);
  // The old file is closed before the new one is tried, so a failed reopen leaves the sink closed
  // rather than writing to the previous file.
  if (file_ != nullptr) {
    std::fclose(file_);
    file_ = nullptr;
  }
  // "e": close on exec, so programs the game starts (the link opener) do not inherit the log.
  std::FILE* file = std::fopen(path.c_str(), "ae");
  if (file == nullptr) {
    error = "cannot open log file " + path.string() + ": " + std::strerror(errno);
    return false;
  }
  file_ = file;
  path_ = path;
  // Each successful open may report one write failure of its own.
  writeFailed_ = false;
  return true;
}

// Clearing the pointer makes a second call harmless, which the destructor relies on after an
// explicit Close.
void FileSink::Close() {
  std::lock_guard lock(mutex_);
  if (file_ != nullptr) {
    std::fclose(file_);
    file_ = nullptr;
  }
}

bool FileSink::IsOpen() const {
  std::lock_guard lock(mutex_);
  return file_ != nullptr;
}

void FileSink::Write(engine::LogLevel level, std::string_view message, const engine::Object* context) {
  std::string line = FormatLogLine(level, message, context, false);
  line += '\n';
  std::lock_guard lock(mutex_);
  if (file_ == nullptr) {
    return;
  }
  const bool written = std::fwrite(line.data(), 1, line.size(), file_) == line.size();
  if ((!written || std::fflush(file_) != 0) && !writeFailed_) {
    // Not through engine::Debug: this sink may be the one installed there.
    writeFailed_ = true;
    const int cause = errno;
    std::fprintf(stderr, "error: cannot write log file %s: %s; later lines may be missing from it\n",
                 engine::PrintableText(path_.string()).c_str(), std::strerror(cause));
  }
}

// ---- CaptureSink ----

void CaptureSink::Write(engine::LogLevel level, std::string_view message, const engine::Object* context) {
  // Both forms are kept because searches use the stripped text: "<color=red>ab</color>cd" is found
  // by "abcd". The context pointer is stored without being dereferenced.
  Entry entry{level, StripColorMarkup(message), std::string(message), context};
  std::lock_guard lock(mutex_);
  entries_.push_back(std::move(entry));
}

// Returns a copy made under the lock, so a caller can iterate while other threads keep logging.
std::vector<CaptureSink::Entry> CaptureSink::Entries() const {
  std::lock_guard lock(mutex_);
  return {entries_.begin(), entries_.end()};
}

std::vector<std::string> CaptureSink::Lines() const {
  std::lock_guard lock(mutex_);
  std::vector<std::string> lines;
  lines.reserve(entries_.size());
  for (const Entry& entry : entries_) {
    lines.push_back(entry.text);
  }
  return lines;
}

bool CaptureSink::Contains(std::string_view text) const {
  std::lock_guard lock(mutex_);
  for (const Entry& entry : entries_) {
    if (entry.text.find(text) != std::string::npos) {
      return true;
    }
  }
  return false;
}

// Level and text must match in the same entry: a warning "disk full" does not satisfy a search for
// an error "full". An empty text matches every entry of the level.
bool CaptureSink::Contains(engine::LogLevel level, std::string_view text) const {
  std::lock_guard lock(mutex_);
  for (const Entry& entry : entries_) {
    if (entry.level == level && entry.text.find(text) != std::string::npos) {
      return true;
    }
  }
  return false;
}

void CaptureSink::Clear() {
  std::lock_guard lock(mutex_);
  entries_.clear();
}

// ---- TeeSink ----

TeeSink::TeeSink(std::initializer_list<engine::LogSink*> sinks) : sinks_(sinks) {}

void TeeSink::Add(engine::LogSink* sink) {
  sinks_.push_back(sink);
}

// Null entries are skipped. The tee takes no lock and relies on each sink's own, so lines logged
// at the same moment by two threads may land in a different order in different sinks.
void TeeSink::Write(engine::LogLevel level, std::string_view message, const engine::Object* context) {
  for (engine::LogSink* sink : sinks_) {
    if (sink != nullptr) {
      sink->Write(level, message, context);
    }
  }
}

}  // namespace platform
