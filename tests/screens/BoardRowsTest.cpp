// Which rows a board screen shows, from the top page and the page around the player as the games
// service answers them.
#include "screens/BoardRows.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/games/GamesService.h"

namespace {

using platform::LeaderboardScore;
using platform::LeaderboardScoreData;

// An empty `name` becomes "P" plus the user id, so user "u3" reads as "Pu3" and the expected rows
// show that names are carried, not ids. An entry without a display name therefore can't be built
// here; a test has to clear the field afterwards.
LeaderboardScore Entry(std::int64_t rank, const std::string& user, std::int64_t value,
                       const std::string& name = "") {
  return {.leaderboardID = "b",
          .userID = user,
          .value = value,
          .formattedValue = std::to_string(value),
          .rank = rank,
          .displayName = name.empty() ? "P" + user : name};
}

// A page of consecutive entries from `firstRank`, the score falling by 10 a rank.
std::vector<LeaderboardScore> Ranks(std::int64_t firstRank, std::int64_t lastRank) {
  std::vector<LeaderboardScore> page;
  // Both ends are included: Ranks(9, 13) gives five entries, u9 with 1910 down to u13 with 1870.
  for (std::int64_t r = firstRank; r <= lastRank; ++r)
    page.push_back(Entry(r, "u" + std::to_string(r), 2000 - 10 * r));
  return page;
}

// The player's own entry is filled in only when `me` is among `scores`: Page(Ranks(1, 10), "u40")
// is a valid page with no own entry. An empty `me` matches nobody, as no entry here has an empty
// id.
LeaderboardScoreData Page(std::vector<LeaderboardScore> scores, const std::string& me) {
  std::optional<LeaderboardScore> mine;
  // The match is copied out before `scores` is moved into the result below.
  for (const LeaderboardScore& s : scores)
    if (s.userID == me) mine = s;
  return LeaderboardScoreData("b", true, mine, std::move(scores), 1000);
}

// A failed answer: marked invalid, with no own entry and no rows.
const LeaderboardScoreData kInvalid("b", false, std::nullopt, {}, -1, "The games server cannot be reached.");

// "rank:user" for each row, "*" on the player's own, "|" before a gap.
std::string Describe(const std::vector<rg::BoardRow>& rows) {
  std::string out;
  for (const rg::BoardRow& r : rows) {
    if (!out.empty()) out += ' ';
    // The mark comes after the separating space, giving "10:Pu10 | 38:Pu38". A gap before the very
    // first row would show as a leading "| ", so the case where the top page failed also checks
    // that its first row has none.
    if (r.gapBefore) out += "| ";
    out += std::to_string(r.rank) + ":" + r.name + (r.mine ? "*" : "");
  }
  return out;
}

// The window around the player is five rows, less those the top ten already shows. For u40 it is
// 38 to 42; for u11 it is 9 to 13, of which 9 and 10 are already there, so only 11 to 13 are added
// and the ranks run on without a gap.
TEST(BoardRows, TopTenOwnRowAndTheRowsAroundThePlayer) {
  struct Case {
    const char* what;
    // Each page carries its own optional player entry apart from its rows, which is how rank 77
    // can appear though neither page lists it.
    LeaderboardScoreData top, around;
    std::string me;
    std::string rows;
  } cases[] = {
      {"the player in the top ten: marked there, nothing more", Page(Ranks(1, 10), "u3"),
       Page(Ranks(1, 5), "u3"), "u3", "1:Pu1 2:Pu2 3:Pu3* 4:Pu4 5:Pu5 6:Pu6 7:Pu7 8:Pu8 9:Pu9 10:Pu10"},
      {"the player far below: a gap, then two either side", Page(Ranks(1, 10), "u40"),
       Page(Ranks(35, 45), "u40"), "u40",
       "1:Pu1 2:Pu2 3:Pu3 4:Pu4 5:Pu5 6:Pu6 7:Pu7 8:Pu8 9:Pu9 10:Pu10 | 38:Pu38 39:Pu39 40:Pu40* 41:Pu41 "
       "42:Pu42"},
      {"just below the top ten: no gap, no row twice", Page(Ranks(1, 10), "u11"), Page(Ranks(9, 13), "u11"),
       "u11", "1:Pu1 2:Pu2 3:Pu3 4:Pu4 5:Pu5 6:Pu6 7:Pu7 8:Pu8 9:Pu9 10:Pu10 11:Pu11* 12:Pu12 13:Pu13"},
      {"the last of the board: the window moves up", Page(Ranks(1, 10), "u50"), Page(Ranks(46, 50), "u50"),
       "u50",
       "1:Pu1 2:Pu2 3:Pu3 4:Pu4 5:Pu5 6:Pu6 7:Pu7 8:Pu8 9:Pu9 10:Pu10 | 46:Pu46 47:Pu47 48:Pu48 49:Pu49 "
       "50:Pu50*"},
      {"a top page longer than ten is cut", Page(Ranks(1, 25), "u2"), Page(Ranks(1, 4), "u2"), "u2",
       "1:Pu1 2:Pu2* 3:Pu3 4:Pu4 5:Pu5 6:Pu6 7:Pu7 8:Pu8 9:Pu9 10:Pu10"},
      {"a short board", Page(Ranks(1, 3), "u2"), Page(Ranks(1, 3), "u2"), "u2", "1:Pu1 2:Pu2* 3:Pu3"},
      {"the player has no score: top rows only", Page(Ranks(1, 10), ""), Page({}, ""), "u99",
       "1:Pu1 2:Pu2 3:Pu3 4:Pu4 5:Pu5 6:Pu6 7:Pu7 8:Pu8 9:Pu9 10:Pu10"},
      {"nobody signed in: nobody marked", Page(Ranks(1, 2), ""), kInvalid, "", "1:Pu1 2:Pu2"},
      {"the page around failed: the player's own entry alone",
       LeaderboardScoreData("b", true, Entry(77, "me", 5, "Me"), Ranks(1, 2), 100), kInvalid, "me",
       "1:Pu1 2:Pu2 | 77:Me*"},
      {"the top page failed: nothing from it", kInvalid, Page(Ranks(4, 6), "u5"), "u5", "4:Pu4 5:Pu5* 6:Pu6"},
      {"an empty board", Page({}, ""), Page({}, ""), "me", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Describe(rg::ChooseBoardRows(c.top, c.around, c.me)), c.rows);
  }
}

TEST(BoardRows, TiedPlayersAreToldApartByIdNotByRankOrScore) {
  // Three players on 500, ranked 10, 11, 12 by the service (or all sharing a rank): the player is the
  // one with their id, and a tie across the cut at ten shows each player once.
  std::vector<LeaderboardScore> top = Ranks(1, 9);
  // This same entry also opens the page around the player, so it arrives twice and must be shown
  // once.
  top.push_back(Entry(10, "a", 500));
  std::vector<LeaderboardScore> around = {Entry(10, "a", 500), Entry(11, "b", 500), Entry(12, "me", 500),
                                          Entry(13, "c", 490), Entry(14, "d", 480)};
  const auto rows = rg::ChooseBoardRows(Page(top, "me"), Page(around, "me"), "me");
  EXPECT_EQ(Describe(rows),
            "1:Pu1 2:Pu2 3:Pu3 4:Pu4 5:Pu5 6:Pu6 7:Pu7 8:Pu8 9:Pu9 10:Pa 11:Pb 12:Pme* 13:Pc 14:Pd");
  // The index counts from zero over the joined list: nine rows, then a and b, put the player at
  // 11.
  EXPECT_EQ(rg::MineIndex(rows), 11);

  // With one rank and one score for all three, only the id can separate them; matching rows by
  // rank would leave a single row.
  std::vector<LeaderboardScore> shared = {Entry(1, "x", 500), Entry(1, "me", 500), Entry(1, "y", 500)};
  const auto same = rg::ChooseBoardRows(Page(shared, "me"), Page(shared, "me"), "me");
  EXPECT_EQ(Describe(same), "1:Px 1:Pme* 1:Py");
}

TEST(BoardRows, NamesAndScoresAsTheServiceGivesThem) {
  LeaderboardScore unnamed = Entry(1, "u1", 1234);
  // Entry has already put "Pu1" here, so the name must be emptied to reach the fallback name.
  unnamed.displayName.clear();
  unnamed.formattedValue = "1,234";
  LeaderboardScore bare = Entry(2, "u2", 99);
  // Without formatted text the row's score falls back to the plain number, 99.
  bare.formattedValue.clear();
  const auto rows = rg::ChooseBoardRows(Page({unnamed, bare}, ""), Page({}, ""), "");
  // An assertion that stops the test, since the checks below index both rows.
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].name, rg::kUnnamedPlayer);
  EXPECT_EQ(rows[0].score, "1,234");
  EXPECT_EQ(rows[1].score, "99");
}

}  // namespace
