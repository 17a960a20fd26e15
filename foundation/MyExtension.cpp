/*
 * Implements text, number and activation helpers that keep no state between calls. ToPascalCase
 * cuts the text at blanks and passes each piece through UpperFirst, which decodes one UTF-8
 * character, raises it and encodes it again. ConvertToCommaSeparatedValue rounds and prints the
 * digits, then leaves the separators to Group. Trim and EqualsIgnoreCase serve the ToEnum template
 * in the header. Letter case and digit grouping follow the global locale at the time of the call.
 */
#include "foundation/MyExtension.h"

#include <climits>
#include <cmath>
#include <cstdio>
#include <cwctype>
#include <locale>

#include "engine/GameObject.h"

namespace rg {

namespace {

/// Appends the code point as UTF-8.
void AppendUtf8(std::string& out, char32_t cp) {
  // The lead byte carries the length mark and the top bits, each following byte six more bits:
  // U+00E9 becomes 0xC3 0xA9.
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

/// The length of the UTF-8 sequence that starts the text (1 for a stray byte), and its code point.
std::size_t FirstCharacter(std::string_view text, char32_t& cp) {
  // The text must not be empty; UpperFirst checks this before calling.
  const auto b = static_cast<unsigned char>(text[0]);
  // The high bits of the lead byte give the length: 0xC3 >> 5 is 6, so two bytes. 0 marks a byte
  // that cannot start a sequence.
  std::size_t length = b < 0x80 ? 1 : (b >> 5) == 0x6 ? 2 : (b >> 4) == 0xE ? 3 : (b >> 3) == 0x1E ? 4 : 0;
  if (length == 0 || length > text.size()) {
    cp = b;
    return 1;
  }
  cp = length == 1 ? b : length == 2 ? (b & 0x1F) : length == 3 ? (b & 0x0F) : (b & 0x07);
  for (std::size_t i = 1; i < length; ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    // A byte without the 10xxxxxx pattern breaks the sequence, so only the first byte is consumed
    // and the rest stays in the text.
    if ((c & 0xC0) != 0x80) {
      cp = b;
      return 1;
    }
    cp = (cp << 6) | (c & 0x3F);
  }
  return length;
}

std::string UpperFirst(std::string_view piece) {
  std::string out;
  if (piece.empty()) return out;
  char32_t cp = 0;
  const std::size_t length = FirstCharacter(piece, cp);
  const std::locale locale;
  if (length == 1 && cp < 0x80) {
    out += std::use_facet<std::ctype<char>>(locale).toupper(piece[0]);
  } else if (length == 1) {
    out += piece[0];  // a stray byte stays as it is
  } else {
    // The raised character may need a different number of bytes, so it is encoded anew instead of
    // overwriting the old bytes.
    const auto upper =
        static_cast<char32_t>(std::use_facet<std::ctype<wchar_t>>(locale).toupper(static_cast<wchar_t>(cp)));
    AppendUtf8(out, upper);
  }
  out.append(piece.substr(length));
  return out;
}

/// Groups the digits by a numpunct grouping string (sizes from the right; the last repeats;
/// CHAR_MAX or 0 ends grouping).
std::string Group(const std::string& digits, const std::string& grouping, const std::string& separator) {
  std::vector<std::size_t> cuts;  // group lengths from the right
  std::size_t remaining = digits.size();
  std::size_t index = 0;
  std::size_t size = 0;
  while (remaining > 0) {
    // Once the grouping string is used up, size keeps its last value, which makes the last group
    // size repeat.
    if (index < grouping.size()) size = static_cast<unsigned char>(grouping[index++]);
    // Stopping at size >= remaining keeps a separator from leading the number: "123" with groups
    // of three stays "123".
    if (size == 0 || size == static_cast<unsigned char>(CHAR_MAX) || size >= remaining) break;
    cuts.push_back(size);
    remaining -= size;
  }
  // What is left over forms the leftmost group: "1234567" in threes gives cuts 3 and 3 and leaves
  // "1", so the result is "1,234,567".
  std::string out = digits.substr(0, remaining);
  std::size_t pos = remaining;
  // The cuts were collected from the right, so they are walked backwards to append from left to
  // right.
  for (auto it = cuts.rbegin(); it != cuts.rend(); ++it) {
    out += separator;
    out += digits.substr(pos, *it);
    pos += *it;
  }
  return out;
}

}  // namespace

std::string MyExtension::ToPascalCase(std::string_view str) {
  std::string result;
  std::size_t start = 0;
  while (true) {
    const std::size_t blank = str.find(' ', start);
    const std::string_view piece =
        str.substr(start, blank == std::string_view::npos ? std::string_view::npos : blank - start);
    result += UpperFirst(piece);
    result += ' ';
    // Leaving only after the piece is appended makes the text behind the last blank count as a
    // piece too.
    if (blank == std::string_view::npos) break;
    start = blank + 1;
  }
  return result;
}

std::string MyExtension::ConvertToCommaSeparatedValue(double amount) {
  // NaN and the infinities have no digits to group, so they are answered before any formatting.
  if (std::isnan(amount)) return "NaN";
  if (std::isinf(amount)) return amount > 0 ? "Infinity" : "-Infinity";
  const double whole = std::round(amount);  // halves away from zero
  char buffer[400];
  // The sign is left out here so that Group sees digits only; it is put back at the end.
  std::snprintf(buffer, sizeof buffer, "%.0f", std::fabs(whole));
  const auto& punct = std::use_facet<std::numpunct<char>>(std::locale());
  std::string grouping = punct.grouping();
  std::string separator(1, punct.thousands_sep());
  if (grouping.empty()) {
    // This is the character with value 3, a group size, not the digit '3'.
    grouping = "\3";
    separator = ",";
  }
  std::string text = Group(buffer, grouping, separator);
  // Testing the rounded value avoids a "-0": -0.4 rounds to negative zero, which is not below 0,
  // and gives "0".
  return whole < 0 ? "-" + text : text;
}

float MyExtension::RoundToTen(float value) {
  const double quotient = static_cast<double>(value) / 10.0;
  double nearest = std::floor(quotient);
  const double fraction = quotient - nearest;
  // A tie goes up only from an odd floor: 15 gives 1.5, floor 1, so 20; 25 gives 2.5, floor 2, so
  // 20. It holds below zero as well: -15 has floor -2 and stays at -20.
  if (fraction > 0.5 || (fraction == 0.5 && std::fmod(nearest, 2.0) != 0.0)) nearest += 1.0;
  return static_cast<float>(nearest) * 10.0f;
}

void MyExtension::Open(engine::Component& component) {
  component.gameObject().SetActive(true);
}

void MyExtension::Close(engine::Component& component) {
  component.gameObject().SetActive(false);
}

std::string_view MyExtension::Trim(std::string_view text) {
  // The cast matters because std::isspace is undefined for negative char values.
  const auto blank = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return text;
}

bool MyExtension::EqualsIgnoreCase(std::string_view a, std::string_view b) {
  // The comparison goes byte by byte, so the lengths must match before b is indexed with a's
  // positions.
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

}  // namespace rg
