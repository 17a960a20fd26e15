/*
 * Builds the one-line refusal for a database whose schema is newer than the server's.
 */
#include "server/Storage.h"

namespace server {

std::string NewerSchemaMessage(int found, int known) {
  return "the database has schema version " + std::to_string(found) + ", newer than version " +
         std::to_string(known) + " of this ringguard-server: run a newer server";
}

}  // namespace server
