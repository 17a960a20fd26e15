/*
 * Checks a store of integer settings kept in an SQLite file, and the static PlayerPrefs calls that
 * go to the installed store, or to one in memory when none is installed. Many tests write through
 * one store and read through a second one on the same directory, so what they see has passed
 * through the file. Others make things go wrong with raw bytes, a second SQLite connection or a
 * killed child process, then check both the values and what was logged.
 */
#include "platform/PlayerPrefs.h"

#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <cstdint>
#include <map>
#include <string>

#include <gtest/gtest.h>

#include "platform/Log.h"
#include "platform/Services.h"
#include "support/PlatformTestSupport.h"

namespace platform {
namespace {

using engine::LogLevel;
namespace fs = std::filesystem;

class PreferenceStoreTest : public ::testing::Test {
 public:
  fs::path File() const { return dir_.Path() / "prefs.sqlite"; }

  /// Runs SQL on the store's file through a connection of its own.
  void RawSql(const std::string& sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(File().c_str(), &db), SQLITE_OK);
    char* message = nullptr;
    const int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message);
    EXPECT_EQ(rc, SQLITE_OK) << (message != nullptr ? message : "");
    // SQLite allocated the message, so SQLite has to free it; with no error the pointer is null
    // and this does nothing.
    sqlite3_free(message);
    sqlite3_close(db);
  }

 protected:
  bool LoggedError() const {
    for (const CaptureSink::Entry& entry : log_.Entries()) {
      if (entry.level == LogLevel::Error) {
        return true;
      }
    }
    return false;
  }

  rgtest::TempDirectory dir_;
  CaptureSink log_;
  // Declared last so that it is destroyed first: the sink is uninstalled while log_ still exists.
  ScopedServices installed_{{.log = &log_}};
};

TEST_F(PreferenceStoreTest, ReadsWritesAndDeletesKeys) {
  PreferenceStore store(dir_.Path());
  ASSERT_TRUE(store.IsPersistent());
  EXPECT_EQ(store.GetInt("Sound"), 0);
  EXPECT_EQ(store.GetInt("Sound", 1), 1);
  EXPECT_FALSE(store.HasKey("Sound"));

  store.SetInt("Sound", 0);  // a stored 0 is present and wins over the default
  store.SetInt("theme", 1);
  store.SetInt("HighScore", 45);
  EXPECT_TRUE(store.HasKey("Sound"));
  EXPECT_EQ(store.GetInt("Sound", 1), 0);
  store.SetInt("HighScore", 50);
  EXPECT_EQ(store.GetInt("HighScore"), 50);
  EXPECT_EQ(store.Keys(),
            (std::map<std::string, std::int32_t>{{"HighScore", 50}, {"Sound", 0}, {"theme", 1}}));

  store.DeleteKey("theme");
  store.DeleteKey("never-set");
  EXPECT_FALSE(store.HasKey("theme"));
  EXPECT_EQ(store.GetInt("theme", 7), 7);
  store.DeleteAll();
  EXPECT_TRUE(store.Keys().empty());
  EXPECT_TRUE(log_.Lines().empty());
}

TEST_F(PreferenceStoreTest, ReopenReadsBackEveryWrite) {
  // Keys are bound, never spliced into SQL: quotes and SQL text are ordinary keys.
  const std::map<std::string, std::int32_t> expected{
      {"", 3},
      {"HighScoreHard", INT32_MAX},
      {"rateUsCount", INT32_MIN},
      {"it's", -1},
      {"x'); DROP TABLE prefs; --", 9},
      {"ключ \"quoted\"", 12},
      {std::string(300, 'k'), 4},
  };
  {
    PreferenceStore store(dir_.Path());
    store.SetInt("deleted", 1);
    store.SetInt("overwritten", 1);
    for (const auto& [key, value] : expected) {
      store.SetInt(key, value);
    }
    store.DeleteKey("deleted");
    store.SetInt("overwritten", 2);
  }
  // deleted was written and removed, and overwritten was set to 1 and then 2, so only the last
  // state of each key may come back.
  std::map<std::string, std::int32_t> withOverwrite = expected;
  withOverwrite["overwritten"] = 2;
  {
    PreferenceStore store(dir_.Path());
    EXPECT_EQ(store.Keys(), withOverwrite);
    store.DeleteAll();
  }
  EXPECT_TRUE(PreferenceStore(dir_.Path()).Keys().empty());
  EXPECT_TRUE(log_.Lines().empty());
}

TEST_F(PreferenceStoreTest, WriteSurvivesKillingTheProcessRightAfterIt) {
  {
    // Closed again before the fork, because an SQLite connection must not be carried into a child
    // process. Music starts as 1 so that the child's 0 is seen as an overwrite.
    PreferenceStore store(dir_.Path());
    store.SetInt("Music", 1);
  }
  int pipeFds[2];
  ASSERT_EQ(pipe(pipeFds), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Nothing of the test framework runs here; the parent kills this process mid-run.
    close(pipeFds[0]);
    PreferenceStore store(dir_.Path());
    store.SetInt("HighScore", 401);
    store.SetInt("Music", 0);
    store.DeleteKey("never-set");
    // Sent after the writes have returned, so the parent kills the child only once they are done.
    const char ready = store.IsPersistent() ? 'w' : 'x';
    if (write(pipeFds[1], &ready, 1) != 1) {
      _exit(3);
    }
    // Keeps the store open until the signal: if its destructor ran, the test would only show that
    // an orderly close saves the values.
    for (;;) {
      pause();
    }
  }
  close(pipeFds[1]);
  char ready = 0;
  ASSERT_EQ(read(pipeFds[0], &ready, 1), 1);
  close(pipeFds[0]);
  kill(child, SIGKILL);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
  EXPECT_EQ(ready, 'w');
  // The killed writer never closed its connection: its writes are in the log file, not yet merged.
  EXPECT_TRUE(fs::exists(dir_.Path() / "prefs.sqlite-wal"));

  // Opening must recover the writes from the log. This covers the death of a process, not a loss
  // of power.
  PreferenceStore store(dir_.Path());
  EXPECT_EQ(store.Keys(), (std::map<std::string, std::int32_t>{{"HighScore", 401}, {"Music", 0}}));
  EXPECT_FALSE(LoggedError());
}

TEST_F(PreferenceStoreTest, SecondDamageInTheSameSecondKeepsTheFirstSetAside) {
  rgtest::WriteFile(File(), std::string(5000, 'A'));
  // The temporary store is closed by the end of the statement, so the next damaged file is written
  // with no connection open.
  const fs::path first = PreferenceStore(dir_.Path()).SetAsidePath();
  rgtest::WriteFile(File(), std::string(5000, 'B'));
  const fs::path second = PreferenceStore(dir_.Path()).SetAsidePath();
  ASSERT_FALSE(first.empty());
  ASSERT_FALSE(second.empty());
  // The name of a file set aside carries a time in whole seconds, so two within one second need
  // something more to tell them apart.
  EXPECT_NE(first, second);
  EXPECT_EQ(rgtest::ReadFile(first), std::string(5000, 'A'));
  EXPECT_EQ(rgtest::ReadFile(second), std::string(5000, 'B'));
}

TEST_F(PreferenceStoreTest, EntriesThatAreNot32BitIntegersReadAsMissing) {
  // The table has the columns the store expects, so the file is not set aside and only rows are
  // refused. SQLite leaves 'five' as text and 2.5 as a real even in an INTEGER column, and
  // 4294967296 is 2^32, past 32 bits; these are the 3 ignored entries.
  RawSql(
      "CREATE TABLE prefs (key TEXT PRIMARY KEY NOT NULL, value INTEGER NOT NULL) WITHOUT ROWID;"
      "INSERT INTO prefs VALUES ('good', 5), ('text', 'five'), ('real', 2.5), ('big', 4294967296);");
  PreferenceStore store(dir_.Path());
  EXPECT_TRUE(store.SetAsidePath().empty());
  EXPECT_EQ(store.Keys(), (std::map<std::string, std::int32_t>{{"good", 5}}));
  EXPECT_TRUE(log_.Contains(LogLevel::Warning, "ignored 3 entries"));
  store.SetInt("big", 6);  // a later write replaces the bad row
  EXPECT_EQ(PreferenceStore(dir_.Path()).GetInt("big"), 6);
}

TEST_F(PreferenceStoreTest, StoreThatCannotBeCreatedRunsInMemoryWithAnError) {
  rgtest::WriteFile(dir_.Path() / "file", "a regular file");
  // The directory cannot be made below a regular file, which forces the store into memory.
  PreferenceStore store(dir_.Path() / "file" / "sub");
  EXPECT_FALSE(store.IsPersistent());
  EXPECT_TRUE(log_.Contains(LogLevel::Error, "cannot be opened"));
  store.SetInt("Sound", 0);
  EXPECT_EQ(store.GetInt("Sound", 1), 0);
  EXPECT_EQ(rgtest::ReadFile(dir_.Path() / "file"), "a regular file");
}

TEST_F(PreferenceStoreTest, FailedWriteIsReportedOnceKeptAndRetriedByTheNextWrite) {
  // With no waiting time, a write that meets the lock fails at once instead of stalling the test.
  PreferenceStore store(dir_.Path(), {.busyTimeoutMs = 0});
  store.SetInt("Sound", 1);

  sqlite3* blocker = nullptr;
  ASSERT_EQ(sqlite3_open(File().c_str(), &blocker), SQLITE_OK);
  // Takes SQLite's write lock, so the store's writes fail until the COMMIT below.
  ASSERT_EQ(sqlite3_exec(blocker, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
  store.SetInt("HighScore", 40);
  store.DeleteKey("Sound");
  store.SetInt("theme", 1);
  EXPECT_EQ(store.GetInt("HighScore"), 40);
  EXPECT_FALSE(store.HasKey("Sound"));
  const auto errors = log_.Entries();
  // Three changes could not be saved, but one error covers them all; the reads above already show
  // the unsaved state.
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0].level, LogLevel::Error);
  EXPECT_TRUE(log_.Contains("could not save settings"));

  ASSERT_EQ(sqlite3_exec(blocker, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(blocker);
  // This write carries the earlier ones with it: HighScore 40, the removal of Sound and theme 1
  // reach the file along with control 2.
  store.SetInt("control", 2);
  EXPECT_TRUE(log_.Contains(LogLevel::Info, "saved again"));
  EXPECT_EQ(PreferenceStore(dir_.Path()).Keys(),
            (std::map<std::string, std::int32_t>{{"HighScore", 40}, {"control", 2}, {"theme", 1}}));
}

TEST_F(PreferenceStoreTest, PlayerPrefsUsesTheInstalledStoreOrMemory) {
  PlayerPrefs::SetInt("Instrution", 1);  // no store installed: the in-memory store
  EXPECT_TRUE(PlayerPrefs::HasKey("Instrution"));
  {
    PreferenceStore store(dir_.Path());
    ScopedServices installed({.store = &store});
    EXPECT_FALSE(PlayerPrefs::HasKey("Instrution"));
    EXPECT_EQ(PlayerPrefs::GetInt("Music", 1), 1);
    PlayerPrefs::SetInt("Music", 0);
    EXPECT_EQ(store.GetInt("Music", 1), 0);
  }  // the scope ends: back to the in-memory store
  EXPECT_TRUE(PlayerPrefs::HasKey("Instrution"));
  EXPECT_FALSE(PlayerPrefs::HasKey("Music"));
  // Clears the in-memory store, which outlives the scope above, and must not touch the file: the
  // next line still reads Music as 0.
  PlayerPrefs::DeleteAll();
  EXPECT_EQ(PreferenceStore(dir_.Path()).GetInt("Music", 1), 0);
}

}  // namespace
}  // namespace platform
