/*
 * Writes what the leaderboard, achievements and display-name screens hold into the JSON state
 * object, which StateObject in StateDump.cpp passes in as its last step. AddServiceScreensState
 * looks each screen up in the runtime and hands it to one reader, which turns its phase, message
 * and contents into a JSON object. Nothing is kept between calls, so a dump shows the screens as
 * they are at that moment. Each key is written even when its screen is not found, as null, so a
 * reader can tell a missing screen from a closed one.
 */
#include "app/ServiceScreensState.h"

#include "engine/ui/TextField.h"
#include "screens/AchievementsScreen.h"
#include "screens/BoardsScreen.h"
#include "screens/DisplayNamePanel.h"

namespace rg {

namespace {

const char* SpanName(platform::LeaderboardTimeSpan span) {
  switch (span) {
    case platform::LeaderboardTimeSpan::Daily:
      return "daily";
    case platform::LeaderboardTimeSpan::Weekly:
      return "weekly";
    case platform::LeaderboardTimeSpan::AllTime:
      return "allTime";
  }
  // Reached only by a value outside the three cases, so that the function still returns a string.
  return "allTime";
}

nlohmann::json Boards(const BoardsScreen& b) {
  // Indexed by the level itself, which must therefore stay within 0 to 2; level 1 gives "medium".
  constexpr const char* kLevels[] = {"easy", "medium", "hard"};
  nlohmann::json rows = nlohmann::json::array();
  for (const BoardRow& r : b.rows())
    rows.push_back({{"rank", r.rank},
                    {"name", r.name},
                    {"score", r.score},
                    {"mine", r.mine},
                    {"gapBefore", r.gapBefore}});
  // A negative index means no row to highlight and goes out as null; 0 is a real answer, the first
  // row.
  const int mine = MineIndex(b.rows());
  return {{"open", b.IsOpen()},
          {"board", b.BoardId()},
          {"level", kLevels[b.level()]},
          {"span", SpanName(BoardsScreen::kSpans[static_cast<std::size_t>(b.span())])},
          {"status", PhaseName(b.phase())},
          {"message", b.message()},
          {"rows", rows},
          {"highlighted", mine >= 0 ? nlohmann::json(mine) : nlohmann::json(nullptr)}};
}

nlohmann::json Achievements(const AchievementsScreen& a) {
  nlohmann::json rows = nlohmann::json::array();
  for (const AchievementRow& r : a.rows())
    rows.push_back({{"title", r.title},
                    {"unlocked", r.unlocked},
                    {"unlockedOn", r.unlockedOn},
                    {"share", r.share},
                    {"detail", r.detail}});
  return {{"open", a.IsOpen()}, {"status", PhaseName(a.phase())}, {"message", a.message()}, {"rows", rows}};
}

nlohmann::json DisplayName(const DisplayNamePanel& d) {
  // The reference may be empty; the text is then "", the caret 0 and editing false.
  const engine::ui::TextField* field = d.fieldName.Get();
  return {{"open", d.IsOpen()},
          {"status", PhaseName(d.phase())},
          {"message", d.message()},
          {"text", field ? field->text() : std::string()},
          {"caret", field ? field->caret() : 0},
          {"editing", field && field->editing()}};
}

}  // namespace

void AddServiceScreensState(engine::Runtime& runtime, nlohmann::json& s) {
  // The true argument lets the search find inactive objects too, as SceneController in
  // StateDump.cpp needs for the menu.
  const BoardsScreen* boards = runtime.FindObjectOfType<BoardsScreen>(true);
  const AchievementsScreen* achievements = runtime.FindObjectOfType<AchievementsScreen>(true);
  const DisplayNamePanel* name = runtime.FindObjectOfType<DisplayNamePanel>(true);
  s["boards"] = boards ? Boards(*boards) : nlohmann::json(nullptr);
  s["achievements"] = achievements ? Achievements(*achievements) : nlohmann::json(nullptr);
  s["displayName"] = name ? DisplayName(*name) : nlohmann::json(nullptr);
}

}  // namespace rg
