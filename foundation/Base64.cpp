/*
 * Converts bytes to Base64 text and back, and turns arbitrary bytes into valid UTF-8. Encoding and
 * decoding both work on groups of 24 bits, three bytes against four characters. Decoding first
 * strips whitespace and checks the whole text, so its main loop can rely on complete groups with
 * padding only at the end. The UTF-8 clean-up stands apart and replaces bad input where decoding
 * throws.
 */
#include "foundation/Base64.h"

#include <stdexcept>

namespace rg {

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int SextetOf(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

bool IsSkipped(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

}  // namespace

std::string Base64EncodeBytes(std::span<const std::uint8_t> bytes) {
  std::string out;
  // Rounds up to whole groups: 4 bytes give (4 + 2) / 3 * 4 = 8 characters.
  out.reserve((bytes.size() + 2) / 3 * 4);
  std::size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    // The bytes of "Man" (77, 97, 110) split into 19, 22, 5 and 46, giving "TWFu".
    const std::uint32_t v = (bytes[i] << 16) | (bytes[i + 1] << 8) | bytes[i + 2];
    out += kAlphabet[(v >> 18) & 63];
    out += kAlphabet[(v >> 12) & 63];
    out += kAlphabet[(v >> 6) & 63];
    out += kAlphabet[v & 63];
  }
  const std::size_t rest = bytes.size() - i;
  if (rest == 1) {
    // Eight bits fill one character and part of a second, the rest being zeros: "M" becomes
    // "TQ==".
    const std::uint32_t v = bytes[i] << 16;
    out += kAlphabet[(v >> 18) & 63];
    out += kAlphabet[(v >> 12) & 63];
    out += "==";
  } else if (rest == 2) {
    const std::uint32_t v = (bytes[i] << 16) | (bytes[i + 1] << 8);
    out += kAlphabet[(v >> 18) & 63];
    out += kAlphabet[(v >> 12) & 63];
    out += kAlphabet[(v >> 6) & 63];
    out += '=';
  }
  return out;
}

std::vector<std::uint8_t> Base64DecodeBytes(std::string_view text) {
  std::string clean;
  clean.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (IsSkipped(c)) continue;
    if (c != '=' && SextetOf(c) < 0)
      throw std::invalid_argument("Base64: the character at position " + std::to_string(i) +
                                  " is not in the Base64 alphabet");
    clean += c;
  }
  if (clean.size() % 4 != 0)
    throw std::invalid_argument("Base64: the text has " + std::to_string(clean.size()) +
                                " Base64 characters, not a multiple of 4");
  std::size_t padding = 0;
  while (padding < clean.size() && clean[clean.size() - 1 - padding] == '=') ++padding;
  // Finds a '=' ahead of the trailing run: "A=B=" has padding 1 but its first '=' at 1, below 3.
  // Without any '=', find returns npos, which passes.
  if (padding > 2 || clean.find('=') < clean.size() - padding)
    throw std::invalid_argument("Base64: padding '=' may only end the text, at most twice");

  std::vector<std::uint8_t> out;
  out.reserve(clean.size() / 4 * 3);
  for (std::size_t i = 0; i < clean.size(); i += 4) {
    std::uint32_t v = 0;
    // Counts the real characters of the group: two carry one byte, three carry two, four carry
    // three. Padding still shifts v, so the bytes sit at the same bits in each case.
    int present = 0;
    for (int k = 0; k < 4; ++k) {
      const char c = clean[i + k];
      v <<= 6;
      if (c != '=') {
        v |= static_cast<std::uint32_t>(SextetOf(c));
        ++present;
      }
    }
    out.push_back(static_cast<std::uint8_t>(v >> 16));
    if (present > 2) out.push_back(static_cast<std::uint8_t>(v >> 8));
    if (present > 3) out.push_back(static_cast<std::uint8_t>(v));
  }
  return out;
}

std::string Utf8Sanitize(std::span<const std::uint8_t> bytes) {
  static constexpr char kReplacement[] = "\xEF\xBF\xBD";
  std::string out;
  out.reserve(bytes.size());
  std::size_t i = 0;
  while (i < bytes.size()) {
    const std::uint8_t b = bytes[i];
    int length = 0;
    std::uint32_t cp = 0;
    if (b < 0x80) {
      out += static_cast<char>(b);
      ++i;
      continue;
    } else if (b >= 0xC2 && b <= 0xDF) {
      length = 2;
      cp = b & 0x1F;
    } else if (b >= 0xE0 && b <= 0xEF) {
      length = 3;
      cp = b & 0x0F;
    } else if (b >= 0xF0 && b <= 0xF4) {
      length = 4;
      cp = b & 0x07;
    }
    // A length of 0 means b cannot start a sequence, such as a stray continuation byte; a sequence
    // cut off by the end of the input fails here too.
    bool valid = length > 0 && i + length <= bytes.size();
    for (int k = 1; valid && k < length; ++k) {
      const std::uint8_t c = bytes[i + k];
      if ((c & 0xC0) != 0x80) valid = false;
      cp = (cp << 6) | (c & 0x3F);
    }
    // Overlong forms, surrogates and values beyond U+10FFFF are not UTF-8.
    if (valid && ((length == 3 && cp < 0x800) || (length == 4 && (cp < 0x10000 || cp > 0x10FFFF)) ||
                  (cp >= 0xD800 && cp <= 0xDFFF)))
      valid = false;
    if (valid) {
      out.append(reinterpret_cast<const char*>(bytes.data() + i), static_cast<std::size_t>(length));
      i += static_cast<std::size_t>(length);
    } else {
      out += kReplacement;
      // Steps over one byte only, so the next is judged afresh: E2 82 41 yields two replacements
      // and then "A".
      ++i;
    }
  }
  return out;
}

}  // namespace rg
