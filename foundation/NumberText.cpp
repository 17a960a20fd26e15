#include "foundation/NumberText.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <locale>

#include "engine/compat/Charconv.h"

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
  std::string text;
  if (std::trunc(value) == value) {
    // %.0f writes a whole number's exact digits, and with no decimal part the locale plays no role.
    const int n = std::snprintf(buffer, sizeof buffer, "%.0f", static_cast<double>(value));
    text =
        n > 0 && n < static_cast<int>(sizeof buffer) ? std::string(buffer, static_cast<std::size_t>(n)) : "0";
  } else {
    auto [end, ec] = engine::compat::ToChars(buffer, buffer + sizeof buffer, value);
    text = ec == std::errc() ? std::string(buffer, end) : std::string("0");
  }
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
