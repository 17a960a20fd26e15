// The command line as the app reads it: the bounds of every flag, both spellings of a value, the
// nearest-flag suggestion, and --help and the man page made from one table.
#include "app/Options.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace {

using app::Options;

// One command line and the verdict expected of it. The loop below reads the flag of a refused case
// at size() - 2, so such a case needs at least two arguments; with fewer, the index would wrap
// around.
struct Case {
  std::vector<std::string> args;
  bool ok;
  // Left null, it is skipped: an accepted case without a check, such as the https address, only
  // shows that parsing succeeds.
  std::function<bool(const Options&)> check = nullptr;  // for a taken value: what it set
};

// Gives the failure trace the line as typed: {"--fps", "30"} becomes "--fps 30".
std::string Join(const std::vector<std::string>& args) {
  std::string out;
  for (const auto& a : args) out += (out.empty() ? "" : " ") + a;
  return out;
}

TEST(Options, EveryFlagTakesItsBoundsAndRefusesWhatLiesOutside) {
  // Each pair straddles a length limit: 4095 characters are taken for a path and 4096 refused, 64
  // for a scene name and 65 refused. The lambdas in the table capture these strings by reference,
  // so they must be declared before it and outlive it.
  const std::string path4095(4095, 'p'), path4096(4096, 'p');
  const std::string scene64(64, 's'), scene65(65, 's');
  // The bounds of --safe-area depend on the rest of the line: 1080x1920 with --headless, 540x960
  // without, or whatever --size gives. The area is x, y, width, height, so 0,1,1080,1920 is
  // refused because 1 + 1920 passes the bottom edge at 1920. One accepted case puts --size after
  // --safe-area, so the area can only be judged once the whole line has been read.
  const std::vector<Case> cases = {
      // --seconds: decimal, 0 to a week
      {{"--seconds", "0"}, true, [](const Options& o) { return o.seconds == 0; }},
      {{"--seconds", "604800"}, true, [](const Options& o) { return o.seconds == 604800; }},
      {{"--seconds", "2.5"}, true, [](const Options& o) { return o.seconds == 2.5; }},
      {{"--seconds", ".5"}, true, [](const Options& o) { return o.seconds == 0.5; }},
      {{"--seconds", "604800.01"}, false},
      {{"--seconds", "-1"}, false},
      {{"--seconds", "0x10"}, false},
      {{"--seconds", "1e3"}, false},
      {{"--seconds", "inf"}, false},
      {{"--seconds", "nan"}, false},
      {{"--seconds", "+5"}, false},
      {{"--seconds", "1.2.3"}, false},
      {{"--seconds", "."}, false},
      // --seed: the whole 64-bit range, decimal
      {{"--seed", "0"}, true, [](const Options& o) { return o.seed == 0 && o.seedGiven; }},
      {{"--seed", "18446744073709551615"}, true, [](const Options& o) { return o.seed == UINT64_MAX; }},
      {{"--seed", "18446744073709551616"}, false},
      {{"--seed", "-1"}, false},
      {{"--seed", "0x10"}, false},
      {{"--seed", "7.0"}, false},
      // --games-server: an http or https address with a host
      {{"--games-server", "http://127.0.0.1:8080"},
       true,
       [](const Options& o) { return o.gamesServer == "http://127.0.0.1:8080"; }},
      {{"--games-server", "https://games.example.org/base"}, true},
      {{"--games-server", "ftp://games.example.org"}, false},
      {{"--games-server", "http://"}, false},
      {{"--games-server", "http:///path"}, false},
      {{"--games-server", "http://a b"}, false},
      {{"--games-server", "http://host/?x=1"}, false},
      {{"--games-server", "https://" + std::string(2041, 'h')}, false},
      // --fps: 1 to 1000
      {{"--fps", "1"}, true, [](const Options& o) { return o.fps == 1; }},
      {{"--fps", "1000"}, true, [](const Options& o) { return o.fps == 1000; }},
      {{"--fps", "0"}, false},
      {{"--fps", "1001"}, false},
      {{"--fps", "99999999999"}, false},
      {{"--fps", "abc"}, false},
      // --size: each side 64 to 4096
      {{"--size", "64x64"}, true, [](const Options& o) { return o.width == 64 && o.height == 64; }},
      {{"--size", "4096x4096"}, true, [](const Options& o) { return o.width == 4096 && o.height == 4096; }},
      {{"--size", "63x100"}, false},
      {{"--size", "100x4097"}, false},
      {{"--size", "16384x16384"}, false},
      {{"--size", "0x100"}, false},
      {{"--size", "1080X1920"}, false},
      {{"--size", "1080x"}, false},
      {{"--size", "-64x64"}, false},
      {{"--size", "1080x1920x3"}, false},
      // --safe-area: inside the run's screen
      {{"--headless", "--safe-area", "0,0,1080,1920"},
       true,
       [](const Options& o) { return o.safeArea.has_value(); }},
      {{"--headless", "--safe-area", "0,0,1081,1920"}, false},
      {{"--headless", "--safe-area", "0,1,1080,1920"}, false},
      {{"--safe-area", "0,0,540,960"}, true, [](const Options& o) { return o.safeArea->at(3) == 960; }},
      {{"--safe-area", "0,0,541,960"}, false},
      {{"--safe-area", "0,0,2000,3000", "--size", "2000x3000"},
       true,
       [](const Options& o) { return o.safeArea->at(2) == 2000; }},
      {{"--safe-area", "0.5,80,100,200.25"},
       true,
       [](const Options& o) { return o.safeArea->at(3) == 200.25f; }},
      {{"--safe-area", "0,0,0,10"}, false},
      {{"--safe-area", "-1,0,10,10"}, false},
      {{"--safe-area", "1,2,3"}, false},
      {{"--safe-area", "1,2,3,4,5"}, false},
      {{"--safe-area", "1,2,,4"}, false},
      // simulated adverts: 0 to an hour
      {{"--ad-load-seconds", "3600"}, true, [](const Options& o) { return o.adLoadSeconds == 3600; }},
      {{"--ad-load-seconds", "3600.5"}, false},
      {{"--ad-watch-seconds", "0"}, true, [](const Options& o) { return o.adWatchSeconds == 0; }},
      {{"--ad-watch-seconds", "0x1"}, false},
      {{"--ad-fill", "never"}, true, [](const Options& o) { return o.adFill == "never"; }},
      {{"--ad-fill", "sometimes"}, false},
      {{"--games-service", "offline"}, true, [](const Options& o) { return o.gamesService == "offline"; }},
      {{"--games-service", "Local"}, false},
      // names and paths
      {{"--scene", scene64}, true, [&](const Options& o) { return o.scene == scene64; }},
      {{"--scene", scene65}, false},
      {{"--data-dir", path4095}, true, [&](const Options& o) { return o.dataDir == path4095; }},
      {{"--data-dir", path4096}, false},
      {{"--log-file", path4096}, false},
      {{"--frame-times", "/tmp/f"}, true, [](const Options& o) { return o.frameTimes == "/tmp/f"; }},
      {{"--frame-times", path4096}, false},
      {{"--script", "-"}, true, [](const Options& o) { return o.script == "-"; }},
      {{"--script", path4096}, false},
      {{"--replay", "best.rgr"}, true, [](const Options& o) { return o.replay == "best.rgr"; }},
      {{"--replay", path4096}, false},
  };
  std::set<std::string> refused;  // flags with a refused case in the table
  for (const Case& c : cases) {
    SCOPED_TRACE(Join(c.args));
    // Filled from what the table expects, not from what the parser did. For {"--headless",
    // "--safe-area", "0,0,1081,1920"} the index is 3 - 2 = 1, which picks --safe-area and not the
    // flag that merely sets the scene for it.
    if (!c.ok) refused.insert(c.args[c.args.size() - 2]);
    Options o;
    std::string error;
    const bool ok = app::ParseOptions(c.args, o, error);
    EXPECT_EQ(ok, c.ok) << error;
    // If a line that should be taken is refused, the comparison above has already reported it with
    // the parser's message; looking at the fields as well would only add a misleading second
    // failure.
    if (ok && c.check) {
      EXPECT_TRUE(c.check(o));
    }
    if (!c.ok) {
      // The refusal names the flag, quotes the value and says what is taken.
      const std::string& flag = c.args[c.args.size() - 2];  // every refused case ends FLAG VALUE
      // The colon and space after the name make sure that the whole flag is named, not a longer
      // one that begins the same way.
      EXPECT_NE(error.find("invalid value for " + flag + ": "), std::string::npos) << error;
      EXPECT_NE(error.find("expected"), std::string::npos) << error;
    }
  }
  // A flag added to the table without a case here fails, so that its bounds are tested too.
  for (const auto& f : app::Flags()) {
    // Switches take no value, so they have no bounds to cross. One refused value is enough for any
    // other flag; accepted cases alone do not count.
    if (f.kind != app::FlagKind::Switch) {
      EXPECT_TRUE(refused.count(std::string(f.name))) << f.name;
    }
  }
}

// The loop runs over the parser's own flag table and looks up samples by name, so a new valued
// flag without a sample fails here. The count at the end catches the reverse, a sample that no
// flag uses.
TEST(Options, AValueAfterAnEqualsSignMeansTheSameAsTheNextArgument) {
  // One good value for every flag that takes one; switches refuse "=value".
  const std::vector<std::pair<std::string, std::string>> values = {
      {"--size", "720x1280"},
      {"--safe-area", "0,10,500,900"},
      {"--fps", "30"},
      {"--seconds", "1.5"},
      {"--seed", "42"},
      {"--scene", "game"},
      {"--data-dir", "/tmp/d"},
      {"--games-service", "offline"},
      {"--games-server", "http://127.0.0.1:8080"},
      {"--ad-fill", "never"},
      {"--ad-load-seconds", "0"},
      {"--ad-watch-seconds", "9.5"},
      {"--script", "-"},
      {"--log-file", "/tmp/l"},
      {"--frame-times", "/tmp/f"},
      {"--replay", "/tmp/r.rgr"},
  };
  std::size_t valued = 0;
  for (const auto& f : app::Flags()) {
    SCOPED_TRACE(std::string(f.name));
    Options spaced, joined;
    std::string e1, e2;
    if (f.kind == app::FlagKind::Switch) {
      EXPECT_FALSE(app::ParseOptions({std::string(f.name) + "=1"}, joined, e2));
      EXPECT_EQ(e2, "option " + std::string(f.name) + " takes no value");
      continue;
    }
    ++valued;
    auto it = std::find_if(values.begin(), values.end(), [&](const auto& p) { return p.first == f.name; });
    // This has to be an ASSERT: it leaves the test before the lines below dereference the end
    // iterator.
    ASSERT_NE(it, values.end()) << "no sample value for this flag";
    ASSERT_TRUE(app::ParseOptions({it->first, it->second}, spaced, e1)) << e1;
    ASSERT_TRUE(app::ParseOptions({it->first + "=" + it->second}, joined, e2)) << e2;
    EXPECT_EQ(spaced, joined);
    // Two parses that both dropped the value would still be equal, so the result must also differ
    // from the defaults. A sample must therefore never be its flag's default value.
    EXPECT_NE(spaced, Options{});
    // An empty value after the equals sign counts as a missing one, with the same message as a
    // flag at the end of the line, and not as an invalid value. What is left in joined no longer
    // matters here, as the comparison is done.
    EXPECT_FALSE(app::ParseOptions({it->first + "="}, joined, e2));
    EXPECT_EQ(e2, "option " + it->first + " needs a value");
  }
  // Every valued flag has found a sample by now, so a difference means a sample listed twice or
  // one whose flag is gone or has become a switch.
  EXPECT_EQ(valued, values.size());

  // Only the first "=" splits; a value may start with "--" only after "=".
  Options o;
  std::string error;
  ASSERT_TRUE(app::ParseOptions({"--data-dir=--odd=name"}, o, error)) << error;
  EXPECT_EQ(o.dataDir, "--odd=name");
  // As a separate argument, a text starting with "--" is read as the next flag, so a forgotten
  // value is reported instead of swallowing --headless. A single dash does get through: the table
  // above has "-1" refused as an invalid value and "-" taken as a script.
  EXPECT_FALSE(app::ParseOptions({"--data-dir", "--headless"}, o, error));
  EXPECT_EQ(error, "option --data-dir needs a value");
  EXPECT_FALSE(app::ParseOptions({"--seconds"}, o, error));
  EXPECT_EQ(error, "option --seconds needs a value");
}

TEST(Options, ARefusalIsOneLineWithControlBytesShownAndLongValuesCut) {
  Options o;
  std::string error;
  EXPECT_FALSE(app::ParseOptions({"--bo\ngus\x1b[2J"}, o, error));
  // The newline and the escape byte each become four visible characters, \x0a and \x1b, so the
  // message stays on one line and sends no control sequence to a terminal.
  EXPECT_EQ(error, "unknown option: --bo\\x0agus\\x1b[2J");
  EXPECT_FALSE(app::ParseOptions({"--seed", std::string(100, '9')}, o, error));
  // Of the 100 digits the first 64 are quoted, and the three dots stand inside the quotes.
  EXPECT_EQ(error, "invalid value for --seed: '" + std::string(64, '9') +
                       "...'; expected a whole number from 0 to 18446744073709551615");
}

TEST(Options, TheLastOfARepeatedFlagWinsAndSwitchesSetTheirMode) {
  Options o;
  std::string error;
  // Flags that share a field are given in pairs, so that the later one has something to override:
  // 30 then 90, --offscreen then --headless, --fullscreen then --windowed. --version comes after
  // -h to show that asking for help does not end the reading.
  ASSERT_TRUE(app::ParseOptions({"--fps", "30", "--fps=90", "--offscreen", "--headless", "--fullscreen",
                                 "--windowed", "--autoplay", "--dump-state", "-h", "--version"},
                                o, error));
  EXPECT_EQ(o.fps, 90);
  EXPECT_EQ(o.mode, app::Mode::Headless);
  EXPECT_FALSE(o.fullscreen);
  EXPECT_TRUE(o.autoplay && o.dumpState && o.help && o.version);
}

TEST(Options, AnUnknownFlagSuggestsTheNearestKnownOne) {
  // An empty second text means that no flag is near enough to suggest. A prefix outweighs spelling
  // distance: "--sec" is two edits from --seed and four from --seconds, yet --seconds is expected.
  // "--ad" begins three flags and gets no suggestion. Anything from the equals sign on is left out
  // of the comparison, as in "--ad-load=3".
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"--secnds", "--seconds"},
      {"--sede", "--seed"},
      {"--fullscren", "--fullscreen"},
      {"--sec", "--seconds"},
      {"-seed", "--seed"},
      {"seed", "--seed"},
      {"--SEED", "--seed"},
      {"--dump_state", "--dump-state"},
      {"--ad-load=3", "--ad-load-seconds"},
      {"--window", "--windowed"},
      {"--datadir=x", "--data-dir"},
      {"--bogus", ""},
      {"--xyzzy", ""},
      {"--", ""},
      {"--ad", ""},
      {"verbose", ""},
      {std::string(300, 'x'), ""},
  };
  for (const auto& [typed, nearest] : cases) {
    SCOPED_TRACE(typed);
    EXPECT_EQ(app::NearestFlag(typed), nearest);
    Options o;
    std::string error;
    EXPECT_FALSE(app::ParseOptions({typed}, o, error));
    // Repeats the parser's cut for the expected text: the 300 x's appear as 64 and three dots. The
    // length counts the whole argument, with any "=value" part.
    const std::string shown = typed.size() > 64 ? typed.substr(0, 64) + "..." : typed;
    EXPECT_EQ(error,
              "unknown option: " + shown + (nearest.empty() ? "" : " (did you mean " + nearest + "?)"));
  }
}

// Every flag of the table is in --help and in the man page with its default and its bounds, and the
// man page has the sections a reader looks for.
TEST(Options, HelpAndManPageDescribeEveryFlag) {
  const std::string help = app::UsageText();
  const std::string man = app::ManPageText();
  // The man page writes each hyphen as \-, since roff may set a bare one as a typographic hyphen.
  // "--ad-fill" must therefore be searched for as "\-\-ad\-fill".
  auto roff = [](std::string_view s) {
    std::string out;
    for (char c : s) out += c == '-' ? std::string("\\-") : std::string(1, c);
    return out;
  };
  for (const auto& f : app::Flags()) {
    SCOPED_TRACE(std::string(f.name));
    // The space before the name and the character after it keep a flag from being found inside a
    // longer one. A newline must follow a flag without a value, a space one that has a value.
    EXPECT_NE(help.find(" " + std::string(f.name) + (f.value.empty() ? "\n" : " ")), std::string::npos);
    EXPECT_NE(man.find("\\fB" + roff(f.name) + "\\fR"), std::string::npos);
    for (std::string_view part : {f.fallback, f.bounds}) {
      // Searching for an empty text always succeeds, so it would prove nothing.
      if (part.empty()) continue;
      // help wraps its lines; compare with the breaks made spaces
      std::string flat = help;
      // The pattern is a newline and six spaces, seven characters in all. Each pass removes one
      // newline, so the loop ends.
      for (std::size_t i; (i = flat.find("\n      ")) != std::string::npos;) flat.replace(i, 7, " ");
      EXPECT_NE(flat.find(std::string(part)), std::string::npos) << part;
      EXPECT_NE(man.find(roff(part)), std::string::npos) << part;
    }
    // Keeps the table consistent: bounds and a value text are present exactly when the flag is not
    // a switch.
    EXPECT_EQ(f.kind == app::FlagKind::Switch, f.bounds.empty());
    EXPECT_EQ(f.kind == app::FlagKind::Switch, f.value.empty());
  }
  for (const char* section : {".SH NAME\n", ".SH SYNOPSIS\n", ".SH DESCRIPTION\n", ".SH OPTIONS\n",
                              ".SH FILES\n", ".SH EXIT STATUS\n", ".SH EXAMPLES\n"})
    EXPECT_NE(man.find(section), std::string::npos) << section;
  // The newline in front means that the title line may not be the first line of the page.
  EXPECT_NE(man.find("\n.TH RINGGUARD 6 "), std::string::npos);
  // Skips "ringguard ", nine letters and a space. On a text shorter than ten characters substr
  // would throw.
  EXPECT_NE(help.find(app::VersionText().substr(10)), std::string::npos);  // the version number
  // Searching backwards from position 0 can only match at the very start, so this tests the
  // prefix.
  EXPECT_EQ(app::VersionText().rfind("ringguard ", 0), 0u);
}

}  // namespace
