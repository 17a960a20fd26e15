// The /v1 contract against the real server on SQLite: players and tokens, names, best-keeping scores
// with ranks, paging, around-me and standings, achievements, and the error answers of each route.
#include <gtest/gtest.h>

#include <set>

#include "server/ServerProcess.h"

namespace servertest {
namespace {

// The suite shares one server, so scores stay on a board from test to test. Each test that counts
// players or ranks needs a board to itself: this one goes to the re-read test, hard to the
// best-keeping test, and medium to the paging test.
const std::string kEasy = "/v1/leaderboards/rg.leaderboard.easy";
const std::string kHard = "/v1/leaderboards/rg.leaderboard.hard";

// One server process and one data directory serve the whole suite, so players, names, scores and
// unlocks pile up from test to test. Tests stay independent by making new players and by keeping
// to their own board, name or achievement; a new test must do the same, or counts such as
// "players" and "holders" in another test shift.
class ApiContractTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new TempDir("contract");
    // Both rates are 0 so that the hundreds of quick requests from one address are not answered
    // 429.
    server_ = new ServerProcess(dir_->path(), {"--rate-per-address", "0", "--rate-per-player", "0"});
  }
  static void TearDownTestSuite() {
    // The server goes before the directory it was started on, so that its files are not removed
    // under a running process.
    delete server_;
    delete dir_;
  }
  // A fatal failure here makes gtest skip the test body, so a server that did not start is
  // reported with its own output rather than as a row of failed requests.
  void SetUp() override { ASSERT_TRUE(server_->ok()) << server_->startOutput() << server_->Errors(); }
  int port() const { return server_->port(); }
  // The board is the whole path prefix, such as kEasy, not a bare id. The answer comes back
  // unchecked, so a caller that relies on the score being stored has to assert the status itself.
  Response Submit(const Player& p, const std::string& board, long long score) {
    return Request(port(), "POST", board + "/scores", "{\"score\":" + std::to_string(score) + "}", p.token);
  }

  static TempDir* dir_;
  static ServerProcess* server_;
};
// Static members need a definition outside the class. They stay null until SetUpTestSuite, which
// gtest runs once before the first test.
TempDir* ApiContractTest::dir_ = nullptr;
ServerProcess* ApiContractTest::server_ = nullptr;

TEST_F(ApiContractTest, PlayersSignInWithTheirSecretOnly) {
  const Response made = Request(port(), "POST", "/v1/players");
  ASSERT_EQ(made.status, 201) << made.body;
  const std::string id = Field(made.body, "id"), secret = Field(made.body, "secret");
  EXPECT_EQ(secret.size(), 64u);
  // A second player made the same way must get another secret.
  EXPECT_NE(Field(Request(port(), "POST", "/v1/players").body, "secret"), secret);

  const Response token =
      Request(port(), "POST", "/v1/tokens", "{\"id\":" + id + ",\"secret\":\"" + secret + "\"}");
  ASSERT_EQ(token.status, 200) << token.body;
  // Field gives a value as text, so numbers and booleans are compared as strings throughout these
  // tests.
  EXPECT_EQ(Field(token.body, "expires_in"), "3600");
  // Only the first character changes, to one it surely was not: 'a' becomes 'b', anything else
  // becomes 'a'. The length stays 64, so the request passes the field check that answers a short
  // secret with 422 and is refused for the mismatch itself.
  std::string wrong = secret;
  wrong[0] = wrong[0] == 'a' ? 'b' : 'a';
  // A wrong secret for a real id and a real secret for an unknown id must get the same status and
  // error, so the answer does not tell which ids exist. The second body relies on no player having
  // the id 999999.
  for (const std::string& body : {"{\"id\":" + id + ",\"secret\":\"" + wrong + "\"}",
                                  "{\"id\":999999,\"secret\":\"" + secret + "\"}"}) {
    const Response refused = Request(port(), "POST", "/v1/tokens", body);
    EXPECT_EQ(refused.status, 401) << body;
    EXPECT_EQ(Field(refused.body, "error"), "bad_credentials");
  }

  const std::string good = Field(token.body, "token");
  EXPECT_EQ(Request(port(), "GET", "/v1/achievements", "", good).status, 200);
  // One changed character inside an otherwise good token must be enough to have it refused. As
  // with the secret, the replacement always differs from what stood there.
  std::string forged = good;
  forged[10] = forged[10] == 'A' ? 'B' : 'A';
  for (const std::string& t : {forged, std::string("v1.nonsense"), std::string()}) {
    // Not const, because operator[] on the headers map is a non-const call.
    Response r = Request(port(), "GET", "/v1/achievements", "", t);
    EXPECT_EQ(r.status, 401) << t;
    EXPECT_EQ(Field(r.body, "error"), "unauthorized");
    EXPECT_EQ(r.headers["www-authenticate"], "Bearer");
  }
}

TEST_F(ApiContractTest, DisplayNamesAreNormalisedCheckedAndUnique) {
  const Player a = NewPlayer(port()), b = NewPlayer(port());
  // "Zoe" with a combining acute accent: stored composed (NFC).
  Response r = Request(port(), "PUT", "/v1/players/me", "{\"name\":\"Zoe\\u0301 Ring_1.-\"}", a.token);
  ASSERT_EQ(r.status, 200) << r.body;
  // The two bytes C3 A9 are the UTF-8 form of U+00E9, the single composed letter; the request sent
  // a plain e followed by U+0301.
  EXPECT_EQ(Field(r.body, "name"), "Zo\xC3\xA9 Ring_1.-");
  // The same name in other case, or spelled decomposed, is a's.
  r = Request(port(), "PUT", "/v1/players/me", "{\"name\":\"ZO\\u00c9 RING_1.-\"}", b.token);
  EXPECT_EQ(r.status, 409) << r.body;
  EXPECT_EQ(Field(r.body, "error"), "name_taken");
  // The owner may write their own name again in another case: the uniqueness check must not count
  // a player's current name against that same player.
  EXPECT_EQ(Request(port(), "PUT", "/v1/players/me", "{\"name\":\"zo\\u00e9 ring_1.-\"}", a.token).status,
            200);

  struct Case {
    const char* name;
    const char* why;
  };
  // Each name is pasted into a JSON string, so a doubled backslash here reaches the server as a
  // JSON escape and is decoded there. The bodies are all well-formed JSON, which is why the answer
  // is 422 for the name and not 400 for the syntax. The alphabet entry stops at y: 25 letters, one
  // more than the 24 accepted at the end of this test.
  const Case refused[] = {
      {"", "empty"},
      {"abcdefghijklmnopqrstuvwxy", "25 characters"},
      {"bell\\u0007", "control character"},
      {"zero\\u200bwidth", "zero-width space"},
      {"evil\\u202eeman", "right-to-left override"},
      {"\\u2067isolate", "bidirectional isolate"},
      {"\\u3164\\u3164", "Hangul fillers, letters that draw nothing"},
      {" lead", "leading space"},
      {"trail ", "trailing space"},
      {"smile\\ud83d\\ude00", "emoji"},
      {"\\u0301alone", "a combining mark NFC cannot compose"},
      {"tab\\tname", "tab"},
      {"a/b", "slash"},
  };
  for (const Case& c : refused) {
    r = Request(port(), "PUT", "/v1/players/me", std::string("{\"name\":\"") + c.name + "\"}", b.token);
    EXPECT_EQ(r.status, 422) << c.why << ": " << r.body;
    EXPECT_EQ(Field(r.body, "error"), "invalid_name") << c.why;
  }
  // 24 characters of another script are fine.
  r = Request(
      port(), "PUT", "/v1/players/me",
      "{\"name\":\"\\u0416\\u0416\\u0416\\u0416\\u0416\\u0416\\u0416\\u0416\\u0416\\u0416\\u0416\\u0416"
      "\\u0416\\u0416\\u0416\\u0416\\u0416\\u0416\\u0416\\u0416\\u0416\\u0416\\u0416\\u0416\"}",
      b.token);
  // Each of these letters takes two bytes in UTF-8, so the name is 48 bytes long. It passes only
  // if the limit of 24 counts characters and not bytes.
  EXPECT_EQ(r.status, 200) << r.body;
}

// Rank 1 of 1 player holds only while nobody else has a score on the hard board, so no other test
// in this suite may submit there.
TEST_F(ApiContractTest, ASubmitKeepsTheBestAndAnswersEveryWindowsRank) {
  const Player p = NewPlayer(port());
  Response r = Submit(p, kHard, 500);
  ASSERT_EQ(r.status, 200) << r.body;
  // The match is on raw text, so the order of the fields and the lack of spaces are part of what
  // is checked.
  EXPECT_NE(r.body.find("\"all\":{\"best\":500,\"rank\":1,\"players\":1,\"improved\":true}"),
            std::string::npos)
      << r.body;
  // A lower score is accepted with 200 but changes nothing: the answer repeats the best of 500,
  // not the 300 just sent.
  r = Submit(p, kHard, 300);
  EXPECT_NE(r.body.find("\"all\":{\"best\":500,\"rank\":1,\"players\":1,\"improved\":false}"),
            std::string::npos)
      << r.body;
  EXPECT_NE(r.body.find("\"day\":{\"period\":\""), std::string::npos);
  r = Submit(p, kHard, 500);  // equal: not a new best, the earlier time stays
  // Searching the whole body for a true "improved" covers the all, week and day windows in one
  // check.
  EXPECT_EQ(r.body.find("\"improved\":true"), std::string::npos) << r.body;
  r = Submit(p, kHard, 800);
  EXPECT_NE(r.body.find("\"best\":800"), std::string::npos) << r.body;
  // The answer to a submit and the later reads must agree, so the best is read back from each
  // window separately.
  for (const char* window : {"all", "week", "day"}) {
    const Response me = Request(port(), "GET", kHard + "/me?window=" + window, "", p.token);
    EXPECT_EQ(Field(me.body, "score"), "800") << window;
  }
}

// A first page of the top is served as it was last written out while nothing changes it: every score
// and name written after a read shows in the next read, in every window.
TEST_F(ApiContractTest, ATopReadAgainShowsEveryWriteSinceTheLastRead) {
  const Player a = NewPlayer(port()), b = NewPlayer(port());
  // These scores lie just under the accepted maximum of 10^9, which keeps a and b on top of the
  // board whatever else is there. They differ by one, so a single submit can swap them.
  ASSERT_EQ(Submit(a, kEasy, 900'000'001).status, 200);
  ASSERT_EQ(Submit(b, kEasy, 900'000'000).status, 200);
  // Gives the id of the top entry, which is the first "id" in the body, and the whole body for
  // exact comparison. It uses EXPECT because gtest's ASSERT macros return without a value and
  // cannot stand in a lambda that returns one.
  auto first = [&](const std::string& top) {
    const Response r = Request(port(), "GET", top, "", a.token);
    EXPECT_EQ(r.status, 200) << r.body;
    return std::make_pair(Field(r.body, "id"), r.body);
  };
  for (const char* window : {"all", "week", "day"}) {
    SCOPED_TRACE(window);
    const std::string top = kEasy + "?window=" + window + "&limit=3";
    const auto before = first(top);
    EXPECT_EQ(before.first, a.id);
    // The whole text is compared, so anything that varied between two reads, such as a time of
    // answering, would fail here.
    EXPECT_EQ(first(top).second, before.second);  // nothing written in between
    // A page of another length is not the kept one.
    EXPECT_NE(first(kEasy + "?window=" + window + "&limit=1").second, before.second);
  }
  // b moves from 900,000,000 to 900,000,002, one above a. All three windows were read just before,
  // so any of them still serving its earlier page would show a first.
  ASSERT_EQ(Submit(b, kEasy, 900'000'002).status, 200);
  for (const char* window : {"all", "week", "day"})
    EXPECT_EQ(first(kEasy + "?window=" + window + "&limit=3").first, b.id) << window;
  // A rename changes no score or rank, yet the names are part of the page, so it too has to
  // replace what was served before.
  ASSERT_EQ(Request(port(), "PUT", "/v1/players/me", "{\"name\":\"Kept Copy\"}", b.token).status, 200);
  EXPECT_NE(first(kEasy + "?limit=3").second.find("\"name\":\"Kept Copy\""), std::string::npos);
  // A second overtaking, after the page has been read again, shows that the refresh works more
  // than once.
  ASSERT_EQ(Submit(a, kEasy, 900'000'003).status, 200);
  EXPECT_EQ(first(kEasy + "?limit=3").first, a.id);
}

TEST_F(ApiContractTest, EqualScoresRankTheEarlierFirstAndPagesNeitherRepeatNorSkip) {
  const std::string board = "/v1/leaderboards/rg.leaderboard.medium";
  std::vector<Player> players;
  // Submitted in index order, the scores run 100, 100, 110 up to 330 for players[24]. From the top
  // the board therefore reads players[24] down to players[2], then players[0], then players[1].
  for (int i = 0; i < 25; ++i) players.push_back(NewPlayer(port()));
  // Scores 100, 100, 110, 120, ...: the two 100s rank by time.
  for (int i = 0; i < 25; ++i)
    ASSERT_EQ(Submit(players[i], board, i < 2 ? 100 : 100 + 10 * (i - 1)).status, 200);
  std::vector<std::string> seen;
  // No token is sent: a board's top can be read without signing in.
  Response page = Request(port(), "GET", board + "?limit=10");
  ASSERT_EQ(page.status, 200) << page.body;
  EXPECT_EQ(Field(page.body, "players"), "25");
  // Collects every id in page order by taking the text between "id": (five characters) and the
  // next comma, so "id":17,"name" yields 17. It relies on another field following the id in each
  // entry.
  auto ids = [](const std::string& body) {
    std::vector<std::string> out;
    for (std::size_t at = body.find("\"id\":"); at != std::string::npos; at = body.find("\"id\":", at + 1))
      out.push_back(body.substr(at + 5, body.find(',', at) - at - 5));
    return out;
  };
  for (auto& id : ids(page.body)) seen.push_back(id);
  // A new best arrives above the first page between two pages.
  const Player late = NewPlayer(port());
  // This score pushes all 25 others down one place. Paging by a plain offset of 10 would now start
  // page two with the entry that closed page one; the cursor must carry on after the last entry
  // seen.
  ASSERT_EQ(Submit(late, board, 100000).status, 200);
  int pages = 1;
  while (Field(page.body, "next_cursor") != "null") {
    page = Request(port(), "GET", board + "?limit=10&cursor=" + Field(page.body, "next_cursor"));
    ASSERT_EQ(page.status, 200) << page.body;
    for (auto& id : ids(page.body)) seen.push_back(id);
    // Bounds the loop, so that a cursor that never advances fails the test instead of hanging it.
    ASSERT_LT(++pages, 10);
  }
  // 25 entries at 10 a page come as 10, 10 and 5.
  EXPECT_EQ(pages, 3);
  ASSERT_EQ(seen.size(), 25u);
  // 25 collected ids that are also 25 different ids mean that none was repeated and none of the
  // places was lost.
  EXPECT_EQ(std::set<std::string>(seen.begin(), seen.end()).size(), 25u);
  EXPECT_EQ(seen[23], players[0].id) << "the earlier of two equal scores ranks first";
  EXPECT_EQ(seen[24], players[1].id);
  // A fresh read from the top does show the late player, whom the cursor pages passed by.
  EXPECT_EQ(Field(Request(port(), "GET", board + "?limit=1").body, "id"), late.id);

  // Around-me and standing of the player at rank 25 (now 26 with the late one).
  Response around = Request(port(), "GET", board + "/around-me?count=2", "", players[1].token);
  ASSERT_EQ(around.status, 200) << around.body;
  // "self" is the position of the asking player among the returned entries, counted from 0.
  // players[1] is last on the board, so count=2 gives two entries above, the player, and none
  // below: three entries, self at 2.
  EXPECT_EQ(Field(around.body, "self"), "2");
  EXPECT_EQ(ids(around.body).size(), 3u);
  // players[12] has 210 points and neighbours enough on both sides, so count=3 gives 3 + 1 + 3 = 7
  // entries with the player at index 3.
  around = Request(port(), "GET", board + "/around-me?count=3", "", players[12].token);
  EXPECT_EQ(ids(around.body).size(), 7u) << around.body;
  EXPECT_EQ(ids(around.body)[3], players[12].id);
  const Response me = Request(port(), "GET", board + "/me", "", players[1].token);
  EXPECT_EQ(Field(me.body, "rank"), "26");
  EXPECT_EQ(Field(me.body, "players"), "26");
  const Response best = Request(port(), "GET", board + "/me", "", late.token);
  // The percentile is 100 for the player at rank 1, not 96 or 99 for 25 beaten out of 26.
  EXPECT_EQ(Field(best.body, "percentile"), "100");
  // The late player has a score on the medium board only. A known board without a score of theirs
  // answers no_score, unlike an unknown board, which answers not_found.
  const Response none = Request(port(), "GET", kEasy + "/me", "", late.token);
  EXPECT_EQ(none.status, 404);
  EXPECT_EQ(Field(none.body, "error"), "no_score");
}

TEST_F(ApiContractTest, AnUnlockIsIdempotentAndSharesCountPlayers) {
  const Player a = NewPlayer(port()), b = NewPlayer(port());
  const std::string unlock = "/v1/achievements/rg.achievement.invincible/unlock";
  Response first = Request(port(), "POST", unlock, "", a.token);
  ASSERT_EQ(first.status, 200) << first.body;
  EXPECT_EQ(Field(first.body, "newly_unlocked"), "true");
  Response again = Request(port(), "POST", unlock, "", a.token);
  EXPECT_EQ(Field(again.body, "newly_unlocked"), "false");
  // The second unlock keeps the time of the first instead of moving it.
  EXPECT_EQ(Field(again.body, "unlocked_at"), Field(first.body, "unlocked_at"));
  // The list is read as b, who has unlocked nothing: "unlocked" is about the reader, while
  // "holders" counts all players. Two unlock calls by a must count as one holder, which also needs
  // every other test to leave this achievement alone.
  const Response list = Request(port(), "GET", "/v1/achievements", "", b.token);
  ASSERT_EQ(list.status, 200);
  const std::size_t at = list.body.find("rg.achievement.invincible");
  ASSERT_NE(at, std::string::npos);
  // Cuts out the one entry, from its id to the next closing brace, so that the flags of a
  // neighbouring achievement cannot satisfy the checks. This works while the entry holds no nested
  // object and puts these fields after the id.
  const std::string entry = list.body.substr(at, list.body.find('}', at) - at);
  EXPECT_NE(entry.find("\"unlocked\":false"), std::string::npos) << entry;
  EXPECT_NE(entry.find("\"holders\":1"), std::string::npos) << entry;
  EXPECT_EQ(Request(port(), "POST", "/v1/achievements/rg.achievement.nope/unlock", "", a.token).status, 404);
}

TEST_F(ApiContractTest, RoutesRefuseWhatTheyDoNotTake) {
  const Player p = NewPlayer(port());
  struct Case {
    const char* method;
    std::string target;
    const char* body;
    int status;
    const char* error;
  };
  // The query cases probe one rule each: limits just outside their range (0, 101, count=51), a day
  // that is not in the calendar, a real date without window=day, a parameter given twice, and an
  // unknown parameter, which is refused rather than ignored.
  const Case cases[] = {
      {"GET", "/v1/nothing", "", 404, "not_found"},
      {"GET", "/v1/leaderboards/rg.leaderboard.nope", "", 404, "not_found"},
      {"DELETE", kEasy, "", 405, "method_not_allowed"},
      {"GET", kEasy + "?window=month", "", 400, "bad_request"},
      {"GET", kEasy + "?window=day&date=2027-02-30", "", 400, "bad_request"},
      {"GET", kEasy + "?date=2027-01-03", "", 400, "bad_request"},
      {"GET", kEasy + "?limit=101", "", 400, "bad_request"},
      {"GET", kEasy + "?limit=0", "", 400, "bad_request"},
      {"GET", kEasy + "?cursor=1.2", "", 400, "bad_request"},
      {"GET", kEasy + "?limit=5&limit=6", "", 400, "bad_request"},
      {"GET", kEasy + "?colour=red", "", 400, "bad_request"},
      {"GET", kEasy + "/around-me?count=51", "", 400, "bad_request"},
      {"POST", "/v1/tokens", "{\"id\":1}", 422, "invalid_field"},
      {"POST", "/v1/tokens", "{\"id\":1,\"secret\":\"short\"}", 422, "invalid_field"},
      {"POST", "/v1/players", "{\"admin\":true}", 422, "invalid_field"},
  };
  for (const Case& c : cases) {
    // A valid token goes with every case, so that none of them is turned away as unauthorized
    // before its own error is reached.
    const Response r = Request(port(), c.method, c.target, c.body, p.token);
    EXPECT_EQ(r.status, c.status) << c.method << " " << c.target << " " << c.body << ": " << r.body;
    EXPECT_EQ(Field(r.body, "error"), c.error) << c.target;
    EXPECT_FALSE(Field(r.body, "message").empty()) << c.target;
  }
  // A 405 also has to name the methods the route does take.
  EXPECT_EQ(Request(port(), "DELETE", kEasy).headers["allow"], "GET");
  const Response health = Request(port(), "GET", "/v1/health");
  // The body is compared in full, so a new schema number or an added field has to be changed here
  // too.
  EXPECT_EQ(health.body, "{\"status\":\"ok\",\"engine\":\"" + TestEngine() + "\",\"schema\":3}");
  const Response metrics = Request(port(), "GET", "/metrics");
  // The label holds the route's pattern and not the requested path, so made-up board names do not
  // each add a time series. The 400 count exists because the loop above caused such answers on
  // this route; this check must stay after it.
  EXPECT_NE(metrics.body.find("ringguard_requests_total{route=\"/v1/leaderboards/{board}\",status=\"400\"}"),
            std::string::npos);
  EXPECT_NE(metrics.body.find("ringguard_request_seconds_bucket"), std::string::npos);
  EXPECT_NE(metrics.body.find("ringguard_storage_write_queue"), std::string::npos);
}

}  // namespace
}  // namespace servertest
