// The browser's SQLite has no write-ahead log (its file system has no shared memory), so a store there
// has no syncer: every commit syncs itself, and the page copies the store directory to IndexedDB.
#include "platform/SqliteSyncer.h"

namespace platform::sqlite {

std::unique_ptr<Syncer> StartSyncer(sqlite3* /*db*/, const std::filesystem::path& /*path*/,
                                    const std::string& /*what*/, bool /*newFile*/) {
  return nullptr;
}

}  // namespace platform::sqlite
