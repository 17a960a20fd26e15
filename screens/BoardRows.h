#pragma once
/// Which rows a leaderboard screen shows, from the two pages it loads: the top page (the best first)
/// and the page around the player. The top rows come first; the player's own row is marked wherever it
/// is; when the player is not among the top rows, the rows around the player follow after a gap, the
/// player in their middle. The player is found by user id, never by rank or score, so players tied on
/// a score (who may share a rank) are told apart, and a row already shown is not shown twice.
#include <cstdint>
#include <string>
#include <vector>

namespace platform {
class LeaderboardScoreData;
struct LeaderboardScore;
}  // namespace platform

namespace rg {

struct BoardRow {
  std::int64_t rank = 0;
  std::string name;        ///< the display name, or kUnnamedPlayer when the player set none
  std::string score;       ///< the service's formatted value
  bool mine = false;       ///< the signed-in player's row
  bool gapBefore = false;  ///< ranks are left out between the row before and this one
};

struct BoardRowLimits {
  int top = 10;    ///< rows of the top page
  int around = 5;  ///< rows around the player, the player included
};

inline constexpr const char* kUnnamedPlayer = "Anonymous";

/// The rows to show. `playerId` is the signed-in player's user id (empty: nobody is marked, and no
/// rows around follow). An invalid page adds nothing; the player's own entry (PlayerScore of either
/// page) is shown alone after the top rows when no page around them came.
std::vector<BoardRow> ChooseBoardRows(const platform::LeaderboardScoreData& top,
                                      const platform::LeaderboardScoreData& around,
                                      const std::string& playerId, const BoardRowLimits& limits = {});

/// The index of the player's row in `rows`, or -1.
int MineIndex(const std::vector<BoardRow>& rows);

}  // namespace rg
