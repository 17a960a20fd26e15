#pragma once
/// Display names: what a player may call itself on the boards.
///
/// A name is UTF-8, normalised to Unicode NFC, and then 1 to kMaxNameChars characters, each a letter
/// (any script, general category L) or a decimal digit (Nd), a space, '.', '_' or '-', with no space at
/// either end, and no letter that draws nothing (default-ignorable, as the Hangul fillers). Everything
/// else is refused, and with it every control, format (zero-width, invisible),
/// bidirectional-control and private-use character, and combining marks that NFC does not compose.
/// Two names are the same player's if their case-folded forms (the name key) are equal.
#include <optional>
#include <string>
#include <string_view>

namespace server {

inline constexpr int kMaxNameChars = 24;

struct CheckedName {
  std::string name;  ///< NFC, UTF-8
  std::string key;   ///< case-folded, for uniqueness
};

/// The checked name, or nullopt with a one-line reason in `why`.
std::optional<CheckedName> CheckName(std::string_view utf8, std::string& why);

}  // namespace server
