/*
 * Keeps PCM in a keyed, checksummed file and hands it back only once the whole of it has been
 * verified. A Writer goes through Begin, which lays down a header with two blanks, Append, which
 * adds PCM while summing its length and checksum, and Commit, which fills the blanks and renames
 * the temporary file into place. Open walks the same layout in the same order, so a change to one
 * side needs the other and kLayoutVersion changed too. Read then serves PCM by offset from the
 * descriptor that Open left.
 */
#include "backends/sdl/MusicFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/RegularFile.h"

namespace backends::sdl {

namespace {
constexpr char kMagic[8] = {'R', 'G', 'M', 'U', 'S', 'I', 'C', '\n'};
constexpr std::size_t kCheckBlock = 64 * 1024;  // read at a time for the checksum

std::string Reason(const std::string& what, const std::filesystem::path& path) {
  return what + " " + path.string() + ": " + std::strerror(errno);
}

// Writes all of `bytes`; false with errno set when the file takes less (a full disk).
bool WriteAll(int fd, const void* data, std::size_t n) {
  const auto* at = static_cast<const std::uint8_t*>(data);
  while (n > 0) {
    const ssize_t wrote = ::write(fd, at, n);
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) {
      // A write of 0 bytes sets no errno, so one is chosen here for Reason to report.
      if (wrote == 0) errno = ENOSPC;
      return false;
    }
    at += wrote;
    n -= static_cast<std::size_t>(wrote);
  }
  return true;
}

// Reads exactly `n` bytes at `offset`; false at a short file or an error.
bool ReadAll(int fd, std::size_t offset, void* data, std::size_t n) {
  auto* at = static_cast<std::uint8_t*>(data);
  while (n > 0) {
    const ssize_t got = ::pread(fd, at, n, static_cast<off_t>(offset));
    if (got < 0 && errno == EINTR) continue;
    // 0 is the end of the file and leaves errno unset, which is why callers report fixed texts.
    if (got <= 0) return false;
    at += got;
    offset += static_cast<std::size_t>(got);
    n -= static_cast<std::size_t>(got);
  }
  return true;
}
}  // namespace

MusicFile::~MusicFile() {
  Close();
}

void MusicFile::Close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  size_ = start_ = 0;
  state_ = State::Closed;
}

std::uint64_t MusicFile::Checksum(std::span<const std::uint8_t> bytes, std::uint64_t hash) {
  // The xor comes before the multiplication, which wraps modulo 2^64. Carrying hash on gives the
  // same sum however the bytes are split, so Append's parts and Open's blocks agree.
  for (std::uint8_t b : bytes) hash = (hash ^ b) * 1099511628211ull;
  return hash;
}

MusicFile::Writer::~Writer() {
  Abandon();
}

void MusicFile::Writer::Abandon() {
  // A negative fd_ means no temporary file is owned, so calling this after Commit or twice does
  // nothing.
  if (fd_ < 0) return;
  ::close(fd_);
  fd_ = -1;
  ::unlink(temporary_.c_str());
}

bool MusicFile::Writer::Begin(const std::filesystem::path& path, const std::string& key) {
  Abandon();
  error_.clear();
  size_ = 0;
  checksum_ = kChecksumStart;
  path_ = path;
  temporary_ = path;
  temporary_ += ".tmp";
  if (key.size() > kMaxKeyBytes) {
    error_ = "its key is too long";
    return false;
  }
  // A fresh file: whatever stands at the temporary name (a link, a pipe, a file of an earlier run) is
  // never written through.
  fd_ = platform::CreateFreshFile(temporary_, error_);
  if (fd_ < 0) return false;
  const std::uint32_t version = kLayoutVersion, keyBytes = static_cast<std::uint32_t>(key.size());
  const std::uint64_t unknown[2] = {0, 0};  // the length and the checksum, written by Commit
  // With a key of 5 bytes this is 8 + 4 + 4 + 5 = 21: the length goes at 21, the checksum at 29
  // and the PCM starts at 37.
  sizeAt_ = sizeof kMagic + sizeof version + sizeof keyBytes + key.size();
  if (!(WriteAll(fd_, kMagic, sizeof kMagic) && WriteAll(fd_, &version, sizeof version) &&
        WriteAll(fd_, &keyBytes, sizeof keyBytes) && WriteAll(fd_, key.data(), key.size()) &&
        WriteAll(fd_, unknown, sizeof unknown))) {
    // The reason is taken before Abandon, whose close and unlink may change errno.
    error_ = Reason("cannot write", temporary_);
    Abandon();
    return false;
  }
  return true;
}

bool MusicFile::Writer::Append(std::span<const std::uint8_t> bytes) {
  if (fd_ < 0) return false;
  if (!WriteAll(fd_, bytes.data(), bytes.size())) {
    error_ = Reason("cannot write", temporary_);
    Abandon();
    return false;
  }
  size_ += bytes.size();
  checksum_ = Checksum(bytes, checksum_);
  return true;
}

bool MusicFile::Writer::Commit() {
  if (fd_ < 0) return false;
  // Open rejects a length of 0, so an empty file would never be played.
  if (size_ == 0) {
    error_ = "nothing to keep";
    Abandon();
    return false;
  }
  const std::uint64_t tail[2] = {size_, checksum_};
  // pwrite leaves the write position alone and a partial write counts as failure. The flush must
  // precede the rename, or a crash could leave the final name on incomplete data.
  if (::pwrite(fd_, tail, sizeof tail, static_cast<off_t>(sizeAt_)) != static_cast<ssize_t>(sizeof tail) ||
      ::fsync(fd_) != 0) {
    error_ = Reason("cannot write", temporary_);
    Abandon();
    return false;
  }
  const int fd = fd_;
  // Cleared before close so that the destructor cannot close the same number again. Abandon does
  // nothing from here on, so the failures below unlink the file themselves.
  fd_ = -1;
  if (::close(fd) != 0) {
    error_ = Reason("cannot write", temporary_);
    ::unlink(temporary_.c_str());
    return false;
  }
  if (::rename(temporary_.c_str(), path_.c_str()) != 0) {
    error_ = Reason("cannot rename the new file to", path_);
    ::unlink(temporary_.c_str());
    return false;
  }
  return true;
}

bool MusicFile::Write(const std::filesystem::path& path, const std::string& key,
                      std::span<const std::uint8_t> pcm, std::string& error) {
  Writer writer;
  if (writer.Begin(path, key) && writer.Append(pcm) && writer.Commit()) return true;
  error = writer.error();
  return false;
}

MusicFile::State MusicFile::Open(const std::filesystem::path& path, const std::string& key,
                                 std::uint64_t maxBytes, std::string& error) {
  Close();
  // Only a regular file is read: a named pipe would block the reader for ever, a link lead elsewhere.
  fd_ = platform::OpenRegularFile(path, O_RDONLY, error);
  if (fd_ < 0) {
    // Relies on errno as OpenRegularFile left it. A missing file is an ordinary case and reports
    // no error text.
    const bool missing = errno == ENOENT || errno == ENOTDIR;
    if (missing) error.clear();
    state_ = missing ? State::Missing : State::Rejected;
    return state_;
  }
  const auto reject = [&](const std::string& why) {
    error = path.string() + " " + why;
    const int fd = fd_;
    fd_ = -1;
    ::close(fd);
    state_ = State::Rejected;
    return state_;
  };
  struct stat info {};
  if (::fstat(fd_, &info) != 0) return reject(std::string("cannot be read: ") + std::strerror(errno));
  const auto fileBytes = static_cast<std::size_t>(info.st_size);
  char magic[sizeof kMagic];
  std::uint32_t version = 0, keyBytes = 0;
  if (!ReadAll(fd_, 0, magic, sizeof magic) || std::memcmp(magic, kMagic, sizeof magic) != 0)
    return reject("is not a music file");
  if (!ReadAll(fd_, sizeof magic, &version, sizeof version) || version != kLayoutVersion)
    return reject("is of another layout");
  std::size_t at = sizeof magic + sizeof version;
  // The key's length is bounded before it sizes the string below, so a damaged header cannot ask
  // for gigabytes.
  if (!ReadAll(fd_, at, &keyBytes, sizeof keyBytes) || keyBytes > kMaxKeyBytes) return reject("is damaged");
  at += sizeof keyBytes;
  std::string stored(keyBytes, '\0');
  if (!ReadAll(fd_, at, stored.data(), stored.size())) return reject("is truncated");
  if (stored != key) return reject("was made for another sound or device (" + stored + ")");
  at += stored.size();
  std::uint64_t size = 0, checksum = 0;
  if (!ReadAll(fd_, at, &size, sizeof size) || !ReadAll(fd_, at + sizeof size, &checksum, sizeof checksum))
    return reject("is truncated");
  at += sizeof size + sizeof checksum;
  // Before the checksum reads it through: a file longer than its music can be (a sparse file of
  // gigabytes with a fitting header) is refused at once.
  if (size > maxBytes)
    return reject("holds " + std::to_string(size) + " bytes, more than its music can be (" +
                  std::to_string(maxBytes) + ")");
  // The test for fileBytes < at comes before the subtraction, which is unsigned and would wrap.
  if (size == 0 || fileBytes < at || fileBytes - at != size)
    return reject(fileBytes < at + size ? "is truncated" : "has bytes past its end");
  std::vector<std::uint8_t> block(kCheckBlock);
  std::uint64_t sum = kChecksumStart;
  for (std::size_t done = 0; done < size;) {
    // 150000 bytes are read as 65536, 65536 and 18928, so memory use stays at one block.
    const std::size_t n = std::min<std::size_t>(kCheckBlock, size - done);
    if (!ReadAll(fd_, at + done, block.data(), n)) return reject("is truncated");
    sum = Checksum(std::span(block).first(n), sum);
    done += n;
  }
  if (sum != checksum) return reject("is damaged (its checksum does not hold)");
  // Set only after every check: until then size_ is 0 from Close, and a rejected file gives Read
  // nothing.
  start_ = at;
  size_ = static_cast<std::size_t>(size);
  state_ = State::Open;
  return state_;
}

std::size_t MusicFile::Read(std::size_t offset, std::span<std::uint8_t> out) const {
  if (fd_ < 0 || offset >= size_) return 0;
  // With size_ 100, offset 90 and room for 16, n is 10. The read may still return fewer, so
  // callers advance by the result.
  const std::size_t n = std::min(out.size(), size_ - offset);
  for (;;) {
    const ssize_t got = ::pread(fd_, out.data(), n, static_cast<off_t>(start_ + offset));
    if (got < 0 && errno == EINTR) continue;
    return got > 0 ? static_cast<std::size_t>(got) : 0;
  }
}

}  // namespace backends::sdl
