// The server killed with SIGKILL 50 times while it takes scores and new players: after each restart
// every write it answered is there, and none is half there (a score is in all three of its windows or
// in none, a player can sign in with the secret it was given, an unlock is kept). The clock is set, so that
// the windows of one run are the same day and week.
#include <gtest/gtest.h>
#include <signal.h>

#include <atomic>
#include <fstream>
#include <map>
#include <mutex>
#include <random>
#include <set>
#include <thread>

#include "server/ServerProcess.h"

namespace servertest {
namespace {

constexpr int kNewPlayersPerRound = 40;

TEST(KillTest, EveryAnsweredWriteSurvivesSigkillsUnderLoad) {
  TempDir dir("kill");
  const std::string clock = (dir.path() / "clock").string();
  std::ofstream(clock) << "2027-01-06T12:00:00Z\n";
  const std::vector<std::string> env = {"RINGGUARD_TEST_CLOCK_FILE=" + clock};
  const std::vector<std::string> flags = {"--rate-per-address", "0",  "--rate-per-player", "0",
                                          "--access-log",       "off"};
  const char* roundsText = std::getenv("RG_SERVER_KILL_ROUNDS");
  const int rounds = roundsText ? std::atoi(roundsText) : 50;
  const std::string board = "/v1/leaderboards/rg.leaderboard.hard";

  std::vector<Player> players;
  std::map<std::string, long long> answered;  // player id -> highest score answered 200
  std::vector<Player> made;                   // players whose creation was answered, not yet checked
  std::map<std::size_t, std::set<std::string>> unlocked;  // player -> achievements whose unlock was answered
  std::mt19937 random(12);
  long long submits = 0;

  for (int round = 0; round <= rounds; ++round) {
    ServerProcess server(dir.path(), flags, env);
    ASSERT_TRUE(server.ok()) << "round " << round << ": " << server.startOutput() << server.Errors();
    const int port = server.port();
    if (players.empty())
      for (int i = 0; i < 8; ++i) players.push_back(NewPlayer(port));
    for (const Player& p : players) {
      const auto it = answered.find(p.id);
      std::string scores[3];
      int w = 0;
      for (const char* window : {"all", "week", "day"}) {
        const Response me = Request(port, "GET", board + "/me?window=" + window, "", p.token);
        scores[w++] = me.status == 200 ? Field(me.body, "score") : "none";
      }
      if (it != answered.end()) {
        ASSERT_NE(scores[0], "none") << "round " << round << ": player " << p.id << " lost its score";
        EXPECT_GE(std::stoll(scores[0]), it->second) << "round " << round << ": an answered score was lost";
      }
      EXPECT_EQ(scores[0], scores[1]) << "round " << round << ": half a score (all-time and week differ)";
      EXPECT_EQ(scores[0], scores[2]) << "round " << round << ": half a score (all-time and day differ)";
    }
    for (const Player& p : made) {
      const Response t =
          Request(port, "POST", "/v1/tokens", "{\"id\":" + p.id + ",\"secret\":\"" + p.secret + "\"}");
      EXPECT_EQ(t.status, 200) << "round " << round << ": an answered new player cannot sign in: " << t.body;
    }
    made.clear();
    for (const auto& [who, achievements] : unlocked) {
      const Response list = Request(port, "GET", "/v1/achievements", "", players[who].token);
      for (const std::string& achievement : achievements) {
        const std::size_t at = list.body.find("\"" + achievement + "\",\"unlocked\":");
        ASSERT_NE(at, std::string::npos) << list.body;
        EXPECT_EQ(list.body.compare(at + achievement.size() + 14, 4, "true"), 0)
            << "round " << round << ": an answered unlock was lost: " << achievement;
      }
    }
    if (round == rounds) break;

    // Load: four submitters with two players each, raising their scores, one maker of players and
    // one unlocker of achievements.
    std::atomic<bool> stop{false};
    std::mutex mutex;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
      threads.emplace_back([&, t] {
        for (long long k = 1; !stop.load(); ++k) {
          const Player& p = players[static_cast<std::size_t>(t * 2 + k % 2)];
          const long long score = round * 100000LL + k;
          const Response r =
              Request(port, "POST", board + "/scores", "{\"score\":" + std::to_string(score) + "}", p.token);
          if (r.status != 200) continue;
          std::lock_guard lock(mutex);
          ++submits;
          answered[p.id] = std::max(answered[p.id], score);
        }
      });
    }
    // A few new players a round, enough to catch a lost one: the file stays small enough that hundreds
    // of restarts (scripts/fuzz) each open it in moments.
    threads.emplace_back([&] {
      for (int madeThisRound = 0; madeThisRound < kNewPlayersPerRound && !stop.load(); ++madeThisRound) {
        const Response r = Request(port, "POST", "/v1/players");
        if (r.status == 201) {
          std::lock_guard lock(mutex);
          made.push_back({Field(r.body, "id"), Field(r.body, "secret"), {}});
        }
        // Spread over the round, so that kills still land in the middle of a creation.
        std::this_thread::sleep_for(std::chrono::milliseconds(3));
      }
    });
    threads.emplace_back([&] {
      static constexpr const char* kIds[] = {"rg.achievement.snailed_it", "rg.achievement.first_quarter",
                                             "rg.achievement.wohooo",     "rg.achievement.fantastic",
                                             "rg.achievement.howdy",      "rg.achievement.incredible",
                                             "rg.achievement.invincible"};
      for (std::size_t k = static_cast<std::size_t>(round); !stop.load(); ++k) {
        const std::size_t who = k % players.size();
        const std::string id = kIds[k % 7];
        const Response r =
            Request(port, "POST", "/v1/achievements/" + id + "/unlock", "", players[who].token);
        if (r.status != 200) continue;
        std::lock_guard lock(mutex);
        unlocked[who].insert(id);
      }
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(40 + random() % 120));
    EXPECT_EQ(server.Stop(SIGKILL), 128 + SIGKILL);
    stop = true;
    for (auto& t : threads) t.join();
  }
  EXPECT_GT(submits, rounds * 5) << "the load was too light to test anything";
}

}  // namespace
}  // namespace servertest
