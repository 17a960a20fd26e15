// Two ringguard-server processes on one PostgreSQL database with one key file, spoken to over HTTP:
// a token made by either works on both, a score or a name written through one is ranked and shown by
// the other within a second, and both answer the same board. A database of a newer schema is refused.
#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include "ServerProcess.h"
#include "server/Storage.h"
#include "support/PgCluster.h"

namespace servertest {
namespace {

using testsupport::PgCluster;
const std::string kBoard = "/v1/leaderboards/rg.leaderboard.medium";

// Polls `get` until it answers `want`, for at most the time a write may take to reach another process.
template <class F>
std::string Eventually(F&& get, const std::string& want) {
  const auto start = std::chrono::steady_clock::now();
  std::string got = get();
  while (got != want && std::chrono::steady_clock::now() - start < server::kVisibleWithin) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    got = get();
  }
  return got;
}

// The board's top list without the times (which both processes share anyway): "id:rank:score,…".
std::string Ranks(int port) {
  const Response r = Request(port, "GET", kBoard + "?limit=100");
  std::string out;
  for (std::size_t at = r.body.find("{\"rank\":"); at != std::string::npos;
       at = r.body.find("{\"rank\":", at + 1)) {
    const std::string entry = r.body.substr(at, r.body.find('}', at) - at + 1);
    out += Field(entry, "id") + ":" + Field(entry, "rank") + ":" + Field(entry, "score") + ":" +
           Field(entry, "name") + ",";
  }
  return out;
}

class ScaleOutTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(PgCluster::Shared().Ready());
    url_ = PgCluster::Shared().FreshDatabase();
    ASSERT_FALSE(url_.empty());
  }
  std::unique_ptr<ServerProcess> Start(const TempDir& dir) {
    auto s = std::make_unique<ServerProcess>(
        dir.path(), std::vector<std::string>{"--database", url_, "--key-file", key_, "--rate-per-address",
                                             "0", "--rate-per-player", "0"});
    EXPECT_TRUE(s->ok()) << s->startOutput() << s->Errors();
    return s;
  }
  std::string url_;
  TempDir keys_{"scale-keys"};
  std::string key_ = (keys_.path() / "server.key").string();
};

TEST_F(ScaleOutTest, TwoProcessesServeOneGame) {
  TempDir da("scale-a"), db("scale-b");
  auto a = Start(da);
  auto b = Start(db);
  ASSERT_TRUE(a->ok() && b->ok());
  const int pa = a->port(), pb = b->port();

  // Players made on either sign in on the other; tokens from either work on both.
  std::vector<Player> players;
  for (int i = 0; i < 6; ++i) players.push_back(NewPlayer(i % 2 ? pb : pa));
  for (const Player& p : players) {
    const std::string body = "{\"id\":" + p.id + ",\"secret\":\"" + p.secret + "\"}";
    for (int port : {pa, pb}) {
      const Response t = Request(port, "POST", "/v1/tokens", body);
      ASSERT_EQ(t.status, 200) << t.body;
      for (int other : {pa, pb})
        EXPECT_EQ(Request(other, "GET", "/v1/achievements", "", Field(t.body, "token")).status, 200);
    }
  }

  // Scores through both, interleaved, with a tie and a lower score that must not count.
  const std::vector<std::pair<int, int>> scores = {{0, 300}, {1, 500}, {2, 300}, {3, 100},
                                                   {4, 700}, {5, 50},  {1, 400}};
  for (const auto& [who, score] : scores) {
    const int port = who % 2 ? pa : pb;
    const Response r = Request(port, "POST", kBoard + "/scores", "{\"score\":" + std::to_string(score) + "}",
                               players[who].token);
    ASSERT_EQ(r.status, 200) << r.body;
  }
  // Each process ranks the other's scores within a second, and they answer the same board.
  const std::string expect = players[4].id + ":1:700:," + players[1].id + ":2:500:," + players[0].id +
                             ":3:300:," + players[2].id + ":4:300:," + players[3].id + ":5:100:," +
                             players[5].id + ":6:50:,";
  EXPECT_EQ(Eventually([&] { return Ranks(pa); }, expect), expect);
  EXPECT_EQ(Eventually([&] { return Ranks(pb); }, expect), expect);
  for (int port : {pa, pb}) {
    const Response me = Request(port, "GET", kBoard + "/me?window=day", "", players[2].token);
    EXPECT_EQ(Field(me.body, "rank"), "4") << me.body;
    EXPECT_EQ(Field(me.body, "players"), "6") << me.body;
    const Response around = Request(port, "GET", kBoard + "/around-me?count=1", "", players[0].token);
    EXPECT_EQ(Field(around.body, "self"), "1") << around.body;
  }

  // A name set through one is shown by the other, and is unique across both.
  ASSERT_EQ(Request(pa, "PUT", "/v1/players/me", "{\"name\":\"Ringo\"}", players[4].token).status, 200);
  EXPECT_EQ(Request(pb, "PUT", "/v1/players/me", "{\"name\":\"ringo\"}", players[1].token).status, 409);
  const std::string named = players[4].id + ":1:700:Ringo," + expect.substr(expect.find(',') + 1);
  EXPECT_EQ(Eventually([&] { return Ranks(pb); }, named), named);

  // A better score through b moves the player on a within the second.
  ASSERT_EQ(Request(pb, "POST", kBoard + "/scores", "{\"score\":900}", players[5].token).status, 200);
  EXPECT_EQ(
      Eventually([&] { return Field(Request(pa, "GET", kBoard + "/me", "", players[5].token).body, "rank"); },
                 "1"),
      "1");
}

TEST_F(ScaleOutTest, ADatabaseOfANewerSchemaIsRefusedWithBothVersions) {
  {
    TempDir d("schema");
    auto s = Start(d);  // makes the schema
  }
  ASSERT_TRUE(PgCluster::Run(url_, "UPDATE schema_version SET version = 7"));
  TempDir d("schema-newer");
  std::string out;
  const int status =
      RunServer({"--data-dir", d.path().string(), "--database", url_, "--listen", "127.0.0.1:0"}, out);
  EXPECT_EQ(status, 1);
  EXPECT_NE(out.find(server::NewerSchemaMessage(7, server::kSchemaVersion)), std::string::npos) << out;
}

}  // namespace
}  // namespace servertest
