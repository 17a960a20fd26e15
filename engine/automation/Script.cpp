// Script lines are tokens separated by blanks; '#' starts a comment anywhere. Numbers are read with
// from_chars, so a script means the same in every locale, and checked in the type they are kept in:
// a time as a double, a point or a duration as a float.
#include "engine/automation/Script.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>

#include "engine/compat/Charconv.h"

namespace engine::automation {

namespace {

// The tokens are views into text and must not outlive it. A '#' cuts even inside a word: "1 tap
// 5#0" gives "1", "tap" and "5".
std::vector<std::string_view> Tokens(std::string_view text) {
  if (auto hash = text.find('#'); hash != std::string_view::npos) text = text.substr(0, hash);
  std::vector<std::string_view> out;
  std::size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    std::size_t start = i;
    while (i < text.size() && !std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    if (i > start) out.push_back(text.substr(start, i - start));
  }
  return out;
}

// The whole token must be a finite number: "1.5s" leaves ptr short of last and is refused, as are
// infinities and NaN.
std::optional<double> Number(std::string_view token) {
  double v = 0;
  const char* first = token.data();
  const char* last = first + token.size();
  if (first != last && *first == '+') ++first;  // from_chars takes no plus sign
  auto [ptr, ec] = compat::FromChars(first, last, v);
  if (ec != std::errc() || ptr != last || !std::isfinite(v)) return std::nullopt;
  return v;
}

/// A number kept as a float (a point, a duration): one that fits the float as well as the double it is
/// read as (1e39 is a finite double and an infinite float). Why it is refused, or nothing.
std::optional<std::string_view> FloatNumber(std::string_view token, float& out) {
  const auto v = Number(token);
  if (!v) return "is not a number";
  if (std::fabs(*v) > std::numeric_limits<float>::max()) return "is out of range";
  out = static_cast<float>(*v);
  return std::nullopt;
}

// args is the exact count of arguments after the verb, except that Key takes one more for its
// optional seconds. usage appears only in error messages.
struct VerbInfo {
  std::string_view name;
  ScriptVerb verb;
  int args;
  std::string_view usage;
};

constexpr VerbInfo kVerbs[] = {
    {"down", ScriptVerb::Down, 2, "X Y"},
    {"move", ScriptVerb::Move, 2, "X Y"},
    {"up", ScriptVerb::Up, 2, "X Y"},
    {"tap", ScriptVerb::Tap, 2, "X Y"},
    {"drag", ScriptVerb::Drag, 5, "X1 Y1 X2 Y2 SECONDS"},
    {"key", ScriptVerb::Key, 1, "NAME [SECONDS]"},
    {"button", ScriptVerb::Button, 1, "NAME"},
    {"dump", ScriptVerb::Dump, 0, ""},
    {"screenshot", ScriptVerb::Screenshot, 1, "FILE"},
    {"quit", ScriptVerb::Quit, 0, ""},
    {"text", ScriptVerb::Text, -1, "TEXT"},  // the rest of the line, blanks inside included
};

std::string Quote(std::string_view s) {
  return "'" + std::string(s) + "'";
}

/// One part of a key chord: a key, a controller button, or a controller axis with "=VALUE".
std::optional<std::string> ParsePart(std::string_view part, ScriptCommand& cmd) {
  // The "=" decides first: with one the part can only be an axis, without one it is tried as a
  // controller button and then as a key. A name known to both lookups is therefore taken as the
  // button. The return value is the error text, and nullopt means the part was added to cmd.
  if (const auto eq = part.find('='); eq != std::string_view::npos) {
    const std::string_view name = part.substr(0, eq);
    const auto axis = GamepadAxisFromName(name);
    if (!axis) return "key: unknown controller axis " + Quote(name);
    const auto value = Number(part.substr(eq + 1));
    if (!value || *value < -1 || *value > 1)
      return "key: the value of " + Quote(name) + " must be a number from -1 to 1, got " +
             Quote(part.substr(eq + 1));
    cmd.padAxes.emplace_back(*axis, static_cast<float>(*value));
    return std::nullopt;
  }
  if (const auto button = GamepadButtonFromName(part)) {
    cmd.padButtons.push_back(*button);
    return std::nullopt;
  }
  const auto key = KeyCodeFromName(part);
  if (!key || *key == KeyCode::None) return "key: unknown key " + Quote(part);
  cmd.keys.push_back(*key);
  return std::nullopt;
}

/// Keys, buttons and axes joined by "+" (a "+" right after "=" is the sign of an axis value).
std::optional<std::string> ParseChord(std::string_view chord, ScriptCommand& cmd) {
  std::size_t start = 0;
  while (true) {
    std::size_t plus = chord.find('+', start);
    // For "x=+0.5+y" the first plus follows "=" and is skipped, so the split falls at the second:
    // "x=+0.5" and "y".
    while (plus != std::string_view::npos && plus > 0 && chord[plus - 1] == '=')
      plus = chord.find('+', plus + 1);
    const std::string_view part =
        chord.substr(start, plus == std::string_view::npos ? std::string_view::npos : plus - start);
    if (auto error = ParsePart(part, cmd)) return error;
    if (plus == std::string_view::npos) return std::nullopt;
    start = plus + 1;
  }
}

}  // namespace

std::string ScriptError::ToString() const {
  return line > 0 ? "script:" + std::to_string(line) + ": " + message : "script: " + message;
}

ScriptParser::Result ScriptParser::ParseLine(std::string_view text) {
  ++line_;
  Result result;
  auto fail = [&](std::string message) {
    result.error = ScriptError{line_, std::move(message)};
    return result;
  };
  if (!text.empty() && text.back() == '\r') text.remove_suffix(1);  // a line break of "\r\n"
  if (text.size() > kMaxScriptLineBytes)
    return fail("the line is longer than " + std::to_string(kMaxScriptLineBytes) + " bytes");
  const auto tokens = Tokens(text);
  if (tokens.empty()) return result;

  const auto time = Number(tokens[0]);
  if (!time) return fail(Quote(tokens[0]) + " is not a time in seconds");
  if (*time < 0) return fail("time " + std::string(tokens[0]) + " is negative");
  if (*time < lastTime_) {
    std::ostringstream msg;
    msg << "time " << tokens[0] << " goes back (the line before is at " << lastTime_ << ")";
    return fail(msg.str());
  }
  if (tokens.size() < 2) return fail("a verb must follow the time");

  const VerbInfo* info = nullptr;
  for (const auto& v : kVerbs)
    if (v.name == tokens[1]) info = &v;
  if (!info) return fail("unknown verb " + Quote(tokens[1]));
  if (info->verb == ScriptVerb::Text) {
    // Typed text keeps its inner blanks: everything after the verb, up to a comment.
    const std::string_view& last = tokens.back();
    const std::size_t from = static_cast<std::size_t>(tokens[1].data() + tokens[1].size() - text.data());
    const std::size_t to = static_cast<std::size_t>(last.data() + last.size() - text.data());
    std::string_view typed = text.substr(from, to - from);
    while (!typed.empty() && std::isspace(static_cast<unsigned char>(typed.front()))) typed.remove_prefix(1);
    if (typed.empty()) return fail("text takes the text to type, got nothing");
    ScriptCommand cmd;
    cmd.line = line_;
    cmd.time = *time;
    cmd.verb = ScriptVerb::Text;
    cmd.name = std::string(typed);
    lastTime_ = cmd.time;
    result.command = std::move(cmd);
    return result;
  }
  const int given = static_cast<int>(tokens.size()) - 2;
  const bool optionalSeconds = info->verb == ScriptVerb::Key && given == info->args + 1;
  if (given != info->args && !optionalSeconds) {
    std::string usage = info->args == 0
                            ? "no arguments"
                            : std::to_string(info->args) + " argument" + (info->args > 1 ? "s" : "") + " (" +
                                  std::string(info->usage) + ")";
    return fail(std::string(info->name) + " takes " + usage + ", got " + std::to_string(given));
  }

  ScriptCommand cmd;
  cmd.line = line_;
  cmd.time = *time;
  cmd.verb = info->verb;
  std::vector<float> numbers;
  if (info->verb == ScriptVerb::Down || info->verb == ScriptVerb::Move || info->verb == ScriptVerb::Up ||
      info->verb == ScriptVerb::Tap || info->verb == ScriptVerb::Drag) {
    for (std::size_t i = 2; i < tokens.size(); ++i) {
      float n = 0;
      if (auto why = FloatNumber(tokens[i], n))
        return fail(std::string(info->name) + ": " + Quote(tokens[i]) + " " + std::string(*why));
      numbers.push_back(n);
    }
    cmd.from = {numbers[0], numbers[1]};
    if (info->verb == ScriptVerb::Drag) {
      cmd.to = {numbers[2], numbers[3]};
      cmd.seconds = numbers[4];
      if (cmd.seconds < 0) return fail("drag: duration " + std::string(tokens[6]) + " is negative");
    }
  } else if (info->verb == ScriptVerb::Key) {
    if (auto error = ParseChord(tokens[2], cmd)) return fail(*error);
    if (optionalSeconds) {
      if (!Number(tokens[3])) return fail("key: " + Quote(tokens[3]) + " is not a number of seconds");
      float seconds = 0;
      if (auto why = FloatNumber(tokens[3], seconds))
        return fail("key: " + Quote(tokens[3]) + " " + std::string(*why));
      if (seconds < 0) return fail("key: duration " + std::string(tokens[3]) + " is negative");
      cmd.hold = seconds;
    }
  } else if (info->verb == ScriptVerb::Button || info->verb == ScriptVerb::Screenshot) {
    cmd.name = std::string(tokens[2]);
  }
  lastTime_ = cmd.time;
  result.command = std::move(cmd);
  return result;
}

// Stops at the first bad line. The commands read before it stay in the result, so a caller must
// look at error before running them.
Script Parse(std::string_view text) {
  Script script;
  if (text.size() > kMaxScriptBytes) {
    script.error = ScriptError{0, "the script is longer than " + std::to_string(kMaxScriptBytes) + " bytes"};
    return script;
  }
  ScriptParser parser;
  std::size_t pos = 0;
  // pos may equal the size, after a final line break or for empty text. The search then finds
  // nothing, the line is empty and the loop ends, so empty text gives an empty script without an
  // error.
  while (pos <= text.size()) {
    std::size_t end = text.find('\n', pos);
    std::string_view line =
        text.substr(pos, end == std::string_view::npos ? std::string_view::npos : end - pos);
    // Removed before the emptiness test below, so a lone carriage return at the end of the text
    // adds no line either.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (end == std::string_view::npos && line.empty()) break;  // no empty line after the last break
    auto r = parser.ParseLine(line);
    if (r.error) {
      script.error = std::move(r.error);
      return script;
    }
    if (r.command) script.commands.push_back(std::move(*r.command));
    if (end == std::string_view::npos) break;
    pos = end + 1;
  }
  return script;
}

Script ParseFile(const std::string& path) {
  Script script;
  auto fail = [&](std::string message) {
    script.error = ScriptError{0, std::move(message)};
    return script;
  };
  // Only a regular file: a directory reads as empty, and a device or a pipe may never end.
  std::error_code ec;
  const auto status = std::filesystem::status(path, ec);
  if (ec || !std::filesystem::exists(status))
    return fail("cannot read the script file " + Quote(path) + (ec ? ": " + ec.message() : ""));
  if (std::filesystem::is_directory(status))
    return fail("the script " + Quote(path) + " is a directory, not a file");
  if (!std::filesystem::is_regular_file(status))
    return fail("the script " + Quote(path) + " is not a regular file");
  const auto tooLong = [&] {
    return fail("the script file " + Quote(path) + " is longer than " + std::to_string(kMaxScriptBytes) +
                " bytes");
  };
  // An early refusal that saves the read. A failure to get the size is ignored, because the
  // bounded read below checks the limit again.
  if (auto size = std::filesystem::file_size(path, ec); !ec && size > kMaxScriptBytes) return tooLong();
  // Binary mode keeps the bytes as stored, so the limit counts what is in the file and "\r\n" is
  // left to the parser.
  std::ifstream in(path, std::ios::binary);
  if (!in) return fail("cannot read the script file " + Quote(path));
  // Read one byte past the limit: a file that grew since, or one whose size the system does not
  // report (/proc), is still refused without reading it all.
  std::string text(kMaxScriptBytes + 1, '\0');
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  // A file shorter than the buffer sets the end and fail flags in the normal course, so only bad()
  // signals a read error. gcount() then gives the length that was really read.
  if (in.bad()) return fail("cannot read the script file " + Quote(path));
  text.resize(static_cast<std::size_t>(in.gcount()));
  if (text.size() > kMaxScriptBytes) return tooLong();
  return Parse(text);
}

}  // namespace engine::automation
