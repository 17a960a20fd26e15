#pragma once
/// Scripted input: the lines of `--script FILE` (or `-`, standard input), parsed into commands.
///
///   # comment; blank lines are fine
///   <game seconds> <verb> <args>
///   0.5  tap 540 960             down, and up in the next frame (screen pixels, lower-left origin)
///   1    down 540 300            also: move X Y, up X Y (the mouse, or touch 0)
///   1.2  drag 540 300 900 900 0.5   down at the start, a move every frame, up after 0.5 s
///   2    key lshift+c            down this frame, up the next; "+" joins keys pressed together
///   2    key left 0.5            held for 0.5 s of game time, then released
///   2    key pad_a               a game controller's button (pad_a, pad_b, pad_start, pad_left …)
///   2    key pad_lx=-1 0.5       a controller's axis set to that value, back to 0 after 0.5 s; without
///                                the seconds it stays (a stick stays where it was put)
///   2.5  button btnStart         a tap at the centre of that UI object
///   2.6  text Ann Lee            typed text (the rest of the line, UTF-8), as a keyboard types it
///   3    dump                    the state object, one line on standard output
///   3    screenshot shot.png
///   4    quit                    exit code 0
/// Times never go back: a line earlier than the line before it is malformed, like an unknown verb,
/// a missing, extra or non-numeric argument, or an unknown key. Errors read "script:LINE: message".
///
/// Bounds: a script is at most kMaxScriptBytes and a line at most kMaxScriptLineBytes (without its
/// line break); a longer one is refused whole, a file before it is read. ParseFile reads only a
/// regular file (a directory, device, pipe or socket is refused by name).
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/Input.h"
#include "engine/Math.h"

namespace engine::automation {

inline constexpr std::size_t kMaxScriptBytes = std::size_t{1} << 20;  ///< 1 MiB
inline constexpr std::size_t kMaxScriptLineBytes = 4096;              ///< 4 KiB

enum class ScriptVerb { Down, Move, Up, Tap, Drag, Key, Button, Dump, Screenshot, Quit, Text };

struct ScriptCommand {
  int line = 0;     ///< 1-based line number in the script
  double time = 0;  ///< game seconds
  ScriptVerb verb = ScriptVerb::Dump;
  Vector2 from;                                        ///< down, move, up, tap: the point; drag: its start
  Vector2 to;                                          ///< drag: its end
  float seconds = 0;                                   ///< drag: its duration
  std::vector<KeyCode> keys;                           ///< key: the keys pressed together
  std::vector<GamepadButton> padButtons;               ///< key: controller buttons pressed with them
  std::vector<std::pair<GamepadAxis, float>> padAxes;  ///< key: controller axes set with them
  std::optional<float> hold;                           ///< key: seconds held; none: released next frame
  std::string name;  ///< button: the object's name; screenshot: the file; text: the text typed
};

struct ScriptError {
  int line = 0;  ///< 0: not about one line (the file could not be read)
  std::string message;
  /// "script:LINE: message", or "script: message" without a line.
  std::string ToString() const;
};

/// Parses line by line, keeping the line number and the time of the last command.
class ScriptParser {
 public:
  struct Result {
    std::optional<ScriptCommand> command;  ///< none for a blank or comment line
    std::optional<ScriptError> error;
  };
  /// The next line of the script (without its line break).
  Result ParseLine(std::string_view text);
  int lineNumber() const { return line_; }
  /// The time of the last command parsed; 0 before the first.
  double lastTime() const { return lastTime_; }

 private:
  int line_ = 0;
  double lastTime_ = 0;
};

struct Script {
  std::vector<ScriptCommand> commands;
  std::optional<ScriptError> error;  ///< the first malformed line; commands then holds the lines before it
  bool ok() const { return !error.has_value(); }
};

/// Parses a whole script; text longer than kMaxScriptBytes is an error without a line.
Script Parse(std::string_view text);
/// Reads and parses a script file. A path that is not a regular file, a file longer than
/// kMaxScriptBytes and an unreadable file are errors without a line, naming the path.
Script ParseFile(const std::string& path);

}  // namespace engine::automation
