// A page cannot start programs: the process spawner answers as a system without one does (ENOSYS),
// so a caller reports a clear failure. The page opens links itself (platform/web/Page.h).
#include <spawn.h>

#include <cerrno>

extern "C" int posix_spawnp(pid_t*, const char*, const posix_spawn_file_actions_t*, const posix_spawnattr_t*,
                            char* const[], char* const[]) {
  return ENOSYS;
}
