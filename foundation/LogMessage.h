#pragma once
/// The text of a log message that may be given as any value: text as it is, a bool as "True" or
/// "False", a number in its shortest round-trip form (5, 0.25, -3), an engine object as its printable
/// form (Object::ToString). The foundation's log operations take a LogMessage so that callers can pass
/// whatever they want to see.
#include <concepts>
#include <string>
#include <string_view>
#include <type_traits>

namespace engine {
class Object;
}

namespace rg {

/// The shortest text that reads back as the same value, with the C++ global locale's decimal point:
/// whole numbers have no decimal part ("5"), others as few digits as needed ("0.1", "2.5").
std::string FloatText(float value);
std::string FloatText(double value);

class LogMessage {
 public:
  LogMessage(const char* text) : text_(text ? text : "Null") {}  // NOLINT: implicit by design
  LogMessage(std::string_view text) : text_(text) {}             // NOLINT
  LogMessage(const std::string& text) : text_(text) {}           // NOLINT
  LogMessage(std::string&& text) : text_(std::move(text)) {}     // NOLINT
  LogMessage(bool value) : text_(value ? "True" : "False") {}    // NOLINT
  template <class N>
  requires(std::is_arithmetic_v<N> && !std::same_as<N, bool> && !std::same_as<N, char>) LogMessage(N value)
      : text_(NumberText(value)) {}          // NOLINT
  LogMessage(char c) : text_(1, c) {}        // NOLINT
  LogMessage(const engine::Object& object);  // NOLINT

  const std::string& text() const { return text_; }

 private:
  template <class N>
  static std::string NumberText(N value) {
    if constexpr (std::is_floating_point_v<N>) {
      return FloatText(value);
    } else {
      return std::to_string(value);
    }
  }
  std::string text_;
};

}  // namespace rg
