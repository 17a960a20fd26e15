// The one file life of the game's databases, through each store that uses it: a damaged file is set
// aside as found and a fresh one starts; a locked file is left alone; a read-only or full file system
// still gives the stored values; every failure names the file and SQLite's message.
#include "platform/SqliteFile.h"

#include <sqlite3.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <regex>
#include <string>

#include <gtest/gtest.h>

#include "platform/Log.h"
#include "platform/PlayerPrefs.h"
#include "platform/Services.h"
#include "platform/games/GamesStore.h"
#include "support/PlatformTestSupport.h"

namespace platform {
namespace {

using engine::LogLevel;
using sqlite::Access;
namespace fs = std::filesystem;

/// One of the game's stores, driven the way the game drives it: one value written and read back.
class StoreProbe {
 public:
  virtual ~StoreProbe() = default;
  virtual Access GetAccess() const = 0;
  virtual fs::path SetAside() const = 0;
  virtual void Write(int value) = 0;
  virtual std::optional<int> Read() = 0;
  /// Another entry of the store's own kind (a key, a leaderboard): a new row, where Write's rewrites one.
  virtual void WriteOther(int index, int value) = 0;
  virtual std::optional<int> ReadOther(int index) = 0;
  virtual void WaitUntilSynced() = 0;
};

// The options both stores share, handed on by each probe. With the defaults a store opens for
// writing; a test gives a reason to have it opened read-only.
struct OpenHow {
  int busyTimeoutMs = 2000;
  std::string readOnlyReason;
};

class PrefsProbe : public StoreProbe {
 public:
  PrefsProbe(const fs::path& dir, const OpenHow& how)
      : store_(dir, {.busyTimeoutMs = how.busyTimeoutMs, .readOnlyReason = how.readOnlyReason}) {}
  Access GetAccess() const override { return store_.Access(); }
  fs::path SetAside() const override { return store_.SetAsidePath(); }
  void Write(int value) override { store_.SetInt("HighScore", value); }
  std::optional<int> Read() override { return Get("HighScore"); }
  void WriteOther(int index, int value) override { store_.SetInt("other " + std::to_string(index), value); }
  std::optional<int> ReadOther(int index) override { return Get("other " + std::to_string(index)); }
  void WaitUntilSynced() override { store_.WaitUntilSynced(); }

 private:
  std::optional<int> Get(const std::string& key) {
    return store_.HasKey(key) ? std::optional<int>(store_.GetInt(key)) : std::nullopt;
  }
  PreferenceStore store_;
};

class GamesProbe : public StoreProbe {
 public:
  GamesProbe(const fs::path& dir, const OpenHow& how)
      : store_(dir / "games.sqlite",
               {.busyTimeoutMs = how.busyTimeoutMs, .readOnlyReason = how.readOnlyReason}) {}
  Access GetAccess() const override { return store_.Access(); }
  fs::path SetAside() const override { return store_.SetAsidePath(); }
  void Write(int value) override { store_.SubmitScore("easy", "player", value, kNow); }
  std::optional<int> Read() override { return Get("easy"); }
  void WriteOther(int index, int value) override {
    store_.SubmitScore("board " + std::to_string(index), "player", value, kNow);
  }
  std::optional<int> ReadOther(int index) override { return Get("board " + std::to_string(index)); }
  void WaitUntilSynced() override { store_.WaitUntilSynced(); }

 private:
  std::optional<int> Get(const std::string& board) {
    const auto best = store_.BestScore(board, "player", LeaderboardTimeSpan::AllTime, kNow);
    return best ? std::optional<int>(static_cast<int>(best->value)) : std::nullopt;
  }
  static constexpr std::int64_t kNow = 1'800'000'000;
  GamesStore store_;
};

struct StoreKind {
  const char* name;
  const char* file;
  const char* table;  ///< one of the store's tables
  const char* rows;   ///< a SELECT from n(i) of rows for that table
  const char* lost;   ///< how a line names the value 2530 that could not be kept
  std::function<std::unique_ptr<StoreProbe>(const fs::path& dir, const OpenHow& how)> open;
};

const StoreKind kStores[] = {
    {"Preferences", "prefs.sqlite", "prefs", "SELECT printf('key number %d', i), i FROM n",
     "HighScore = 2530",
     [](const fs::path& dir, const OpenHow& how) { return std::make_unique<PrefsProbe>(dir, how); }},
    {"Games", "games.sqlite", "scores", "SELECT printf('board %d', i), 'player', 3, 0, i, 0 FROM n",
     "score 2530 on easy",
     [](const fs::path& dir, const OpenHow& how) { return std::make_unique<GamesProbe>(dir, how); }},
};

// The helpers are public because the damage lambdas call them through a SqliteFileTest reference,
// which would give no access to protected members.
class SqliteFileTest : public ::testing::TestWithParam<StoreKind> {
 public:
  std::unique_ptr<StoreProbe> Open(const fs::path& dir, const OpenHow& how = {}) {
    return GetParam().open(dir, how);
  }
  fs::path File(const fs::path& dir) const { return dir / GetParam().file; }

  /// A sound store in dir holding value, closed.
  void MakeStore(const fs::path& dir, int value) {
    // The store closes when this function returns, so the file can then be read, cut or remounted
    // with no connection left on it.
    auto store = Open(dir);
    ASSERT_EQ(store->GetAccess(), Access::File);
    store->Write(value);
  }

  /// A sound store in dir with a few hundred rows in its own table: many pages.
  void MakeFullStore(const fs::path& dir) {
    // Opening the store once creates its tables, which the INSERT below needs.
    MakeStore(dir, 5);
    // The recursive query counts i from 1 to 400, which gives one row for each i on top of the
    // stored value.
    RawSql(File(dir), std::string("INSERT INTO ") + GetParam().table +
                          " WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 400) " +
                          GetParam().rows);
  }

  void RawSql(const fs::path& file, const std::string& sql) {
    sqlite3* db = nullptr;
    // sqlite3_open creates a file that does not exist yet; the cases with foreign tables and other
    // columns start from nothing that way.
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    char* message = nullptr;
    EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message), SQLITE_OK)
        << (message ? message : "");
    sqlite3_free(message);
    sqlite3_close(db);
  }

  /// Every log line, one per row, for failure messages.
  std::string LogText() const {
    std::string text;
    for (const CaptureSink::Entry& entry : log_.Entries()) text += entry.text + "\n";
    return text;
  }

 protected:
  rgtest::TempDirectory dir_;
  CaptureSink log_;
  ScopedServices installed_{{.log = &log_}};
};

TEST_P(SqliteFileTest, DamagedFileIsSetAsideAsFoundAndAFreshOneStarts) {
  struct Damage {
    const char* name;
    std::function<void(SqliteFileTest&, const fs::path& dir)> make;
  };
  const Damage cases[] = {
      {"truncated",
       [](SqliteFileTest& t, const fs::path& dir) {
         t.MakeFullStore(dir);
         const std::string bytes = rgtest::ReadFile(t.File(dir));
         ASSERT_GT(bytes.size(), 16384u);
         rgtest::WriteFile(t.File(dir), bytes.substr(0, bytes.size() / 2));
       }},
      {"garbage",
       [](SqliteFileTest& t, const fs::path& dir) {
         std::string bytes;
         for (int i = 0; i < 300; ++i) bytes += "these bytes are no database ";
         rgtest::WriteFile(t.File(dir), bytes);
         rgtest::WriteFile(t.File(dir).string() + "-wal", "stale log of the broken file");
       }},
      {"damaged pages",
       [](SqliteFileTest& t, const fs::path& dir) {
         t.MakeFullStore(dir);
         std::string bytes = rgtest::ReadFile(t.File(dir));
         for (size_t i = 4096; i < bytes.size(); ++i) bytes[i] = static_cast<char>(0xA5 ^ (i * 31));
         rgtest::WriteFile(t.File(dir), bytes);
       }},
      {"foreign tables",
       [](SqliteFileTest& t, const fs::path& dir) {
         t.RawSql(t.File(dir),
                  "CREATE TABLE notes (who TEXT, what TEXT); INSERT INTO notes VALUES ('a', 'b');");
       }},
      {"other columns",
       [](SqliteFileTest& t, const fs::path& dir) {
         t.RawSql(t.File(dir),
                  std::string("CREATE TABLE ") + t.GetParam().table + " (key TEXT PRIMARY KEY, note REAL);");
       }},
      {"foreign trigger",
       [](SqliteFileTest& t, const fs::path& dir) {
         t.MakeStore(dir, 5);
         const std::string table = t.GetParam().table;
         t.RawSql(t.File(dir),
                  "CREATE TRIGGER forget AFTER UPDATE ON " + table + " BEGIN DELETE FROM " + table + "; END");
       }},
      {"foreign view",
       [](SqliteFileTest& t, const fs::path& dir) {
         t.MakeStore(dir, 5);
         t.RawSql(t.File(dir), std::string("CREATE VIEW everything AS SELECT * FROM ") + t.GetParam().table);
       }},
      {"foreign index",
       [](SqliteFileTest& t, const fs::path& dir) {
         t.MakeStore(dir, 5);
         t.RawSql(t.File(dir), std::string("CREATE INDEX byValue ON ") + t.GetParam().table + " (value)");
       }},
      {"read-only header",  // a write version SQLite does not write: it would open the file read-only
       [](SqliteFileTest& t, const fs::path& dir) {
         t.MakeStore(dir, 5);
         std::string bytes = rgtest::ReadFile(t.File(dir));
         bytes[18] = 3;
         rgtest::WriteFile(t.File(dir), bytes);
       }},
      {"unknown schema format",
       [](SqliteFileTest& t, const fs::path& dir) {
         t.MakeStore(dir, 5);
         std::string bytes = rgtest::ReadFile(t.File(dir));
         bytes[47] = 5;
         rgtest::WriteFile(t.File(dir), bytes);
       }},
      // A new store is written beside its name and renamed into place, so an empty file there was a
      // store once (emptied, or made just before a power loss): its counters and settings are gone,
      // and that is said, not taken as a first start.
      {"empty",
       [](SqliteFileTest& t, const fs::path& dir) {
         t.MakeStore(dir, 5);
         rgtest::WriteFile(t.File(dir), "");
       }},
      {"empty beside a log without a commit",
       [](SqliteFileTest& t, const fs::path& dir) {
         std::string header;
         {
           auto live = t.Open(dir);
           live->Write(5);
           header = rgtest::ReadFile(t.File(dir).string() + "-wal").substr(0, 32);
         }
         ASSERT_EQ(header.size(), 32u);
         rgtest::WriteFile(t.File(dir), "");
         rgtest::WriteFile(t.File(dir).string() + "-wal", header);
       }},
  };
  for (const Damage& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path dir = dir_.Path() / c.name;
    fs::create_directory(dir);
    c.make(*this, dir);
    const std::string original = rgtest::ReadFile(File(dir));
    const std::string originalWal = rgtest::ReadFile(File(dir).string() + "-wal");
    ASSERT_TRUE(!original.empty() || std::string(c.name).starts_with("empty"));
    log_.Clear();

    fs::path aside;
    {
      auto store = Open(dir);
      EXPECT_EQ(store->GetAccess(), Access::File);
      aside = store->SetAside();
      EXPECT_EQ(store->Read(), std::nullopt);
      store->Write(7);
    }
    ASSERT_EQ(aside.parent_path(), dir);
    EXPECT_TRUE(std::regex_match(aside.filename().string(),
                                 std::regex(std::regex_replace(GetParam().file, std::regex("\\."), "\\.") +
                                            R"(\.corrupt-\d{8}-\d{6})")))
        << aside;
    EXPECT_EQ(rgtest::ReadFile(aside), original);
    EXPECT_EQ(rgtest::ReadFile(aside.string() + "-wal"), originalWal);
    ASSERT_EQ(log_.Entries().size(), 1u) << LogText();
    EXPECT_EQ(log_.Entries()[0].level, LogLevel::Error);
    EXPECT_TRUE(log_.Contains("is damaged")) << LogText();
    EXPECT_TRUE(log_.Contains(File(dir).string() + " is damaged")) << LogText();
    EXPECT_TRUE(log_.Contains("moved it to " + aside.string())) << LogText();

    log_.Clear();
    auto reopened = Open(dir);
    EXPECT_EQ(reopened->Read(), 7);
    EXPECT_TRUE(reopened->SetAside().empty());
    EXPECT_TRUE(log_.Lines().empty()) << LogText();
  }
}

// A link at the store's name to a sound store elsewhere is set aside as a link: the store it points
// to is neither read nor written.
TEST_P(SqliteFileTest, LinkAtTheStoresNameIsSetAsideAndItsTargetLeftAlone) {
  const fs::path elsewhere = dir_.Path() / "elsewhere";
  const fs::path dir = dir_.Path() / "linked";
  fs::create_directory(elsewhere);
  fs::create_directory(dir);
  MakeStore(elsewhere, 5);
  const std::string target = rgtest::ReadFile(File(elsewhere));
  fs::create_symlink(File(elsewhere), File(dir));
  log_.Clear();
  {
    auto store = Open(dir);
    EXPECT_EQ(store->GetAccess(), Access::File);
    EXPECT_EQ(store->Read(), std::nullopt) << "the linked store was read";
    EXPECT_TRUE(fs::is_symlink(store->SetAside()));
    store->Write(7);
  }
  EXPECT_TRUE(log_.Contains("it is a symbolic link")) << LogText();
  EXPECT_FALSE(fs::is_symlink(File(dir)));
  EXPECT_EQ(rgtest::ReadFile(File(elsewhere)), target);
  EXPECT_EQ(Open(elsewhere)->Read(), 5);
}

TEST_P(SqliteFileTest, HalfMadeNewFileIsMadeAgain) {
  // A file half made by a run killed while it made a store is not the store: the next run makes it.
  rgtest::WriteFile(File(dir_.Path()).string() + ".new", "half a file");
  {
    auto store = Open(dir_.Path());
    EXPECT_EQ(store->GetAccess(), Access::File);
    EXPECT_TRUE(store->SetAside().empty());
    EXPECT_GT(fs::file_size(File(dir_.Path())), 0u) << "a new store is whole before it is opened";
    store->Write(3);
  }
  EXPECT_FALSE(fs::exists(File(dir_.Path()).string() + ".new"));
  EXPECT_EQ(Open(dir_.Path())->Read(), 3);
  EXPECT_TRUE(log_.Lines().empty()) << LogText();
}

TEST_P(SqliteFileTest, LogWhoseCommittedFramesFailTheirChecksumsIsSetAside) {
  // A store with a log of many commits, copied as a killed game leaves it.
  const fs::path live = dir_.Path() / "live";
  fs::create_directory(live);
  constexpr int kWrites = 40;
  std::string file;
  std::string log;
  {
    auto store = Open(live);
    ASSERT_EQ(store->GetAccess(), Access::File);
    for (int value = 1; value <= kWrites; ++value) store->Write(value);
    store->WaitUntilSynced();
    file = rgtest::ReadFile(File(live));
    log = rgtest::ReadFile(File(live).string() + "-wal");
  }
  constexpr size_t kFrame = 24 + 4096;
  const size_t frames = (log.size() - 32) / kFrame;
  ASSERT_GT(frames, 20u);
  const size_t middle = 32 + frames / 2 * kFrame;  // the start of a frame halfway through

  struct Change {
    const char* name;
    size_t offset;  ///< of the bit flipped; npos: the log is cut there instead
    size_t cut = std::string::npos;
    bool damaged = true;
  };
  const Change changes[] = {
      {"a bit of a page halfway", middle + 24 + 1000},
      {"a bit of a frame's header", middle + 5},
      {"a bit of the log's salt", 17},
      // What a crash in the middle of a write leaves: SQLite drops that write and keeps the rest.
      {"cut in a frame", std::string::npos, middle + 2000, false},
      {"a bit of the last frame", 32 + (frames - 1) * kFrame + 24 + 7, std::string::npos, false},
  };
  for (const Change& change : changes) {
    SCOPED_TRACE(change.name);
    const fs::path dir = dir_.Path() / change.name;
    fs::create_directory(dir);
    std::string changed = log;
    if (change.cut != std::string::npos) {
      changed.resize(change.cut);
    } else {
      changed[change.offset] = static_cast<char>(changed[change.offset] ^ 0x10);
    }
    rgtest::WriteFile(File(dir), file);
    rgtest::WriteFile(File(dir).string() + "-wal", changed);
    log_.Clear();
    fs::path aside;
    {
      auto store = Open(dir);
      EXPECT_EQ(store->GetAccess(), Access::File);
      aside = store->SetAside();
      const std::optional<int> value = store->Read();
      if (change.damaged) {
        ASSERT_FALSE(aside.empty()) << LogText();
        EXPECT_EQ(value, std::nullopt);
      } else {
        EXPECT_TRUE(aside.empty()) << LogText();
        ASSERT_TRUE(value);
        EXPECT_GE(*value, kWrites / 3);
        EXPECT_LT(*value, kWrites);
      }
      store->Write(kWrites + 1);
    }
    if (change.damaged) {
      EXPECT_EQ(rgtest::ReadFile(aside), file);
      EXPECT_EQ(rgtest::ReadFile(aside.string() + "-wal"), changed);
      ASSERT_EQ(log_.Entries().size(), 1u) << LogText();
      EXPECT_TRUE(log_.Contains(LogLevel::Error, File(dir).string() + " is damaged (")) << LogText();
      EXPECT_TRUE(log_.Contains("would be lost); moved it to " + aside.string())) << LogText();
    } else {
      EXPECT_TRUE(log_.Lines().empty()) << LogText();
    }
    log_.Clear();
    auto reopened = Open(dir);
    EXPECT_EQ(reopened->Read(), kWrites + 1);
    EXPECT_TRUE(reopened->SetAside().empty());
    EXPECT_TRUE(log_.Lines().empty()) << LogText();
  }
}

TEST_P(SqliteFileTest, EveryChangedHeaderByteIsSetAsideOrOpensIntact) {
  // Each byte of the database header changed two ways: the store either sets the file aside with
  // one line that names both paths and starts afresh, or opens it with its value and writes on.
  // Four hundred stores are made: on a tmpfs of their own where one can be mounted (no syncs to wait
  // for), else in the temporary directory.
  rgtest::ScratchMount disk("64m");
  const fs::path root = disk.Available() ? disk.Path() : dir_.Path();
  fs::create_directory(root / "model");
  MakeStore(root / "model", 5);
  const std::string model = rgtest::ReadFile(File(root / "model"));
  ASSERT_GE(model.size(), 100u);
  int setAside = 0;
  for (size_t offset = 0; offset < 100; ++offset) {
    for (const unsigned char flip : {0x01, 0xFF}) {
      SCOPED_TRACE("byte " + std::to_string(offset) + " ^ " + std::to_string(flip));
      const fs::path dir = root / "changed";
      fs::remove_all(dir);
      fs::create_directory(dir);
      std::string bytes = model;
      bytes[offset] = static_cast<char>(bytes[offset] ^ flip);
      rgtest::WriteFile(File(dir), bytes);
      log_.Clear();
      fs::path aside;
      {
        auto store = Open(dir);
        ASSERT_EQ(store->GetAccess(), Access::File) << LogText();
        aside = store->SetAside();
        if (aside.empty()) {
          EXPECT_EQ(store->Read(), 5) << LogText();
          EXPECT_TRUE(log_.Lines().empty()) << LogText();
        } else {
          ++setAside;
          EXPECT_EQ(rgtest::ReadFile(aside), bytes);
          ASSERT_EQ(log_.Entries().size(), 1u) << LogText();
          EXPECT_TRUE(log_.Contains(File(dir).string() + " is damaged (")) << LogText();
          EXPECT_TRUE(log_.Contains("; moved it to " + aside.string())) << LogText();
          EXPECT_EQ(store->Read(), std::nullopt);
        }
        store->Write(9);
      }
      log_.Clear();
      auto reopened = Open(dir);
      EXPECT_EQ(reopened->GetAccess(), Access::File);
      EXPECT_EQ(reopened->Read(), 9);
      EXPECT_TRUE(reopened->SetAside().empty());
      EXPECT_TRUE(log_.Lines().empty()) << LogText();
      if (HasFailure()) return;
    }
  }
  // The magic text, the page size, the payload fractions, the read version and the rest that SQLite
  // checks, and the write version and schema format that it would only read past.
  EXPECT_GT(setAside, 60);
  RecordProperty("setAside", setAside);
}

TEST_P(SqliteFileTest, LockedFileIsLeftAloneAndTheRunKeepsItsChangesInMemory) {
  MakeStore(dir_.Path(), 5);
  sqlite3* holder = nullptr;
  ASSERT_EQ(sqlite3_open(File(dir_.Path()).c_str(), &holder), SQLITE_OK);
  // With a write-ahead log BEGIN EXCLUSIVE still lets readers in. The exclusive locking mode shuts
  // them out as well, so the store cannot even read the file.
  ASSERT_EQ(sqlite3_exec(
                holder, "PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE; SELECT count(*) FROM sqlite_schema;",
                nullptr, nullptr, nullptr),
            SQLITE_OK);
  {
    // A short timeout, so the test does not sit through the default wait of two seconds.
    auto store = Open(dir_.Path(), {.busyTimeoutMs = 20});
    EXPECT_EQ(store->GetAccess(), Access::Memory);
    EXPECT_TRUE(store->SetAside().empty());
    // The stored 5 is out of reach, and the run starts empty instead of taking the file for
    // damaged.
    EXPECT_EQ(store->Read(), std::nullopt);
    store->Write(9);
    EXPECT_EQ(store->Read(), 9);
  }
  ASSERT_EQ(log_.Entries().size(), 1u) << LogText();
  EXPECT_EQ(log_.Entries()[0].level, LogLevel::Error);
  EXPECT_TRUE(log_.Contains(File(dir_.Path()).string() + " cannot be opened (database is locked)"))
      << LogText();
  EXPECT_TRUE(log_.Contains("will not be kept")) << LogText();
  sqlite3_exec(holder, "COMMIT", nullptr, nullptr, nullptr);
  // In exclusive locking mode the lock outlasts the COMMIT; closing the connection gives it up,
  // and the store below needs that.
  sqlite3_close(holder);

  log_.Clear();
  auto reopened = Open(dir_.Path());
  EXPECT_EQ(reopened->GetAccess(), Access::File);
  // 5 and not 9: what the blocked run wrote went with its memory.
  EXPECT_EQ(reopened->Read(), 5);
  EXPECT_TRUE(log_.Lines().empty()) << LogText();
}

TEST_P(SqliteFileTest, ReadOnlyFileSystemGivesTheStoredValuesAndKeepsChangesInMemory) {
  rgtest::ScratchMount disk;
  // A real read-only file system needs a mount of its own; where the system does not allow one,
  // the test is skipped and says why.
  if (!disk.Available()) GTEST_SKIP() << disk.Error();
  MakeStore(disk.Path(), 5);
  const std::string stored = rgtest::ReadFile(File(disk.Path()));
  // The kernel refuses this while a file is open for writing, so MakeStore must have closed its
  // store.
  ASSERT_TRUE(disk.SetReadOnly(true));
  {
    auto store = Open(disk.Path());
    EXPECT_EQ(store->GetAccess(), Access::ReadOnly);
    EXPECT_EQ(store->Read(), 5);
    store->Write(8);
    EXPECT_EQ(store->Read(), 8);  // this run sees its change
  }
  ASSERT_EQ(log_.Entries().size(), 1u) << LogText();
  // A warning where the locked file gave an error: the stored values can still be read, and just
  // the changes are lost.
  EXPECT_EQ(log_.Entries()[0].level, LogLevel::Warning);
  EXPECT_TRUE(log_.Contains(File(disk.Path()).string() + " cannot be written (")) << LogText();
  EXPECT_TRUE(log_.Contains("Read-only file system")) << LogText();
  EXPECT_TRUE(log_.Contains("will not be kept")) << LogText();

  // Writable again for the last part, which expects full access and would otherwise get a
  // read-only store.
  ASSERT_TRUE(disk.SetReadOnly(false));
  // The same bytes as before, so the 8 did not get into the file by way of a later merge.
  EXPECT_EQ(rgtest::ReadFile(File(disk.Path())), stored);
  log_.Clear();
  auto reopened = Open(disk.Path());
  EXPECT_EQ(reopened->GetAccess(), Access::File);
  EXPECT_EQ(reopened->Read(), 5);
  EXPECT_TRUE(log_.Lines().empty()) << LogText();
}

TEST_P(SqliteFileTest, ReadOnlyByRequestNeverWritesTheFile) {
  MakeStore(dir_.Path(), 5);
  const std::string stored = rgtest::ReadFile(File(dir_.Path()));
  {
    // The directory can be written here, so nothing but the given reason keeps the store off the
    // file.
    auto store = Open(dir_.Path(), {.readOnlyReason = "another reason to keep off it"});
    EXPECT_EQ(store->GetAccess(), Access::ReadOnly);
    EXPECT_EQ(store->Read(), 5);
    store->Write(8);
  }
  EXPECT_TRUE(log_.Contains(LogLevel::Warning, "cannot be written (another reason to keep off it)"))
      << LogText();
  EXPECT_EQ(rgtest::ReadFile(File(dir_.Path())), stored);
  // A reader may leave an empty log beside the file where the directory lets it; never a change.
  const fs::path wal = File(dir_.Path()).string() + "-wal";
  // Bytes in the log would be a change waiting to be merged, so it must be missing or empty.
  EXPECT_TRUE(!fs::exists(wal) || fs::file_size(wal) == 0);

  // Nothing to read in a read-only directory: an empty store in memory.
  log_.Clear();
  auto empty = Open(dir_.Path() / "elsewhere", {.readOnlyReason = "read-only"});
  EXPECT_EQ(empty->GetAccess(), Access::Memory);
  // Asked to stay read-only, the store must not create the directory it was pointed at either.
  EXPECT_FALSE(fs::exists(dir_.Path() / "elsewhere"));
  EXPECT_TRUE(log_.Contains(LogLevel::Warning, "does not exist and cannot be made (read-only)")) << LogText();
}

TEST_P(SqliteFileTest, FullDiskAtOpenGivesTheStoredValuesAndSaysChangesAreNotKept) {
  // Small enough to fill quickly, yet with room for the store's file.
  rgtest::ScratchMount disk("256k");
  if (!disk.Available()) GTEST_SKIP() << disk.Error();
  MakeStore(disk.Path(), 5);
  // Comes after MakeStore, so the value is on the disk before the last byte is used up.
  ASSERT_TRUE(disk.Fill());
  {
    auto store = Open(disk.Path());
    // Reading needs no new space, so a full disk costs the store its writing but not its stored
    // values.
    EXPECT_EQ(store->GetAccess(), Access::ReadOnly);
    EXPECT_EQ(store->Read(), 5);
    store->Write(8);
    EXPECT_EQ(store->Read(), 8);
  }
  ASSERT_EQ(log_.Entries().size(), 1u) << LogText();
  EXPECT_TRUE(log_.Contains(LogLevel::Warning, File(disk.Path()).string() + " cannot be written ("))
      << LogText();
  EXPECT_TRUE(log_.Contains("No space left on device")) << LogText();
  EXPECT_TRUE(log_.Contains("will not be kept")) << LogText();

  disk.Free();
  log_.Clear();
  auto reopened = Open(disk.Path());
  EXPECT_EQ(reopened->GetAccess(), Access::File);
  EXPECT_EQ(reopened->Read(), 5);
  // A full disk must not pass for damage: the file is still in its place, with its value.
  EXPECT_TRUE(reopened->SetAside().empty());
  EXPECT_TRUE(log_.Lines().empty()) << LogText();
}

TEST_P(SqliteFileTest, DiskFullInPlayNamesTheFileAndTheCauseAndLosesNoStoredValue) {
  constexpr int kOthers = 300;  // rows enough to need new pages
  rgtest::ScratchMount disk("256k");
  if (!disk.Available()) GTEST_SKIP() << disk.Error();
  const auto errors = [&] {
    const std::vector<CaptureSink::Entry> entries = log_.Entries();
    return std::count_if(entries.begin(), entries.end(),
                         [](const CaptureSink::Entry& e) { return e.level == LogLevel::Error; });
  };
  {
    // The log has room for a few frames when the disk fills: checkpointed, it is reused from its
    // start, and every later write gets through.
    auto store = Open(disk.Path());
    ASSERT_EQ(store->GetAccess(), Access::File);
    store->Write(5);
    ASSERT_TRUE(disk.Fill());
    for (int value = 6; value < 60; ++value) store->Write(value);
    EXPECT_EQ(store->Read(), 59);
    EXPECT_TRUE(log_.Lines().empty()) << LogText();
  }
  EXPECT_EQ(Open(disk.Path())->Read(), 59);
  {
    // Writes that need more than the log's room: they are held, one line names the file and the
    // cause, the store shows what it holds, and the first write after room came back writes them all.
    disk.Free();
    auto store = Open(disk.Path());
    ASSERT_TRUE(disk.Fill());
    for (int index = 0; index < kOthers; ++index) store->WriteOther(index, index);
    EXPECT_EQ(errors(), 1) << LogText();
    EXPECT_TRUE(log_.Contains(LogLevel::Error, File(disk.Path()).string() + ": could not ")) << LogText();
    EXPECT_TRUE(log_.Contains("database or disk is full")) << LogText();
    for (int index = 0; index < kOthers; ++index) EXPECT_EQ(store->ReadOther(index), index);
    disk.Free();
    store->Write(70);
    EXPECT_EQ(errors(), 1) << LogText();
    EXPECT_EQ(store->Read(), 70);
  }
  log_.Clear();
  auto reopened = Open(disk.Path());
  EXPECT_EQ(reopened->GetAccess(), Access::File);
  EXPECT_EQ(reopened->Read(), 70);
  for (int index = 0; index < kOthers; ++index) EXPECT_EQ(reopened->ReadOther(index), index);
  EXPECT_TRUE(log_.Lines().empty()) << LogText();
}

TEST_P(SqliteFileTest, WritesTheDiskNeverTookAreNamedInOneLineAtClose) {
  rgtest::ScratchMount disk("256k");
  if (!disk.Available()) GTEST_SKIP() << disk.Error();
  MakeStore(disk.Path(), 5);
  {
    auto store = Open(disk.Path());
    ASSERT_TRUE(disk.Fill());
    for (int index = 0; index < 300; ++index) store->WriteOther(index, index);
    store->Write(2530);
    EXPECT_EQ(store->Read(), 2530);
    log_.Clear();
  }
  ASSERT_EQ(log_.Entries().size(), 1u) << LogText();
  EXPECT_EQ(log_.Entries()[0].level, LogLevel::Error);
  EXPECT_TRUE(log_.Contains(File(disk.Path()).string() + ": could not ")) << LogText();
  EXPECT_TRUE(log_.Contains(GetParam().lost)) << LogText();
  EXPECT_TRUE(log_.Contains("(database or disk is full)")) << LogText();
  EXPECT_TRUE(log_.Contains("lost")) << LogText();
  disk.Free();
  log_.Clear();
  auto reopened = Open(disk.Path());
  EXPECT_EQ(reopened->Read(), 5);
  EXPECT_TRUE(log_.Lines().empty()) << LogText();
}

TEST_P(SqliteFileTest, LongRunOfWritesKeepsTheLogBoundedAndLosesNone) {
  // Commits sync in the background, which must not take the log's checkpoints away: a run that writes
  // a new value thousands of times in a row must not grow the log with every write.
  constexpr int kWrites = 4000;
  // A frame of the write-ahead log is one page of 4096 bytes plus a header of 24.
  constexpr std::uintmax_t kFrameBytes = 4096 + 24;
  {
    auto store = Open(dir_.Path());
    ASSERT_EQ(store->GetAccess(), Access::File);
    for (int value = 1; value <= kWrites; ++value) store->Write(value);
    // Lets the background work finish first, so the size is not taken in the middle of a sync.
    store->WaitUntilSynced();
    const fs::path log = File(dir_.Path()).string() + "-wal";
    ASSERT_TRUE(fs::exists(log));
    // 1500 frames are 6180000 bytes. With one frame or more for each of the 4000 writes and no
    // checkpoint, the log would reach at least 16480000. SQLite's default is to checkpoint at
    // about 1000 pages, so the limit leaves some slack.
    EXPECT_LT(fs::file_size(log), 1500 * kFrameBytes) << "the log is never checkpointed";
    EXPECT_EQ(store->Read(), kWrites);
  }
  EXPECT_FALSE(fs::exists(File(dir_.Path()).string() + "-wal")) << "closing merges and removes the log";
  // The log is gone by now, so the last value must have been merged into the database file itself.
  EXPECT_EQ(Open(dir_.Path())->Read(), kWrites);
  EXPECT_TRUE(log_.Lines().empty()) << LogText();
}

// Runs each test once per store and puts the store's name into the test's name. Such names may
// hold just letters, digits and underscores, so a new entry in kStores needs a name without
// spaces.
INSTANTIATE_TEST_SUITE_P(EveryStore, SqliteFileTest, ::testing::ValuesIn(kStores),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace platform
