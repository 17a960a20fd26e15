#include "foundation/LogMessage.h"

#include <charconv>
#include <cmath>
#include <locale>

#include "engine/Object.h"

namespace rg {

namespace {

template <class F>
std::string Shortest(F value) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value > 0 ? "Infinity" : "-Infinity";
  char buffer[64];
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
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

LogMessage::LogMessage(const engine::Object& object) : text_(object.ToString()) {}

}  // namespace rg
