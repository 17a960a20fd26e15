// The data directory as the real game uses it: the executable, headless, playing with --autoplay.
// One game per directory; killed games never lose or damage a stored write; a read-only directory
// and a full disk still give the player's settings and a game to play.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "platform/Log.h"
#include "platform/PlayerPrefs.h"
#include "platform/Services.h"
#include "platform/SqliteFile.h"
#include "platform/games/GamesStore.h"
#include "support/PlatformTestSupport.h"

// POSIX leaves this declaration to the program. posix_spawn takes the environment as an argument,
// and passing this one gives the game the test's own variables.
extern char** environ;

namespace platform {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using Prefs = std::map<std::string, std::int32_t>;

/// The game as a child process: standard input and output through pipes, standard error to a file.
class GameProcess {
 public:
  // Starts the game at once. A failure is recorded in the running test and leaves pid_ at -1,
  // which Wait() answers with -1.
  GameProcess(const std::vector<std::string>& flags, const fs::path& errorFile) {
    int in[2];
    int out[2];
    // Close-on-exec keeps these descriptors out of every spawned game. Otherwise a second game
    // would inherit the first one's pipe ends, and the first could not see the end of its input.
    // The dup2 actions below make copies without the flag for the child's own 0 and 1.
    if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) {
      ADD_FAILURE() << "no pipes";
      return;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, errorFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::vector<std::string> args{RG_GAME_BINARY};
    args.insert(args.end(), flags.begin(), flags.end());
    std::vector<char*> argv;
    // The pointers refer into args, so they are taken only once args has its final size. The list
    // must end with a null pointer.
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    if (posix_spawn(&pid_, RG_GAME_BINARY, &actions, nullptr, argv.data(), environ) != 0) {
      ADD_FAILURE() << "cannot start " << RG_GAME_BINARY;
      // The value of pid_ is unspecified after a failed spawn, and the destructor must not signal
      // some other process.
      pid_ = -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    // The parent gives up the child's ends. If it kept the write end of the output, ReadLine would
    // never see the end of the stream once the game had exited.
    close(in[0]);
    close(out[1]);
    input_ = in[1];
    output_ = out[0];
  }
  ~GameProcess() {
    if (pid_ > 0) {
      Kill();
    }
    close(input_);
    close(output_);
  }
  GameProcess(const GameProcess&) = delete;
  GameProcess& operator=(const GameProcess&) = delete;

  // The fixture ignores SIGPIPE, so writing to a game that has already ended returns an error and
  // fails the test instead of ending the test process.
  void Send(const std::string& lines) {
    if (write(input_, lines.data(), lines.size()) != static_cast<ssize_t>(lines.size())) {
      ADD_FAILURE() << "the game does not read its script";
    }
  }
  /// The next whole line of standard output; nullopt at its end or after timeoutMs.
  std::optional<std::string> ReadLine(int timeoutMs) {
    // Fixed once, so a line that arrives in several pieces shares one timeout instead of
    // restarting it with each piece.
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
      // The buffer is searched before the clock is read, so a line already received is returned
      // even with a timeout of 0. One read can bring several lines; the rest stay for later calls.
      if (const auto end = buffer_.find('\n'); end != std::string::npos) {
        std::string line = buffer_.substr(0, end);
        buffer_.erase(0, end + 1);
        return line;
      }
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
      pollfd ready{.fd = output_, .events = POLLIN, .revents = 0};
      // A negative timeout would make poll wait forever, so a passed deadline has to be caught
      // first.
      if (left <= 0 || poll(&ready, 1, static_cast<int>(left)) <= 0) return std::nullopt;
      char chunk[65536];
      const ssize_t n = read(output_, chunk, sizeof chunk);
      // Zero means that the game closed its output. Text left without a newline is not returned.
      if (n <= 0) return std::nullopt;
      buffer_.append(chunk, static_cast<size_t>(n));
    }
  }
  void Kill() { kill(pid_, SIGKILL); }
  /// The exit status, or 128 + the signal that ended it.
  int Wait() {
    int status = 0;
    if (pid_ <= 0 || waitpid(pid_, &status, 0) != pid_) return -1;
    // After waitpid the system may give the number to another process, so it is forgotten and the
    // destructor sends no signal.
    pid_ = -1;
    // A game ended by SIGKILL, signal 9, gives 128 + 9 = 137.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }

 private:
  pid_t pid_ = -1;
  int input_ = -1;
  int output_ = -1;
  std::string buffer_;
};

Prefs PrefsOf(const std::string& dumpLine) {
  Prefs prefs;
  // Text that is not JSON, or that has no "prefs", throws, and GoogleTest reports that as a
  // failure of the test.
  const nlohmann::json dump = nlohmann::json::parse(dumpLine);
  for (const auto& [key, value] : dump.at("prefs").items()) {
    prefs[key] = value.get<std::int32_t>();
  }
  return prefs;
}

/// Every file of the directory with its bytes.
std::map<std::string, std::string> Snapshot(const fs::path& dir) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::directory_iterator(dir)) {
    // Keyed by name, so two snapshots differ when a file was added or removed as well as when its
    // bytes changed.
    files[entry.path().filename().string()] = rgtest::ReadFile(entry.path());
  }
  return files;
}

/// The store's values read through the store itself, which checks the file as it opens it.
Prefs StoredPrefs(const fs::path& dir, std::string& problems) {
  // Call this only after the game has ended, as the tests here do, because it opens both stores
  // itself. What is wrong is appended to problems and leaves the string empty otherwise.
  CaptureSink log;
  ScopedServices scope({.log = &log});
  PreferenceStore store(dir);
  Prefs keys = store.Keys();
  {
    GamesStore games(dir / "games.sqlite");
    if (games.Access() != sqlite::Access::File || !games.SetAsidePath().empty())
      problems += "games store unsound; ";
  }
  if (store.Access() != sqlite::Access::File || !store.SetAsidePath().empty())
    problems += "preference store unsound; ";
  // Any line logged while the stores open counts as a problem, even when both passed the checks
  // above.
  for (const std::string& line : log.Lines()) problems += line + "; ";
  return keys;
}

/// The best all-time score of each leaderboard in the games store.
std::map<std::string, std::int64_t> StoredBests(const fs::path& dir) {
  std::map<std::string, std::int64_t> bests;
  sqlite3* db = nullptr;
  // Opened read-only so that looking does not change the file. If the file cannot be opened or the
  // query cannot be prepared, the map stays empty.
  if (sqlite3_open_v2((dir / "games.sqlite").c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT leaderboard, value FROM scores WHERE span = 3", -1, &stmt, nullptr) ==
        SQLITE_OK) {
      while (sqlite3_step(stmt) == SQLITE_ROW) {
        bests[reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0))] = sqlite3_column_int64(stmt, 1);
      }
    }
    // Also reached when the prepare failed: finalizing a null statement does nothing.
    sqlite3_finalize(stmt);
  }
  // A failed open can still leave a handle that has to be closed, and closing null does nothing.
  sqlite3_close(db);
  return bests;
}

bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

class DataDirectoryPlayTest : public ::testing::Test {
 protected:
  // Lets Send() see a failed write as a return value. The spawned games inherit the ignored
  // signal.
  void SetUp() override { signal(SIGPIPE, SIG_IGN); }
  fs::path ErrorFile(const std::string& name) const { return logs_.Path() / (name + ".err"); }
  std::string Errors(const std::string& name) const { return rgtest::ReadFile(ErrorFile(name)); }

  // Kept apart from the data directories, so the error files never show up in a Snapshot.
  rgtest::TempDirectory logs_;
};

TEST_F(DataDirectoryPlayTest, SecondGameOnTheDirectoryIsRefusedAndTheFirstPlaysOnUntouched) {
  rgtest::TempDirectory dir;
  const std::string data = dir.Path().string();
  GameProcess first({"--headless", "--autoplay", "--seed", "3", "--data-dir", data, "--script", "-"},
                    ErrorFile("first"));
  first.Send("20 dump\n");
  // Waiting for this line proves that the first game has the directory in use before the second
  // one starts.
  const auto playing = first.ReadLine(30000);
  ASSERT_TRUE(playing) << Errors("first");
  ASSERT_FALSE(PrefsOf(*playing).empty());
  // The first game is still running, so the later comparison also relies on it writing nothing
  // between the two snapshots.
  const auto before = Snapshot(dir.Path());

  GameProcess second({"--headless", "--autoplay", "--seconds", "20", "--data-dir", data},
                     ErrorFile("second"));
  EXPECT_EQ(second.Wait(), 2);
  const std::string refusal = Errors("second");
  EXPECT_TRUE(Contains(refusal, "another game is using the data directory " + data)) << refusal;
  EXPECT_EQ(Snapshot(dir.Path()), before) << "the refused game wrote to the directory";

  // The game quits 0.1 s after the dump, so the dumped values can be compared with the stored ones
  // for exact equality.
  first.Send("60 dump\n60.1 quit\n");
  const auto last = first.ReadLine(30000);
  ASSERT_TRUE(last) << Errors("first");
  EXPECT_EQ(first.Wait(), 0) << Errors("first");
  std::string problems;
  EXPECT_EQ(StoredPrefs(dir.Path(), problems), PrefsOf(*last));
  EXPECT_EQ(problems, "");
}

TEST_F(DataDirectoryPlayTest, KilledGamesNeverLoseOrDamageAStoredWrite) {
  // Games killed with SIGKILL at random moments of play, each restart on the same directory: a
  // hundred rounds, or RG_KILL_ROUNDS (scripts/fuzz runs many more).
  const char* roundsFlag = std::getenv("RG_KILL_ROUNDS");
  const int kRounds = roundsFlag ? std::max(1, std::atoi(roundsFlag)) : 100;
  rgtest::TempDirectory dir;
  const std::string data = dir.Path().string();
  std::mt19937 random(20261224);
  std::string script;
  for (int tenth = 5; tenth <= 6000; tenth += 5) script += std::to_string(tenth / 10.0) + " dump\n";

  Prefs floor;  // the least each monotonic key must hold: the most the store was seen holding
  std::map<std::string, std::int64_t> bestFloor;
  const auto monotonic = [](const std::string& key) {
    return key.starts_with("HighScore") || key == "rateUsCount" || key == "ads";
  };
  int round = 0;
  int quitFirst = 0;  // games that had quit before their kill
  for (; round < kRounds; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    GameProcess game(
        {"--headless", "--autoplay", "--seed", std::to_string(round), "--data-dir", data, "--script", "-"},
        ErrorFile("round"));
    // Every fourth game is killed while it starts (the stores opening, a fresh file being made);
    // every fourth quits a few seconds into play and is killed about then, before, while or after its
    // stores merge their logs into their files; the others once they play, which the game that follows
    // must always reach.
    const bool quits = round % 4 == 1;
    if (quits) {
      const int quitTenth = 20 + static_cast<int>(random() % 180);
      std::string shortGame;
      for (int tenth = 5; tenth < quitTenth; tenth += 5)
        shortGame += std::to_string(tenth / 10.0) + " dump\n";
      game.Send(shortGame + std::to_string(quitTenth / 10.0) + " quit\n");
    } else {
      game.Send(script);
    }
    std::string lastDump = R"({"prefs":{}})";
    std::optional<std::string> line;
    auto killAt = Clock::now() + std::chrono::milliseconds(random() % 40);
    if (round % 4 != 3) {
      line = game.ReadLine(30000);
      ASSERT_TRUE(line) << "the game did not start after a killed one: " << Errors("round");
      lastDump = *line;
      killAt = Clock::now() + std::chrono::milliseconds(random() % (quits ? 8 : 300));
    }
    while (Clock::now() < killAt) {
      const int left = static_cast<int>(
          std::chrono::duration_cast<std::chrono::milliseconds>(killAt - Clock::now()).count());
      line = game.ReadLine(std::max(left, 0));
      if (line) lastDump = *line;
    }
    game.Kill();
    const int status = game.Wait();
    if (quits && status == 0) ++quitFirst;
    EXPECT_TRUE(status == 128 + SIGKILL || (quits && status == 0)) << "exit status " << status;

    // Every value the game showed as stored is on disk (or a later, higher one).
    for (const auto& [key, value] : PrefsOf(lastDump)) {
      if (monotonic(key)) floor[key] = std::max(floor[key], value);
    }
    std::string problems;
    const Prefs stored = StoredPrefs(dir.Path(), problems);
    ASSERT_EQ(problems, "");
    for (const auto& [key, least] : floor) {
      const auto it = stored.find(key);
      ASSERT_NE(it, stored.end()) << key << " was lost";
      EXPECT_GE(it->second, least) << key << " went down";
      floor[key] = std::max(least, it->second);
    }
    for (const auto& [board, value] : StoredBests(dir.Path())) {
      EXPECT_GE(value, bestFloor[board]) << board << " best went down";
      bestFloor[board] = value;
    }
    if (HasFailure()) break;
  }
  EXPECT_EQ(round, kRounds);
  EXPECT_GT(floor["rateUsCount"], 0) << "the rounds never reached a game over";
  RecordProperty("rounds", round);
  RecordProperty("quit_before_the_kill", quitFirst);
}

TEST_F(DataDirectoryPlayTest, ReadOnlyDataDirectoryPlaysWithThePlayersSettings) {
  rgtest::ScratchMount disk;
  if (!disk.Available()) GTEST_SKIP() << disk.Error();
  const std::string data = disk.Path().string();
  {
    // Closed at the end of its block, before the snapshot is taken and the mount turns read-only.
    PreferenceStore store(disk.Path());
    store.SetInt("Music", 0);
    store.SetInt("HighScore", 400);
  }
  const auto before = Snapshot(disk.Path());
  ASSERT_TRUE(disk.SetReadOnly(true));

  GameProcess game(
      {"--headless", "--autoplay", "--seed", "5", "--seconds", "30", "--dump-state", "--data-dir", data},
      ErrorFile("game"));
  const auto dump = game.ReadLine(60000);
  EXPECT_EQ(game.Wait(), 0) << Errors("game");
  ASSERT_TRUE(dump) << Errors("game");
  const Prefs prefs = PrefsOf(*dump);
  EXPECT_EQ(prefs.at("Music"), 0);
  EXPECT_EQ(prefs.at("HighScore"), 400);
  // This is the running game's own value, so the stored best was not only read but also reached
  // play.
  EXPECT_EQ(nlohmann::json::parse(*dump).at("highScore"), 400);
  const std::string errors = Errors("game");
  EXPECT_TRUE(Contains(errors, "Preference store " + data +
                                   "/prefs.sqlite cannot be written (the data directory " + data +
                                   " cannot be written (Read-only file system))"))
      << errors;
  EXPECT_TRUE(Contains(errors, "will not be kept")) << errors;

  ASSERT_TRUE(disk.SetReadOnly(false));
  EXPECT_EQ(Snapshot(disk.Path()), before);
}

TEST_F(DataDirectoryPlayTest, FullDiskAtStartStillPlaysAndSaysScoresAreNotKept) {
  rgtest::ScratchMount disk("512k");
  if (!disk.Available()) GTEST_SKIP() << disk.Error();
  const std::string data = disk.Path().string();
  {
    // Lets a short game run to its end while there is still room, before this process opens the
    // store itself.
    GameProcess first({"--headless", "--seconds", "1", "--data-dir", data}, ErrorFile("first"));
    ASSERT_EQ(first.Wait(), 0) << Errors("first");
    PreferenceStore store(disk.Path());
    store.SetInt("Music", 0);
    store.SetInt("HighScore", 400);
  }
  ASSERT_TRUE(disk.Fill());

  GameProcess game(
      {"--headless", "--autoplay", "--seed", "5", "--seconds", "60", "--dump-state", "--data-dir", data},
      ErrorFile("game"));
  const auto dump = game.ReadLine(60000);
  EXPECT_EQ(game.Wait(), 0) << Errors("game");
  ASSERT_TRUE(dump) << Errors("game");
  const Prefs prefs = PrefsOf(*dump);
  EXPECT_EQ(prefs.at("Music"), 0);
  // The dump shows the count raised in the running game, while the last check of this test finds
  // no such key on disk.
  EXPECT_GT(prefs.at("rateUsCount"), 0) << "no game was played to its end";
  const std::string errors = Errors("game");
  EXPECT_TRUE(Contains(errors, "Games store " + data + "/games.sqlite cannot be written (")) << errors;
  EXPECT_TRUE(Contains(errors, "No space left on device")) << errors;
  EXPECT_TRUE(Contains(errors, "scores and achievements of this run will not be kept")) << errors;

  // Space is given back before the stores are opened for checking, because StoredPrefs would count
  // a complaint about the full disk as a problem.
  disk.Free();
  std::string problems;
  const Prefs stored = StoredPrefs(disk.Path(), problems);
  EXPECT_EQ(problems, "");
  EXPECT_EQ(stored.at("HighScore"), 400);
  EXPECT_EQ(stored.count("rateUsCount"), 0u) << "a write reached the full disk";
}

TEST_F(DataDirectoryPlayTest, SmallDiskKeepsTheBestTheGameShowed) {
  // Fifty minutes of play on a file system too small for a log of a thousand pages, and on one that
  // has only a quarter of a megabyte left when the game starts: every setting and best the game
  // showed is on the disk after it quits, and no write failed.
  struct Disk {
    const char* size;
    std::uintmax_t leave;  ///< bytes a filler leaves free before the game starts; 0: no filler
  };
  for (const Disk& d : {Disk{"1m", 0}, Disk{"2m", std::uintmax_t{256} << 10}}) {
    SCOPED_TRACE(d.size);
    rgtest::ScratchMount disk(d.size);
    if (!disk.Available()) GTEST_SKIP() << disk.Error();
    const std::string data = disk.Path().string();
    if (d.leave > 0) {
      const std::uintmax_t free = fs::space(disk.Path()).available;
      ASSERT_GT(free, d.leave);
      rgtest::WriteFile(disk.Path() / "filler", std::string(free - d.leave, 'f'));
    }
    GameProcess game(
        {"--headless", "--autoplay", "--seed", "3", "--seconds", "3000", "--dump-state", "--data-dir", data},
        ErrorFile("small"));
    const auto dump = game.ReadLine(120000);
    EXPECT_EQ(game.Wait(), 0) << Errors("small");
    ASSERT_TRUE(dump) << Errors("small");
    const Prefs shown = PrefsOf(*dump);
    EXPECT_GT(shown.at("HighScore"), 2000) << "the game played too little to fill the log";
    std::string problems;
    EXPECT_EQ(StoredPrefs(disk.Path(), problems), shown);
    EXPECT_EQ(problems, "");
    // The games store takes the best at each game over; none of its writes failed (below).
    const std::int64_t posted = StoredBests(disk.Path())["rg.leaderboard.easy"];
    EXPECT_GT(posted, 0);
    EXPECT_LE(posted, shown.at("HighScore"));
    const std::string errors = Errors("small");
    EXPECT_FALSE(Contains(errors, "could not")) << errors;
    EXPECT_FALSE(Contains(errors, "full")) << errors;
  }
}

TEST_F(DataDirectoryPlayTest, DirectoryTooLongForTheStoresIsRefusedAtStart) {
  // The longest directory whose stores SQLite can open plays and keeps them; one byte more, and a
  // 600-byte one, are refused with one line and status 1 before anything is made in them.
  rgtest::TempDirectory base;
  const size_t longest = sqlite::MaxPathBytes() - std::string("/games.sqlite").size();
  const auto nested = [&](size_t length) {
    std::string path = base.Path().string() + "/" + std::to_string(length);
    while (path.size() < length)
      path += "/" + std::string(std::min<size_t>(200, length - path.size() - 1), 'd');
    return fs::path(path);
  };
  for (const size_t length : {longest, longest + 1, size_t{600}}) {
    SCOPED_TRACE(length);
    const fs::path dir = nested(length);
    ASSERT_EQ(dir.string().size(), length);
    GameProcess game(
        {"--headless", "--autoplay", "--seed", "4", "--seconds", "30", "--data-dir", dir.string()},
        ErrorFile("long"));
    const int status = game.Wait();
    const std::string errors = Errors("long");
    if (length == longest) {
      EXPECT_EQ(status, 0) << errors;
      std::string problems;
      EXPECT_FALSE(StoredPrefs(dir, problems).empty());
      EXPECT_EQ(problems, "");
      EXPECT_FALSE(StoredBests(dir).empty()) << "the games store kept no score";
    } else {
      EXPECT_EQ(status, 1) << errors;
      EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << errors;
      EXPECT_TRUE(Contains(errors, "the path of the data directory " + dir.string() + " is too long"))
          << errors;
      EXPECT_FALSE(fs::exists(dir)) << "the refused game made its directory";
    }
  }
}

}  // namespace
}  // namespace platform
