#pragma once
/// Opens the storage engine that the --database text names: "sqlite:PATH" (the embedded default, one
/// file) or "postgresql://…" (a libpq connection URI). The engine migrates the schema before it
/// answers; a database of a newer schema, a file that cannot be opened for writing or a server that
/// cannot be reached is refused with one line in `error`.
#include <memory>
#include <string>

#include "server/Storage.h"

namespace server {

struct StorageOptions {
  std::string database;  ///< "sqlite:PATH" or "postgresql://…"
  /// Connections an engine that keeps a pool may open (PostgreSQL); SQLite keeps one writer and one reader.
  int connections = 4;
};

struct OpenedStorage {
  std::unique_ptr<Storage> storage;  ///< null when the open was refused
  std::string error;                 ///< why, one line
};

OpenedStorage OpenStorage(const StorageOptions& options);

}  // namespace server
