/*
 * Merges two leaderboard pages into one list of display rows. It copies the start of the top page,
 * adds the player's surroundings only when the player is not already there, then converts the
 * scores to rows, marking the player and the break between the two parts. Matching goes by user
 * id, and an empty player id switches off both the marking and the second part.
 */
#include "screens/BoardRows.h"

#include <algorithm>

#include "platform/games/GamesService.h"

namespace rg {

namespace {

BoardRow RowOf(const platform::LeaderboardScore& s, const std::string& playerId) {
  return BoardRow{.rank = s.rank,
                  .name = s.displayName.empty() ? kUnnamedPlayer : s.displayName,
                  .score = s.formattedValue.empty() ? std::to_string(s.value) : s.formattedValue,
                  .mine = !playerId.empty() && s.userID == playerId};
}

bool Shown(const std::vector<platform::LeaderboardScore>& shown, const platform::LeaderboardScore& s) {
  return std::any_of(shown.begin(), shown.end(),
                     [&](const platform::LeaderboardScore& t) { return t.userID == s.userID; });
}

}  // namespace

std::vector<BoardRow> ChooseBoardRows(const platform::LeaderboardScoreData& top,
                                      const platform::LeaderboardScoreData& around,
                                      const std::string& playerId, const BoardRowLimits& limits) {
  std::vector<platform::LeaderboardScore> shown;
  if (top.Valid()) {
    const auto& scores = top.Scores();
    // The count is capped at the page size; limits.top must not be negative, or the end would lie
    // before the beginning.
    shown.assign(scores.begin(), scores.begin() + std::min<std::ptrdiff_t>(limits.top, std::ssize(scores)));
  }
  const std::size_t topCount = shown.size();
  const bool playerOnTop = std::any_of(shown.begin(), shown.end(), [&](const platform::LeaderboardScore& s) {
    return !playerId.empty() && s.userID == playerId;
  });

  if (!playerId.empty() && !playerOnTop) {
    std::vector<platform::LeaderboardScore> near;
    if (around.Valid()) {
      const auto& scores = around.Scores();
      const auto me = std::find_if(scores.begin(), scores.end(),
                                   [&](const platform::LeaderboardScore& s) { return s.userID == playerId; });
      if (me != scores.end()) {
        // A window of `around` rows with the player in its middle, moved inside the page at its ends.
        const std::ptrdiff_t size = std::min<std::ptrdiff_t>(limits.around, std::ssize(scores));
        // With 25 scores, the player at index 23 and a window of 5, first is 21 and is then pulled
        // back to 20, giving indexes 20 to 24. For a player at index 1, the max lifts -1 to 0.
        // Size never exceeds the page, so the upper bound cannot be negative.
        std::ptrdiff_t first = std::max<std::ptrdiff_t>(0, (me - scores.begin()) - size / 2);
        first = std::min(first, std::ssize(scores) - size);
        near.assign(scores.begin() + first, scores.begin() + first + size);
      }
    }
    if (near.empty()) {
      // No page around the player: their own entry alone, if either page knows it.
      if (top.Valid() && top.PlayerScore() && top.PlayerScore()->userID == playerId)
        near.push_back(*top.PlayerScore());
      else if (around.Valid() && around.PlayerScore() && around.PlayerScore()->userID == playerId)
        near.push_back(*around.PlayerScore());
    }
    // The window can overlap the top rows: with ranks 1 to 10 shown and a window of 10 to 14, rank
    // 10 is skipped and 11 follows on without a gap.
    for (const platform::LeaderboardScore& s : near)
      if (!Shown(shown, s)) shown.push_back(s);
  }

  std::vector<BoardRow> rows;
  rows.reserve(shown.size());
  for (std::size_t i = 0; i < shown.size(); ++i) {
    BoardRow row = RowOf(shown[i], playerId);
    // A gap where the rows around the player do not follow on from the top rows.
    row.gapBefore = i == topCount && i > 0 && shown[i].rank > shown[i - 1].rank + 1;
    rows.push_back(std::move(row));
  }
  return rows;
}

int MineIndex(const std::vector<BoardRow>& rows) {
  for (std::size_t i = 0; i < rows.size(); ++i)
    if (rows[i].mine) return static_cast<int>(i);
  return -1;
}

}  // namespace rg
