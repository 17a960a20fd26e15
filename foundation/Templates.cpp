/*
 * Fills response records from JSON: each from_json hands its keys to ReadField, which picks a
 * ReadValue overload by the field's type. Strings and ints are converted here; other field types
 * go back through from_json, so nested records are read by the same route. Unusable values are
 * skipped silently, while unparsable text throws from ParseJson.
 */
#include "foundation/Templates.h"

#include <charconv>
#include <cstdint>
#include <limits>
#include <stdexcept>

namespace rg::Templates {

namespace json_detail {

void ReadValue(const nlohmann::json& value, std::string& out) {
  if (value.is_string()) out = value.get<std::string>();
}

void ReadValue(const nlohmann::json& value, int& out) {
  if (value.is_number_integer()) {
    const auto n = value.get<std::int64_t>();
    // Above the int64 range, the conversion to std::int64_t would wrap: 18446744073709551615 would
    // become -1 and pass the range test below, so large unsigned values are turned away first.
    if (value.is_number_unsigned() && value.get<std::uint64_t>() > static_cast<std::uint64_t>(INT32_MAX))
      return;
    if (n >= std::numeric_limits<int>::min() && n <= std::numeric_limits<int>::max())
      out = static_cast<int>(n);
  } else if (value.is_string()) {
    const auto& text = value.get_ref<const std::string&>();
    int parsed = 0;
    const char* first = text.data();
    const char* last = text.data() + text.size();
    const auto [end, ec] = std::from_chars(first, last, parsed);
    // from_chars stops at the first character it cannot use, so "10x" parses as 10 but leaves end
    // short of last and is dropped.
    if (!text.empty() && ec == std::errc() && end == last) out = parsed;
  }
}

}  // namespace json_detail

void from_json(const nlohmann::json& j, PlayerProfile& out) {
  json_detail::ReadField(j, "id", out.id);
  json_detail::ReadField(j, "first_name", out.first_name);
  json_detail::ReadField(j, "last_name", out.last_name);
}

void from_json(const nlohmann::json& j, GameDetail::GD& out) {
  json_detail::ReadField(j, "minPlayers", out.minPlayers);
  json_detail::ReadField(j, "maxPlayers", out.maxPlayers);
}

void from_json(const nlohmann::json& j, GameDetail& out) {
  json_detail::ReadField(j, "turnTime", out.turnTime);
  json_detail::ReadField(j, "game1Detail", out.game1Detail);
  json_detail::ReadField(j, "game2Detail", out.game2Detail);
}

nlohmann::json ParseJson(std::string_view text) {
  try {
    return nlohmann::json::parse(text);
  } catch (const nlohmann::json::exception& e) {
    // parse_error for broken text, out_of_range for a number too large for a double ("1e400")
    throw std::invalid_argument(std::string("not valid JSON: ") + e.what());
  }
}

}  // namespace rg::Templates
