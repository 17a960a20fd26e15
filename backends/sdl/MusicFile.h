#pragma once
/// MusicFile: music converted to the audio device's format, kept in a file of the data directory so
/// that a later run plays it without making it again. The file holds a header, then the PCM bytes as
/// the mixer plays them:
///
///   "RGMUSIC\n", the file layout's version (u32), the key's length (u32) and the key, the PCM's
///   length in bytes (u64), its FNV-1a 64 checksum (u64), the PCM.
///
/// (numbers in the machine's byte order: the key names the sample format, byte order included). The key
/// says what made the PCM: the sound's recipe and the device's format, rate and channels. Open accepts
/// a file only when its key is the one asked for, its length is the file's and its checksum holds, so
/// a foreign, truncated or damaged file is never played; the caller makes it again. Write puts a file
/// in place atomically: a temporary file beside it, flushed to the disk, then renamed over it, so a
/// crash leaves the old file or the new one, never a part of one. The temporary file is made afresh and
/// the rename replaces whatever stands at the name, so no link there is ever written through.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

namespace backends::sdl {

class MusicFile {
 public:
  enum class State { Closed, Open, Missing, Rejected };
  static constexpr std::uint32_t kLayoutVersion = 1;
  static constexpr std::size_t kMaxKeyBytes = 1024;
  static constexpr std::uint64_t kChecksumStart = 14695981039346656037ull;  // FNV-1a's offset basis

  MusicFile() = default;
  ~MusicFile();
  MusicFile(const MusicFile&) = delete;
  MusicFile& operator=(const MusicFile&) = delete;

  /// Writes a file a part at a time: Begin, Append each part of the PCM, Commit. Until Commit returns
  /// true the file at `path` is as it was; a writer dropped before that removes its temporary file.
  class Writer {
   public:
    Writer() = default;
    ~Writer();
    Writer(const Writer&) = delete;
    Writer& operator=(const Writer&) = delete;
    /// Starts the temporary file beside `path`. False, with the reason in error(), when it cannot be made.
    bool Begin(const std::filesystem::path& path, const std::string& key);
    /// False, with the reason in error(), when the bytes cannot be written (a full disk).
    bool Append(std::span<const std::uint8_t> bytes);
    /// Completes the header, flushes the file to the disk and renames it over `path`.
    bool Commit();
    const std::string& error() const { return error_; }

   private:
    void Abandon();
    std::filesystem::path path_, temporary_;
    int fd_ = -1;
    std::size_t sizeAt_ = 0;  // where the PCM's length and checksum go
    std::uint64_t size_ = 0, checksum_ = kChecksumStart;
    std::string error_;
  };

  /// Writes `pcm` under `key` to `path` in one go (a Writer). False, with the reason in `error`, when the
  /// directory is read-only or full or the file cannot be written; nothing is left behind then.
  static bool Write(const std::filesystem::path& path, const std::string& key,
                    std::span<const std::uint8_t> pcm, std::string& error);

  /// Opens the file and checks it against `key` (reading it through once for its checksum). Open when it
  /// can be played; Missing when there is no such file; Rejected, with the reason in `error`, when it is
  /// no regular file (a link, a named pipe: never followed, never waited on), unreadable, foreign,
  /// truncated, damaged or says it holds more than `maxBytes` of PCM (the most its key's music makes).
  State Open(const std::filesystem::path& path, const std::string& key, std::uint64_t maxBytes,
             std::string& error);
  State state() const { return state_; }
  /// Bytes of PCM in the open file.
  std::size_t size() const { return size_; }
  /// Reads up to `out.size()` bytes of the PCM from `offset` on into `out`; how many were read, 0 at the
  /// end or when the file cannot be read any more. No allocation: safe on the streaming thread.
  std::size_t Read(std::size_t offset, std::span<std::uint8_t> out) const;
  void Close();

  /// The checksum the file keeps of its PCM (FNV-1a, 64 bits), carried on from `hash`.
  static std::uint64_t Checksum(std::span<const std::uint8_t> bytes, std::uint64_t hash = kChecksumStart);

 private:
  int fd_ = -1;
  std::size_t size_ = 0;
  std::size_t start_ = 0;  // where the PCM begins in the file
  State state_ = State::Closed;
};

}  // namespace backends::sdl
