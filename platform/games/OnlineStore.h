#pragma once
/// The online games service's own file, "online.sqlite" in the data directory: the player's account
/// on the games server (id, secret, display name) and the outbox of scores and unlocks not sent yet.
///
/// - The account is the player's key to the server: the file is made readable by its owner only,
///   and nothing here logs the secret.
/// - The outbox holds at most one score per board (a later, higher one replaces it and keeps its
///   place) and one unlock per achievement, so it stays as small as the game's identifiers. Items
///   leave it in the order they first came in.
/// - Every change is one committed transaction when it returns, so a killed game keeps it. The file's
///   life (checks, set-aside of a damaged file, read-only and in-memory runs) is the shared opener's.
///
/// Not thread-safe: use from the main loop only.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/SqliteFile.h"

namespace platform {

class OnlineStore {
 public:
  struct Account {
    std::int64_t id = 0;
    std::string secret;
  };
  enum class Kind { Score, Unlock };
  struct Item {
    std::int64_t seq = 0;  ///< its place in the outbox
    Kind kind = Kind::Score;
    std::string target;  ///< the board or the achievement
    std::int64_t score = 0;
  };

  /// Opens or creates the file; `readOnlyReason` as GamesStore::Options.
  explicit OnlineStore(std::filesystem::path file, const std::string& readOnlyReason = {});
  ~OnlineStore();
  OnlineStore(const OnlineStore&) = delete;
  OnlineStore& operator=(const OnlineStore&) = delete;

  std::optional<Account> LoadAccount();
  void SaveAccount(const Account& account);
  /// Forgets the account and what it was sent (the server no longer knows it); the name stays.
  void ForgetAccount();
  std::string DisplayName();
  void SaveDisplayName(const std::string& name);

  /// Queues a score for the board, or raises the one queued; nothing when the server has a score
  /// as high already (Delivered).
  void QueueScore(const std::string& board, std::int64_t score);
  /// Queues an unlock unless one for the achievement waits already or the server has it.
  void QueueUnlock(const std::string& achievement);
  /// Records that the server took the item, so that the same score or unlock is not sent again.
  void Delivered(const Item& item);
  /// The oldest item, or none.
  std::optional<Item> Front();
  /// Removes the item (when it is still the one of that place: a score raised since stays).
  void Remove(const Item& item);
  std::size_t Count();

  bool IsPersistent() const { return access_ == sqlite::Access::File; }

 private:
  bool Run(const char* sql, const std::function<void(sqlite3_stmt*)>& bind,
           const std::function<void(sqlite3_stmt*)>& row = {});
  std::optional<std::string> Value(const char* key);
  void SetValue(const char* key, const std::string& value);

  std::filesystem::path path_;
  sqlite::Access access_ = sqlite::Access::Memory;
  sqlite::Db db_;
  std::unique_ptr<sqlite::Syncer> syncer_;  // declared last: destroyed first, before db_ closes
};

}  // namespace platform
