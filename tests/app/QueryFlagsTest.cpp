// The page's address as a command line: decoding, switches and valued flags, and the refusals, all
// through the command line's own parser.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/Options.h"
#include "app/QueryFlags.h"

namespace {

using Args = std::vector<std::string>;

TEST(QueryFlags, AddressesBecomeTheCommandLine) {
  struct Case {
    std::string query;
    Args args;
  };
  // Empty parts between two "&" are skipped, and a switch set to 0 adds no argument at all. Both
  // "+" and "%20" decode to a space, and "%2C" to a comma, so an encoded safe area arrives as one
  // value.
  const std::vector<Case> cases = {
      {"", {}},
      {"seed=3&autoplay=1&scene=Sandbox", {"--seed", "3", "--autoplay", "--scene", "Sandbox"}},
      {"autoplay", {"--autoplay"}},
      {"autoplay=true&&seed=7", {"--autoplay", "--seed", "7"}},
      {"autoplay=0", {}},
      {"scene=Game%20Scene", {"--scene", "Game Scene"}},
      {"scene=Game+Scene", {"--scene", "Game Scene"}},
      {"safe-area=0%2C80%2C1080%2C1760", {"--safe-area", "0,80,1080,1760"}},
      {"headless=1&seed=11&autoplay=1&seconds=120",
       {"--headless", "--seed", "11", "--autoplay", "--seconds", "120"}},
  };
  for (const Case& c : cases) {
    Args args;
    std::string error;
    EXPECT_TRUE(app::QueryToArguments(c.query, args, error)) << c.query << ": " << error;
    EXPECT_EQ(args, c.args) << c.query;
  }
  // What the address asks for is what the game gets.
  Args args;
  std::string error;
  // The lists above only show the conversion; here its output goes through the real parser, to
  // prove that the two agree on names and values.
  ASSERT_TRUE(app::QueryToArguments("seed=3&autoplay=1&scene=Sandbox", args, error));
  app::Options options;
  ASSERT_TRUE(app::ParseOptions(args, options, error)) << error;
  EXPECT_TRUE(options.seedGiven);
  EXPECT_EQ(options.seed, 3u);
  EXPECT_TRUE(options.autoplay);
  EXPECT_EQ(options.scene, "Sandbox");
}

TEST(QueryFlags, NamesThatAreNoFlagAreLeftOutAndListed) {
  struct Case {
    std::string query;
    Args args, ignored;
  };
  // Ignored names are listed in address order, without their values and as typed, so
  // "--utm_medium" keeps its dashes. A bare name such as "gclid" is listed too.
  const std::vector<Case> cases = {
      {"utm_source=news&seed=3", {"--seed", "3"}, {"utm_source"}},
      {"fbclid=IwAR0x&autoplay=1&gclid", {"--autoplay"}, {"fbclid", "gclid"}},
      {"bogus=1", {}, {"bogus"}},
      {"--utm_medium=x", {}, {"--utm_medium"}},
      {"scene=game&ref=share", {"--scene", "game"}, {"ref"}},
  };
  for (const Case& c : cases) {
    Args args, ignored;
    std::string error;
    ASSERT_TRUE(app::QueryToArguments(c.query, args, error, &ignored)) << c.query << ": " << error;
    EXPECT_EQ(args, c.args) << c.query;
    EXPECT_EQ(ignored, c.ignored) << c.query;
    app::Options options;
    // The parser refuses unknown flags, so this would fail if an ignored name were still among the
    // arguments.
    EXPECT_TRUE(app::ParseOptions(args, options, error)) << c.query << ": " << error;
  }
  // A known flag's bad value still stops the start, whatever else the address carries.
  Args args, ignored;
  std::string error;
  // The conversion succeeds because it does not judge values: "abc" is passed on after --seed, and
  // the parser refuses it.
  ASSERT_TRUE(app::QueryToArguments("utm_source=x&seed=abc", args, error, &ignored));
  app::Options options;
  EXPECT_FALSE(app::ParseOptions(args, options, error));
  EXPECT_NE(error.find("--seed"), std::string::npos) << error;
}

TEST(QueryFlags, BadAddressesGetAClearMessage) {
  struct Case {
    std::string query;
    std::string inMessage;
    bool refusedBeforeParsing;  // false: QueryToArguments passes it on and the parser refuses it
  };
  // A bare "seed" passes the conversion and fails in the parser for lack of a value. "%zz" has no
  // hex digits and "%4" has one too few, so neither can be decoded.
  const std::vector<Case> cases = {
      {"seed=abc", "--seed", false},
      {"seed", "--seed", false},
      {"offscreen=1", "not available in the browser", true},
      {"data-dir=/tmp", "not available in the browser", true},
      {"autoplay=maybe", "takes no value", true},
      {"scene=%zz", "malformed escape", true},
      {"scene=%4", "malformed escape", true},
  };
  for (const Case& c : cases) {
    Args args;
    std::string error;
    const bool converted = app::QueryToArguments(c.query, args, error);
    EXPECT_EQ(converted, !c.refusedBeforeParsing) << c.query;
    // Parsing only after a successful conversion keeps error holding the message of the stage that
    // refused, which the last check then reads.
    if (converted) {
      app::Options options;
      EXPECT_FALSE(app::ParseOptions(args, options, error)) << c.query;
    }
    EXPECT_NE(error.find(c.inMessage), std::string::npos) << c.query << ": " << error;
  }
}

}  // namespace
