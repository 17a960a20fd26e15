#include "foundation/NumberText.h"

#include <charconv>
#include <cmath>
#include <locale>

namespace rg {

namespace {

template <class F>
std::string Shortest(F value) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value > 0 ? "Infinity" : "-Infinity";
  if (value == 0) return "0";  // also -0
  // A whole number in fixed notation has no exponent and no decimal part; the largest double needs
  // 309 digits.
  char buffer[400];
  const bool whole = std::trunc(value) == value;
  auto [end, ec] = whole ? std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed)
                         : std::to_chars(buffer, buffer + sizeof buffer, value);
  std::string text = ec == std::errc() ? std::string(buffer, end) : std::string("0");
  const char point = std::use_facet<std::numpunct<char>>(std::locale()).decimal_point();
  if (point != '.')
    for (char& c : text)
      if (c == '.') c = point;
  return text;
}

}  // namespace

std::string FloatText(float value) {
  return Shortest(value);
}
std::string FloatText(double value) {
  return Shortest(value);
}

}  // namespace rg
