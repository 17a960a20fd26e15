// The flag parser on any argument vector (the input split at NUL bytes): it accepts only values
// within the bounds it documents, refuses everything else with one line naming what is wrong, and
// suggests only flags that exist.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "app/Options.h"
#include "fuzz/FuzzCheck.h"

namespace {

// An exact search through the flag table; a prefix or a near miss does not count as known.
bool Known(const std::string& name) {
  for (const auto& f : app::Flags())
    if (f.name == name) return true;
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<std::string> args(1);
  // Each NUL opens a new argument: the bytes a, NUL, b give "a" and "b", and a trailing NUL adds
  // an empty one. The loop ends once the 64th NUL has opened a 65th argument, which therefore
  // stays empty; the rest of the input is ignored.
  for (std::size_t i = 0; i < size && args.size() <= 64; ++i) {
    if (data[i] == 0)
      args.emplace_back();
    else
      args.back() += static_cast<char>(data[i]);
  }
  // Empty input stands for no arguments at all, not for one empty argument.
  if (size == 0) args.clear();

  app::Options o;
  std::string error;
  const bool ok = app::ParseOptions(args, o, error);
  if (ok) {
    RG_FUZZ_CHECK(error.empty(), "no error on success");
    RG_FUZZ_CHECK(o.seconds == -1 || (o.seconds >= 0 && o.seconds <= app::kMaxSeconds), "--seconds bounds");
    RG_FUZZ_CHECK(o.fps >= app::kMinFps && o.fps <= app::kMaxFps, "--fps bounds");
    // The sides are zero together or not at all; zero selects the mode's default below.
    RG_FUZZ_CHECK((o.width == 0 && o.height == 0) || (o.width >= app::kMinSide && o.width <= app::kMaxSide &&
                                                      o.height >= app::kMinSide && o.height <= app::kMaxSide),
                  "--size bounds");
    RG_FUZZ_CHECK(o.adLoadSeconds >= 0 && o.adLoadSeconds <= app::kMaxAdSeconds, "--ad-load-seconds bounds");
    RG_FUZZ_CHECK(o.adWatchSeconds >= 0 && o.adWatchSeconds <= app::kMaxAdSeconds,
                  "--ad-watch-seconds bounds");
    RG_FUZZ_CHECK(o.gamesService == "local" || o.gamesService == "offline", "--games-service choices");
    RG_FUZZ_CHECK(o.adFill == "always" || o.adFill == "never", "--ad-fill choices");
    RG_FUZZ_CHECK(o.dataDir.size() <= app::kMaxPathBytes && o.logFile.size() <= app::kMaxPathBytes &&
                      o.script.size() <= app::kMaxPathBytes && o.scene.size() <= app::kMaxSceneBytes,
                  "text bounds");
    if (o.safeArea) {
      const auto& r = *o.safeArea;
      const bool headless = o.mode == app::Mode::Headless;
      // The area is measured against the screen of this run: the given side, else the default of
      // its mode.
      const float w = o.width ? o.width : headless ? app::kHeadlessWidth : app::kWindowWidth;
      const float h = o.height ? o.height : headless ? app::kHeadlessHeight : app::kWindowHeight;
      // The size test comes first because the indexing needs four elements: x, y, width, height.
      // Touching the edge is allowed: 10 + 90 fits a width of 100.
      RG_FUZZ_CHECK(r.size() == 4 && r[0] >= 0 && r[1] >= 0 && r[2] > 0 && r[3] > 0 && r[0] + r[2] <= w &&
                        r[1] + r[3] <= h,
                    "--safe-area inside the screen");
    }
    // Parsing is a plain function: the same vector reads the same again.
    app::Options again;
    std::string error2;
    RG_FUZZ_CHECK(app::ParseOptions(args, again, error2) && again == o, "parsing is repeatable");
  } else {
    RG_FUZZ_CHECK(!error.empty() && error.find('\n') == std::string::npos, "one line of error");
    // Searching backwards from position 0 can match only at the start, so these are prefix tests.
    RG_FUZZ_CHECK(error.rfind("unknown option: ", 0) == 0 || error.rfind("option ", 0) == 0 ||
                      error.rfind("invalid value for ", 0) == 0,
                  "the error names the flag");
  }
  // Runs after success and refusal alike; an empty result means no suggestion.
  for (const auto& a : args) {
    const std::string near = app::NearestFlag(a);
    RG_FUZZ_CHECK(near.empty() || Known(near), "a suggestion is a known flag");
  }
  return 0;
}
