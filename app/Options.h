#pragma once
// The command line of `ringguard`: user flags and the automation flags.
#include <cstdint>
#include <optional>
#include <string>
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
  int width = 0, height = 0;                   // 0: the mode's default
  std::optional<std::vector<float>> safeArea;  // x, y, w, h
  std::string scene;
  std::string gamesService = "local";
  std::string adFill = "always";
  double adLoadSeconds = 2;
  double adWatchSeconds = 5;
  std::string script;
  bool autoplay = false;
  bool dumpState = false;
  bool help = false;
  bool version = false;
};

/// Parses argv. On a bad flag or value returns false with a one-line message in `error`.
bool ParseOptions(const std::vector<std::string>& args, Options& out, std::string& error);

std::string UsageText();
std::string VersionText();

}  // namespace app
