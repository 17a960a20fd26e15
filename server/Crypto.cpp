// HMAC-SHA256 from OpenSSL's libcrypto. The two derived keys separate the uses of the server's key:
// a token can never pass for a secret's hash, nor the other way round.
#include "server/Crypto.h"

#include <fcntl.h>
#include <openssl/crypto.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace server {

namespace {

// Every keyed value here goes through this one call: the two derived keys, a secret's hash and a
// token's MAC. SHA-256 yields 32 bytes, the size of `out`.
std::array<std::uint8_t, 32> Mac(const std::array<std::uint8_t, 32>& key, const void* data, std::size_t n) {
  std::array<std::uint8_t, 32> out{};
  unsigned int len = 0;
  HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()), static_cast<const unsigned char*>(data), n,
       out.data(), &len);
  return out;
}

// A digit's value is its index in this string; FromBase64Url finds it again by position, so
// reordering the string would make issued tokens unreadable.
constexpr char kB64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

// `bits` counts the low bits of `acc` not yet written. No padding is added: 16 bytes (128 bits)
// give 22 digits and 32 bytes (256 bits) give 43, the lengths that CheckToken expects.
std::string Base64Url(const std::uint8_t* p, std::size_t n) {
  std::string out;
  std::uint32_t acc = 0;
  int bits = 0;
  for (std::size_t i = 0; i < n; ++i) {
    acc = (acc << 8) | p[i];
    bits += 8;
    while (bits >= 6) {
      bits -= 6;
      out += kB64[(acc >> bits) & 63];
    }
  }
  // The leftover bits move to the top of a last digit whose low bits are zero: 16 bytes leave 2
  // bits, shifted left by 4. FromBase64Url insists on those zeros.
  if (bits > 0) out += kB64[(acc << (6 - bits)) & 63];
  return out;
}

// Exactly `n` bytes from unpadded base64url; false for any other text.
bool FromBase64Url(std::string_view text, std::uint8_t* out, std::size_t n) {
  // The digit count rounded up: (128 + 5) / 6 = 22 for 16 bytes, (256 + 5) / 6 = 43 for 32.
  if (text.size() != (n * 8 + 5) / 6) return false;
  std::uint32_t acc = 0;
  int bits = 0;
  std::size_t o = 0;
  for (char c : text) {
    const char* at = std::strchr(kB64, c);
    // strchr also finds the string's terminator, so a NUL in the text would pass as digit 64
    // without its own test.
    if (c == 0 || at == nullptr) return false;
    acc = (acc << 6) | static_cast<std::uint32_t>(at - kB64);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      if (o < n) out[o++] = static_cast<std::uint8_t>(acc >> bits);
    }
  }
  // The unused low bits of the last digit must be zero, so that each token has one spelling.
  return o == n && (acc & ((1u << bits) - 1)) == 0;
}

std::string Strerror(int e) {
  return std::strerror(e);
}

}  // namespace

// `sizeof - 1` leaves the terminating NUL out of the label. Changing a label changes the key
// derived from it, and then stored secret hashes or issued tokens no longer match. The raw key
// bytes are not kept.
ServerKey::ServerKey(const std::array<std::uint8_t, 32>& bytes) {
  static constexpr char kSecretLabel[] = "ringguard secret hash v1";
  static constexpr char kTokenLabel[] = "ringguard token v1";
  secretKey_ = Mac(bytes, kSecretLabel, sizeof kSecretLabel - 1);
  tokenKey_ = Mac(bytes, kTokenLabel, sizeof kTokenLabel - 1);
}

std::optional<ServerKey> ServerKey::LoadOrMake(const std::filesystem::path& path, std::string& error) {
  const std::string name = path.string();
  // The second pass serves a process that lost the race to link: the file exists by then and is
  // read like any other.
  for (int attempt = 0; attempt < 2; ++attempt) {
    // With O_NOFOLLOW a symbolic link at this path fails to open, and not with ENOENT, so it ends
    // in the error below instead of a new key.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd >= 0) {
      struct stat st {};
      // Type, mode and owner are taken from the open descriptor, not from the path, so the file
      // checked is the file read.
      if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        error = "the key file " + name + " is not a regular file";
        return std::nullopt;
      }
      // 077 covers the group and other bits: mode 0640 leaves 040 and is refused, while 0600 and
      // 0400 pass.
      if ((st.st_mode & 077) != 0 || st.st_uid != ::geteuid()) {
        ::close(fd);
        char mode[8];
        std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(st.st_mode & 07777));
        error = "the key file " + name + " may be read by others (mode " + mode +
                ", or another owner): make it the server user's with mode 0600";
        return std::nullopt;
      }
      // One byte more than a key and its newline, so that a longer file shows as 66 bytes and is
      // refused for its length.
      char text[66] = {};
      const ssize_t got = ::read(fd, text, sizeof text);
      ::close(fd);
      // 65 bytes ending in a newline count as 64. A failed read (-1) becomes length 0, which
      // ParseHex32 refuses.
      const std::size_t len =
          got == 65 && text[64] == '\n' ? 64 : static_cast<std::size_t>(std::max<ssize_t>(got, 0));
      auto bytes = ParseHex32(std::string_view(text, len));
      if (!bytes) {
        error = "the key file " + name + " does not hold a key (64 hexadecimal digits)";
        return std::nullopt;
      }
      return ServerKey(*bytes);
    }
    if (errno != ENOENT) {
      error = "cannot read the key file " + name + ": " + Strerror(errno);
      return std::nullopt;
    }
    // Made whole under a temporary name and linked into place: a process that starts at the same time
    // either links first or reads the winner's key.
    std::array<std::uint8_t, 32> bytes{};
    if (!RandomBytes(bytes.data(), bytes.size())) {
      error = "cannot draw a random key";
      return std::nullopt;
    }
    // The process id keeps the temporary names of concurrent starters apart, and O_EXCL fails
    // rather than write into an existing file.
    const std::string tmp = name + ".tmp-" + std::to_string(::getpid());
    const int out = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (out < 0) {
      error = "cannot make the key file " + name + ": " + Strerror(errno);
      return std::nullopt;
    }
    const std::string text = Hex(bytes.data(), bytes.size()) + "\n";
    // Synced before the link, so that the final name does not come to stand for a key that is not
    // yet on disk.
    const bool written =
        ::write(out, text.data(), text.size()) == static_cast<ssize_t>(text.size()) && ::fsync(out) == 0;
    ::close(out);
    // Unlike a rename, link fails with EEXIST when the name is taken, so another process's key is
    // not replaced.
    const int linked = written ? ::link(tmp.c_str(), path.c_str()) : -1;
    // Saved at once, because the close-by unlink may overwrite errno.
    const int linkErr = errno;
    ::unlink(tmp.c_str());
    if (!written) {
      error = "cannot write the key file " + name;
      return std::nullopt;
    }
    if (linked == 0) {
      // Syncing the directory makes the new name itself durable. This is best effort: a failure
      // here does not refuse the key.
      const std::filesystem::path dir = path.has_parent_path() ? path.parent_path() : ".";
      if (const int d = ::open(dir.c_str(), O_RDONLY | O_CLOEXEC); d >= 0) {
        ::fsync(d);
        ::close(d);
      }
      return ServerKey(bytes);
    }
    if (linkErr != EEXIST) {
      error = "cannot make the key file " + name + ": " + Strerror(linkErr);
      return std::nullopt;
    }
  }
  // Reached when, on both passes, the file was missing at the open but present at the link.
  error = "cannot make the key file " + name;
  return std::nullopt;
}

KeyedHash ServerKey::HashSecret(const std::array<std::uint8_t, 32>& secret) const {
  return Mac(secretKey_, secret.data(), secret.size());
}

// Both claims are written big-endian, 8 bytes each, player first. The MAC covers the encoded text
// with its "v1." prefix, so the version is signed too.
std::string ServerKey::MakeToken(PlayerId player, std::int64_t expiresAtSeconds) const {
  std::uint8_t claims[16];
  for (int i = 0; i < 8; ++i) {
    claims[i] = static_cast<std::uint8_t>(static_cast<std::uint64_t>(player) >> (56 - 8 * i));
    claims[8 + i] = static_cast<std::uint8_t>(static_cast<std::uint64_t>(expiresAtSeconds) >> (56 - 8 * i));
  }
  const std::string body = "v1." + Base64Url(claims, sizeof claims);
  const auto mac = Mac(tokenKey_, body.data(), body.size());
  return body + "." + Base64Url(mac.data(), mac.size());
}

std::optional<PlayerId> ServerKey::CheckToken(std::string_view token, std::int64_t nowSeconds) const {
  // "v1." + 22 digits of claims + "." + 43 digits of MAC
  if (token.size() != 3 + 22 + 1 + 43 || !token.starts_with("v1.") || token[25] != '.') return std::nullopt;
  std::uint8_t claims[16];
  std::array<std::uint8_t, 32> mac{};
  if (!FromBase64Url(token.substr(3, 22), claims, sizeof claims) ||
      !FromBase64Url(token.substr(26), mac.data(), mac.size()))
    return std::nullopt;
  // 25 = 3 + 22: the same text that MakeToken signed, up to but not including the second dot. The
  // claims are decoded into numbers only after this MAC matches.
  const auto expected = Mac(tokenKey_, token.data(), 25);
  if (!SameBytes(mac.data(), expected.data(), mac.size())) return std::nullopt;
  std::uint64_t player = 0, expires = 0;
  for (int i = 0; i < 8; ++i) {
    player = (player << 8) | claims[i];
    expires = (expires << 8) | claims[8 + i];
  }
  // The expiry second itself is already too late: a token for 100 passes at 99 and is refused at
  // 100.
  if (static_cast<std::int64_t>(expires) <= nowSeconds) return std::nullopt;
  return static_cast<PlayerId>(player);
}

bool RandomBytes(std::uint8_t* out, std::size_t n) {
  return RAND_bytes(out, static_cast<int>(n)) == 1;
}

std::string Hex(const std::uint8_t* bytes, std::size_t n) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  out.reserve(n * 2);
  for (std::size_t i = 0; i < n; ++i) {
    out += kDigits[bytes[i] >> 4];
    out += kDigits[bytes[i] & 15];
  }
  return out;
}

std::optional<std::array<std::uint8_t, 32>> ParseHex32(std::string_view text) {
  if (text.size() != 64) return std::nullopt;
  std::array<std::uint8_t, 32> out{};
  auto digit = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  for (std::size_t i = 0; i < 32; ++i) {
    const int hi = digit(text[2 * i]), lo = digit(text[2 * i + 1]);
    if (hi < 0 || lo < 0) return std::nullopt;
    out[i] = static_cast<std::uint8_t>(hi * 16 + lo);
  }
  return out;
}

bool SameBytes(const std::uint8_t* a, const std::uint8_t* b, std::size_t n) {
  return CRYPTO_memcmp(a, b, n) == 0;
}

}  // namespace server
