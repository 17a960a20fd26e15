#pragma once
/// Opening the files the game keeps in its data directory as regular files only. Whatever else stands
/// at such a name is refused at once: a symbolic link (never followed, so no file outside the
/// directory is read or written through it), a named pipe (opened without waiting for a writer), a
/// device, a socket or a directory.
#include <sys/types.h>

#include <filesystem>
#include <string>

namespace platform {

/// Opens `path` with `flags` (O_RDONLY, O_RDWR | O_CREAT, ...; O_CLOEXEC is added) as a regular file:
/// the descriptor, in blocking mode, or -1 with the reason in `error` ("<path> is a symbolic link",
/// "<path> cannot be opened: <system error>") and errno set (ENOENT for a missing file; ELOOP for a
/// link; EINVAL for anything else that is not a regular file).
int OpenRegularFile(const std::filesystem::path& path, int flags, std::string& error, mode_t mode = 0644);
/// The same for a path as C text: allocates nothing unless it fails (the stores' syncer opens its log
/// on a worker while frames that allocate nothing run).
int OpenRegularFile(const char* path, int flags, std::string& error, mode_t mode = 0644);

/// Makes a fresh file at `path` for writing (a temporary file of the directory, renamed into place
/// later): whatever stands at that name is removed first (a link itself, never what it points to), and
/// the file is created exclusively, so nothing already there is ever truncated or written. -1 with the
/// reason in `error` and errno set when it cannot be made.
int CreateFreshFile(const std::filesystem::path& path, std::string& error, mode_t mode = 0644);

}  // namespace platform
