#pragma once
/// The server's key and what it signs: the keyed hash of a player's secret and the access tokens.
///
/// The key is 32 random bytes in a file only its owner may read (mode 0600), made at the first start
/// and shared by every process of one game; it is never logged. A player's secret is 256 random bits,
/// so its stored form is HMAC-SHA256 under a key derived from the server's: a slow password hash
/// guards guessable passwords, and nothing guesses 256 random bits, while a stolen database without the
/// key file gives no way to check a secret at all. Tokens are "v1.<claims>.<mac>", base64url, with the
/// player and the expiry in the claims and HMAC-SHA256 under another derived key; checks compare the
/// MAC in constant time.
#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "server/Storage.h"

namespace server {

class ServerKey {
 public:
  /// Reads the key file, or makes it (0600, atomically, so that several processes starting at once
  /// agree on one key) when it is missing. Refuses a file that others may read or that is not 32 bytes
  /// of key, with one line in `error` that names the file but never shows the key.
  static std::optional<ServerKey> LoadOrMake(const std::filesystem::path& path, std::string& error);
  /// A key from bytes (tests, the fuzzer).
  explicit ServerKey(const std::array<std::uint8_t, 32>& bytes);

  KeyedHash HashSecret(const std::array<std::uint8_t, 32>& secret) const;
  std::string MakeToken(PlayerId player, std::int64_t expiresAtSeconds) const;
  /// The player of a token that this key signed and that has not expired at `nowSeconds`.
  std::optional<PlayerId> CheckToken(std::string_view token, std::int64_t nowSeconds) const;

 private:
  std::array<std::uint8_t, 32> secretKey_{}, tokenKey_{};
};

/// Random bytes from the system's generator; false when it failed.
bool RandomBytes(std::uint8_t* out, std::size_t n);
std::string Hex(const std::uint8_t* bytes, std::size_t n);
/// Exactly 64 lowercase or uppercase hexadecimal digits.
std::optional<std::array<std::uint8_t, 32>> ParseHex32(std::string_view text);
/// Constant-time equality of two byte strings of the same length.
bool SameBytes(const std::uint8_t* a, const std::uint8_t* b, std::size_t n);

}  // namespace server
