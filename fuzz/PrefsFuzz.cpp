// The preference store on any values: rows of any SQLite type and any key bytes in its file, then
// any run of writes, deletes and reopens. The store opens the file as sound, reads exactly the rows
// that hold 32-bit integers, and after every step reads what a plain map would hold, on disk too.
//
// Input: a count of raw rows, each a key (length byte, bytes) and a typed value (tag byte: 64-bit
// integer, real, text, blob or null, then its bytes); then operations until the input ends, each an
// op byte (set, delete, delete all, reopen) with its key and 32-bit value. Short input reads as zeros.
#include <sqlite3.h>
#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <system_error>

#include "fuzz/FuzzCheck.h"
#include "platform/Log.h"
#include "platform/PlayerPrefs.h"
#include "platform/Services.h"

namespace {

namespace fs = std::filesystem;
using Values = std::map<std::string, std::int32_t>;

constexpr int kMaxRows = 16;
constexpr int kMaxOps = 48;
constexpr std::size_t kMaxKey = 24;

class Input {
 public:
  Input(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  bool AtEnd() const { return at_ >= size_; }
  std::uint8_t Byte() { return at_ < size_ ? data_[at_++] : 0; }
  std::string Bytes(std::size_t n) {
    std::string out;
    for (std::size_t i = 0; i < n; ++i) out += static_cast<char>(Byte());
    return out;
  }
  std::string Key() { return Bytes(Byte() % (kMaxKey + 1)); }
  std::uint64_t Word(int bytes) {
    std::uint64_t v = 0;
    for (int i = 0; i < bytes; ++i) v = v << 8 | Byte();
    return v;
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t at_ = 0;
};

/// One scratch directory for the process, in memory where the system has a tmpfs: every write is synced.
/// Removed with everything in it when the process exits.
const fs::path& Scratch() {
  struct Directory {
    fs::path path;
    ~Directory() {
      std::error_code ec;
      fs::remove_all(path, ec);
    }
  };
  static const Directory dir = [] {
    std::error_code ec;
    const fs::path base = fs::is_directory("/dev/shm", ec) ? fs::path("/dev/shm") : fs::temp_directory_path();
    std::string pattern = (base / "ringguard-prefs-fuzz-XXXXXX").string();
    RG_FUZZ_CHECK(mkdtemp(pattern.data()) != nullptr, "a scratch directory");
    return Directory{pattern};
  }();
  return dir.path;
}

/// Writes the raw rows into a fresh store file and returns what the store must read from it.
Values WriteRawRows(Input& in, const fs::path& file) {
  sqlite3* db = nullptr;
  RG_FUZZ_CHECK(sqlite3_open(file.c_str(), &db) == SQLITE_OK, "open the raw file");
  sqlite3_exec(db, "CREATE TABLE prefs (key TEXT PRIMARY KEY NOT NULL, value INTEGER NOT NULL) WITHOUT ROWID",
               nullptr, nullptr, nullptr);
  sqlite3_stmt* insert = nullptr;
  sqlite3_prepare_v2(db, "INSERT OR REPLACE INTO prefs (key, value) VALUES (?1, ?2)", -1, &insert, nullptr);
  const int rows = in.Byte() % (kMaxRows + 1);
  for (int i = 0; i < rows; ++i) {
    const std::string key = in.Key();
    sqlite3_bind_text(insert, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
    switch (in.Byte() % 5) {
      case 0:
        sqlite3_bind_int64(insert, 2, static_cast<sqlite3_int64>(in.Word(8)));
        break;
      case 1: {
        const std::uint64_t bits = in.Word(8);
        double real = 0;
        std::memcpy(&real, &bits, sizeof real);
        sqlite3_bind_double(insert, 2, real);
        break;
      }
      case 2: {
        const std::string text = in.Key();
        sqlite3_bind_text(insert, 2, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
        break;
      }
      case 3: {
        const std::string blob = in.Key();
        sqlite3_bind_blob(insert, 2, blob.data(), static_cast<int>(blob.size()), SQLITE_TRANSIENT);
        break;
      }
      default:
        sqlite3_bind_null(insert, 2);  // refused by NOT NULL
        break;
    }
    sqlite3_step(insert);
    sqlite3_reset(insert);
  }
  sqlite3_finalize(insert);

  // What the file holds after SQLite's own conversions ('12' in an INTEGER column is 12).
  Values expected;
  sqlite3_stmt* select = nullptr;
  sqlite3_prepare_v2(db,
                     "SELECT key, value FROM prefs WHERE typeof(value) = 'integer' "
                     "AND value BETWEEN -2147483648 AND 2147483647",
                     -1, &select, nullptr);
  while (sqlite3_step(select) == SQLITE_ROW) {
    const auto* key = static_cast<const char*>(sqlite3_column_blob(select, 0));
    expected[std::string(key != nullptr ? key : "",
                         static_cast<std::size_t>(sqlite3_column_bytes(select, 0)))] =
        sqlite3_column_int(select, 1);
  }
  sqlite3_finalize(select);
  sqlite3_close(db);
  return expected;
}

void CheckSound(const platform::PreferenceStore& store, const platform::CaptureSink& log) {
  RG_FUZZ_CHECK(store.Access() == platform::sqlite::Access::File, "the store opens on its file");
  RG_FUZZ_CHECK(store.SetAsidePath().empty(), "a sound file is never set aside");
  for (const auto& entry : log.Entries()) {
    RG_FUZZ_CHECK(entry.level != engine::LogLevel::Error, "no error on a sound file");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  platform::CaptureSink log;
  platform::ScopedServices services({.log = &log});
  const fs::path dir = Scratch();
  const fs::path file = dir / "prefs.sqlite";
  std::error_code ec;
  for (const char* suffix : {"", "-wal", "-shm"}) fs::remove(file.string() + suffix, ec);

  Input in(data, size);
  Values model = WriteRawRows(in, file);
  auto store = std::make_unique<platform::PreferenceStore>(dir);
  CheckSound(*store, log);
  RG_FUZZ_CHECK(store->Keys() == model, "the store reads exactly the rows that hold 32-bit integers");

  for (int op = 0; op < kMaxOps && !in.AtEnd(); ++op) {
    const int kind = in.Byte() % 4;
    if (kind == 3) {
      store.reset();
      store = std::make_unique<platform::PreferenceStore>(dir);
      CheckSound(*store, log);
      RG_FUZZ_CHECK(store->Keys() == model, "a reopened store reads every write back");
      continue;
    }
    if (kind == 2) {
      store->DeleteAll();
      model.clear();
      continue;
    }
    const std::string key = in.Key();
    if (kind == 0) {
      const auto value = static_cast<std::int32_t>(static_cast<std::uint32_t>(in.Word(4)));
      store->SetInt(key, value);
      model[key] = value;
    } else {
      store->DeleteKey(key);
      model.erase(key);
    }
    RG_FUZZ_CHECK(store->HasKey(key) == (model.count(key) == 1), "HasKey follows the writes");
    RG_FUZZ_CHECK(store->GetInt(key, -7) == (model.count(key) == 1 ? model[key] : -7),
                  "GetInt follows the writes");
  }
  store.reset();
  platform::PreferenceStore reopened(dir);
  CheckSound(reopened, log);
  RG_FUZZ_CHECK(reopened.Keys() == model, "every write is on disk");
  return 0;
}
