// The page's UI font is cut to the glyphs the game shows (tools/ui_font_subset.py). Every text that a
// label of the game holds, in every scene (hidden panels included), in the play messages and in whole
// seeded games of the built-in player, must be drawn by the cut font with glyphs of its own.
#include <SDL_ttf.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <map>
#include <set>
#include <string>

#include "app/AutoPlayer.h"
#include "engine/ui/Text.h"
#include "screens/UIManager.h"
#include "support/GameHarness.h"

namespace {

using testsupport::GameHarness;
using testsupport::HarnessOptions;

/// The code points of a UTF-8 text (a broken sequence counts as U+FFFD, which the check then reports).
std::set<std::uint32_t> CodePoints(const std::string& text) {
  std::set<std::uint32_t> out;
  for (std::size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    const int extra = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
    if (extra < 0 || i + static_cast<std::size_t>(extra) >= text.size()) {
      out.insert(0xFFFD);
      ++i;
      continue;
    }
    std::uint32_t cp = extra == 0 ? c : c & (0x3F >> extra);
    for (int k = 1; k <= extra; ++k) cp = cp << 6 | (static_cast<unsigned char>(text[i + k]) & 0x3F);
    out.insert(cp);
    i += static_cast<std::size_t>(extra) + 1;
  }
  return out;
}

/// Every character seen, with one text it was seen in.
using Seen = std::map<std::uint32_t, std::string>;

void Collect(GameHarness& h, Seen& seen) {
  for (engine::ui::Text* t : h.rt().FindObjectsOfType<engine::ui::Text>(true))
    for (std::uint32_t cp : CodePoints(t->text())) seen.emplace(cp, t->text());
}

TEST(UiFontTest, TheCutFontHasAGlyphForEveryTextTheGameShows) {
  ASSERT_TRUE(std::filesystem::exists(RG_UI_FONT_CUT)) << RG_UI_FONT_CUT;
  Seen seen;
  for (const char* scene : {"Intro", "Game", "Sandbox"}) {
    GameHarness h(HarnessOptions{.scene = scene});
    Collect(h, seen);
    h.RunSeconds(2);
    Collect(h, seen);
  }
  {
    GameHarness h(HarnessOptions{.scene = "Game"});
    const rg::UIManager& ui = *rg::UIManager::Instance;
    for (const std::string* message :
         {&ui.letsRoll, &ui.hereYouGo, &ui.score250, &ui.score500, &ui.score750, &ui.score1000, &ui.score1250,
          &ui.score1500, &ui.slow, &ui.bullet5, &ui.bullet4, &ui.bullet3, &ui.bullet2, &ui.slowBullet})
      for (std::uint32_t cp : CodePoints(*message)) seen.emplace(cp, *message);
  }
  // Whole games: scores, milestones, power-ups' messages, the game-over panel, the rate prompt.
  for (std::uint64_t seed : {11u, 12u, 13u}) {
    HarnessOptions o{.seed = seed, .scene = "Game"};
    o.afterInstall = [](engine::Runtime& rt) { rt.AddModule<rg::AutoPlayer>(); };
    GameHarness h(o);
    for (int i = 0; i < 90 * 6; ++i) {
      h.RunFrames(10);
      Collect(h, seen);
    }
  }
  ASSERT_GT(seen.size(), 60u) << "the texts were not found";

  ASSERT_TRUE(TTF_WasInit() || TTF_Init() == 0) << TTF_GetError();
  TTF_Font* cut = TTF_OpenFont(RG_UI_FONT_CUT, 24);
  ASSERT_NE(cut, nullptr) << TTF_GetError();
  std::string missing;
  for (const auto& [cp, text] : seen)
    if (cp != ' ' && !TTF_GlyphIsProvided32(cut, cp)) {
      char code[16];
      std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(cp));
      missing += std::string(code) + " in \"" + text + "\"; ";
    }
  TTF_CloseFont(cut);
  EXPECT_TRUE(missing.empty()) << "the cut font lacks: " << missing;
  // A cut that drops nothing would pass as well: it must be the cut one.
  EXPECT_LT(std::filesystem::file_size(RG_UI_FONT_CUT) * 4,
            std::filesystem::file_size("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"));
}

}  // namespace
