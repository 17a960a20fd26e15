/*
 * PrintableText makes one pass from left to right and asks Utf8SequenceLength how many bytes from
 * the current position belong together. A zero escapes that byte alone and the scan resumes at the
 * next, so text after a damaged sequence still comes through. Neither function keeps state between
 * calls.
 */
#include "engine/PrintableText.h"

#include <cstdint>

namespace engine {

std::size_t Utf8SequenceLength(std::string_view text, std::size_t at) {
  if (at >= text.size()) return 0;
  const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(text[i]); };
  const std::uint8_t b = byte(at);
  std::size_t length = 0;
  std::uint32_t cp = 0;
  if (b < 0x80) return 1;
  // C0 and C1 could only begin overlong forms of ASCII, so starting at C2 spares two-byte
  // sequences the later overlong test.
  if (b >= 0xC2 && b <= 0xDF) {
    length = 2;
    cp = b & 0x1F;
  } else if (b >= 0xE0 && b <= 0xEF) {
    length = 3;
    cp = b & 0x0F;
  } else if (b >= 0xF0 && b <= 0xF4) {
    length = 4;
    cp = b & 0x07;
  } else {
    return 0;
  }
  // Must precede the loop, which reads up to text[at + length - 1]; at < size, so the subtraction
  // cannot wrap.
  if (length > text.size() - at) return 0;
  for (std::size_t k = 1; k < length; ++k) {
    const std::uint8_t c = byte(at + k);
    if ((c & 0xC0) != 0x80) return 0;
    // E2 82 AC goes 0x2, 0x82, 0x20AC.
    cp = (cp << 6) | (c & 0x3F);
  }
  // Overlong forms, surrogates and values beyond U+10FFFF are not UTF-8.
  if ((length == 3 && cp < 0x800) || (length == 4 && (cp < 0x10000 || cp > 0x10FFFF)) ||
      (cp >= 0xD800 && cp <= 0xDFFF))
    return 0;
  return length;
}

std::string PrintableText(std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(text.size());
  const auto escape = [&](char c) {
    const auto b = static_cast<std::uint8_t>(c);
    out += "\\x";
    out += kHex[b >> 4];
    out += kHex[b & 0xF];
  };
  std::size_t i = 0;
  while (i < text.size()) {
    const auto b = static_cast<std::uint8_t>(text[i]);
    if (b >= 0x20 && b < 0x7F) {
      out += text[i++];
      continue;
    }
    // Utf8SequenceLength returns 1 for control bytes too, so ASCII left over here is forced to 0
    // and escaped.
    const std::size_t length = b < 0x80 ? 0 : Utf8SequenceLength(text, i);
    // C1 controls are the two-byte sequences C2 80 to C2 9F.
    const bool c1 = length == 2 && b == 0xC2 && static_cast<std::uint8_t>(text[i + 1]) < 0xA0;
    if (length == 0 || c1) {
      const std::size_t n = c1 ? 2 : 1;
      for (std::size_t k = 0; k < n; ++k) escape(text[i + k]);
      i += n;
    } else {
      out.append(text, i, length);
      i += length;
    }
  }
  return out;
}

}  // namespace engine
