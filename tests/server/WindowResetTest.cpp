// Day and week windows across their ends, on a clock the test sets (RINGGUARD_TEST_CLOCK_FILE): a new
// day or ISO week starts empty, the all-time window keeps everything, past windows stay readable by
// date, and a restart on the new day ranks as before.
#include <gtest/gtest.h>
#include <signal.h>

#include <fstream>

#include "server/ServerProcess.h"

namespace servertest {
namespace {

const std::string kBoard = "/v1/leaderboards/rg.leaderboard.easy";

class WindowResetTest : public testing::Test {
 protected:
  void SetAt(const std::string& time) { std::ofstream(clock_, std::ios::trunc) << time << "\n"; }
  std::unique_ptr<ServerProcess> Start() {
    auto s = std::make_unique<ServerProcess>(dir_.path(), std::vector<std::string>{"--rate-per-player", "0"},
                                             std::vector<std::string>{"RINGGUARD_TEST_CLOCK_FILE=" + clock_});
    EXPECT_TRUE(s->ok()) << s->startOutput() << s->Errors();
    return s;
  }
  std::string Top(int port, const std::string& query) {
    return Request(port, "GET", kBoard + "?" + query).body;
  }
  TempDir dir_{"windows"};
  std::string clock_ = (dir_.path() / "clock").string();
};

TEST_F(WindowResetTest, ANewDayAndWeekStartEmptyAndThePastStaysReadable) {
  SetAt("2027-01-03T23:59:50Z");  // a Sunday: ISO week 2026-W53
  auto server = Start();
  const int port = server->port();
  const Player a = NewPlayer(port), b = NewPlayer(port);
  Response r = Request(port, "POST", kBoard + "/scores", "{\"score\":500}", a.token);
  ASSERT_EQ(r.status, 200) << r.body;
  EXPECT_NE(r.body.find("\"period\":\"2026-W53\""), std::string::npos) << r.body;
  EXPECT_NE(r.body.find("\"period\":\"2027-01-03\""), std::string::npos) << r.body;

  SetAt("2027-01-04T00:00:05Z");  // Monday: a new day and a new week
  EXPECT_NE(Top(port, "window=day").find("\"period\":\"2027-01-04\",\"players\":0,\"entries\":[]"),
            std::string::npos)
      << Top(port, "window=day");
  EXPECT_NE(Top(port, "window=week").find("\"period\":\"2027-W01\",\"players\":0"), std::string::npos);
  EXPECT_NE(Top(port, "window=all").find("\"players\":1"), std::string::npos);
  EXPECT_EQ(Request(port, "GET", kBoard + "/me?window=day", "", a.token).status, 404);

  r = Request(port, "POST", kBoard + "/scores", "{\"score\":300}", b.token);
  EXPECT_NE(r.body.find("\"day\":{\"period\":\"2027-01-04\",\"best\":300,\"rank\":1,\"players\":1"),
            std::string::npos)
      << r.body;
  // a's lower score is no new all-time best, but it is the day's and the week's first.
  r = Request(port, "POST", kBoard + "/scores", "{\"score\":200}", a.token);
  EXPECT_NE(r.body.find("\"all\":{\"best\":500,\"rank\":1,\"players\":2,\"improved\":false}"),
            std::string::npos)
      << r.body;
  EXPECT_NE(
      r.body.find(
          "\"day\":{\"period\":\"2027-01-04\",\"best\":200,\"rank\":2,\"players\":2,\"improved\":true}"),
      std::string::npos)
      << r.body;

  // The past day and week, by date: only a's 500, nothing rewritten.
  const std::string pastDay = Top(port, "window=day&date=2027-01-03");
  EXPECT_NE(pastDay.find("\"players\":1"), std::string::npos) << pastDay;
  EXPECT_NE(pastDay.find("\"id\":" + a.id + ",\"name\":\"\",\"score\":500"), std::string::npos) << pastDay;
  const std::string pastWeek = Top(port, "window=week&date=2027-01-01");
  EXPECT_NE(pastWeek.find("\"period\":\"2026-W53\",\"players\":1"), std::string::npos) << pastWeek;
  const Response pastMe = Request(port, "GET", kBoard + "/me?window=day&date=2027-01-03", "", a.token);
  EXPECT_EQ(Field(pastMe.body, "score"), "500");
  EXPECT_EQ(Field(pastMe.body, "rank"), "1");

  // Tuesday: the day starts again, the week keeps Monday's scores.
  SetAt("2027-01-05T08:00:00Z");
  EXPECT_NE(Top(port, "window=day").find("\"players\":0"), std::string::npos);
  EXPECT_NE(Top(port, "window=week").find("\"period\":\"2027-W01\",\"players\":2"), std::string::npos);

  // A restart on Tuesday rebuilds the same ranks from the file.
  const std::string weekBefore = Top(port, "window=week"), allBefore = Top(port, "window=all");
  EXPECT_EQ(server->Stop(SIGTERM), 0);
  server = Start();
  EXPECT_EQ(Top(server->port(), "window=week"), weekBefore);
  EXPECT_EQ(Top(server->port(), "window=all"), allBefore);
  EXPECT_EQ(Top(server->port(), "window=day&date=2027-01-03"), pastDay);
}

}  // namespace
}  // namespace servertest
