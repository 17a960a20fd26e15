// The server's life outside the API: the flags, --help and the man page; the key file made once with
// mode 0600 and never shown; a database of a newer schema refused with both versions named; SIGTERM
// answering the requests in flight before it exits 0 with nothing lost; an access log without secrets.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "server/ServerProcess.h"

namespace servertest {
namespace {

std::string ReadAll(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Runs the real binary once per case and checks both its exit status and its words. A faulty
// command line exits with 2, while --help and --version exit with 0. The second half holds the
// help text and the man page against one list of flags, so a new flag belongs in that list too.
TEST(ServerLifeTest, FlagsAreCheckedAndTheHelpNamesEveryOne) {
  struct Case {
    std::vector<std::string> flags;
    int status;
    const char* says;
  };
  // The port 70000 is above 65535, the highest there is, and its case also covers the --flag=value
  // form. "0x4" must be refused as a whole: a reader that stopped at the "x" would take it for 0
  // and accept the rest unseen.
  const Case cases[] = {
      {{"--help"}, 0, "--rate-per-player N"},
      {{"--version"}, 0, "ringguard-server "},
      {{"--listn", "127.0.0.1:1"}, 2, "unknown option: --listn (did you mean --listen?)"},
      {{"--listen", "localhost"}, 2, "invalid value for --listen: 'localhost'"},
      {{"--listen=127.0.0.1:70000"}, 2, "invalid value for --listen"},
      {{"--workers", "0"}, 2, "invalid value for --workers: '0'"},
      {{"--workers", "0x4"}, 2, "invalid value for --workers"},
      {{"--database", "mysql://x"}, 2, "invalid value for --database"},
      {{"--header-timeout"}, 2, "missing value for --header-timeout"},
      {{"--help=1"}, 2, "--help takes no value"},
      {{"--verifiers", "0"}, 2, "invalid value for --verifiers: '0'"},
      {{"--verify-queue", "-1"}, 2, "invalid value for --verify-queue"},
  };
  for (const Case& c : cases) {
    std::string out;
    EXPECT_EQ(RunServer(c.flags, out), c.status) << c.flags[0] << ": " << out;
    // RunServer collects standard output and standard error in one string, so the text is found on
    // whichever of the two it was printed.
    EXPECT_NE(out.find(c.says), std::string::npos) << c.flags[0] << ": " << out;
  }
  std::string help;
  RunServer({"--help"}, help);
  // The page is looked for beside the binary, so the build has to put both in the same directory.
  const std::string man =
      ReadAll(std::filesystem::path(RG_SERVER_BINARY).parent_path() / "ringguard-server.8");
  ASSERT_FALSE(man.empty()) << "the build writes ringguard-server.8";
  for (const char* flag : {"--listen", "--database", "--workers", "--data-dir", "--key-file", "--access-log",
                           "--max-connections", "--rate-per-address", "--header-timeout", "--idle-timeout",
                           "--verifier", "--verifiers", "--verify-queue"}) {
    EXPECT_NE(help.find(flag), std::string::npos) << flag;
    std::string roff;
    // In the man page's source a hyphen is written as \- to keep it a plain minus sign, so
    // --data-dir is searched for as \-\-data\-dir.
    for (const char* c = flag; *c; ++c) roff += *c == '-' ? std::string("\\-") : std::string(1, *c);
    EXPECT_NE(man.find(roff), std::string::npos) << flag;
  }
  EXPECT_NE(help.find("RINGGUARD_TEST_CLOCK_FILE"), std::string::npos);
  // A verifier that cannot be run stops the start, naming it, before anything listens.
  TempDir dir("verifier");
  std::string out;
  // The status is 1 here, not 2: the command line is well formed, but the start fails. Port 0 lets
  // the system pick a free port, so a port already in use cannot be the cause.
  EXPECT_EQ(RunServer({"--data-dir", dir.path().string(), "--listen", "127.0.0.1:0", "--verifier",
                       (dir.path() / "no-verifier").string()},
                      out),
            1);
  EXPECT_NE(out.find("--verifier: cannot run " + (dir.path() / "no-verifier").string()), std::string::npos)
      << out;
}

// Follows one key file through a first start, a restart and a start with loosened permissions. The
// inner block ends before the mode is changed, so both servers are gone by then.
TEST(ServerLifeTest, TheKeyIsMadeOnceOwnerOnlyAndNeverShown) {
  TempDir dir("key");
  std::string key;
  {
    ServerProcess server(dir.path(), {"--access-log", (dir.path() / "access.log").string()});
    ASSERT_TRUE(server.ok()) << server.startOutput();
    struct stat st {};
    ASSERT_EQ(::stat((dir.path() / "server.key").c_str(), &st), 0);
    // The mask drops the file type bits of st_mode and leaves the permissions, which must be read
    // and write for the owner and nothing else.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // The first 64 characters are kept for the comparisons, so that a line end after them plays no
    // part.
    key = ReadAll(dir.path() / "server.key").substr(0, 64);
    const Player p = NewPlayer(server.port());
    Request(server.port(), "PUT", "/v1/players/me", "{\"name\":\"Keyholder\"}", p.token);
    // The stop comes before the log is read: once the process has exited, nothing more can be
    // added to the log or to standard error.
    EXPECT_EQ(server.Stop(SIGTERM), 0);
    const std::string log = ReadAll(dir.path() / "access.log");
    EXPECT_NE(log.find("\"PUT /v1/players/me\" 200"), std::string::npos) << log;
    // From the token a piece of 30 characters is searched for, starting at index 3, so a log that
    // holds the token only in part is still caught if it holds that piece.
    for (const std::string& secret : {key, p.secret, p.token.substr(3, 30)}) {
      EXPECT_EQ(log.find(secret), std::string::npos) << "the access log shows a secret";
      EXPECT_EQ(server.Errors().find(secret), std::string::npos) << "the server's output shows a secret";
      EXPECT_EQ(server.startOutput().find(secret), std::string::npos);
    }
    // Tokens outlive the process: the next one, on the same key file, takes them.
    ServerProcess again(dir.path());
    ASSERT_TRUE(again.ok());
    // The token was given out by the first process and is used here without a new sign-in.
    EXPECT_EQ(Request(again.port(), "GET", "/v1/achievements", "", p.token).status, 200);
  }
  EXPECT_EQ(ReadAll(dir.path() / "server.key").substr(0, 64), key) << "a restart made a new key";

  ::chmod((dir.path() / "server.key").c_str(), 0644);
  std::string out;
  // With the group and others able to read the key, the server must refuse to start. Its message
  // gives the mode but must not repeat the key.
  EXPECT_EQ(RunServer({"--data-dir", dir.path().string(), "--listen", "127.0.0.1:0"}, out), 1);
  EXPECT_NE(out.find("may be read by others (mode 0644"), std::string::npos) << out;
  EXPECT_EQ(out.find(key), std::string::npos);
}

// The file is made by a real server, then marked as newer by hand. The server is stopped first, so
// that it no longer has the file open when the test changes it.
TEST(ServerLifeTest, ADatabaseOfANewerSchemaIsRefusedNamingBothVersions) {
  TempDir dir("schema");
  {
    ServerProcess server(dir.path());
    ASSERT_TRUE(server.ok());
    NewPlayer(server.port());
    EXPECT_EQ(server.Stop(SIGTERM), 0);
  }
  const auto file = dir.path() / "games.sqlite";
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
  // SQLite leaves user_version to the application, and the server keeps its schema version there.
  // Version 7 stands for any version above the server's own, which is 3.
  sqlite3_exec(db, "PRAGMA user_version=7; CREATE TABLE later(x)", nullptr, nullptr, nullptr);
  sqlite3_close(db);
  // Measured after the test's own change and close, so a difference later on comes from the
  // refused start.
  const auto size = std::filesystem::file_size(file);
  std::string out;
  // RunServer adds no --database flag of its own, so this start reads the SQLite file even when
  // the other servers run on PostgreSQL.
  EXPECT_EQ(RunServer({"--data-dir", dir.path().string(), "--listen", "127.0.0.1:0"}, out), 1);
  EXPECT_NE(out.find("schema version 7, newer than version 3"), std::string::npos) << out;
  EXPECT_TRUE(std::filesystem::exists(file)) << "the newer file was set aside";
  EXPECT_EQ(std::filesystem::file_size(file), size);
}

// A file of the first schema (its score-order index over every window) is migrated at start: its scores
// stay, ranked as before, and a past week is still read in score order from the file.
TEST(ServerLifeTest, AFileOfTheFirstSchemaIsMigratedWithItsScores) {
  if (TestEngine() != "sqlite") GTEST_SKIP() << "the SQLite file's own migration";
  TempDir dir("migrate");
  const auto file = dir.path() / "games.sqlite";
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
  // Here scores_order covers every row. The migration has to replace it by an index with a WHERE
  // clause, which the end of the test looks for in the file.
  const char* v1 =
      "PRAGMA journal_mode=WAL;"
      "CREATE TABLE players(id INTEGER PRIMARY KEY AUTOINCREMENT, secret_hash BLOB NOT NULL, name TEXT, "
      "name_key TEXT UNIQUE, created_us INTEGER NOT NULL);"
      "CREATE TABLE scores(board INTEGER NOT NULL, window INTEGER NOT NULL, period INTEGER NOT NULL, player "
      "INTEGER NOT NULL, score INTEGER NOT NULL, achieved_us INTEGER NOT NULL, PRIMARY KEY(board, window, "
      "period, player)) WITHOUT ROWID;"
      "CREATE INDEX scores_order ON scores(board, window, period, score DESC, achieved_us, player);"
      "CREATE TABLE unlocks(player INTEGER NOT NULL, achievement INTEGER NOT NULL, unlocked_us INTEGER NOT "
      "NULL, PRIMARY KEY(player, achievement)) WITHOUT ROWID;"
      "INSERT INTO players(id, secret_hash, name, name_key, created_us) VALUES"
      " (1, zeroblob(32), 'Old One', 'old one', 0), (2, zeroblob(32), NULL, NULL, 0);"
      // 2026-W53 (a past week): 1 then 2; all-time: 2 above 1.
      "INSERT INTO scores VALUES (0, 0, 0, 1, 500, 10), (0, 0, 0, 2, 700, 20),"
      " (0, 1, 202653, 1, 500, 10), (0, 1, 202653, 2, 300, 30);"
      "PRAGMA user_version=1;";
  // sqlite3_exec runs the statements in order and stops at the first that fails, so SQLITE_OK
  // means that the whole old file is in place.
  ASSERT_EQ(sqlite3_exec(db, v1, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
  sqlite3_close(db);
  {
    ServerProcess server(dir.path());
    ASSERT_TRUE(server.ok()) << server.startOutput() << server.Errors();
    const Player p = NewPlayer(server.port());
    const std::string board = "/v1/leaderboards/rg.leaderboard.easy";
    const Response all = Request(server.port(), "GET", board + "?limit=5", "", p.token);
    // The two lists are ranked in opposite ways on purpose: all-time has player 2 first with 700
    // against 500, the week has player 1 first with 500 against 300. An answer from the wrong
    // window would show the wrong player.
    EXPECT_NE(all.body.find("{\"rank\":1,\"id\":2,"), std::string::npos) << all.body;
    EXPECT_NE(all.body.find("{\"rank\":2,\"id\":1,\"name\":\"Old One\""), std::string::npos) << all.body;
    // 2026-12-30 is a Wednesday in ISO week 53 of 2026, which is the period 202653 of the rows
    // above. With limit=1 one of the week's two rows is left over, so the answer must carry a
    // cursor.
    const Response week =
        Request(server.port(), "GET", board + "?window=week&date=2026-12-30&limit=1", "", p.token);
    EXPECT_NE(week.body.find("{\"rank\":1,\"id\":1,"), std::string::npos) << week.body;
    EXPECT_NE(week.body.find("\"next_cursor\":\""), std::string::npos) << week.body;
    // The replays' table came with the migration: a new best keeps its game.
    ASSERT_EQ(
        Request(server.port(), "POST", board + "/scores", "{\"score\":900,\"replay\":\"AAEC\"}", p.token)
            .status,
        200);
    const Response replay = Request(server.port(), "GET", board + "/entries/" + p.id + "/replay");
    EXPECT_EQ(replay.status, 200) << replay.body;
    // "AAEC" is base64 for the bytes 0, 1 and 2. The length is given because the first byte is a
    // NUL, which would otherwise end the string at once.
    EXPECT_EQ(replay.body, std::string("\0\1\2", 3));
    // An unverified best without a replay leaves none: a kept replay is always the best's own game.
    ASSERT_EQ(Request(server.port(), "POST", board + "/scores", "{\"score\":950}", p.token).status, 200);
    EXPECT_EQ(Request(server.port(), "GET", board + "/entries/" + p.id + "/replay").status, 404);
    EXPECT_EQ(server.Stop(SIGTERM), 0);
  }
  ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
  sqlite3_stmt* st = nullptr;
  ASSERT_EQ(
      sqlite3_prepare_v2(db,
                         "SELECT (SELECT user_version FROM pragma_user_version), sql FROM sqlite_schema "
                         "WHERE name = 'scores_order'",
                         -1, &st, nullptr),
      SQLITE_OK);
  ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
  EXPECT_EQ(sqlite3_column_int(st, 0), 3);
  // The condition keeps the all-time window, number 0, out of the index, while past weeks and days
  // can still be read in score order.
  EXPECT_NE(std::string(reinterpret_cast<const char*>(sqlite3_column_text(st, 1))).find("WHERE window <> 0"),
            std::string::npos);
  sqlite3_finalize(st);
  sqlite3_close(db);
}

// A submit may be answered or refused during the stop, and both are allowed. What must hold is
// that each score answered with 200 is found by the next server on the same directory.
TEST(ServerLifeTest, SigtermAnswersTheRequestsInFlightAndLosesNothing) {
  TempDir dir("drain");
  std::vector<Player> players;
  {
    ServerProcess server(dir.path(), {"--rate-per-address", "0"});
    ASSERT_TRUE(server.ok());
    for (int i = 0; i < 16; ++i) players.push_back(NewPlayer(server.port()));
    // Sixteen submits sent at once, the signal right behind them.
    std::vector<std::thread> clients;
    // Sized before the threads start, so it never moves. Each thread writes its own element, and
    // they are read only after the join, so no lock is needed.
    std::vector<int> statuses(players.size());
    for (std::size_t i = 0; i < players.size(); ++i)
      clients.emplace_back([&, i] {
        statuses[i] = Request(server.port(), "POST", "/v1/leaderboards/rg.leaderboard.easy/scores",
                              "{\"score\":" + std::to_string(1000 + i) + "}", players[i].token)
                          .status;
      });
    // And a kept-alive connection that waits for its next request: the stop closes it at once.
    const int idle = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<std::uint16_t>(server.port()));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::connect(idle, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    const std::string health = "GET /v1/health HTTP/1.1\r\nHost: x\r\n\r\n";
    ASSERT_EQ(::send(idle, health.data(), health.size(), 0), static_cast<ssize_t>(health.size()));
    char buf[512];
    // Waiting for the answer shows that the server has taken the connection and served it, so the
    // stop meets an idle connection and not one still being accepted.
    ASSERT_GT(::recv(idle, buf, sizeof buf, 0), 0);
    // A short head start for the submits, so that some reach the server before the signal does.
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(server.Stop(SIGTERM), 0) << server.Errors();
    EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 5)
        << "an idle connection held the stop up";
    // A result of 0 is an orderly close by the server; a reset connection would give -1 and fail.
    EXPECT_EQ(::recv(idle, buf, sizeof buf, 0), 0) << "the idle connection was not closed";
    ::close(idle);
    for (auto& c : clients) c.join();
    EXPECT_NE(server.Errors().find("stopping"), std::string::npos);
    ServerProcess after(dir.path());
    ASSERT_TRUE(after.ok());
    int answered = 0;
    for (std::size_t i = 0; i < players.size(); ++i) {
      if (statuses[i] != 200) continue;  // sent after the listener closed: refused, not lost
      ++answered;
      const Response me =
          Request(after.port(), "GET", "/v1/leaderboards/rg.leaderboard.easy/me", "", players[i].token);
      // Each player submitted once, so the score must match exactly: the player at index 3 must
      // have 1003.
      EXPECT_EQ(Field(me.body, "score"), std::to_string(1000 + i));
    }
    // Without this the loop would pass with nothing checked if every submit had been refused.
    EXPECT_GT(answered, 0);
  }
}

}  // namespace
}  // namespace servertest
