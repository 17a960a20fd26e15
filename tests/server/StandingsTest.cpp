// The standings both engines hold in memory: the flat player table against a map through its growth,
// best-keeping and the version that a kept top page is checked against, and names through renames
// that pack their text again.
#include "server/Standings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>

namespace server {
namespace {

TEST(PlayerTableTest, AgreesWithAMapThroughGrowthAndRefusesNoIds) {
  std::mt19937_64 random(3);
  PlayerTable<HeldBest> table;
  std::map<PlayerId, HeldBest> reference;
  for (int i = 0; i < 200'000; ++i) {
    // Dense ids as a database hands them out, and a few far ones.
    const PlayerId id = i % 10 == 0 ? static_cast<PlayerId>(random() >> 2) + 1
                                    : 1 + static_cast<PlayerId>(random() % 150'000);
    const HeldBest value{static_cast<std::int64_t>(i), i * 7};
    const auto [slot, made] = table.Emplace(id, value);
    ASSERT_NE(slot, nullptr);
    const auto [it, fresh] = reference.try_emplace(id, value);
    ASSERT_EQ(made, fresh) << id;
    ASSERT_EQ(slot->score, it->second.score) << id;  // an existing entry keeps its value
  }
  ASSERT_EQ(table.size(), reference.size());
  for (const auto& [id, best] : reference) {
    const HeldBest* found = table.Find(id);
    ASSERT_NE(found, nullptr) << id;
    EXPECT_EQ(found->at, best.at);
  }
  for (const PlayerId none : {PlayerId{0}, PlayerId{-5}, PlayerId{150'001}}) {
    EXPECT_EQ(table.Emplace(none, {}).first == nullptr, none <= 0) << none;
    if (none <= 0) {
      EXPECT_EQ(table.Find(none), nullptr) << none;
    }
  }
}

TEST(PlayerTableTest, AReservedTableTakesAFifthMoreWithoutGrowing) {
  PlayerTable<HeldBest> table;
  table.Reserve(100'000);
  const std::size_t bytes = table.Bytes();
  for (PlayerId id = 1; id <= 120'000; ++id) table.Emplace(id, {id, id});
  EXPECT_EQ(table.Bytes(), bytes);
  // A slot is an id and a value, and the table is at most two-thirds empty.
  EXPECT_LT(bytes, 120'000 * (sizeof(PlayerId) + sizeof(HeldBest)) * 2);
}

TEST(StandingsTest, KeepsTheBestAndChangesItsVersionOnlyWithTheTop) {
  Standings s;
  const Period day{Window::Day, 20270104};
  EXPECT_EQ(s.Version(0, day), 0u);  // not held
  std::vector<RankKey> keys;
  for (PlayerId p = 1; p <= 5; ++p) keys.push_back({100 * p, p, p});
  std::sort(keys.begin(), keys.end(), Above);
  s.Install(0, Window::Day, HeldWindow::Build(day.key, keys));
  ASSERT_TRUE(s.Holds(0, day));
  const std::uint64_t v0 = s.Version(0, day);
  EXPECT_NE(v0, 0u);
  EXPECT_EQ(s.Version(0, {Window::Day, day.key + 1}), 0u);

  // Player 2 (200) submits lower, then equal: nothing changes, not even its time.
  for (const std::int64_t score : {150, 200}) {
    const Standing st = s.Apply(0, Window::Day, {score, 99, 2});
    EXPECT_EQ(st.score, 200);
    EXPECT_EQ(st.achievedAt, 2);
    EXPECT_EQ(st.rank, 4u);
  }
  EXPECT_EQ(s.Version(0, day), v0);
  // Higher: from fourth to first; a newcomer adds a player.
  EXPECT_EQ(s.Apply(0, Window::Day, {900, 10, 2}).rank, 1u);
  const std::uint64_t v1 = s.Version(0, day);
  EXPECT_GT(v1, v0);
  EXPECT_EQ(s.Apply(0, Window::Day, {500, 11, 9}).players, 6u);
  EXPECT_GT(s.Version(0, day), v1);

  // Best first: 2 (900), 5 (500, earlier), 9 (500), 4, 3, 1.
  Page page = s.Top(0, Window::Day, std::nullopt, 2);
  ASSERT_EQ(page.entries.size(), 2u);
  EXPECT_EQ(page.entries[1].player, 5);
  EXPECT_TRUE(page.more);
  page = s.Top(0, Window::Day, Cursor{500, 5, 5}, 10);
  ASSERT_EQ(page.entries.size(), 4u);
  EXPECT_EQ(page.entries[0].player, 9);
  EXPECT_EQ(page.entries[0].rank, 3u);
  EXPECT_FALSE(page.more);
  const auto around = s.Around(0, Window::Day, 4, 1);
  ASSERT_TRUE(around);
  ASSERT_EQ(around->entries.size(), 3u);
  EXPECT_EQ(around->entries[around->self].player, 4);
  EXPECT_EQ(around->entries[0].player, 9);
  EXPECT_FALSE(s.Around(0, Window::Day, 77, 1));
  EXPECT_FALSE(s.Me(0, Window::Day, 77));
  EXPECT_EQ(s.Me(0, Window::Day, 1)->rank, 6u);
}

TEST(StandingsTest, NamesKeepTheLatestVersionThroughRenamesAndPacking) {
  Standings s;
  s.Install(1, Window::All, HeldWindow::Build(0, {{10, 1, 1}, {5, 1, 2}}));
  const Period all{Window::All, 0};
  s.ReserveNames(2, 8);
  s.Name(1, "Ada", 1);
  s.Name(2, "Bo", 1);
  const std::uint64_t v = s.Version(1, all);
  const std::size_t bytes = s.Bytes();
  // Many renames of one player: the stale text is packed away now and then, the others stay.
  for (int i = 2; i < 500; ++i) s.Name(1, "Ada " + std::to_string(i), i);
  EXPECT_GT(s.Version(1, all), v);
  EXPECT_EQ(s.NameOf(1), "Ada 499");
  s.Name(1, "Late", 3);  // an older version (another process's late row) changes nothing
  EXPECT_EQ(s.NameOf(1), "Ada 499");
  EXPECT_EQ(s.NameOf(2), "Bo");
  EXPECT_EQ(s.NameOf(3), "");
  const Page page = s.Top(1, Window::All, std::nullopt, 5);
  ASSERT_EQ(page.entries.size(), 2u);
  EXPECT_EQ(page.entries[0].name, "Ada 499");
  EXPECT_EQ(page.entries[1].name, "Bo");
  EXPECT_LT(s.Bytes(), bytes + 1024);  // the renames' text (8 KiB) did not pile up
}

}  // namespace
}  // namespace server
