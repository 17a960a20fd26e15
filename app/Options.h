#pragma once
/// The command line of `ringguard`: user flags and the automation flags.
///
/// One table (Flags()) describes every flag: its name, value, default, bounds and help. The parser,
/// `--help` (UsageText) and the man page (ManPageText) are all made from it, so they cannot disagree.
///
/// Parsing rules:
///  - `--flag value` and `--flag=value` mean the same; a switch takes no value (`--headless=1` is refused).
///  - Numbers are decimal only: digits, an optional sign, and for seconds an optional fraction
///    ("2.5"); no hexadecimal, exponent, "inf" or "nan". Every number has bounds (Flags()).
///  - A value given as the next argument may not start with "--" (`--data-dir --headless` is a
///    missing value); write `--data-dir=--odd-name` for such a value.
///  - A flag given twice: the last one wins. `--headless` and `--offscreen` each set the mode.
///  - An unknown flag is refused with the nearest known flag suggested, when one is near.
/// Every refusal is one line naming the flag, for the caller to print and exit with status 2.
///
/// The parser is a plain function of the argument vector: no output, no exit, no desktop call, so
/// the browser page can feed it the flags of its query string.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace app {

enum class Mode { Window, Headless, Offscreen };

struct Options {
  Mode mode = Mode::Window;
  bool fullscreen = false;
  double seconds = -1;  // < 0: until quit
  std::uint64_t seed = 0;
  bool seedGiven = false;
  std::string dataDir;  // empty: the XDG data directory
  int fps = 60;
  std::string logFile;
  std::string frameTimes;                      // empty: no frame times kept
  int width = 0, height = 0;                   // 0: the mode's default
  std::optional<std::vector<float>> safeArea;  // x, y, w, h
  std::string scene;
  std::string gamesService = "local";
  std::string gamesServer;  // empty: the local games service
  std::string adFill = "always";
  double adLoadSeconds = 2;
  double adWatchSeconds = 5;
  std::string script;
  std::string replay;  // a replay file to play; empty: none
  bool autoplay = false;
  bool dumpState = false;
  bool help = false;
  bool version = false;

  bool operator==(const Options&) const = default;
};

/// The screen a run reports when --size is not given: a headless run's, and the window's (and the
/// offscreen surface's) of the SDL backend. A safe area must lie inside the screen of its run.
inline constexpr int kHeadlessWidth = 1080, kHeadlessHeight = 1920;
inline constexpr int kWindowWidth = 540, kWindowHeight = 960;

/// Bounds of the values, in the units of their flags.
inline constexpr int kMinSide = 64, kMaxSide = 4096;  // --size, each side, pixels
inline constexpr double kMaxSeconds = 7 * 24 * 3600;  // --seconds: a week of game time
inline constexpr int kMinFps = 1, kMaxFps = 1000;     // --fps
inline constexpr double kMaxAdSeconds = 3600;         // --ad-load-seconds, --ad-watch-seconds
inline constexpr std::size_t kMaxPathBytes = 4095;    // --data-dir, --log-file, --script
inline constexpr std::size_t kMaxSceneBytes = 64;     // --scene
inline constexpr std::size_t kMaxUrlBytes = 2048;     // --games-server

enum class FlagKind {
  Switch,   ///< no value
  Seconds,  ///< a decimal number with an optional fraction, within [min, max]
  Whole,    ///< a decimal whole number within [min, max] (--seed: the whole 64-bit range)
  Size,     ///< WxH, each side a whole number within [min, max]
  Rect,     ///< X,Y,W,H, decimal numbers, inside the run's screen
  Choice,   ///< one of `choices`, separated by '|'
  Path,     ///< a file or directory name, non-empty, at most kMaxPathBytes
  Name,     ///< a scene name or position, non-empty, at most kMaxSceneBytes
  Url,      ///< an http:// or https:// address with a host, at most kMaxUrlBytes
};

/// One flag of the command line, as the parser reads it and the help describes it.
struct FlagInfo {
  std::string_view name;   ///< "--seconds"
  std::string_view alias;  ///< another spelling ("-h"), or empty
  std::string_view value;  ///< the value's placeholder ("S"); empty for a switch
  FlagKind kind = FlagKind::Switch;
  double min = 0, max = 0;    ///< Seconds, Whole, Size
  std::string_view choices;   ///< Choice: "local|offline"
  std::string_view group;     ///< the heading it is listed under
  std::string_view help;      ///< what it does, one or two sentences
  std::string_view fallback;  ///< the default, in words ("until the game quits")
  std::string_view bounds;    ///< what values are taken, in words; empty for a switch
};

/// Every flag, in the order of the help.
std::span<const FlagInfo> Flags();

/// Parses argv (without the program name). On a bad flag or value returns false with a one-line
/// message naming the flag in `error`; `out` then holds the flags read before it.
bool ParseOptions(const std::vector<std::string>& args, Options& out, std::string& error);

/// The known flag nearest to `arg` (an unknown flag as typed, with or without "=value"), or empty
/// when none is near enough to be a likely typo.
std::string NearestFlag(std::string_view arg);

/// `--help`: what the game is, every flag with its default and bounds, the script format, examples,
/// where files live and the exit statuses.
std::string UsageText();
/// "ringguard " and the version of the build (the project's VERSION), e.g. "ringguard 1.2.3".
std::string VersionText();
/// The man page, section 6, in roff (man macros), made from the same text as UsageText.
std::string ManPageText();

}  // namespace app
