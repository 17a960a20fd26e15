// The state object's "rects": where each reported object is on the screen, so that a test (or the
// browser's) touches a button where the player would. A tap at a rectangle's centre reaches that
// button, on the reference screen and on a narrower one.
#include <gtest/gtest.h>

#include <string>

#include "support/GameHarness.h"

namespace {

struct Centre {
  float x, y;
};

Centre CentreOf(const nlohmann::json& state, const std::string& name) {
  const auto& r = state.at("rects").at(name);
  return {r[0].get<float>() + r[2].get<float>() / 2, r[1].get<float>() + r[3].get<float>() / 2};
}

TEST(StateRects, ATapAtARectanglesCentreReachesThatButton) {
  for (const auto& [w, h] : {std::pair{1080, 1920}, std::pair{720, 1600}}) {
    testsupport::GameHarness game({.width = w, .height = h});
    game.RunSeconds(0.5);
    nlohmann::json s = game.State();
    ASSERT_TRUE(s.at("active").at("panelInstrution").get<bool>());
    // On the reference screen the menu panel fills it exactly.
    if (w == 1080) {
      const auto& panel = s["rects"]["panelMenu"];
      EXPECT_NEAR(panel[0].get<float>(), 0.0f, 1.0f);
      EXPECT_NEAR(panel[1].get<float>(), 0.0f, 1.0f);
      EXPECT_NEAR(panel[2].get<float>(), 1080.0f, 1.0f);
      EXPECT_NEAR(panel[3].get<float>(), 1920.0f, 1.0f);
    }

    const Centre close = CentreOf(s, "btnCloseInstruction");
    game.Tap(close.x, close.y);
    game.RunSeconds(0.5);
    s = game.State();
    EXPECT_FALSE(s["active"]["panelInstrution"].get<bool>()) << w << "x" << h;

    const Centre start = CentreOf(s, "btnStart");
    game.Tap(start.x, start.y);
    game.RunSeconds(0.5);
    EXPECT_EQ(game.State()["state"], "Armed") << w << "x" << h;
  }
}

}  // namespace
