/*
 * Builds the markup around a log message from a colour number, the last colour name being the
 * caller's.
 */
#include "foundation/LogColor.h"

namespace rg::logcolor_detail {

std::optional<std::string> Wrap(std::int32_t value, std::string_view message, std::string_view fifthName) {
  static constexpr std::string_view kNames[] = {"", "red", "green", "yellow", "white"};
  if (value < 0 || value > 5) return std::nullopt;
  if (value == 0) return std::string(message);
  // kNames ends at index 4, so 5 must not index it.
  const std::string_view name = value == 5 ? fifthName : kNames[value];
  std::string text;
  // The 16 covers the fixed markup: 7 characters before the name, 1 after it and 8 for the closing
  // tag.
  text.reserve(message.size() + name.size() + 16);
  text.append("<color=").append(name).append(">").append(message).append("</color>");
  return text;
}

}  // namespace rg::logcolor_detail
