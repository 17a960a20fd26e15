#pragma once
/// Floating-point text conversion with std::from_chars / std::to_chars semantics, for every standard
/// library: some (libc++ 14, the web build's) have only the integer overloads.
///
/// FromChars reads what std::from_chars(first, last, value, format) reads (general: with or without an
/// exponent; fixed: none; scientific: one required): an optional
/// minus sign (no plus, no leading blanks), decimal digits with an optional point and exponent, "inf",
/// "infinity" or "nan"; independent of the locale. Out of range (a finite text beyond the type's range,
/// or non-zero digits that round to zero) gives std::errc::result_out_of_range and leaves `value` as it
/// was; no number gives std::errc::invalid_argument.
///
/// ToChars writes the shortest text that reads back as the same value, fixed or scientific as
/// std::to_chars(first, last, value) chooses (the shorter, fixed on a tie): "1", "2.5", "1e+20",
/// "1.5e-07", "-0", "inf", "nan". std::errc::value_too_large when it does not fit.
#include <charconv>

namespace engine::compat {

std::from_chars_result FromChars(const char* first, const char* last, double& value,
                                 std::chars_format format = std::chars_format::general);
std::from_chars_result FromChars(const char* first, const char* last, float& value,
                                 std::chars_format format = std::chars_format::general);

std::to_chars_result ToChars(char* first, char* last, double value);
std::to_chars_result ToChars(char* first, char* last, float value);

}  // namespace engine::compat
