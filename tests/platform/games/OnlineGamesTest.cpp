// The games server's client against a scripted server (a downloader whose answers a route function
// makes): the outbox's order and bounds across a restart, the answers that drop, wait or renew, and
// the account that is made again; never the secret in a log line, the account file the owner's alone.
#include "platform/games/OnlineGames.h"

#include <sys/stat.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/Log.h"
#include "platform/MainLoop.h"
#include "platform/Services.h"
#include "platform/net/Downloader.h"
#include "support/PlatformTestSupport.h"

namespace platform {
namespace {

constexpr const char* kEasy = "rg.leaderboard.easy";
constexpr const char* kHard = "rg.leaderboard.hard";
constexpr const char* kHowdy = "rg.achievement.howdy";
// Two secrets of equal length without a common character, so a search in a request or a log line
// tells which one is there.
const std::string kSecretA(64, 'a');
const std::string kSecretB(64, 'b');

struct Reply {
  long status = 200;  // 0: the server cannot be reached
  std::string body;
  // A negative value means that the answer carried no Retry-After. Zero is a real value and asks
  // for no wait at all.
  double retryAfter = -1;
};

/// Answers every request through the loop with what `route` says, and keeps what was asked.
class ScriptedServer final : public Downloader {
 public:
  explicit ScriptedServer(MainLoop& loop) : loop_(loop) {}
  // Must be set before the first request, as calling an empty std::function throws. It may be
  // exchanged between requests to change the server's mood.
  std::function<Reply(const HttpRequest&)> route;
  std::vector<HttpRequest> seen;

  // The games client is expected to use Send for reading as well, so a call here fails the test.
  std::unique_ptr<DownloadRequest> Get(std::string, Done, AfterTransfer) override {
    ADD_FAILURE() << "the client only sends";
    return nullptr;
  }
  std::unique_ptr<DownloadRequest> Send(HttpRequest request, Done done) override {
    seen.push_back(request);
    // The route is asked at once, inside Send. An answer that is already queued keeps its content
    // even if the test exchanges the route before the next pump.
    const Reply reply = route(request);
    Download d;
    d.status = reply.status;
    d.retryAfter = reply.retryAfter;
    // The body is kept for error answers too, since the client reads the error code and the
    // message from it.
    d.body.assign(reply.body.begin(), reply.body.end());
    if (reply.status == 0) {
      d.error = DownloadError::Unreachable;
      d.message = "Cannot download '" + request.url + "': the server cannot be reached";
    } else if (reply.status >= 400) {
      d.error = DownloadError::HttpStatus;
      d.message =
          "Cannot download '" + request.url + "': the server answered HTTP " + std::to_string(reply.status);
    }
    // The flag is shared by the returned request and the queued answer. Destroying the request
    // clears it, so the answer still runs through the loop but no longer calls done.
    auto alive = std::make_shared<bool>(true);
    loop_.Post([alive, done = std::move(done), d = std::move(d)]() mutable {
      if (*alive) done(std::move(d));
    });
    return std::make_unique<Request>(alive);
  }
  const DownloadLimits& Limits() const override { return limits_; }

  /// The requests to paths that contain `part`, as "METHOD path body".
  std::vector<std::string> Seen(const std::string& part) const {
    std::vector<std::string> out;
    for (const HttpRequest& r : seen) {
      // Cuts off scheme and host. Each address must contain "/v1": without it find gives npos and
      // substr throws. An empty body leaves a blank at the end of the line, as in the unlock
      // expected below.
      const std::string path = r.url.substr(r.url.find("/v1"));
      if (path.find(part) != std::string::npos) out.push_back(r.method + " " + path + " " + r.body);
    }
    return out;
  }

 private:
  struct Request final : DownloadRequest {
    explicit Request(std::shared_ptr<bool> alive) : alive_(std::move(alive)) {}
    ~Request() override { *alive_ = false; }
    std::shared_ptr<bool> alive_;
  };
  // A reference, so the loop has to outlive the server; the fixture declares it first.
  MainLoop& loop_;
  DownloadLimits limits_;
};

// Returns the whole header value with its "Bearer " in front, or an empty string when the request
// carries no such header.
std::string Bearer(const HttpRequest& r) {
  for (const auto& [name, value] : r.headers)
    if (name == "Authorization") return value;
  return "";
}

// Compares the end of the address, so the host does not matter. "/v1/players" does not match
// "/v1/players/me", which keeps making an account apart from renaming.
bool Is(const HttpRequest& r, const char* method, const std::string& path) {
  return r.method == method && r.url.ends_with(path);
}

/// A server that knows player 1 (secret a), gives token "t" and takes every score and unlock.
Reply Healthy(const HttpRequest& r) {
  // The raw string ends inside the JSON value, so the secret and the closing quote and brace are
  // appended to it.
  if (Is(r, "POST", "/v1/players")) return {201, R"({"id":1,"secret":")" + kSecretA + "\"}"};
  if (Is(r, "POST", "/v1/tokens")) return {200, R"({"token":"t","expires_in":3600})"};
  if (r.url.ends_with("/scores") || r.url.ends_with("/unlock")) return {200, "{}"};
  return {404, R"({"error":"not_found","message":"no such route"})"};
}

class OnlineGamesTest : public ::testing::Test {
 protected:
  // Two clients with the same file name share the account and the queue, which is how the tests
  // restart the game. Another name gives a client that knows nothing.
  std::unique_ptr<OnlineGames> Client(const std::string& file = "online.sqlite") {
    return std::make_unique<OnlineGames>("http://games.test/", dir_.Path() / file, loop_, server_);
  }
  // One exchange is not enough here: account, token and item follow each other, each answer coming
  // through the loop. Twenty frames are a third of a second, less than the half second that the
  // back-off waits at least.
  void Pump(int frames = 20) {
    for (int i = 0; i < frames; ++i) loop_.Pump(time_ += 1.0 / 60);
  }
  // Everything above Info counts, so tests that expect one line also notice an unexpected error.
  std::vector<std::string> Warnings() const {
    std::vector<std::string> out;
    for (const auto& e : log_.Entries())
      if (e.level != engine::LogLevel::Info) out.push_back(e.text);
    return out;
  }

  rgtest::TempDirectory dir_;
  MainLoop loop_;
  double time_ = 0;
  ScriptedServer server_{loop_};
  CaptureSink log_;
  ScopedServices installed_{{.log = &log_}};
};

TEST_F(OnlineGamesTest, TheQueueKeepsOneBestPerBoardAndOneUnlockAndSendsThemInOrderAfterARestart) {
  // Status 0 stands for a server that cannot be reached, so nothing leaves the queue in this first
  // part.
  server_.route = [](const HttpRequest&) { return Reply{0}; };
  {
    auto away = Client();
    away->QueueScore(kEasy, 10);
    away->QueueScore(kHard, 5);
    away->QueueScore(kEasy, 30);
    away->QueueScore(kEasy, 20);
    away->QueueUnlock(kHowdy);
    away->QueueUnlock(kHowdy);
    Pump();
    // Six calls leave three items: 30 as the best for kEasy, 5 for kHard and a single unlock. The
    // 30 replaces the 10 and the later 20 is ignored.
    EXPECT_EQ(away->Pending(), 3u);
    EXPECT_FALSE(away->LastError().empty());
    EXPECT_EQ(Warnings().size(), 1u) << "the server away is told once";
  }
  // Forgets the attempts that failed, so that the lists below hold only what the second client
  // sent.
  server_.seen.clear();
  server_.route = Healthy;
  auto back = Client();
  EXPECT_EQ(back->Pending(), 3u) << "the queue outlives the game";
  std::optional<bool> signedIn;
  back->SignIn([&](bool ok) { signedIn = ok; });
  Pump();
  EXPECT_EQ(signedIn, true);
  EXPECT_EQ(back->Pending(), 0u);
  EXPECT_EQ(back->LastError(), "");
  const std::vector<std::string> expected = {
      "POST /v1/leaderboards/rg.leaderboard.easy/scores {\"score\":30}",
      "POST /v1/leaderboards/rg.leaderboard.hard/scores {\"score\":5}",
      "POST /v1/achievements/rg.achievement.howdy/unlock "};
  // "/v1/l" matches the leaderboard paths and leaves out tokens and players. kEasy comes first
  // although its 30 was queued after kHard's 5: a better score keeps the place of the one it
  // replaces.
  EXPECT_EQ(server_.Seen("/v1/l"), std::vector<std::string>(expected.begin(), expected.begin() + 2));
  EXPECT_EQ(server_.Seen("/v1/achievements"), std::vector<std::string>{expected[2]});
  // What the server took is not sent again: a best no higher, an unlock it has.
  back->QueueScore(kEasy, 30);
  back->QueueUnlock(kHowdy);
  back->QueueScore(kHard, 6);
  Pump();
  // The two scores from before and the 6 for kHard, which beats the 5 sent earlier. The equal 30
  // for kEasy adds no request.
  EXPECT_EQ(server_.Seen("/scores").size(), 3u);
  EXPECT_EQ(server_.Seen("/unlock").size(), 1u);
}

// A refusal of the content would be the same on a second try, so 400 and 422 drop the item. 429
// and 503 speak about the moment, so the item stays queued.
TEST_F(OnlineGamesTest, ARefusalDropsTheItemWithOneLineAndABusyServerIsWaitedFor) {
  struct Case {
    Reply reply;
    std::size_t pendingAfter;
    std::size_t sends;  // score requests within the pumps
    const char* said;
  } cases[] = {
      {{422, R"({"error":"invalid_field","message":"score: out of range"})"}, 0, 1, "dropped"},
      {{400, R"({"error":"bad_json","message":"not JSON"})"}, 0, 1, "dropped"},
      {{429, R"({"error":"rate_limited","message":"slow down"})", 3600}, 1, 1, "429 rate_limited"},
      {{503, R"({"error":"unavailable","message":"stopping"})", 3600}, 1, 1, "503 unavailable"},
      // A Retry-After of 0 is taken at its word, where the back-off would wait half a second or more.
      {{503, R"({"error":"unavailable","message":"busy"})", 0}, 1, 20, "503 unavailable"},
  };
  int round = 0;
  for (const Case& c : cases) {
    log_.Clear();
    server_.seen.clear();
    // Account and token work as usual and only the score gets this case's reply. The case is
    // captured by reference, which holds because the array outlives the client.
    server_.route = [&c](const HttpRequest& r) { return r.url.ends_with("/scores") ? c.reply : Healthy(r); };
    // A file of its own for each case, as an item still waiting in one would be sent again in the
    // next.
    auto client = Client("online-" + std::to_string(++round) + ".sqlite");
    client->QueueScore(kEasy, 100);
    // Sixty frames are one second, so a wait of 3600 s cannot end within them.
    Pump(60);
    EXPECT_EQ(client->Pending(), c.pendingAfter) << c.said;
    // Without a wait the number of tries depends on how many frames one exchange takes, so only a
    // lower bound is asked for.
    if (c.sends > 1) {
      EXPECT_GE(server_.Seen("/scores").size(), c.sends) << c.said;
    } else {
      EXPECT_EQ(server_.Seen("/scores").size(), c.sends)
          << c.said << ": a Retry-After of an hour is waited for";
    }
    const std::vector<std::string> warnings = Warnings();
    // Also holds for the case with twenty or more tries: the same trouble is logged once and not
    // at each attempt.
    ASSERT_EQ(warnings.size(), 1u) << c.said;
    EXPECT_NE(warnings[0].find(c.said), std::string::npos) << warnings[0];
  }
}

TEST_F(OnlineGamesTest, AnExpiredTokenIsRenewedOnceAndTheRequestSentAgain) {
  int tokens = 0;
  bool refuseAll = false;
  server_.route = [&](const HttpRequest& r) -> Reply {
    // Numbers the tokens t1, t2, t3, so the score route can accept exactly the second. This answer
    // has no expires_in, so the client learns only from the 401 that a token is no longer good.
    if (Is(r, "POST", "/v1/tokens")) return {200, R"({"token":"t)" + std::to_string(++tokens) + "\"}"};
    if (r.url.ends_with("/scores"))
      return Bearer(r) == "Bearer t2" && !refuseAll ? Reply{200, "{}"}
                                                    : Reply{401, R"({"error":"unauthorized"})"};
    return Healthy(r);
  };
  auto client = Client();
  client->QueueScore(kEasy, 40);
  Pump();
  EXPECT_EQ(client->Pending(), 0u);
  // The score goes out with t1, gets 401, a renewal brings t2, and the same score is sent again
  // and taken: two tokens and two score requests.
  EXPECT_EQ(tokens, 2);
  EXPECT_EQ(server_.Seen("/scores").size(), 2u);
  // The streamed part is evaluated only when the check fails, so front() is not called on an empty
  // list.
  EXPECT_TRUE(Warnings().empty()) << Warnings().front();
  // A token refused again right after its renewal is not renewed in a loop.
  refuseAll = true;
  client->QueueScore(kEasy, 50);
  Pump();
  EXPECT_EQ(client->Pending(), 1u);
  // The 50 is refused with t2, renewed to t3 and refused again. There the client stops and keeps
  // the item, with one warning.
  EXPECT_EQ(tokens, 3) << "one renewal for the request";
  EXPECT_EQ(Warnings().size(), 1u);
}

TEST_F(OnlineGamesTest, AForgottenPlayerGetsANewAccountAndTheSecretIsNeverLoggedNorReadableByOthers) {
  server_.route = Healthy;
  {
    auto first = Client();
    first->SignIn([](bool) {});
    Pump();
    EXPECT_EQ(first->PlayerId(), "1");
  }
  struct stat info {};
  ASSERT_EQ(::stat((dir_.Path() / "online.sqlite").c_str(), &info), 0);
  // The mask leaves the permission bits without the file type. 0600 lets the owner read and write
  // and gives group and others nothing.
  EXPECT_EQ(info.st_mode & 0777, 0600u);

  // A new server: player 1 is not known there.
  server_.route = [](const HttpRequest& r) -> Reply {
    if (Is(r, "POST", "/v1/players")) return {201, R"({"id":2,"secret":")" + kSecretB + "\"}"};
    // The stored secret a is refused and only secret b gets a token. The client therefore has to
    // make a new account before this sign-in can succeed.
    if (Is(r, "POST", "/v1/tokens"))
      return r.body.find(kSecretB) != std::string::npos ? Reply{200, R"({"token":"t"})"}
                                                        : Reply{401, R"({"error":"bad_credentials"})"};
    return Healthy(r);
  };
  auto again = Client();
  int madeAgain = 0;
  // Set before SignIn, as the new account is made on the way to its answer.
  again->OnNewAccount([&] { ++madeAgain; });
  std::optional<bool> signedIn;
  again->SignIn([&](bool ok) { signedIn = ok; });
  Pump();
  EXPECT_EQ(signedIn, true);
  EXPECT_EQ(again->PlayerId(), "2");
  EXPECT_EQ(madeAgain, 1);
  // A further client on the same file knows the new id without a pump or a request, so it can only
  // come from the file.
  EXPECT_EQ(Client()->PlayerId(), "2") << "the new account is kept";
  // The log was not cleared in between, so it covers both accounts: the first sign-in with secret
  // a and the change to secret b.
  for (const std::string& line : log_.Lines()) {
    EXPECT_EQ(line.find(kSecretA), std::string::npos) << line;
    EXPECT_EQ(line.find(kSecretB), std::string::npos) << line;
  }
}

TEST_F(OnlineGamesTest, BoardsAndNamesComeFromTheServerWithItsRefusalInWords) {
  server_.route = [](const HttpRequest& r) -> Reply {
    // Thirty players in all but three entries on the page, so a count taken from the entries would
    // give 3. Only the player's own entry has a time, as no other date is checked.
    if (r.url.find("/around-me") != std::string::npos)
      return {200, R"({"players":30,"self":1,"entries":[{"rank":11,"id":7,"name":"Ann","score":90},)"
                   R"({"rank":12,"id":1,"name":"Me","score":80,"achieved_at":"2027-01-03T12:00:00.000000Z"},)"
                   R"({"rank":13,"id":9,"name":"Bo","score":70}]})"};
    if (Is(r, "PUT", "/v1/players/me"))
      return r.body.find("Taken") != std::string::npos
                 ? Reply{409, R"({"error":"name_taken","message":"Another player has that name."})"}
                 : Reply{200, R"({"id":1,"name":"Ringo"})"};
    return Healthy(r);
  };
  auto client = Client();
  std::optional<LeaderboardScoreData> around;
  client->LoadScores(kEasy, LeaderboardStart::PlayerCentered, 3, LeaderboardTimeSpan::AllTime,
                     [&](const LeaderboardScoreData& d) { around = d; });
  Pump();
  ASSERT_TRUE(around && around->Valid());
  EXPECT_EQ(around->ApproximateCount(), 30);
  ASSERT_EQ(around->Scores().size(), 3u);
  EXPECT_EQ(around->Scores()[0].displayName, "Ann");
  ASSERT_TRUE(around->PlayerScore());
  EXPECT_EQ(around->PlayerScore()->rank, 12);
  // 12:00:00 UTC on 3 January 2027 in seconds since 1970; the fraction in the server's text is
  // dropped.
  EXPECT_EQ(around->PlayerScore()->date, 1798977600);

  std::vector<std::pair<bool, std::string>> answers;
  // Both names are asked for before a pump, so the second request must neither replace the first
  // nor overtake it.
  for (const char* name : {"Taken", "Ringo"})
    client->SetDisplayName(name,
                           [&](bool ok, const std::string& message) { answers.emplace_back(ok, message); });
  Pump();
  ASSERT_EQ(answers.size(), 2u);
  // The server's own sentence is passed on and not its error code, so it can be shown to the
  // player as it is. Success comes with an empty message.
  EXPECT_EQ(answers[0], std::make_pair(false, std::string("Another player has that name.")));
  EXPECT_EQ(answers[1], std::make_pair(true, std::string()));
  EXPECT_EQ(Client()->DisplayName(), "Ringo") << "the chosen name is kept";

  server_.route = [](const HttpRequest&) { return Reply{0}; };
  std::optional<LeaderboardScoreData> away;
  auto offline = Client();
  offline->LoadScores(kEasy, LeaderboardStart::TopScores, 10, LeaderboardTimeSpan::Daily,
                      [&](const LeaderboardScoreData& d) { away = d; });
  Pump();
  ASSERT_TRUE(away);
  EXPECT_FALSE(away->Valid());
  // Words for a player, unlike the downloader's message, which names the address.
  EXPECT_EQ(away->Failure(), "The games server cannot be reached.");
}

}  // namespace
}  // namespace platform
