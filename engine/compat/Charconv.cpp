#include "engine/compat/Charconv.h"

#include <fast_float/fast_float.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>

namespace engine::compat {

namespace {

bool IsInfinityText(const char* first, const char* last) {
  if (first != last && *first == '-') ++first;
  return last - first >= 3 && (first[0] == 'i' || first[0] == 'I');
}

bool HasNonZeroDigit(const char* first, const char* last) {
  for (const char* p = first; p != last; ++p) {
    if (*p == 'e' || *p == 'E') break;
    if (*p >= '1' && *p <= '9') return true;
  }
  return false;
}

fast_float::chars_format Format(std::chars_format format) {
  switch (format) {
    case std::chars_format::fixed:
      return fast_float::chars_format::fixed;
    case std::chars_format::scientific:
      return fast_float::chars_format::scientific;
    default:
      return fast_float::chars_format::general;
  }
}

template <class F>
std::from_chars_result Parse(const char* first, const char* last, F& value, std::chars_format format) {
  F parsed{};
  const fast_float::from_chars_result r = fast_float::from_chars(first, last, parsed, Format(format));
  if (r.ec != std::errc()) return {r.ptr, r.ec};
  if ((std::isinf(parsed) && !IsInfinityText(first, r.ptr)) || (parsed == 0 && HasNonZeroDigit(first, r.ptr)))
    return {r.ptr, std::errc::result_out_of_range};
  value = parsed;
  return {r.ptr, std::errc()};
}

// The shortest decimal digits that read back as `value` (positive, finite, non-zero) and the decimal
// exponent of the first digit: value ~ d.ddd x 10^exponent.
template <class F>
void ShortestDigits(F value, std::string& digits, int& exponent) {
  char buffer[40];
  for (int precision = 1; precision <= std::numeric_limits<F>::max_digits10; ++precision) {
    // %e is correctly rounded and, with the point read by position, free of the locale.
    std::snprintf(buffer, sizeof buffer, "%.*e", precision - 1, static_cast<double>(value));
    digits.clear();
    const char* p = buffer;
    for (; *p && *p != 'e'; ++p)
      if (*p >= '0' && *p <= '9') digits += *p;
    exponent = std::atoi(p + 1);
    std::string text = digits.substr(0, 1) + "." + digits.substr(1) + "e" + std::to_string(exponent);
    F back{};
    fast_float::from_chars(text.data(), text.data() + text.size(), back);
    if (back == value) break;
  }
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
}

template <class F>
std::to_chars_result Write(char* first, char* last, F value) {
  std::string out;
  if (std::signbit(value)) out += '-';
  if (std::isnan(value)) {
    out = std::signbit(value) ? "-nan" : "nan";
  } else if (std::isinf(value)) {
    out += "inf";
  } else if (value == 0) {
    out += "0";
  } else {
    std::string digits;
    int exponent = 0;
    ShortestDigits(std::fabs(value), digits, exponent);
    const int n = static_cast<int>(digits.size());
    // Scientific: d[.ddd]e±XX, at least two exponent digits.
    std::string scientific = digits.substr(0, 1);
    if (n > 1) scientific += "." + digits.substr(1);
    const int absExp = exponent < 0 ? -exponent : exponent;
    scientific += exponent < 0 ? "e-" : "e+";
    if (absExp < 10) scientific += '0';
    scientific += std::to_string(absExp);
    // Fixed: every digit written out, zeros where the exponent puts them.
    std::string fixed;
    if (exponent >= 0) {
      if (n <= exponent + 1) {
        // A whole number written out in full shows its exact digits, not the shortest ones padded with
        // zeros ("12345678901234567168", not "...567000"); %.0f is exact and has no point.
        char whole[400];
        std::snprintf(whole, sizeof whole, "%.0f", static_cast<double>(std::fabs(value)));
        fixed = whole;
      } else {
        const std::size_t point = static_cast<std::size_t>(exponent) + 1;  // exponent >= 0 here
        fixed = digits.substr(0, point);
        fixed += '.';
        fixed += digits.substr(point);
      }
    } else {
      fixed = "0." + std::string(static_cast<std::size_t>(-exponent) - 1, '0') + digits;  // exponent < 0
    }
    out += fixed.size() <= scientific.size() ? fixed : scientific;
  }
  if (static_cast<std::size_t>(last - first) < out.size()) return {last, std::errc::value_too_large};
  // to_chars writes no terminating zero: the returned end marks the text.
  std::memcpy(first, out.data(), out.size());  // NOLINT(bugprone-not-null-terminated-result)
  return {first + out.size(), std::errc()};
}

}  // namespace

std::from_chars_result FromChars(const char* first, const char* last, double& value,
                                 std::chars_format format) {
  return Parse(first, last, value, format);
}

std::from_chars_result FromChars(const char* first, const char* last, float& value,
                                 std::chars_format format) {
  return Parse(first, last, value, format);
}

std::to_chars_result ToChars(char* first, char* last, double value) {
  return Write(first, last, value);
}

std::to_chars_result ToChars(char* first, char* last, float value) {
  return Write(first, last, value);
}

}  // namespace engine::compat
