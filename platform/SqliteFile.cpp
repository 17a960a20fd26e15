// The one SQLite file life of the game's stores.
//
// Order of an open: the file is opened read-write, then read — integrity check and shape — before
// anything is written to it; only a file that passed is switched to WAL, given its missing tables
// and then its syncer. Until then closing must not merge the -wal into the file (nor delete it), so
// that a damaged file is set aside exactly as it was found.
//
// Failures sort into three kinds: damage (the file is not ours to write: set aside, fresh file),
// busy (another connection holds the lock past the time-out: nothing is tried further, memory), and
// the rest (read-only file or mount, full disk, missing directory), where the file is read without
// writing if it can be. A WAL file in a read-only directory cannot be read the ordinary way once its
// -shm is gone; when no -wal with content is left beside it, the main file holds every committed
// write and is read as immutable.
//
// The shape check compares each table of the file with the same table made from the schema in a
// scratch in-memory database (column names, types and key positions), and its indexes, triggers and
// views with the scratch's, so each store states its tables once, as CREATE statements. The scratch
// also gives the bytes of a new file.
//
// Some damage SQLite reads past: a header whose write version makes the file read-only, or whose
// schema format is unknown (an error at every start that looks like any other), an empty file (taken
// as a new database), and a log frame that fails its checksum (SQLite stops reading the log there,
// and the commits after it are gone without a word). These are looked for before SQLite opens the
// file (HiddenDamage) and set aside like the rest. A damaged log sets aside the whole file, not only
// the frames from the failing one on: the file may already hold pages that a checkpoint copied from
// frames after it (how far a checkpoint got is known only to the -shm, which the next open makes
// again), so the frames before it are no sound state of their own. The file as found keeps it all.
#include "platform/SqliteFile.h"

#include <sqlite3.h>
#include <unistd.h>

#include <array>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <string>
#include <system_error>
#include <vector>

#include "engine/Debug.h"
#include "platform/SqliteSyncer.h"

namespace platform::sqlite {

void DbCloser::operator()(sqlite3* db) const {
  sqlite3_close_v2(db);
}
void StmtFinalizer::operator()(sqlite3_stmt* stmt) const {
  sqlite3_finalize(stmt);
}

namespace {

namespace fs = std::filesystem;

enum class Verdict { Ok, Damaged, Busy, Failed };

/// What a database holds besides its rows: each table's columns, and its other schema objects.
struct Shape {
  /// Table name → its columns as "name type pk", lower case, in order.
  std::map<std::string, std::vector<std::string>> tables;
  /// Each index, trigger and view as its type, name, table and CREATE text → how a message names it.
  std::map<std::string, std::string> others;
};

bool Present(const fs::path& path) {
  std::error_code ec;
  return fs::symlink_status(path, ec).type() != fs::file_type::not_found && !ec;
}

Verdict Classify(int rc) {
  switch (rc & 0xff) {
    case SQLITE_NOTADB:
    case SQLITE_CORRUPT:
    case SQLITE_FORMAT:
      return Verdict::Damaged;
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
      return Verdict::Busy;
    default:
      return Verdict::Failed;
  }
}

/// Runs sql to the end; appends the first column of every row to rows when given.
int Exec(sqlite3* db, const char* sql, std::vector<std::string>* rows = nullptr) {
  sqlite3_stmt* stmt = nullptr;
  int rc = sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr);
  Statement guard(stmt);
  while (rc == SQLITE_OK) {
    const int step = sqlite3_step(stmt);
    if (step == SQLITE_DONE) {
      break;
    }
    if (step != SQLITE_ROW) {
      rc = step;
      break;
    }
    if (rows != nullptr) {
      const unsigned char* text = sqlite3_column_text(stmt, 0);
      rows->emplace_back(text != nullptr ? reinterpret_cast<const char*>(text) : "");
    }
  }
  return rc;
}

std::string Lower(const unsigned char* text) {
  std::string out = text != nullptr ? reinterpret_cast<const char*>(text) : "";
  for (char& c : out) {
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  return out;
}

int ReadShape(sqlite3* db, Shape& shape) {
  // Indexes, triggers and views run or change with the rows (a trigger can rewrite every write), so
  // a file holds only the ones its schema makes (the primary keys' own indexes among them), exactly.
  sqlite3_stmt* raw = nullptr;
  int rc = sqlite3_prepare_v2(db, "SELECT type, name, tbl_name, coalesce(sql, '') FROM sqlite_schema", -1,
                              &raw, nullptr);
  Statement objects(raw);
  if (rc != SQLITE_OK) {
    return rc;
  }
  std::vector<std::string> tables;
  while ((rc = sqlite3_step(raw)) == SQLITE_ROW) {
    const std::string type = Lower(sqlite3_column_text(raw, 0));
    const unsigned char* text = sqlite3_column_text(raw, 1);
    const std::string name = text != nullptr ? reinterpret_cast<const char*>(text) : "";
    if (type == "table") {
      if (sqlite3_strnicmp(name.c_str(), "sqlite_", 7) != 0) tables.push_back(name);
      continue;
    }
    std::string key;
    for (int column = 0; column < 4; ++column) {
      text = sqlite3_column_text(raw, column);
      key += text != nullptr ? reinterpret_cast<const char*>(text) : "";
      key += '\0';
    }
    std::string& named = shape.others[key];
    named.append(type == "index" ? "an " : "a ").append(type).append(" \"").append(name).append("\"");
  }
  if (rc != SQLITE_DONE) {
    return rc;
  }
  rc = sqlite3_prepare_v2(db, "SELECT name, type, pk FROM pragma_table_info(?1)", -1, &raw, nullptr);
  Statement info(raw);
  for (auto table = tables.begin(); rc == SQLITE_OK && table != tables.end(); ++table) {
    sqlite3_bind_text(raw, 1, table->c_str(), -1, SQLITE_TRANSIENT);
    std::vector<std::string>& columns =
        shape.tables[Lower(reinterpret_cast<const unsigned char*>(table->c_str()))];
    while ((rc = sqlite3_step(raw)) == SQLITE_ROW) {
      columns.push_back(Lower(sqlite3_column_text(raw, 0)) + " " + Lower(sqlite3_column_text(raw, 1)) + " " +
                        std::to_string(sqlite3_column_int(raw, 2)));
    }
    rc = rc == SQLITE_DONE ? SQLITE_OK : rc;
    sqlite3_reset(raw);
  }
  return rc;
}

/// Opens a connection with the settings every connection of ours has.
int Connect(const std::string& target, int flags, int busyTimeoutMs, Db& db) {
  sqlite3* raw = nullptr;
  const int rc = sqlite3_open_v2(target.c_str(), &raw, flags, nullptr);
  db.reset(raw);
  if (raw != nullptr) {
    sqlite3_extended_result_codes(raw, 1);
    sqlite3_busy_timeout(raw, busyTimeoutMs);
  }
  return rc;
}

/// Integrity and shape: whether the open file is a sound file that holds only our tables. found gets
/// the file's shape.
Verdict Check(sqlite3* db, const Shape& ours, std::string& reason, Shape& found) {
  std::vector<std::string> rows;
  if (const int rc = Exec(db, "PRAGMA integrity_check", &rows); rc != SQLITE_OK) {
    reason = ErrorText(db);
    return Classify(rc);
  }
  if (rows.empty() || rows.front() != "ok") {
    reason = "integrity check failed: " + (rows.empty() ? std::string("no result") : rows.front());
    return Verdict::Damaged;
  }
  if (const int rc = ReadShape(db, found); rc != SQLITE_OK) {
    reason = ErrorText(db);
    return Classify(rc);
  }
  for (const auto& [table, columns] : found.tables) {
    const auto it = ours.tables.find(table);
    if (it == ours.tables.end()) {
      reason = "it holds other data (a table \"" + table + "\")";
      return Verdict::Damaged;
    }
    if (it->second != columns) {
      reason = "its table \"" + table + "\" has unexpected columns";
      return Verdict::Damaged;
    }
  }
  for (const auto& [object, named] : found.others) {
    if (ours.others.count(object) == 0) {
      reason = "it holds other data (" + named + ")";
      return Verdict::Damaged;
    }
  }
  return Verdict::Ok;
}

/// A database's user_version, or -1 when it cannot be read.
int UserVersion(sqlite3* db) {
  std::vector<std::string> rows;
  return Exec(db, "PRAGMA user_version", &rows) == SQLITE_OK && rows.size() == 1 ? std::atoi(rows[0].c_str())
                                                                                 : -1;
}

/// What a store's schema makes, in a scratch in-memory database: its shape, and on demand the bytes of
/// a file that holds it and nothing else.
struct Schema {
  Shape shape;
  Db scratch;            ///< null when it could not be made (out of memory)
  int userVersion = -1;  ///< the version the schema sets (0 when it sets none)
};

Schema MakeSchema(const char* text) {
  Schema schema;
  if (Connect(":memory:", SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, 0, schema.scratch) != SQLITE_OK ||
      sqlite3_exec(schema.scratch.get(), text, nullptr, nullptr, nullptr) != SQLITE_OK) {
    schema.scratch.reset();
    return schema;
  }
  ReadShape(schema.scratch.get(), schema.shape);
  schema.userVersion = UserVersion(schema.scratch.get());
  return schema;
}

/// Whether a file of shape found (checked against the schema) already holds every table and other
/// object the schema makes, and its user_version: running the schema on it would write a transaction
/// that changes nothing (the version is written again even when it is the same), and a start would
/// wait for the disk to sync it.
bool HoldsSchema(sqlite3* db, const Schema& schema, const Shape& found) {
  if (!schema.scratch || UserVersion(db) != schema.userVersion) return false;
  for (const auto& [table, columns] : schema.shape.tables) {
    if (found.tables.count(table) == 0) return false;
  }
  for (const auto& [object, named] : schema.shape.others) {
    if (found.others.count(object) == 0) return false;
  }
  return true;
}

/// A file opened with the C library's streams, closed with its owner.
using CFile = std::unique_ptr<std::FILE, int (*)(std::FILE*)>;
CFile OpenC(const fs::path& path, const char* mode) {
  return {std::fopen(path.c_str(), mode), &std::fclose};
}

std::uint32_t Big32(const unsigned char* p) {
  return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | p[3];
}

std::uintmax_t SizeOf(const fs::path& path) {
  std::error_code ec;
  const std::uintmax_t size = fs::file_size(path, ec);
  return ec ? 0 : size;
}

/// The write-ahead log's running checksum over n bytes (a multiple of 8), continued from sum.
void LogChecksum(bool bigEndian, const unsigned char* data, std::size_t n,
                 std::array<std::uint32_t, 2>& sum) {
  const auto word = [bigEndian](const unsigned char* p) {
    return bigEndian
               ? Big32(p)
               : std::uint32_t{p[3]} << 24 | std::uint32_t{p[2]} << 16 | std::uint32_t{p[1]} << 8 | p[0];
  };
  for (std::size_t i = 0; i + 8 <= n; i += 8) {
    sum[0] += word(data + i) + sum[1];
    sum[1] += word(data + i + 4) + sum[0];
  }
}

/// A log whose frames fail their checksums where later commits follow: "" when none is found.
///
/// SQLite reads a log from its start and stops, without a word, at the first frame whose checksum or
/// salts do not match; every commit after it is dropped. A log that a crash left behind ends that
/// way too, but harmlessly: its last frames are a transaction that never committed, or frames of an
/// older generation of the log (other salts). So the log is damaged only where a commit frame of the
/// log's own generation follows the failing frame and is sound in itself (its checksum holds when
/// counted on from the frame before it): writes that committed and would be lost. A header that
/// fails its own checksum with such commits after it is damage too (SQLite would drop the whole log).
///
/// commits: set to the number of commits SQLite will read from the log.
std::string LogDamage(const fs::path& database, std::uint32_t databasePageSize, std::size_t& commits) {
  commits = 0;
  const fs::path path = database.string() + "-wal";
  const CFile in = OpenC(path, "rb");
  std::array<unsigned char, 32> header{};
  if (!in || std::fread(header.data(), 1, header.size(), in.get()) != header.size()) {
    return {};  // no log, or one too short to hold a frame
  }
  const std::uint32_t magic = Big32(header.data());
  const bool bigEndian = (magic & 1) != 0;
  const auto validPageSize = [](std::uint32_t size) {
    return size >= 512 && size <= 65536 && (size & (size - 1)) == 0;
  };
  std::uint32_t pageSize = Big32(header.data() + 8);
  std::array<std::uint32_t, 2> sum{};
  LogChecksum(bigEndian, header.data(), 24, sum);
  const std::array<std::uint32_t, 2> stored{Big32(header.data() + 24), Big32(header.data() + 28)};
  bool sound = (magic & ~1u) == 0x377f0682 && Big32(header.data() + 4) == 3007000 &&
               validPageSize(pageSize) && sum == stored;
  if (!validPageSize(pageSize)) {
    pageSize = databasePageSize;
  }
  if (!validPageSize(pageSize)) {
    return sound ? std::string() : "the header of its log " + path.string() + " is damaged";
  }
  std::size_t failing = sound ? 0 : std::size_t(-1);  // the first frame that SQLite would not read
  std::size_t lostCommits = 0;
  std::array<std::uint32_t, 2> before = stored;  // the checksum stored in the frame before
  bool beforeOurs = true;                        // and whether that frame is of this generation
  std::vector<unsigned char> frame(24 + pageSize);
  // The log's generation: its header's salts, or where the header is damaged, the first frame's (a
  // log started over writes its header and then its first frame).
  std::array<unsigned char, 8> salts{};
  std::memcpy(salts.data(), header.data() + 16, salts.size());
  for (std::size_t index = 1; std::fread(frame.data(), 1, frame.size(), in.get()) == frame.size(); ++index) {
    if (index == 1 && !sound) {
      std::memcpy(salts.data(), frame.data() + 8, salts.size());
    }
    const bool ours = std::memcmp(frame.data() + 8, salts.data(), salts.size()) == 0;
    std::array<std::uint32_t, 2> check = before;
    LogChecksum(bigEndian, frame.data(), 8, check);
    LogChecksum(bigEndian, frame.data() + 24, pageSize, check);
    const std::array<std::uint32_t, 2> own{Big32(frame.data() + 16), Big32(frame.data() + 20)};
    const bool holds = ours && beforeOurs && Big32(frame.data()) != 0 && check == own;
    const bool commit = Big32(frame.data() + 4) != 0;
    if (failing == 0 && !holds) {
      failing = index;
    } else if (failing == 0 && commit) {
      ++commits;
    } else if (failing != 0 && holds && commit) {
      ++lostCommits;
    }
    before = own;
    beforeOurs = ours;
  }
  if (lostCommits == 0) {
    return {};
  }
  const std::string lost = std::to_string(lostCommits) + (lostCommits == 1 ? " write" : " writes");
  if (failing == std::size_t(-1)) {
    return "the header of its log " + path.string() + " is damaged, and the " + lost + " in it would be lost";
  }
  return "frame " + std::to_string(failing) + " of its log " + path.string() +
         " fails its checksum, and the " + lost + " after it would be lost";
}

/// Damage that SQLite reads past without calling it damage: "" when none is found. An empty file with
/// no log to read it from (the game never leaves one: a new file is renamed into place whole), a
/// header that marks the file read-only or names a schema format that does not exist, and a log
/// whose committed frames fail their checksums.
std::string HiddenDamage(const fs::path& path) {
  std::size_t commits = 0;
  if (SizeOf(path) == 0) {
    // SQLite may keep a new file's every page in its log: empty, the file still holds what that has.
    const std::string damage = LogDamage(path, 0, commits);
    return !damage.empty() ? damage : commits == 0 ? "it is empty" : "";
  }
  std::array<unsigned char, 100> header{};
  const CFile in = OpenC(path, "rb");
  if (!in || std::fread(header.data(), 1, header.size(), in.get()) != header.size() ||
      std::memcmp(header.data(), "SQLite format 3", 16) != 0) {
    return {};  // too short or not a database: SQLite says so itself
  }
  if (header[18] != 1 && header[18] != 2) {
    return "its header gives write version " + std::to_string(header[18]) + ", which makes it read-only";
  }
  if (const std::uint32_t format = Big32(header.data() + 44); format > 4) {
    return "its header gives schema format " + std::to_string(format) + ", which does not exist";
  }
  const std::uint32_t pageSize = header[16] << 8 | header[17];
  return LogDamage(path, pageSize == 1 ? 65536 : pageSize, commits);
}

/// Makes a file at path that holds the schema and nothing else. It is written under a name of its own
/// and renamed into place, so that no run of the game leaves an empty or half-made file at a store's
/// name: one found there is damage. Nothing is synced: the syncer's first sync covers it.
bool CreateFile(const fs::path& path, sqlite3* schema, std::string& reason) {
  sqlite3_int64 size = 0;
  const std::unique_ptr<unsigned char, void (*)(void*)> image(sqlite3_serialize(schema, "main", &size, 0),
                                                              &sqlite3_free);
  if (!image) {
    reason = "out of memory";
    return false;
  }
  const fs::path made = path.string() + ".new";
  std::error_code ec;
  fs::remove(made, ec);  // left by a run killed here; a link there is removed, not followed
  CFile out = OpenC(made, "wb");
  const bool written = out && std::fwrite(image.get(), 1, static_cast<std::size_t>(size), out.get()) ==
                                  static_cast<std::size_t>(size);
  const int error = errno;
  if (!written || std::fclose(out.release()) != 0) {
    reason = "cannot write " + made.string() + " (" + std::strerror(written ? errno : error) + ")";
    fs::remove(made, ec);
    return false;
  }
  fs::rename(made, path, ec);
  if (ec) {
    reason = "cannot rename " + made.string() + " to " + path.string() + " (" + ec.message() + ")";
    fs::remove(made, ec);
    return false;
  }
  return true;
}

/// "; its directory cannot be written (…)" when that is so, else "".
std::string DirectoryProblem(const fs::path& path) {
  const fs::path directory = path.has_parent_path() ? path.parent_path() : fs::path(".");
  if (access(directory.c_str(), W_OK) == 0) {
    return {};
  }
  return "; its directory cannot be written (" + std::string(std::strerror(errno)) + ")";
}

Verdict OpenReadWrite(const FileDef& def, const Schema& schema, Db& db, std::unique_ptr<Syncer>& syncer,
                      std::string& reason) {
  syncer.reset();
  db.reset();
  const Shape& ours = schema.shape;
  std::error_code ec;
  // A link at the store's name is never followed out of the data directory: it is set aside as it is.
  if (Present(def.path) && fs::is_symlink(fs::symlink_status(def.path, ec))) {
    reason = "it is a symbolic link";
    return Verdict::Damaged;
  }
  if (Present(def.path) && !fs::is_regular_file(def.path, ec)) {
    reason = "it is not a regular file";
    return Verdict::Damaged;
  }
  const bool newFile = !Present(def.path);
  // A file made here from the schema's own bytes holds our tables and nothing else: it is not checked
  // again, and its tables are not made again.
  const bool madeWhole = newFile && schema.scratch;
  if (!newFile) {
    reason = HiddenDamage(def.path);
    if (!reason.empty()) {
      return Verdict::Damaged;
    }
  } else if (madeWhole && !CreateFile(def.path, schema.scratch.get(), reason)) {
    reason += DirectoryProblem(def.path);
    return Verdict::Failed;
  }
  int rc = Connect(def.path.string(), SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOFOLLOW,
                   def.busyTimeoutMs, db);
  if (rc != SQLITE_OK) {
    reason = (db ? ErrorText(db.get()) : sqlite3_errstr(rc)) + DirectoryProblem(def.path);
    db.reset();
    return Classify(rc);
  }
  sqlite3* raw = db.get();
  sqlite3_db_config(raw, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
  auto fail = [&](int code) {
    reason = ErrorText(raw) + DirectoryProblem(def.path);
    syncer.reset();
    db.reset();
    return Classify(code);
  };
  Shape found;
  if (const Verdict verdict = madeWhole ? Verdict::Ok : Check(raw, ours, reason, found);
      verdict != Verdict::Ok) {
    // The -wal and -shm of a WAL file are made at the first read: a directory that cannot be
    // written shows here as a file that cannot be opened.
    if (verdict == Verdict::Failed) {
      reason += DirectoryProblem(def.path);
    }
    db.reset();
    return verdict;
  }
  if (sqlite3_db_readonly(raw, "main") == 1) {
    reason = "the file is read-only";
    db.reset();
    return Verdict::Failed;
  }
  sqlite3_db_config(raw, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);
  // A new file holds nothing that a power loss could take: it is made without syncs, and the syncer's
  // first sync, a few milliseconds later, covers its directory, the file and its log.
  if (newFile && (rc = Exec(raw, "PRAGMA synchronous=OFF")) != SQLITE_OK) {
    return fail(rc);
  }
  std::vector<std::string> mode;
  if ((rc = Exec(raw, "PRAGMA journal_mode=WAL", &mode)) != SQLITE_OK) {
    return fail(rc);
  }
  const bool wal = !mode.empty() && sqlite3_stricmp(mode.front().c_str(), "wal") == 0;
  if (!wal) {
    engine::Debug::LogWarning(def.what + " " + def.path.string() +
                              ": write-ahead logging is not available here; using a rollback journal.");
  }
  if ((!newFile || !wal) && (rc = Exec(raw, "PRAGMA synchronous=FULL")) != SQLITE_OK) {
    return fail(rc);
  }
  // Missing tables are made in one transaction; a file that has them all is not written.
  // A file just made whole from the schema holds it already.
  if (!madeWhole && !HoldsSchema(raw, schema, found)) {
    if ((rc = sqlite3_exec(raw, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr)) != SQLITE_OK) {
      return fail(rc);
    }
    if ((rc = sqlite3_exec(raw, def.schema, nullptr, nullptr, nullptr)) != SQLITE_OK ||
        (rc = sqlite3_exec(raw, "COMMIT", nullptr, nullptr, nullptr)) != SQLITE_OK) {
      reason = ErrorText(raw);
      sqlite3_exec(raw, "ROLLBACK", nullptr, nullptr, nullptr);
      db.reset();
      return Classify(rc);
    }
  }
  if (wal) {
    syncer = StartSyncer(raw, def.path, def.what, newFile);
    if (!syncer && (rc = Exec(raw, "PRAGMA synchronous=FULL")) != SQLITE_OK) {
      return fail(rc);
    }
  }
  return Verdict::Ok;
}

/// "file:" URI of a path, with every byte that a URI reserves escaped.
std::string FileUri(const fs::path& path) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string uri = "file:";
  for (const unsigned char c : path.string()) {
    if (std::isalnum(c) != 0 || std::strchr("/-._~", c) != nullptr) {
      uri += static_cast<char>(c);
    } else {
      uri += '%';
      uri += kHex[c >> 4];
      uri += kHex[c & 15];
    }
  }
  return uri;
}

/// An in-memory database with the schema: a copy of source when given, else empty.
Db MemoryDatabase(const FileDef& def, sqlite3* source) {
  Db memory;
  if (Connect(":memory:", SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, def.busyTimeoutMs, memory) !=
      SQLITE_OK) {
    return memory;  // out of memory; SQLite's own calls on it fail cleanly
  }
  if (source != nullptr) {
    if (sqlite3_backup* copy = sqlite3_backup_init(memory.get(), "main", source, "main")) {
      sqlite3_backup_step(copy, -1);
      sqlite3_backup_finish(copy);
    }
  }
  sqlite3_exec(memory.get(), def.schema, nullptr, nullptr, nullptr);
  return memory;
}

/// Reads the file without writing to it; on success db is an in-memory copy of it.
Verdict OpenReadOnly(const FileDef& def, const Shape& ours, Db& db, std::string& reason) {
  db.reset();
  if (!Present(def.path)) {
    reason = "the file does not exist";
    return Verdict::Failed;
  }
  reason = HiddenDamage(def.path);
  if (!reason.empty()) {
    return Verdict::Damaged;
  }
  Db file;
  Shape found;
  int rc = Connect(def.path.string(), SQLITE_OPEN_READONLY, def.busyTimeoutMs, file);
  Verdict verdict = rc == SQLITE_OK ? Check(file.get(), ours, reason, found) : Classify(rc);
  if (rc != SQLITE_OK) {
    reason = file ? ErrorText(file.get()) : sqlite3_errstr(rc);
  }
  if (verdict == Verdict::Failed) {
    std::error_code ec;
    const fs::path wal = def.path.string() + "-wal";
    const bool walHoldsWrites = Present(wal) && fs::file_size(wal, ec) > 0 && !ec;
    if (!walHoldsWrites) {
      rc = Connect(FileUri(def.path) + "?immutable=1", SQLITE_OPEN_READONLY | SQLITE_OPEN_URI,
                   def.busyTimeoutMs, file);
      found = {};
      verdict = rc == SQLITE_OK ? Check(file.get(), ours, reason, found) : Classify(rc);
      if (rc != SQLITE_OK) {
        reason = file ? ErrorText(file.get()) : sqlite3_errstr(rc);
      }
    }
  }
  if (verdict == Verdict::Ok) {
    db = MemoryDatabase(def, file.get());
  }
  return verdict;
}

std::string Timestamp() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[32];
  std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &local);
  return text;
}

/// Renames the file and its companions to a free "<file>.corrupt-<time>" name.
bool SetAside(const fs::path& path, fs::path& aside, std::string& reason) {
  const std::string base = path.string() + ".corrupt-" + Timestamp();
  std::string target = base;
  for (int n = 2; Present(target) || Present(target + "-wal") || Present(target + "-shm"); ++n) {
    target = base + "-" + std::to_string(n);
  }
  std::error_code ec;
  fs::rename(path, target, ec);
  if (ec) {
    reason = "cannot rename it to " + target + ": " + ec.message();
    return false;
  }
  aside = target;
  // The log, shared-memory and journal files belong to the damaged file: a fresh file must never
  // replay them. One that cannot be moved is removed.
  for (const char* suffix : {"-wal", "-shm", "-journal"}) {
    const fs::path companion = path.string() + suffix;
    if (!Present(companion)) {
      continue;
    }
    fs::rename(companion, target + suffix, ec);
    if (ec && !fs::remove(companion, ec)) {
      reason =
          "moved it to " + target + ", but cannot move or remove its " + suffix + " file: " + ec.message();
      return false;
    }
  }
  return true;
}

}  // namespace

std::size_t MaxPathBytes() {
  const sqlite3_vfs* vfs = sqlite3_vfs_find(nullptr);
  const int limit = vfs != nullptr ? vfs->mxPathname : 0;
  constexpr int kLongestSuffix = sizeof "-journal" - 1;
  return limit > kLongestSuffix ? static_cast<std::size_t>(limit - kLongestSuffix) : 0;
}

int AbandonWrite(sqlite3* db, sqlite3_stmt* rollback, std::string& error) {
  // The rollback would replace the connection's message and code with its own.
  error = ErrorText(db);
  const int code = sqlite3_extended_errcode(db);
  if (sqlite3_get_autocommit(db) == 0) {
    sqlite3_step(rollback);
    sqlite3_reset(rollback);
  }
  return code != SQLITE_OK ? code : SQLITE_ERROR;
}

bool IsDiskFull(int code) {
  return (code & 0xff) == SQLITE_FULL;
}

std::string ErrorText(sqlite3* db) {
  std::string text = sqlite3_errmsg(db);
  const int code = sqlite3_extended_errcode(db) & 0xff;
  const int systemError = sqlite3_system_errno(db);
  if (systemError != 0 && (code == SQLITE_IOERR || code == SQLITE_CANTOPEN || code == SQLITE_FULL ||
                           code == SQLITE_READONLY || code == SQLITE_PERM)) {
    text += " (" + std::string(std::strerror(systemError)) + ")";
  }
  return text;
}

OpenedFile OpenFile(const FileDef& def) {
  const Schema schema = MakeSchema(def.schema);
  const std::string where = def.what + " " + def.path.string();
  OpenedFile out;
  std::string reason = def.readOnlyReason;
  if (def.readOnlyReason.empty()) {
    Verdict verdict = OpenReadWrite(def, schema, out.db, out.syncer, reason);
    if (verdict == Verdict::Damaged) {
      std::string why;
      if (!SetAside(def.path, out.setAside, why)) {
        engine::Debug::LogError(where + " is damaged (" + reason + ") and cannot be moved aside (" + why +
                                "); it is left as it is, and " + def.lost + " will not be kept.");
        out.db = MemoryDatabase(def, nullptr);
        out.reason = reason;
        return out;
      }
      engine::Debug::LogError(where + " is damaged (" + reason + "); moved it to " + out.setAside.string() +
                              " and started a fresh one.");
      verdict = OpenReadWrite(def, schema, out.db, out.syncer, reason);
    }
    if (verdict == Verdict::Ok) {
      out.access = Access::File;
      return out;
    }
    if (verdict == Verdict::Busy) {
      engine::Debug::LogError(where + " cannot be opened (" + reason + "); " + def.lost +
                              " will not be kept.");
      out.db = MemoryDatabase(def, nullptr);
      out.reason = reason;
      return out;
    }
  }
  std::string readReason;
  const Verdict verdict = OpenReadOnly(def, schema.shape, out.db, readReason);
  out.reason = reason;
  if (verdict == Verdict::Ok) {
    out.access = Access::ReadOnly;
    engine::Debug::LogWarning(where + " cannot be written (" + reason + "); using it read-only: " + def.lost +
                              " will not be kept.");
    return out;
  }
  if (verdict == Verdict::Damaged) {
    engine::Debug::LogError(where + " is damaged (" + readReason + ") and is only read here (" + reason +
                            "); it is left as it is, and " + def.lost + " will not be kept.");
  } else if (!def.readOnlyReason.empty() && !Present(def.path)) {
    // Nothing stored yet in a directory that is only read: an expected state, not a fault.
    engine::Debug::LogWarning(where + " does not exist and cannot be made (" + reason + "); " + def.lost +
                              " will not be kept.");
  } else {
    const bool sameCause = readReason == reason || !Present(def.path);
    engine::Debug::LogError(where + " cannot be opened (" + reason +
                            (sameCause ? "" : "; reading: " + readReason) + "); " + def.lost +
                            " will not be kept.");
  }
  out.db = MemoryDatabase(def, nullptr);
  return out;
}

}  // namespace platform::sqlite
