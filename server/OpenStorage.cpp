#include "server/OpenStorage.h"

#include <string_view>

#include "server/PostgresStorage.h"
#include "server/SqliteStorage.h"

namespace server {

OpenedStorage OpenStorage(const StorageOptions& options) {
  const std::string_view url = options.database;
  if (url.starts_with("sqlite:")) {
    const std::string_view path = url.substr(7);
    if (path.empty()) return {nullptr, "--database sqlite:PATH needs a file name"};
    // The writer has its own connection; a reader for each connection the pool may use at once.
    return OpenSqliteStorage(std::string(path), options.connections);
  }
  if (url.starts_with("postgresql://") || url.starts_with("postgres://"))
    return OpenPostgresStorage(options.database, options.connections);
  return {nullptr, "unknown database '" + std::string(url.substr(0, 64)) +
                       "': use sqlite:PATH or postgresql://USER@HOST/NAME"};
}

}  // namespace server
