/*
 * Releases SQLite handles for their owning pointers and formats local time.
 */
#include "platform/SqliteHandles.h"

#include <sqlite3.h>

#include <ctime>

namespace platform::sqlite {

void DbCloser::operator()(sqlite3* db) const {
  // Unfinalized statements only postpone this close, so either handle may go first.
  sqlite3_close_v2(db);
}
void StmtFinalizer::operator()(sqlite3_stmt* stmt) const {
  sqlite3_finalize(stmt);
}

std::string SetAsideTimestamp() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  // Fifteen characters and the terminator fit.
  char text[32];
  std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &local);
  return text;
}

}  // namespace platform::sqlite
