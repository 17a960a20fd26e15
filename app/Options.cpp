#include "app/Options.h"

#include <charconv>
#include <cmath>
#include <sstream>

namespace app {

namespace {

bool ParseDouble(const std::string& text, double& out) {
  if (text.empty()) return false;
  std::size_t used = 0;
  try {
    out = std::stod(text, &used);
  } catch (...) {
    return false;
  }
  return used == text.size() && std::isfinite(out);
}

template <class Int>
bool ParseInt(const std::string& text, Int& out) {
  auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  return ec == std::errc() && ptr == text.data() + text.size();
}

bool ParseSize(const std::string& text, int& w, int& h) {
  auto x = text.find('x');
  if (x == std::string::npos) return false;
  return ParseInt(text.substr(0, x), w) && ParseInt(text.substr(x + 1), h) && w > 0 && h > 0 && w <= 16384 &&
         h <= 16384;
}

bool ParseSafeArea(const std::string& text, std::vector<float>& out) {
  std::stringstream ss(text);
  std::string part;
  out.clear();
  while (std::getline(ss, part, ',')) {
    double v;
    if (!ParseDouble(part, v) || v < 0) return false;
    out.push_back(static_cast<float>(v));
  }
  return out.size() == 4 && out[2] > 0 && out[3] > 0;
}

}  // namespace

std::string UsageText() {
  return "usage: ringguard [options]\n"
         "  --help                  show this help and exit\n"
         "  --version               show the version and exit\n"
         "  --fullscreen, --windowed  window mode (default windowed)\n"
         "  --headless              no window and no sound; fixed frame time\n"
         "  --offscreen             draw into an offscreen surface, silent, fixed frame time\n"
         "  --seconds S             stop after S seconds of game time\n"
         "  --seed N                seed of every random draw\n"
         "  --data-dir DIR          where settings and local services keep their files\n"
         "  --fps N                 frames per second of the fixed frame time (default 60)\n"
         "  --size WxH              screen size in pixels\n"
         "  --safe-area X,Y,W,H     safe area reported by the platform\n"
         "  --scene NAME            start at that scene (name or position)\n"
         "  --games-service local|offline\n"
         "  --ad-fill always|never  --ad-load-seconds S  --ad-watch-seconds S\n"
         "  --script FILE           timed input, one event per line ('-' reads standard input)\n"
         "  --autoplay              a built-in player plays through the real input path\n"
         "  --dump-state            print the state object as JSON at exit\n"
         "  --log-file FILE         write every log line to FILE too\n";
}

std::string VersionText() {
  return "ringguard 1.0.0";
}

bool ParseOptions(const std::vector<std::string>& args, Options& out, std::string& error) {
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    auto value = [&](std::string& v) {
      if (i + 1 >= args.size() || args[i + 1].empty()) {
        error = "option " + a + " needs a value";
        return false;
      }
      v = args[++i];
      return true;
    };
    std::string v;
    if (a == "--help" || a == "-h") {
      out.help = true;
    } else if (a == "--version") {
      out.version = true;
    } else if (a == "--headless") {
      out.mode = Mode::Headless;
    } else if (a == "--offscreen") {
      out.mode = Mode::Offscreen;
    } else if (a == "--fullscreen") {
      out.fullscreen = true;
    } else if (a == "--windowed") {
      out.fullscreen = false;
    } else if (a == "--autoplay") {
      out.autoplay = true;
    } else if (a == "--dump-state") {
      out.dumpState = true;
    } else if (a == "--seconds") {
      if (!value(v)) return false;
      if (!ParseDouble(v, out.seconds) || out.seconds < 0) {
        error = "invalid value for --seconds: '" + v + "' (expected a non-negative number)";
        return false;
      }
    } else if (a == "--seed") {
      if (!value(v)) return false;
      if (!ParseInt(v, out.seed)) {
        error = "invalid value for --seed: '" + v + "' (expected a whole number >= 0)";
        return false;
      }
      out.seedGiven = true;
    } else if (a == "--fps") {
      if (!value(v)) return false;
      if (!ParseInt(v, out.fps) || out.fps < 1 || out.fps > 1000) {
        error = "invalid value for --fps: '" + v + "' (expected 1 to 1000)";
        return false;
      }
    } else if (a == "--data-dir") {
      if (!value(out.dataDir)) return false;
    } else if (a == "--log-file") {
      if (!value(out.logFile)) return false;
    } else if (a == "--script") {
      if (!value(out.script)) return false;
    } else if (a == "--scene") {
      if (!value(out.scene)) return false;
    } else if (a == "--size") {
      if (!value(v)) return false;
      if (!ParseSize(v, out.width, out.height)) {
        error = "invalid value for --size: '" + v + "' (expected WxH, e.g. 1080x1920)";
        return false;
      }
    } else if (a == "--safe-area") {
      if (!value(v)) return false;
      std::vector<float> r;
      if (!ParseSafeArea(v, r)) {
        error = "invalid value for --safe-area: '" + v + "' (expected X,Y,W,H)";
        return false;
      }
      out.safeArea = r;
    } else if (a == "--games-service") {
      if (!value(v)) return false;
      if (v != "local" && v != "offline") {
        error = "invalid value for --games-service: '" + v + "' (expected local or offline)";
        return false;
      }
      out.gamesService = v;
    } else if (a == "--ad-fill") {
      if (!value(v)) return false;
      if (v != "always" && v != "never") {
        error = "invalid value for --ad-fill: '" + v + "' (expected always or never)";
        return false;
      }
      out.adFill = v;
    } else if (a == "--ad-load-seconds" || a == "--ad-watch-seconds") {
      if (!value(v)) return false;
      double d;
      if (!ParseDouble(v, d) || d < 0) {
        error = "invalid value for " + a + ": '" + v + "' (expected a non-negative number)";
        return false;
      }
      (a == "--ad-load-seconds" ? out.adLoadSeconds : out.adWatchSeconds) = d;
    } else {
      error = "unknown option: " + a;
      return false;
    }
  }
  return true;
}

}  // namespace app
