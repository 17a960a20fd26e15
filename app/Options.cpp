// The parser walks the argument vector once. Each argument is looked up in the flag table; its value
// (after "=" or in the next argument) is checked against the row's kind and bounds, then stored by
// the flag's setter. The safe area is checked at the end, when the screen size is known.
#include "app/Options.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cmath>
#include <sstream>

#include "engine/PrintableText.h"
#include "engine/compat/Charconv.h"

namespace app {

namespace {

// The groups of the flag table. Rows of one group share the same constant, so their group text
// cannot drift apart.
constexpr std::string_view kDisplay = "Display";
constexpr std::string_view kPlay = "Play";
constexpr std::string_view kServices = "Simulated services";
constexpr std::string_view kAutomation = "Automation";
constexpr std::string_view kInfo = "Information";

// A double cannot hold 2^64 - 1, so this bound rounds up to 2^64. ParseWhole converts the parsed
// seed to double before comparing, so the largest seed rounds to the same value and passes.
// Anything larger has already failed in from_chars as out of range.
constexpr double kMaxSeed = 18446744073709551615.0;

// clang-format off
constexpr std::array kFlags = {
    FlagInfo{"--help", "-h", "", FlagKind::Switch, 0, 0, "", kInfo,
             "Show this help and exit.", "", ""},
    FlagInfo{"--version", "", "", FlagKind::Switch, 0, 0, "", kInfo,
             "Show the version and exit.", "", ""},
    FlagInfo{"--fullscreen", "", "", FlagKind::Switch, 0, 0, "", kDisplay,
             "Play in a fullscreen window.", "windowed", ""},
    FlagInfo{"--windowed", "", "", FlagKind::Switch, 0, 0, "", kDisplay,
             "Play in a window (undoes an earlier --fullscreen).", "windowed", ""},
    FlagInfo{"--headless", "", "", FlagKind::Switch, 0, 0, "", kDisplay,
             "No window and no sound: the game runs as fast as it can with a fixed frame time (--fps).",
             "a window", ""},
    FlagInfo{"--offscreen", "", "", FlagKind::Switch, 0, 0, "", kDisplay,
             "Draw into an offscreen surface, silent, with the fixed frame time of --headless; screenshots "
             "show what a window would.",
             "a window", ""},
    FlagInfo{"--size", "", "WxH", FlagKind::Size, kMinSide, kMaxSide, "", kDisplay,
             "Screen size in pixels (a window's size in points).",
             "1080x1920 headless, 540x960 in a window or offscreen",
             "WxH, each side a whole number from 64 to 4096"},
    FlagInfo{"--safe-area", "", "X,Y,W,H", FlagKind::Rect, 0, 0, "", kDisplay,
             "The safe area the platform reports, in screen pixels from the lower-left corner, as a "
             "phone with a notch would.",
             "the whole screen",
             "X,Y,W,H: decimal numbers, W and H above 0, the rectangle inside the screen"},
    FlagInfo{"--fps", "", "N", FlagKind::Whole, kMinFps, kMaxFps, "", kDisplay,
             "Frames per second: the fixed frame time of --headless and --offscreen, and the pace of a "
             "window that has no vsync.",
             "60",
             "a whole number from 1 to 1000"},
    FlagInfo{"--seconds", "", "S", FlagKind::Seconds, 0, kMaxSeconds, "", kPlay,
             "Stop after S seconds of game time.", "until the game quits",
             "a decimal number from 0 to 604800 (a week)"},
    FlagInfo{"--seed", "", "N", FlagKind::Whole, 0, kMaxSeed, "", kPlay,
             "Seed of every random draw, so that a run can be played again exactly.",
             "a fresh seed for every run", "a whole number from 0 to 18446744073709551615"},
    FlagInfo{"--scene", "", "NAME", FlagKind::Name, 0, 0, "", kPlay,
             "Start at that scene of the scene list, by name or by position, instead of the first.",
             "the first scene", "a scene's name or position, at most 64 bytes"},
    FlagInfo{"--data-dir", "", "DIR", FlagKind::Path, 0, 0, "", kPlay,
             "Where the settings, best scores and the local services keep their files; made if missing.",
             "$XDG_DATA_HOME/ringguard", "a directory name of at most 4095 bytes"},
    FlagInfo{"--games-service", "", "local|offline", FlagKind::Choice, 0, 0, "local|offline", kServices,
             "The local games service, or one whose sign-in fails.", "local", "local or offline"},
    FlagInfo{"--games-server", "", "URL", FlagKind::Url, 0, 0, "", kServices,
             "Play online against the games server at URL (http or https): sign-in, scores, boards and "
             "achievements go there, and what cannot be sent waits in the data directory.",
             "none: the local games service (no server is built in, so a game plays offline unless given one)",
             "an http:// or https:// address of at most 2048 bytes, printable ASCII without blanks"},
    FlagInfo{"--ad-fill", "", "always|never", FlagKind::Choice, 0, 0, "always|never", kServices,
             "Whether the simulated advert network has an advert to show.", "always", "always or never"},
    FlagInfo{"--ad-load-seconds", "", "S", FlagKind::Seconds, 0, kMaxAdSeconds, "", kServices,
             "How long a simulated advert takes to load.", "2", "a decimal number from 0 to 3600"},
    FlagInfo{"--ad-watch-seconds", "", "S", FlagKind::Seconds, 0, kMaxAdSeconds, "", kServices,
             "How long a simulated advert runs before it grants its reward.", "5",
             "a decimal number from 0 to 3600"},
    FlagInfo{"--script", "", "FILE", FlagKind::Path, 0, 0, "", kAutomation,
             "Timed input, one event a line (see SCRIPTS); '-' reads standard input as it is written.",
             "none", "a regular file or -, at most 1 MiB, lines of at most 4 KiB"},
    FlagInfo{"--replay", "", "FILE", FlagKind::Path, 0, 0, "", kAutomation,
             "Play the replay in FILE (a kept best game) and end in the state the recorded game ended in; "
             "its own frame times, screen and settings, no input from the player.",
             "none", "a replay file of at most 64 MiB"},
    FlagInfo{"--autoplay", "", "", FlagKind::Switch, 0, 0, "", kAutomation,
             "A built-in player plays through the real input path: it starts, aims, and restarts or "
             "continues after a game over.",
             "off", ""},
    FlagInfo{"--dump-state", "", "", FlagKind::Switch, 0, 0, "", kAutomation,
             "Print the state object as one JSON line on standard output at exit.", "off", ""},
    FlagInfo{"--log-file", "", "FILE", FlagKind::Path, 0, 0, "", kAutomation,
             "Write every log line to FILE too (made or truncated).", "none",
             "a file name of at most 4095 bytes"},
    FlagInfo{"--frame-times", "", "FILE", FlagKind::Path, 0, 0, "", kAutomation,
             "Write, at exit, the main thread's CPU time of every frame to FILE, one line a frame: the "
             "frame, its milliseconds and the screen it showed.",
             "none", "a file name of at most 4095 bytes"},
};
// clang-format on

// An argument as a message shows it: control bytes and what is not UTF-8 as \xnn, so that the
// message stays one line, and a long one cut after 64 bytes.
std::string Shown(std::string_view s) {
  // The cut counts bytes of the argument before they are escaped, so the text shown can be longer
  // than 64 characters. The dots are added only when something was cut off.
  constexpr std::size_t kShown = 64;
  return engine::PrintableText(s.substr(0, kShown)) + (s.size() > kShown ? "..." : "");
}

std::string Quote(std::string_view s) {
  return "'" + Shown(s) + "'";
}

// Decimal text only: an optional '-', digits, and (when `fraction`) an optional '.' and digits.
bool IsDecimal(std::string_view text, bool fraction) {
  // This strict check runs before the number parsers because they accept more than the help
  // promises, such as "inf" or "nan" for a double. "-5" passes, and with `fraction` so do ".5" and
  // "5."; "+5", "1e3", a lone "-" and empty text are refused.
  std::size_t i = 0;
  if (i < text.size() && text[i] == '-') ++i;
  std::size_t digits = 0;
  bool point = false;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (c >= '0' && c <= '9') {
      ++digits;
    } else if (c == '.' && fraction && !point) {
      point = true;
    } else {
      return false;
    }
  }
  return digits > 0;
}

// Serves the options in seconds and also the four numbers of a safe area. Both bounds are
// inclusive, and the whole text must be consumed, so no trailing characters slip through.
std::optional<double> ParseSeconds(std::string_view text, double min, double max) {
  if (!IsDecimal(text, true)) return std::nullopt;
  double v = 0;
  auto [ptr, ec] =
      engine::compat::FromChars(text.data(), text.data() + text.size(), v, std::chars_format::fixed);
  if (ec != std::errc() || ptr != text.data() + text.size() || !std::isfinite(v)) return std::nullopt;
  if (v < min || v > max) return std::nullopt;
  return v;
}

// `Int` decides what overflows: the seed needs 64 unsigned bits, the other whole numbers fit an
// int. The bounds are doubles because every row of the flag table stores them that way.
template <class Int>
std::optional<Int> ParseWhole(std::string_view text, double min, double max) {
  if (!IsDecimal(text, false)) return std::nullopt;
  Int v{};
  // from_chars reports a number too large for `Int` through `ec` instead of wrapping it. For an
  // unsigned type it also refuses a leading '-', which IsDecimal lets through, so a seed of "-5"
  // stops here.
  auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), v, 10);
  if (ec != std::errc() || ptr != text.data() + text.size()) return std::nullopt;
  if (static_cast<double>(v) < min || static_cast<double>(v) > max) return std::nullopt;
  return v;
}

// Splits at the first 'x', so "10x20x30" fails on its second half, "20x30", and "1080x" fails on
// an empty one. `w` and `h` are written only after both sides pass, so a refused size leaves them
// as they were.
bool ParseSize(std::string_view text, const FlagInfo& flag, int& w, int& h) {
  auto x = text.find('x');
  if (x == std::string_view::npos) return false;
  auto pw = ParseWhole<int>(text.substr(0, x), flag.min, flag.max);
  auto ph = ParseWhole<int>(text.substr(x + 1), flag.min, flag.max);
  if (!pw || !ph) return false;
  w = *pw;
  h = *ph;
  return true;
}

bool ParseRect(std::string_view text, std::vector<float>& out) {
  out.clear();
  std::size_t start = 0;
  // Reads up to five numbers, one more than a rectangle has, so that "0,0,100,200,5" ends with
  // five entries and fails the count below instead of losing its tail. A trailing comma leaves an
  // empty part, which ParseSeconds refuses.
  while (out.size() < 5) {
    std::size_t comma = text.find(',', start);
    auto part = text.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start);
    // Each number is bounded on its own here. Whether the rectangle fits the screen is left to
    // ParseOptions, which knows the size.
    auto v = ParseSeconds(part, 0, kMaxSide);
    if (!v) return false;
    out.push_back(static_cast<float>(*v));
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  return out.size() == 4 && out[2] > 0 && out[3] > 0;
}

// Compares the value with each whole entry between the bars. For "local|offline", "local" and
// "offline" match, while "loc" and the full list do not.
bool IsChoice(std::string_view value, std::string_view choices) {
  std::size_t start = 0;
  while (true) {
    std::size_t bar = choices.find('|', start);
    if (choices.substr(start, bar == std::string_view::npos ? std::string_view::npos : bar - start) == value)
      return true;
    if (bar == std::string_view::npos) return false;
    start = bar + 1;
  }
}

// Matches exactly, case included; near misses are left to NearestFlag. The check for an empty
// alias matters because most rows have none: without it an empty argument would match the first
// such row. The pointer refers to the static table and stays valid.
const FlagInfo* Find(std::string_view name) {
  for (const auto& f : kFlags)
    if (f.name == name || (!f.alias.empty() && f.alias == name)) return &f;
  return nullptr;
}

// Switches: sets the flag's effect.
void SetSwitch(std::string_view name, Options& out) {
  // Switches take effect in the order they are given, so the last of a conflicting pair wins:
  // --headless --offscreen ends in Offscreen. The fullscreen setting is kept apart from the mode.
  if (name == "--help") out.help = true;
  if (name == "--version") out.version = true;
  if (name == "--headless") out.mode = Mode::Headless;
  if (name == "--offscreen") out.mode = Mode::Offscreen;
  if (name == "--fullscreen") out.fullscreen = true;
  if (name == "--windowed") out.fullscreen = false;
  if (name == "--autoplay") out.autoplay = true;
  if (name == "--dump-state") out.dumpState = true;
}

// An http or https address with a host, printable ASCII without blanks.
bool IsServerUrl(std::string_view v) {
  // The length is checked first, so the scan below runs over a bounded text. The scheme must be in
  // lower case, as the prefixes are compared exactly.
  if (v.empty() || v.size() > kMaxUrlBytes) return false;
  // Reading the bytes as unsigned puts those of UTF-8 sequences at 0x80 and above, so the upper
  // test catches them together with DEL. As signed chars they would be negative and look like
  // control characters.
  for (unsigned char c : v)
    if (c <= ' ' || c >= 0x7F) return false;
  std::string_view rest;
  if (v.rfind("http://", 0) == 0) {
    rest = v.substr(7);
  } else if (v.rfind("https://", 0) == 0) {
    rest = v.substr(8);
  } else {
    return false;
  }
  return !rest.empty() && rest.front() != '/' && rest.find_first_of("?#") == std::string_view::npos;
}

// Checks the value against the flag's kind and bounds and stores it; false when it is refused.
bool SetValue(const FlagInfo& flag, const std::string& v, Options& out) {
  // A kind can cover several rows, so the name then picks the field to fill. A new row of an
  // existing kind needs its own assignment here, or its value is accepted without effect or lands
  // in another option's field.
  const std::string_view name = flag.name;
  switch (flag.kind) {
    case FlagKind::Seconds: {
      auto d = ParseSeconds(v, flag.min, flag.max);
      if (!d) return false;
      if (name == "--seconds") out.seconds = *d;
      if (name == "--ad-load-seconds") out.adLoadSeconds = *d;
      if (name == "--ad-watch-seconds") out.adWatchSeconds = *d;
      return true;
    }
    case FlagKind::Whole: {
      // The seed is parsed as 64 bits, and seedGiven records that one was set, since 0 is a valid
      // seed. The other branch serves --fps, the only other row of this kind.
      if (name == "--seed") {
        auto n = ParseWhole<std::uint64_t>(v, flag.min, flag.max);
        if (!n) return false;
        out.seed = *n;
        out.seedGiven = true;
      } else {
        auto n = ParseWhole<int>(v, flag.min, flag.max);
        if (!n) return false;
        out.fps = *n;
      }
      return true;
    }
    case FlagKind::Size:
      return ParseSize(v, flag, out.width, out.height);
    case FlagKind::Rect: {
      std::vector<float> r;
      if (!ParseRect(v, r)) return false;
      out.safeArea = r;
      return true;
    }
    case FlagKind::Choice:
      // Two rows have this kind, and whichever is not --games-service is stored as adFill.
      if (!IsChoice(v, flag.choices)) return false;
      (name == "--games-service" ? out.gamesService : out.adFill) = v;
      return true;
    case FlagKind::Path:
      // Only the length is checked: a path that does not exist or cannot be opened is still
      // accepted at this point.
      if (v.size() > kMaxPathBytes) return false;
      if (name == "--data-dir") out.dataDir = v;
      if (name == "--log-file") out.logFile = v;
      if (name == "--frame-times") out.frameTimes = v;
      if (name == "--script") out.script = v;
      if (name == "--replay") out.replay = v;
      return true;
    case FlagKind::Url:
      if (!IsServerUrl(v)) return false;
      out.gamesServer = v;
      return true;
    case FlagKind::Name:
      if (v.size() > kMaxSceneBytes) return false;
      out.scene = v;
      return true;
    case FlagKind::Switch:
      // ParseOptions handles switches before it reads a value, so this case is there for
      // completeness and reports a refusal.
      break;
  }
  return false;
}

std::string Lower(std::string_view s) {
  std::string out(s);
  // tolower is undefined for negative values other than EOF, so each char goes through unsigned
  // char first.
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// Edit distance with transpositions (optimal string alignment): "--sede" is one step from "--seed".
std::size_t Distance(std::string_view a, std::string_view b) {
  // Cell (i, j) holds the fewest edits that turn the first i characters of `a` into the first j of
  // `b`. The table has one extra row and column for the empty prefix.
  const std::size_t n = a.size(), m = b.size();
  std::vector<std::size_t> d((n + 1) * (m + 1));
  auto at = [&](std::size_t i, std::size_t j) -> std::size_t& { return d[i * (m + 1) + j]; };
  // Against an empty prefix the cost is the length itself: delete all i characters, or insert all
  // j.
  for (std::size_t i = 0; i <= n; ++i) at(i, 0) = i;
  for (std::size_t j = 0; j <= m; ++j) at(0, j) = j;
  for (std::size_t i = 1; i <= n; ++i) {
    for (std::size_t j = 1; j <= m; ++j) {
      const std::size_t cost = a[i - 1] == b[j - 1] ? 0 : 1;
      // The three ways to reach a cell are a deletion, an insertion, and a substitution that is
      // free when the characters match.
      at(i, j) = std::min({at(i - 1, j) + 1, at(i, j - 1) + 1, at(i - 1, j - 1) + cost});
      // Two swapped neighbours cost one step from the cell two back on the diagonal. For "--sede"
      // against "--seed" the last two characters are swapped, so cell (6, 6) becomes cell (4, 4) +
      // 1 = 1; without this rule it would be 2.
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
        at(i, j) = std::min(at(i, j), at(i - 2, j - 2) + 1);
    }
  }
  return at(n, m);
}

std::string Unknown(std::string_view arg) {
  // Shows the argument as it was typed, with any "=value" part, though the suggestion is made from
  // the name alone.
  std::string error = "unknown option: " + Shown(arg);
  if (std::string near = NearestFlag(arg); !near.empty()) error += " (did you mean " + near + "?)";
  return error;
}

}  // namespace

std::span<const FlagInfo> Flags() {
  // The span points into a table that lives as long as the program, so callers may keep it.
  return kFlags;
}

std::string NearestFlag(std::string_view arg) {
  if (arg.size() > 64) return {};  // no flag is that long; not worth comparing
  // Drops a value and the case before comparing, so "--Seed=5" is looked at as "--seed".
  std::string typed = Lower(arg.substr(0, arg.find('=')));
  // With nothing but dashes the search returns npos, and the minimum turns that into the length,
  // so `core` comes out empty and no flag is suggested.
  const std::size_t dashes = std::min<std::size_t>(typed.find_first_not_of('-'), typed.size());
  const std::string core = typed.substr(dashes);
  if (core.empty()) return {};
  // Any number of leading dashes becomes two, so a missing or extra dash does not count as a typo.
  const std::string asFlag = "--" + core;
  // A unique prefix ("--sec") names its flag.
  const FlagInfo* prefixOf = nullptr;
  int prefixes = 0;
  for (const auto& f : kFlags) {
    // One letter is too little to name a flag, so a prefix needs at least two. "--sec" fits only
    // --seconds, while "--se" also fits --seed and goes on to the edit distance.
    if (core.size() >= 2 && f.name.starts_with(asFlag)) {
      prefixOf = &f;
      ++prefixes;
    }
  }
  if (prefixes == 1) return std::string(prefixOf->name);
  // Else the nearest by edit distance, when the typo is small next to the name.
  const FlagInfo* best = nullptr;
  std::size_t bestDistance = 0;
  for (const auto& f : kFlags) {
    std::size_t d = Distance(asFlag, f.name);
    // Only a strictly smaller distance replaces the best, so on a tie the flag listed first in the
    // table is suggested.
    if (!best || d < bestDistance) {
      best = &f;
      bestDistance = d;
    }
  }
  // Two edits are allowed for short names, and a third of the length from nine characters on: a
  // typed name of 12 characters without its dashes may be 4 edits away. Beyond that a suggestion
  // would be a mere guess.
  const std::size_t allowed = std::max<std::size_t>(2, core.size() / 3);
  if (best && bestDistance > 0 && bestDistance <= allowed) return std::string(best->name);
  if (best && bestDistance == 0 && typed != best->name) return std::string(best->name);  // "-seed", "seed"
  return {};
}

bool ParseOptions(const std::vector<std::string>& args, Options& out, std::string& error) {
  // `args` holds the options alone, since the entry at index 0 is parsed like the others. Parsing
  // stops at the first error, and what earlier arguments stored stays in `out`, so its content
  // counts only when this returns true. A repeated option overwrites its earlier value.
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Only an argument with two dashes is split at '='. Otherwise `eq` is npos, and substr then
    // takes the whole argument as the name.
    const std::size_t eq = a.starts_with("--") ? a.find('=') : std::string::npos;
    const std::string name = a.substr(0, eq);
    const FlagInfo* flag = Find(name);
    if (!flag) {
      error = Unknown(a);
      return false;
    }
    if (flag->kind == FlagKind::Switch) {
      // Even an empty value is refused for a switch, so "--help=" is an error.
      if (eq != std::string::npos) {
        error = "option " + Shown(name) + " takes no value";
        return false;
      }
      SetSwitch(flag->name, out);
      continue;
    }
    std::string v;
    // The "=" form takes whatever follows, even text that starts with "--". The separate form
    // leaves such an argument alone, so "--seconds --seed 5" reports that --seconds lacks a value.
    // A single dash is let through, which "--script -" needs for standard input.
    if (eq != std::string::npos) {
      v = a.substr(eq + 1);
    } else if (i + 1 < args.size() && !args[i + 1].starts_with("--")) {
      v = args[++i];
    }
    // Catches both a missing value and an empty one, as in "--seed=", so SetValue never gets empty
    // text.
    if (v.empty()) {
      error = "option " + name + " needs a value";
      return false;
    }
    if (!SetValue(*flag, v, out)) {
      error = "invalid value for " + name + ": " + Quote(v) + "; expected " + std::string(flag->bounds);
      return false;
    }
  }
  // This waits until all arguments are read, because --size or a mode switch may come after
  // --safe-area and change the screen it must fit.
  if (out.safeArea) {
    const bool headless = out.mode == Mode::Headless;
    // A side that is not above zero counts as not given and takes the default of the mode.
    // Offscreen shares the window's default.
    const int w = out.width > 0 ? out.width : headless ? kHeadlessWidth : kWindowWidth;
    const int h = out.height > 0 ? out.height : headless ? kHeadlessHeight : kWindowHeight;
    const auto& r = *out.safeArea;
    // Touching the edge is allowed. With --size 540x960, "0,100,540,860" ends exactly at 960 and
    // passes, while "0,100,540,900" reaches 1000 and is refused. X and Y need no check for
    // negative values, since ParseRect has refused them.
    if (r[0] + r[2] > w || r[1] + r[3] > h) {
      std::ostringstream msg;
      msg << "invalid value for --safe-area: " << r[0] << "," << r[1] << "," << r[2] << "," << r[3]
          << " reaches outside the " << w << "x" << h << " screen; expected X+W <= " << w
          << " and Y+H <= " << h;
      error = msg.str();
      return false;
    }
  }
  return true;
}

}  // namespace app
