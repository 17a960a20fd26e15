// Submits that carry their replay, on a server that verifies them: the contract of the "replay" field
// and of the replay route with a scripted verifier (whose replays are texts saying what to answer),
// a full queue, and a table of tampered submissions of a real seeded game played by the real verifier.
#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <iterator>
#include <thread>

#include "server/Api.h"
#include "server/ServerProcess.h"

namespace servertest {
namespace {

const std::string kEasy = "/v1/leaderboards/rg.leaderboard.easy";
const std::string kMedium = "/v1/leaderboards/rg.leaderboard.medium";

std::string SubmitBody(long long score, const std::string& replay) {
  return "{\"score\":" + std::to_string(score) + ",\"replay\":\"" + server::ToBase64(replay) + "\"}";
}

TEST(VerifiedSubmitTest, AScoreIsEnteredOnlyWhenItsReplayEndsInItOnItsBoard) {
  TempDir dir("verified");
  // The scripted verifier answers every accepted game as one of level 1 (medium).
  ServerProcess server(dir.path(), {"--verifier", RG_SCRIPTED_VERIFIER, "--verifiers", "1"});
  ASSERT_TRUE(server.ok()) << server.startOutput() << server.Errors();
  EXPECT_NE(server.startOutput().find("scores verified by 1 verifiers"), std::string::npos);
  const Player p = NewPlayer(server.port());
  struct Case {
    std::string board, body;
    int status;
    const char* error;
  };
  const Case cases[] = {
      {kMedium, "{\"score\":500}", 422, "replay_required"},
      {kMedium, SubmitBody(505, "accept 500"), 422, "score_differs"},
      {kEasy, SubmitBody(500, "accept 500"), 422, "board_mismatch"},
      {kMedium, SubmitBody(500, "reject truncated"), 422, "truncated"},
      {kMedium, SubmitBody(500, "reject frame-time"), 422, "frame_time"},
      {kMedium, "{\"score\":500,\"replay\":\"not base64!\"}", 422, "invalid_field"},
      {kMedium, "{\"score\":500,\"replay\":\"\"}", 422, "invalid_field"},
      {kMedium, "{\"score\":500,\"replay\":7}", 422, "invalid_field"},
      {kMedium, SubmitBody(500, "garbage"), 503, "unavailable"},
  };
  for (const Case& c : cases) {
    const Response r = Request(server.port(), "POST", c.board + "/scores", c.body, p.token);
    EXPECT_EQ(r.status, c.status) << c.body << ": " << r.body;
    EXPECT_EQ(Field(r.body, "error"), c.error) << c.body;
    EXPECT_FALSE(Field(r.body, "message").empty()) << c.body;
  }
  // None of them was entered.
  for (const std::string& board : {kEasy, kMedium})
    EXPECT_EQ(Request(server.port(), "GET", board + "/me", "", p.token).status, 404) << board;

  const Response ok =
      Request(server.port(), "POST", kMedium + "/scores", SubmitBody(500, "accept 500"), p.token);
  ASSERT_EQ(ok.status, 200) << ok.body;
  EXPECT_NE(ok.body.find("\"all\":{\"best\":500,\"rank\":1"), std::string::npos) << ok.body;
}

TEST(VerifiedSubmitTest, TheReplayOfEachAllTimeEntryIsKeptAndServed) {
  TempDir dir("replays");
  ServerProcess server(dir.path(), {"--verifier", RG_SCRIPTED_VERIFIER, "--rate-per-address", "0"});
  ASSERT_TRUE(server.ok()) << server.startOutput() << server.Errors();
  const Player p = NewPlayer(server.port()), other = NewPlayer(server.port());
  const std::string route = kMedium + "/entries/" + p.id + "/replay";
  auto submit = [&](const Player& who, int score) {
    return Request(server.port(), "POST", kMedium + "/scores",
                   SubmitBody(score, "accept " + std::to_string(score)), who.token)
        .status;
  };
  EXPECT_EQ(Field(Request(server.port(), "GET", route).body, "error"), "no_replay");
  ASSERT_EQ(submit(p, 500), 200);
  Response r = Request(server.port(), "GET", route);
  EXPECT_EQ(r.status, 200);
  EXPECT_EQ(r.headers.count("content-type") ? r.headers.at("content-type") : "", "application/octet-stream");
  EXPECT_EQ(r.body, "accept 500");
  // A lower game is no new best and leaves the kept one; a higher one replaces it.
  ASSERT_EQ(submit(p, 400), 200);
  EXPECT_EQ(Request(server.port(), "GET", route).body, "accept 500");
  ASSERT_EQ(submit(p, 700), 200);
  EXPECT_EQ(Request(server.port(), "GET", route).body, "accept 700");
  // Each board and player has its own.
  ASSERT_EQ(submit(other, 600), 200);
  EXPECT_EQ(Request(server.port(), "GET", kMedium + "/entries/" + other.id + "/replay").body, "accept 600");
  EXPECT_EQ(Request(server.port(), "GET", kEasy + "/entries/" + p.id + "/replay").status, 404);
  struct Case {
    const char* method;
    std::string target;
    int status;
    const char* error;
  };
  const Case cases[] = {
      {"GET", kMedium + "/entries/abc/replay", 404, "not_found"},
      {"GET", kMedium + "/entries/0/replay", 404, "not_found"},
      {"GET", "/v1/leaderboards/rg.leaderboard.nope/entries/" + p.id + "/replay", 404, "not_found"},
      {"POST", route, 405, "method_not_allowed"},
      {"GET", route + "?x=1", 400, "bad_request"},
  };
  for (const Case& c : cases) {
    const Response e = Request(server.port(), c.method, c.target);
    EXPECT_EQ(e.status, c.status) << c.target << ": " << e.body;
    EXPECT_EQ(Field(e.body, "error"), c.error) << c.target;
  }
}

TEST(VerifiedSubmitTest, AFullQueueIsAnswered503WithRetryAfter) {
  TempDir dir("queue");
  ServerProcess server(dir.path(), {"--verifier", RG_SCRIPTED_VERIFIER, "--verifiers", "1", "--verify-queue",
                                    "1", "--rate-per-address", "0"});
  ASSERT_TRUE(server.ok()) << server.startOutput() << server.Errors();
  const Player p = NewPlayer(server.port());
  // One replay that hangs holds the verifier, a second one waits in the queue.
  std::vector<std::thread> held;
  for (int i = 0; i < 2; ++i) {
    held.emplace_back([&] {
      Exchange(server.port(),
               "POST " + kMedium + "/scores HTTP/1.1\r\nHost: x\r\nAuthorization: Bearer " + p.token +
                   "\r\nContent-Length: " + std::to_string(SubmitBody(1, "hang").size()) + "\r\n\r\n" +
                   SubmitBody(1, "hang"),
               0.5);
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
  }
  const Response full =
      Request(server.port(), "POST", kMedium + "/scores", SubmitBody(5, "accept 5"), p.token);
  EXPECT_EQ(full.status, 503) << full.body;
  EXPECT_EQ(Field(full.body, "error"), "verify_busy");
  EXPECT_EQ(full.headers.count("retry-after") ? full.headers.at("retry-after") : "", "1");
  for (auto& t : held) t.join();
  // Reads never wait for a verifier.
  EXPECT_EQ(Request(server.port(), "GET", kMedium).status, 200);
  // A stop ends the verifiers, the hung one too (a killed server would leave it behind).
  EXPECT_EQ(server.Stop(SIGTERM), 0);
}

// A real game: seeded autoplay's kept best easy game, played again by ringguard-verify.
std::string RecordedGame(const TempDir& dir) {
  const auto data = dir.path() / "game";
  const std::string command = std::string(RG_GAME_BINARY) +
                              " --headless --autoplay --seed 11 --seconds 300 " + "--data-dir " +
                              data.string() + " >/dev/null 2>&1";
  if (std::system(command.c_str()) != 0) return {};
  std::ifstream in(data / "replay-best-easy.rgr", std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(VerifiedSubmitTest, TamperedSubmissionsOfARealGameAreRejectedWithTheirReasons) {
  TempDir dir("tampered");
  const std::string game = RecordedGame(dir);
  ASSERT_GT(game.size(), 64u) << "seeded autoplay kept no best easy game";
  // The recorded score, as the verifier reads it (the honest submit below must be accepted with it).
  ServerProcess server(dir.path() / "server", {"--verifier", RG_VERIFY_BINARY, "--rate-per-address", "0"});
  ASSERT_TRUE(server.ok()) << server.startOutput() << server.Errors();
  const Player p = NewPlayer(server.port());
  // Its score: a submit of 0 is refused, naming the score that the game ends at.
  const Response probe = Request(server.port(), "POST", kEasy + "/scores", SubmitBody(0, game), p.token);
  ASSERT_EQ(Field(probe.body, "error"), "score_differs") << probe.body;
  const std::string message = Field(probe.body, "message");
  const long long score = std::stoll(message.substr(message.find("ends at ") + 8));
  ASSERT_GT(score, 0);

  std::string flipped = game, version = game;
  flipped[game.size() / 2] = static_cast<char>(flipped[game.size() / 2] ^ 1);
  version[4] = 9;
  struct Case {
    const char* what;
    std::string board;
    long long score;
    std::string replay;
    const char* error;
  };
  const Case cases[] = {
      {"score raised by 5", kEasy, score + 5, game, "score_differs"},
      {"a flipped byte", kEasy, score, flipped, "damaged"},
      {"truncated", kEasy, score, game.substr(0, game.size() / 2), "truncated"},
      {"an unknown version", kEasy, score, version, "unknown_version"},
      {"another board", kMedium, score, game, "board_mismatch"},
  };
  for (const Case& c : cases) {
    const Response r =
        Request(server.port(), "POST", c.board + "/scores", SubmitBody(c.score, c.replay), p.token);
    EXPECT_EQ(r.status, 422) << c.what << ": " << r.body;
    EXPECT_EQ(Field(r.body, "error"), c.error) << c.what << ": " << r.body;
  }
  EXPECT_EQ(Request(server.port(), "GET", kEasy + "/entries/" + p.id + "/replay").status, 404)
      << "no rejected game is kept";

  const Response honest = Request(server.port(), "POST", kEasy + "/scores", SubmitBody(score, game), p.token);
  ASSERT_EQ(honest.status, 200) << honest.body;
  const Response kept = Request(server.port(), "GET", kEasy + "/entries/" + p.id + "/replay");
  EXPECT_EQ(kept.status, 200);
  EXPECT_TRUE(kept.body == game) << "the kept replay is the submitted game, byte for byte";
}

}  // namespace
}  // namespace servertest
