// The foundation's toolbox and log reached from the running game scene: its labels and log lines show
// numbers and objects the way a player or a maintainer reads them.
#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "engine/GameObject.h"
#include "engine/ui/Text.h"
#include "foundation/APIManager.h"
#include "foundation/NumberText.h"
#include "foundation/Utility.h"
#include "game/GameManager.h"
#include "support/ScenarioSteps.h"

namespace {

using testsupport::GameHarness;
using testsupport::TextOf;

TEST(NumberText, WholeNumbersReadWholeAndOthersShortest) {
  struct Case {
    double value;
    bool asFloat;
    std::string text;
  } const cases[] = {
      {5, true, "5"},
      {1e6, true, "1000000"},
      {16777216, true, "16777216"},
      {1e30, true, "1000000015047466219876688855040"},
      {3e9, false, "3000000000"},
      {-250000000, false, "-250000000"},
      {-0.0, true, "0"},
      {2.5, true, "2.5"},
      {0.1, true, "0.1"},
      {0.1, false, "0.1"},
      {-3.75, false, "-3.75"},
      {std::numeric_limits<double>::infinity(), false, "Infinity"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(c.asFloat ? rg::FloatText(static_cast<float>(c.value)) : rg::FloatText(c.value), c.text);
  }
}

/// An armed game scene with the toolbox made, as a screen that uses it would make it.
struct ToolboxInPlay : ::testing::Test {
  GameHarness h{{.prefs = {{"Instrution", 1}}}};
  rg::GameManager& Armed() {
    h.RunFrames(2);
    h.Click("btnStart");
    return *rg::GameManager::Instance;
  }
};

TEST_F(ToolboxInPlay, TimerLabelsShowLargeCountsAsWholeNumbers) {
  rg::GameManager& gm = Armed();
  rg::Utility* utility = rg::Utility::Instance();
  ASSERT_NE(utility, nullptr);
  gm.txtTimer->gameObject().SetActive(true);
  utility->StartCountdownTimer(*gm.txtTimer, 1000000);
  utility->StartTimer(*gm.txtScore, 20000000);
  EXPECT_EQ(TextOf(h, "txtTimer"), "1000000");
  EXPECT_EQ(TextOf(h, "txtScore"), "1");
  h.RunSeconds(1.05);
  EXPECT_EQ(TextOf(h, "txtTimer"), "999999");
  EXPECT_EQ(TextOf(h, "txtScore"), "2");
}

TEST_F(ToolboxInPlay, LoggedObjectsReadAsTheirNamesAndMissingOnesAsNull) {
  rg::GameManager& gm = Armed();
  rg::APIManager* api = h.rt().FindObjectOfType<rg::APIManager>();  // the game scene's own
  ASSERT_NE(api, nullptr);
  engine::Ref<engine::GameObject> gone = gm.gameEndEffect;
  engine::Destroy(*gone);
  h.RunFrames(1);
  ASSERT_FALSE(gone);

  const engine::GameObject* none = nullptr;
  api->Log(&gm.gameObject());
  api->Log(&gm);
  api->Log(gm.center);
  api->Log(none);
  api->Log(gone);
  const std::vector<std::string> lines = h.LogLines();
  const std::vector<std::string> tail(lines.end() - 5, lines.end());
  EXPECT_EQ(tail,
            (std::vector<std::string>{"gameManager", "gameManager (GameManager)", "Center", "null", "null"}));
}

}  // namespace
