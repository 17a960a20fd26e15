#pragma once
/// Standard Base64 (RFC 4648 alphabet, "=" padding, no line breaks) and UTF-8 clean-up.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace rg {

std::string Base64EncodeBytes(std::span<const std::uint8_t> bytes);
/// Blanks, tabs and line breaks are skipped. Throws std::invalid_argument, naming the fault, for any
/// other character outside the alphabet, a length that is not a multiple of 4, or misplaced padding.
std::vector<std::uint8_t> Base64DecodeBytes(std::string_view text);

/// The bytes read as UTF-8: valid sequences kept, every invalid one replaced by U+FFFD.
std::string Utf8Sanitize(std::span<const std::uint8_t> bytes);

}  // namespace rg
