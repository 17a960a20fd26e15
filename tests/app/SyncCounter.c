/* Preloaded into a game run by main_thread_syncs.sh: every call that waits for the disk (fsync,
 * fdatasync, sync_file_range, syncfs, sync) appends one line to the file named by RG_SYNC_LOG, "main"
 * or "worker" (whether the process's main thread made it), the call and the file it synced, then does
 * what it was asked. The lines are written as they happen, so a run that ends without its exit
 * handlers still leaves them all. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/syscall.h>
#include <unistd.h>

static void Note(const char* call, int fd) {
  const char* log = getenv("RG_SYNC_LOG");
  if (log == NULL) return;
  char path[512] = "-";
  if (fd >= 0) {
    char link[64];
    snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t n = readlink(link, path, sizeof path - 1);
    path[n > 0 ? n : 0] = '\0';
  }
  char line[640];
  const int main = syscall(SYS_gettid) == getpid();
  const int length = snprintf(line, sizeof line, "%s %s %s\n", main ? "main" : "worker", call, path);
  const int out = open(log, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
  if (out < 0) return;
  if (length > 0 && write(out, line, (size_t)length) != length) {
    /* A line that could not be written shows as a count that is too low: the test then fails. */
  }
  close(out);
}

#define REAL(name, type) ((type)dlsym(RTLD_NEXT, name))

int fsync(int fd) {
  Note("fsync", fd);
  return REAL("fsync", int (*)(int))(fd);
}

int fdatasync(int fd) {
  Note("fdatasync", fd);
  return REAL("fdatasync", int (*)(int))(fd);
}

int syncfs(int fd) {
  Note("syncfs", fd);
  return REAL("syncfs", int (*)(int))(fd);
}

int sync_file_range(int fd, off_t offset, off_t bytes, unsigned int flags) {
  Note("sync_file_range", fd);
  return REAL("sync_file_range", int (*)(int, off_t, off_t, unsigned int))(fd, offset, bytes, flags);
}

void sync(void) {
  Note("sync", -1);
  REAL("sync", void (*)(void))();
}
