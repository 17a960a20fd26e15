#pragma once
/// Owning handles for SQLite connections and statements, and the name given to a damaged database
/// file that is moved aside. Shared by the preference store and the local games service.
#include <memory>
#include <string>

struct sqlite3;
struct sqlite3_stmt;

namespace platform::sqlite {

struct DbCloser {
  void operator()(sqlite3* db) const;
};
struct StmtFinalizer {
  void operator()(sqlite3_stmt* stmt) const;
};
using Db = std::unique_ptr<sqlite3, DbCloser>;
using Statement = std::unique_ptr<sqlite3_stmt, StmtFinalizer>;

/// Local time as "YYYYMMDD-HHMMSS", the suffix of a set-aside file ("prefs.sqlite.corrupt-20261223-053000").
std::string SetAsideTimestamp();

}  // namespace platform::sqlite
