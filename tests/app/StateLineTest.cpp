// The state object as `dump` and `--dump-state` print it: one line of JSON whatever the game holds,
// a damaged store's key that is no UTF-8 text included.
#include <gtest/gtest.h>

#include <string>

#include "app/StateDump.h"
#include "engine/PrintableText.h"
#include "engine/automation/StateDump.h"
#include "support/GameHarness.h"

namespace {

TEST(StateLine, AStoredKeyThatIsNoTextStillGivesOneLineOfJson) {
  const std::string key = "\xff\x1b[2J\xc3key";
  testsupport::GameHarness game({.prefs = {{key, 7}}});
  game.RunFrames(2);
  const std::string line = engine::automation::StateLine(rg::StateObject(game.rt()));
  EXPECT_EQ(engine::PrintableText(line), line) << "printable UTF-8, no control byte, one line";
  const nlohmann::json state = nlohmann::json::parse(line);
  EXPECT_EQ(state.at("prefs").at("\xef\xbf\xbd\x1b[2J\xef\xbf\xbdkey").get<int>(), 7);
}

}  // namespace
