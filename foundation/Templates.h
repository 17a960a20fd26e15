#pragma once
/// Response templates of the game server, filled from JSON by key name (nlohmann/json).
///
/// Reading rules (FromJson, and from_json for each template):
///  - a key that is missing, or whose value has the wrong kind, leaves the field at its default;
///    unknown keys are ignored;
///  - a text field takes a JSON string only;
///  - an int field takes a JSON integer within 32 bits, or a JSON string holding such a whole decimal
///    number ("10" reads as 10), since servers often quote their numbers; anything else leaves it 0;
///  - a record field takes a JSON object.
/// FromJson throws std::invalid_argument, with the parser's reason, for text that is not JSON.
///
/// APIResponse<> (with the default text result) is the plain envelope whose result is a string.
#include <string>
#include <string_view>
#include <type_traits>

#include <nlohmann/json.hpp>

namespace rg::Templates {

template <class T = std::string>
class APIResponse {
  static_assert(std::is_default_constructible_v<T>,
                "an APIResponse result needs a parameterless constructor");

 public:
  std::string status;
  T result{};
  std::string message;
};

class PlayerProfile {
 public:
  std::string id;
  std::string first_name;
  std::string last_name;
};

class GameDetail {
 public:
  class GD {
   public:
    int minPlayers = 0;
    int maxPlayers = 0;
  };
  int turnTime = 0;
  GD game1Detail;
  GD game2Detail;
};

void from_json(const nlohmann::json& j, PlayerProfile& out);
void from_json(const nlohmann::json& j, GameDetail::GD& out);
void from_json(const nlohmann::json& j, GameDetail& out);
template <class T>
void from_json(const nlohmann::json& j, APIResponse<T>& out);

namespace json_detail {
void ReadValue(const nlohmann::json& value, std::string& out);
void ReadValue(const nlohmann::json& value, int& out);
template <class T>
void ReadValue(const nlohmann::json& value, T& out) {
  if (value.is_object()) from_json(value, out);
}
template <class T>
void ReadField(const nlohmann::json& object, const char* key, T& out) {
  if (!object.is_object()) return;
  if (auto it = object.find(key); it != object.end()) ReadValue(*it, out);
}
}  // namespace json_detail

template <class T>
void from_json(const nlohmann::json& j, APIResponse<T>& out) {
  json_detail::ReadField(j, "status", out.status);
  json_detail::ReadField(j, "result", out.result);
  json_detail::ReadField(j, "message", out.message);
}

/// Parses the text and fills a T by the rules above.
nlohmann::json ParseJson(std::string_view text);
template <class T>
T FromJson(std::string_view text) {
  T out{};
  const nlohmann::json j = ParseJson(text);
  if (j.is_object()) from_json(j, out);
  return out;
}

}  // namespace rg::Templates
