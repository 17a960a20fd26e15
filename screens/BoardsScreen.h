#pragma once
/// The leaderboard screen, drawn by the game: the three levels and three spans to choose from, the top
/// rows with display names and scores, the player's own row highlighted with their rank, and the rows
/// around the player when they are outside the top (BoardRows.h chooses them).
///
/// Each choice loads two pages from the games service, the top page and the page around the player,
/// and shows the rows once both have answered. Until then the screen says it is loading; a board
/// without scores says so, and a failed load shows the service's reason in words (its Failure(), or
/// that nobody is signed in). An answer to an earlier choice that arrives late is dropped.
///
/// The component sits on the screen's own object, hidden while closed; Open shows it on the level
/// chosen in the menu and all time.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/Math.h"
#include "engine/Object.h"
#include "platform/games/GamesService.h"
#include "screens/BoardRows.h"
#include "screens/ServiceScreenPhase.h"

namespace engine::ui {
class Button;
class Image;
class Text;
}  // namespace engine::ui

namespace rg {

class BoardsScreen : public engine::Component {
 public:
  /// One line of the list: a tinted background (the player's own row stands out), rank, name, score.
  struct RowView {
    engine::Ref<engine::GameObject> row;
    engine::Ref<engine::ui::Image> back;
    engine::Ref<engine::ui::Text> rank, name, score;
  };

  engine::Ref<engine::ui::Text> txtBoardTitle;
  engine::Ref<engine::ui::Text> txtBoardStatus;                 ///< loading, empty, failed: in words
  engine::Ref<engine::ui::Text> txtBoardRank;                   ///< the player's rank of how many
  std::array<engine::Ref<engine::ui::Button>, 3> levelButtons;  ///< easy, medium, hard
  std::array<engine::Ref<engine::ui::Button>, 3> spanButtons;   ///< today, this week, all time
  std::vector<RowView> rowViews;           ///< slots for the rows, top first; a gap takes a slot of its own
  engine::Color rowColor{1, 1, 1, 0.06f};  ///< a row's background
  engine::Color mineColor{1, 0.8f, 0.2f, 0.45f};      ///< the player's own row
  engine::Color chosenColor{0.16f, 0.55f, 0.95f, 1};  ///< the chosen level's and span's buttons
  engine::Color otherColor{0.22f, 0.26f, 0.38f, 1};   ///< the others

  static constexpr std::array<platform::LeaderboardTimeSpan, 3> kSpans = {
      platform::LeaderboardTimeSpan::Daily, platform::LeaderboardTimeSpan::Weekly,
      platform::LeaderboardTimeSpan::AllTime};

  /// Shows the screen on the menu's level and all time, and loads it.
  void Open();
  void OnLevelButtonTap(int level);
  void OnSpanButtonTap(int span);
  void OnCloseButtonTap();

  bool IsOpen() const;
  int level() const { return level_; }
  int span() const { return span_; }
  const char* BoardId() const;
  ServiceScreenPhase phase() const { return phase_; }
  const std::string& message() const { return message_; }
  const std::vector<BoardRow>& rows() const { return rows_; }

 private:
  void Load();
  void Arrived();
  void Show();

  int level_ = 0;
  int span_ = 2;
  ServiceScreenPhase phase_ = ServiceScreenPhase::Loading;
  std::string message_;
  std::vector<BoardRow> rows_;
  std::uint64_t request_ = 0;  // the choice the pages in flight belong to
  std::optional<platform::LeaderboardScoreData> top_, around_;
  std::string playerId_;
  std::int64_t playerCount_ = 0;
};

}  // namespace rg
