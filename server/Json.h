#pragma once
/// The strict reader of request bodies and the writer of answers.
///
/// A body must be one JSON object (RFC 8259) and nothing else but white space around it. Its values are
/// read as the routes need them: strings (UTF-8 checked, escapes decoded, lone surrogates refused),
/// whole numbers (no fraction, no exponent, within 64 bits) and everything else as a kind only, so
/// that a route can answer "wrong type". A key given twice, nesting deeper than kMaxDepth, invalid
/// UTF-8 or a control character inside a string make the body unreadable.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace server {

inline constexpr int kMaxDepth = 32;

struct JsonValue {
  enum class Kind { String, Whole, Number, Bool, Null, Object, Array };
  Kind kind = Kind::Null;
  std::string text;          ///< String: the decoded text; Bool: "true" or "false"
  std::int64_t whole = 0;    ///< Whole: the value
  bool wholeTooBig = false;  ///< Whole: the digits are beyond 64 bits (kind is Whole, value unusable)
};

struct JsonField {
  std::string key;
  JsonValue value;
};

/// The object's fields in order, or nullopt with a one-line reason in `why`. An empty body is an empty
/// object when `emptyIsObject`.
std::optional<std::vector<JsonField>> ParseJsonObject(std::string_view body, std::string& why,
                                                      bool emptyIsObject = false);

/// Appends `text` as a JSON string (quotes, escapes; the text must be UTF-8).
void AppendJsonString(std::string& out, std::string_view text);

}  // namespace server
