// The PostgreSQL engine through the storage interface, on a private cluster: a migration that runs
// once however many processes start, best-keeping in all three windows, and two engines on one database (as
// two server processes are) agreeing on ranks, names, holders and a new day through the change feed.
#include <chrono>
#include <future>
#include <thread>

#include <gtest/gtest.h>

#include "server/OpenStorage.h"
#include "server/PostgresStorage.h"
#include "support/PgCluster.h"

namespace {

using namespace server;
using testsupport::PgCluster;

// Calls an operation and waits for its completion.
template <class T, class F>
Outcome<T> Await(F&& call) {
  std::promise<Outcome<T>> p;
  auto f = p.get_future();
  call([&p](Outcome<T> o) { p.set_value(std::move(o)); });
  return f.get();
}

std::unique_ptr<Storage> Open(const std::string& url, int connections = 3) {
  OpenedStorage s = OpenStorage({.database = url, .connections = connections});
  EXPECT_TRUE(s.storage) << s.error;
  return std::move(s.storage);
}

PlayerId NewPlayer(Storage& s) {
  KeyedHash h{};
  h[0] = 7;
  auto o = Await<PlayerId>([&](auto done) { s.CreatePlayer(h, 1, done); });
  EXPECT_TRUE(o.ok()) << o.message;
  return o.value;
}

constexpr std::int32_t kWeek = 202701;
constexpr std::int32_t kDay = 20270104;

Outcome<SubmitAnswer> Submit(Storage& s, PlayerId p, std::int64_t score, Micros at, std::int32_t week = kWeek,
                             std::int32_t day = kDay) {
  return Await<SubmitAnswer>([&](auto done) {
    s.SubmitScore({.player = p, .board = 0, .score = score, .achievedAt = at, .week = week, .day = day},
                  done);
  });
}

Outcome<Standing> Me(Storage& s, PlayerId p, Period period = {}) {
  return Await<Standing>([&](auto done) { s.Me(0, period, p, done); });
}

// Waits up to kVisibleWithin for `ok` to hold; the time it took.
template <class F>
std::chrono::milliseconds Within(F&& ok) {
  const auto start = std::chrono::steady_clock::now();
  while (!ok() && std::chrono::steady_clock::now() - start < kVisibleWithin)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
}

class PostgresStorageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(PgCluster::Shared().Ready());
    url_ = PgCluster::Shared().FreshDatabase();
    ASSERT_FALSE(url_.empty());
  }
  std::string url_;
};

TEST_F(PostgresStorageTest, TwoProcessesStartingTogetherMigrateOnce) {
  std::unique_ptr<Storage> a, b;
  std::thread other([&] { b = Open(url_); });
  a = Open(url_);
  other.join();
  ASSERT_TRUE(a && b);
  EXPECT_EQ(a->SchemaVersion(), kSchemaVersion);
  // One version row, the tables made once (a second CREATE would have failed the other's start).
  ASSERT_TRUE(PgCluster::Run(url_,
                             "DO $$ BEGIN IF (SELECT count(*) FROM schema_version) <> 1 THEN "
                             "RAISE EXCEPTION 'schema_version has several rows'; END IF; END $$"));
}

// A database of schema 2 (before the replays' table) migrates at start and keeps its scores; from then on
// the all-time best's replay is written with it, and a best without one drops the older game's.
TEST_F(PostgresStorageTest, ASchema2DatabaseMigratesAndKeepsEachBestsReplay) {
  PlayerId p = 0;
  {
    auto s = Open(url_);
    ASSERT_TRUE(s);
    p = NewPlayer(*s);
    ASSERT_TRUE(Submit(*s, p, 100, 10).ok());
  }
  ASSERT_TRUE(PgCluster::Run(url_, "DROP TABLE replays; UPDATE schema_version SET version = 2"));
  auto s = Open(url_);
  ASSERT_TRUE(s);
  EXPECT_EQ(Me(*s, p).value.score, 100);
  auto replay = [&] { return Await<std::string>([&](auto done) { s->Replay(0, p, done); }); };
  EXPECT_EQ(replay().status, StoreStatus::NotFound);
  auto submit = [&](std::int64_t score, std::string bytes) {
    return Await<SubmitAnswer>([&](auto done) {
      s->SubmitScore({.player = p,
                      .board = 0,
                      .score = score,
                      .achievedAt = 20,
                      .week = kWeek,
                      .day = kDay,
                      .replay = std::move(bytes)},
                     done);
    });
  };
  ASSERT_TRUE(submit(200, std::string("\0game\xff", 6)).ok());
  EXPECT_EQ(replay().value, std::string("\0game\xff", 6));
  ASSERT_TRUE(submit(150, "lower").ok());
  EXPECT_EQ(replay().value, std::string("\0game\xff", 6)) << "a lower game leaves the kept one";
  ASSERT_TRUE(submit(300, "").ok());
  EXPECT_EQ(replay().status, StoreStatus::NotFound) << "a best without a replay leaves none";
}

// One write at a time, nothing else queued: each must wake a writer, never only an idle reader.
TEST_F(PostgresStorageTest, AWriteAloneIsAnswered) {
  auto s = Open(url_, 3);
  for (int i = 0; i < 40; ++i) {
    std::promise<Outcome<PlayerId>> p;
    auto f = p.get_future();
    s->CreatePlayer(KeyedHash{}, i, [&p](Outcome<PlayerId> o) { p.set_value(std::move(o)); });
    ASSERT_EQ(f.wait_for(std::chrono::seconds(5)), std::future_status::ready)
        << "write " << i << " was not answered";
    EXPECT_TRUE(f.get().ok());
  }
}

TEST_F(PostgresStorageTest, ABestOnlyRisesInEveryWindow) {
  auto s = Open(url_);
  const PlayerId a = NewPlayer(*s), b = NewPlayer(*s);
  auto first = Submit(*s, a, 500, 10);
  ASSERT_TRUE(first.ok()) << first.message;
  EXPECT_EQ(first.value.improved, (std::array<bool, 3>{true, true, true}));
  EXPECT_EQ(first.value.standings[0].rank, 1u);

  // Lower and equal scores change nothing, not even the time.
  for (std::int64_t score : {400, 500}) {
    auto lower = Submit(*s, a, score, 20);
    ASSERT_TRUE(lower.ok());
    EXPECT_EQ(lower.value.improved, (std::array<bool, 3>{false, false, false}));
    EXPECT_EQ(lower.value.standings[2].score, 500);
    EXPECT_EQ(lower.value.standings[2].achievedAt, 10);
  }
  // Ties go to the earlier score, whoever's id is lower.
  auto tie = Submit(*s, b, 500, 30);
  EXPECT_EQ(tie.value.standings[0].rank, 2u);
  EXPECT_EQ(tie.value.standings[0].players, 2u);
  auto better = Submit(*s, b, 501, 40);
  EXPECT_EQ(better.value.standings[1].rank, 1u);
  EXPECT_EQ(Me(*s, a).value.rank, 2u);

  EXPECT_EQ(Submit(*s, 999999, 10, 50).status, StoreStatus::NotFound);
}

TEST_F(PostgresStorageTest, TwoProcessesAgreeWithinASecond) {
  auto one = Open(url_);
  auto two = Open(url_);
  const PlayerId a = NewPlayer(*one), b = NewPlayer(*two);
  ASSERT_TRUE(Submit(*one, a, 300, 10).ok());
  ASSERT_TRUE(Submit(*two, b, 200, 20).ok());
  // Each sees the other's score, ranked, in every window.
  for (Period p : {Period{Window::All, 0}, Period{Window::Week, kWeek}, Period{Window::Day, kDay}}) {
    const auto took = Within([&] {
      auto x = Me(*two, a, p);
      auto y = Me(*one, b, p);
      return x.ok() && x.value.rank == 1 && x.value.players == 2 && y.ok() && y.value.rank == 2;
    });
    EXPECT_LT(took, kVisibleWithin);
  }
  // A name set through one shows in the other's top list.
  auto named = Await<Nothing>([&](auto done) { one->SetName(b, "Ringo", "ringo", done); });
  ASSERT_TRUE(named.ok());
  EXPECT_LT(Within([&] {
              auto page = Await<Page>([&](auto done) { two->Top(0, {}, std::nullopt, 10, done); });
              return page.ok() && page.value.entries.size() == 2 && page.value.entries[1].name == "Ringo";
            }),
            kVisibleWithin);
  // Names are unique across processes.
  auto taken = Await<Nothing>([&](auto done) { two->SetName(a, "RINGO", "ringo", done); });
  EXPECT_EQ(taken.status, StoreStatus::Conflict);

  // Unlocks: idempotent, the first time kept, holders counted for both.
  auto u1 = Await<UnlockAnswer>([&](auto done) { one->Unlock(a, 3, 100, done); });
  auto u2 = Await<UnlockAnswer>([&](auto done) { two->Unlock(a, 3, 200, done); });
  ASSERT_TRUE(u1.ok() && u2.ok());
  EXPECT_TRUE(u1.value.newlyUnlocked);
  EXPECT_FALSE(u2.value.newlyUnlocked);
  EXPECT_EQ(u2.value.firstUnlockedAt, 100);
  auto list = Await<AchievementsAnswer>([&](auto done) { two->Achievements(b, done); });
  ASSERT_TRUE(list.ok());
  EXPECT_EQ(list.value.players, 2u);
  EXPECT_EQ(list.value.achievements[3].holders, 1u);
  EXPECT_FALSE(list.value.achievements[3].unlockedAt);
}

TEST_F(PostgresStorageTest, ANewDayStartsEmptyAndThePastStaysReadable) {
  auto one = Open(url_);
  auto two = Open(url_);
  const PlayerId a = NewPlayer(*one), b = NewPlayer(*one), c = NewPlayer(*one);
  ASSERT_TRUE(Submit(*one, a, 100, 10).ok());
  ASSERT_TRUE(Submit(*one, b, 300, 11).ok());
  ASSERT_TRUE(Submit(*one, c, 200, 12).ok());
  // The next day, in the same week: only c has played.
  auto next = Submit(*one, c, 150, 20, kWeek, kDay + 1);
  ASSERT_TRUE(next.ok());
  EXPECT_TRUE(next.value.improved[2]);
  EXPECT_EQ(next.value.standings[2].rank, 1u);
  EXPECT_EQ(next.value.standings[2].players, 1u);
  EXPECT_EQ(next.value.standings[1].score, 200);  // the week keeps its best
  // The other process moves on to the new day from the feed alone.
  EXPECT_LT(Within([&] {
              auto m = Me(*two, c, {Window::Day, kDay + 1});
              return m.ok() && m.value.players == 1;
            }),
            kVisibleWithin);
  // Yesterday, from the database: the same order, pages and neighbours.
  const Period yesterday{Window::Day, kDay};
  auto page = Await<Page>([&](auto done) { two->Top(0, yesterday, std::nullopt, 2, done); });
  ASSERT_TRUE(page.ok()) << page.message;
  ASSERT_EQ(page.value.entries.size(), 2u);
  EXPECT_EQ(page.value.entries[0].player, b);
  EXPECT_EQ(page.value.entries[1].player, c);
  EXPECT_TRUE(page.value.more);
  EXPECT_EQ(page.value.players, 3u);
  const Entry& last = page.value.entries[1];
  auto rest = Await<Page>([&](auto done) {
    two->Top(0, yesterday, Cursor{last.score, last.achievedAt, last.player}, 2, done);
  });
  ASSERT_EQ(rest.value.entries.size(), 1u);
  EXPECT_EQ(rest.value.entries[0].player, a);
  EXPECT_EQ(rest.value.entries[0].rank, 3u);
  EXPECT_FALSE(rest.value.more);
  auto around = Await<Neighbourhood>([&](auto done) { two->Around(0, yesterday, c, 1, done); });
  ASSERT_TRUE(around.ok());
  ASSERT_EQ(around.value.entries.size(), 3u);
  EXPECT_EQ(around.value.self, 1u);
  EXPECT_EQ(around.value.entries[1].rank, 2u);
  EXPECT_EQ(Me(*two, a, {Window::Day, kDay + 1}).status, StoreStatus::NotFound);
}

}  // namespace
