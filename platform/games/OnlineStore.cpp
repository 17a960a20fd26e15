// The online service's file: a key-value table for the account and the name, and the outbox. The
// outbox's one-per-target rule is its UNIQUE constraint; a raised score keeps the row (and so its
// place), and an item is removed by its place and score, so a score raised while the lower one was
// on its way stays queued.
#include "platform/games/OnlineStore.h"

#include <sqlite3.h>

#include <charconv>
#include <system_error>

#include "engine/Debug.h"

namespace platform {
namespace {

// IF NOT EXISTS lets the same text run over a file that already has its tables. Kind is 0 for a
// score and 1 for an unlock, as the INSERTs below write it and Front reads it. Their ON CONFLICT
// (kind, target) needs this UNIQUE constraint: without it SQLite refuses to prepare them.
constexpr const char* kSchema = R"sql(
CREATE TABLE IF NOT EXISTS account (key TEXT PRIMARY KEY, value TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS outbox (
  seq INTEGER PRIMARY KEY, kind INTEGER NOT NULL, target TEXT NOT NULL, score INTEGER NOT NULL,
  UNIQUE (kind, target));
PRAGMA user_version = 1;
)sql";

constexpr const char* kAccountId = "id";
constexpr const char* kAccountSecret = "secret";
constexpr const char* kDisplayName = "name";

// Parameters count from 1, columns (ColumnText) from 0. SQLITE_TRANSIENT makes SQLite copy the
// bytes at once, because a key passed as const char* arrives as a temporary string that is gone
// before the statement is stepped.
void BindText(sqlite3_stmt* stmt, int index, const std::string& text) {
  sqlite3_bind_text(stmt, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
}

std::string ColumnText(sqlite3_stmt* stmt, int index) {
  // Fetched before the byte count, since sqlite3_column_text may convert the value and change its
  // length. NULL reads as an empty string.
  const unsigned char* text = sqlite3_column_text(stmt, index);
  return text ? std::string(reinterpret_cast<const char*>(text), sqlite3_column_bytes(stmt, index)) : "";
}

// A stored whole number; none when the text is not one (a file changed by hand reads as nothing sent).
std::optional<std::int64_t> Whole(const std::optional<std::string>& text) {
  std::int64_t value = 0;
  if (!text || text->empty()) return std::nullopt;
  const auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), value);
  // The whole text must be used up: "12x" stops at the x and gives none, as does a number too
  // large for 64 bits, while "-5" is read.
  if (error != std::errc() || end != text->data() + text->size()) return std::nullopt;
  return value;
}

// What the server took already: "sent:score:BOARD" (the highest score) and "sent:unlock:ID". Only
// the store writes these values, always as whole numbers.
std::string SentKey(OnlineStore::Kind kind, const std::string& target) {
  // A score on board "main" gets the key "sent:score:main". ForgetAccount deletes by the shared
  // start "sent:", so both prefixes must keep it.
  return std::string(kind == OnlineStore::Kind::Score ? "sent:score:" : "sent:unlock:") + target;
}

// The account's secret is the player's key: the file and its log are the owner's alone.
void KeepPrivate(const std::filesystem::path& file) {
  for (const char* suffix : {"", "-wal", "-shm"}) {
    std::error_code ec;
    std::filesystem::path p = file;
    p += suffix;
    if (std::filesystem::exists(p, ec))
      std::filesystem::permissions(p,
                                   std::filesystem::perms::owner_read | std::filesystem::perms::owner_write,
                                   std::filesystem::perm_options::replace, ec);
  }
}

}  // namespace

OnlineStore::OnlineStore(std::filesystem::path file, const std::string& readOnlyReason)
    : path_(std::move(file)) {
  std::error_code ec;
  if (readOnlyReason.empty() && path_.has_parent_path())
    std::filesystem::create_directories(path_.parent_path(), ec);
  sqlite::OpenedFile opened =
      sqlite::OpenFile({.path = path_,
                        .what = "Online games store",
                        .lost = "the games server account and the scores waiting to be sent",
                        .schema = kSchema,
                        .readOnlyReason = readOnlyReason});
  access_ = opened.access;
  db_ = std::move(opened.db);
  syncer_ = std::move(opened.syncer);
  if (access_ == sqlite::Access::File) KeepPrivate(path_);
}

OnlineStore::~OnlineStore() = default;

// Compiles only the first statement in `sql`, so BEGIN, the writes and COMMIT are separate calls
// in SaveAccount. `bind` fills the parameters before the first step; `row` runs once per result
// row and must copy what it needs, since the next step invalidates the columns. Either may be
// empty. The methods below do not look at the result, so a read that fails before its first row
// looks like no row.
bool OnlineStore::Run(const char* sql, const std::function<void(sqlite3_stmt*)>& bind,
                      const std::function<void(sqlite3_stmt*)>& row) {
  sqlite3_stmt* raw = nullptr;
  if (sqlite3_prepare_v2(db_.get(), sql, -1, &raw, nullptr) != SQLITE_OK) {
    engine::Debug::LogError("Online games store " + path_.string() + ": " + sqlite::ErrorText(db_.get()));
    return false;
  }
  sqlite::Statement stmt(raw);
  if (bind) bind(raw);
  int rc;
  while ((rc = sqlite3_step(raw)) == SQLITE_ROW)
    if (row) row(raw);
  if (rc != SQLITE_DONE) {
    engine::Debug::LogError("Online games store " + path_.string() + ": " + sqlite::ErrorText(db_.get()));
    return false;
  }
  return true;
}

std::optional<std::string> OnlineStore::Value(const char* key) {
  std::optional<std::string> value;
  Run(
      "SELECT value FROM account WHERE key = ?1", [key](sqlite3_stmt* s) { BindText(s, 1, key); },
      [&value](sqlite3_stmt* s) { value = ColumnText(s, 0); });
  return value;
}

void OnlineStore::SetValue(const char* key, const std::string& value) {
  Run("INSERT INTO account (key, value) VALUES (?1, ?2) ON CONFLICT (key) DO UPDATE SET value = "
      "excluded.value",
      [&](sqlite3_stmt* s) {
        BindText(s, 1, key);
        BindText(s, 2, value);
      });
}

std::optional<OnlineStore::Account> OnlineStore::LoadAccount() {
  const std::optional<std::string> id = Value(kAccountId);
  const std::optional<std::string> secret = Value(kAccountSecret);
  // At most 18 digits and nothing else, so std::stoll cannot throw: the largest,
  // 999999999999999999, is below the 64-bit limit of about 9.22e18.
  if (!id || !secret || id->empty() || id->size() > 18 ||
      id->find_first_not_of("0123456789") != std::string::npos)
    return std::nullopt;
  return Account{std::stoll(*id), *secret};
}

void OnlineStore::SaveAccount(const Account& account) {
  // One transaction, so a game killed between the two writes cannot leave a new id beside an old
  // secret.
  Run("BEGIN IMMEDIATE", {});
  SetValue(kAccountId, std::to_string(account.id));
  SetValue(kAccountSecret, account.secret);
  Run("COMMIT", {});
}

void OnlineStore::ForgetAccount() {
  // With the sent marks gone, QueueScore and QueueUnlock accept again what the old account had
  // delivered. The outbox rows are not touched.
  Run("DELETE FROM account WHERE key IN ('id', 'secret') OR key LIKE 'sent:%'", {});
}

void OnlineStore::Delivered(const Item& item) {
  const std::string key = SentKey(item.kind, item.target);
  const std::optional<std::int64_t> before = Whole(Value(key.c_str()));
  // With 900 recorded, a delivered 700 leaves the mark alone and 1200 replaces it. An unlock
  // writes its score of 0, but QueueUnlock looks only at whether the key exists.
  if (item.kind == Kind::Score && before && *before >= item.score) return;
  SetValue(key.c_str(), std::to_string(item.score));
}

std::string OnlineStore::DisplayName() {
  return Value(kDisplayName).value_or("");
}

void OnlineStore::SaveDisplayName(const std::string& name) {
  SetValue(kDisplayName, name);
}

void OnlineStore::QueueScore(const std::string& board, std::int64_t score) {
  if (const std::optional<std::int64_t> sent = Whole(Value(SentKey(Kind::Score, board).c_str()));
      sent && *sent >= score)
    return;
  // max(seq) + 1 puts a new target last; an empty outbox starts at 1. If the board waits at place
  // 3 with 500, queuing 800 makes it 800 still at place 3, and queuing 300 leaves 500. The
  // two-argument max is SQLite's scalar function, not the aggregate.
  Run("INSERT INTO outbox (seq, kind, target, score) VALUES ((SELECT coalesce(max(seq), 0) + 1 FROM outbox), "
      "0, ?1, ?2) ON CONFLICT (kind, target) DO UPDATE SET score = max(score, excluded.score)",
      [&](sqlite3_stmt* s) {
        BindText(s, 1, board);
        sqlite3_bind_int64(s, 2, score);
      });
}

void OnlineStore::QueueUnlock(const std::string& achievement) {
  if (Value(SentKey(Kind::Unlock, achievement).c_str())) return;
  Run("INSERT INTO outbox (seq, kind, target, score) VALUES ((SELECT coalesce(max(seq), 0) + 1 FROM outbox), "
      "1, "
      "?1, 0) ON CONFLICT (kind, target) DO NOTHING",
      [&](sqlite3_stmt* s) { BindText(s, 1, achievement); });
}

// Only looks: the row stays queued until Remove, so an item whose sending failed is found here
// again.
std::optional<OnlineStore::Item> OnlineStore::Front() {
  std::optional<Item> item;
  Run("SELECT seq, kind, target, score FROM outbox ORDER BY seq LIMIT 1", {}, [&item](sqlite3_stmt* s) {
    item = Item{sqlite3_column_int64(s, 0), sqlite3_column_int(s, 1) == 0 ? Kind::Score : Kind::Unlock,
                ColumnText(s, 2), sqlite3_column_int64(s, 3)};
  });
  return item;
}

void OnlineStore::Remove(const Item& item) {
  // If 500 was read at place 3 and the row then rose to 800, no row matches both values, and 800
  // waits for its own sending.
  Run("DELETE FROM outbox WHERE seq = ?1 AND score = ?2", [&item](sqlite3_stmt* s) {
    sqlite3_bind_int64(s, 1, item.seq);
    sqlite3_bind_int64(s, 2, item.score);
  });
}

std::size_t OnlineStore::Count() {
  std::size_t count = 0;
  Run("SELECT count(*) FROM outbox", {},
      [&count](sqlite3_stmt* s) { count = static_cast<std::size_t>(sqlite3_column_int64(s, 0)); });
  return count;
}

}  // namespace platform
