#pragma once
/// The text of a log message that may be given as any value: text as it is, a bool as "True" or
/// "False", a number as foundation/NumberText.h writes it (5, 0.25, -3, 1000000), an engine object
/// (by reference, pointer or Ref) as its printable form (Object::ToString: the object's name, with the
/// component's type for a component) and a null pointer or empty Ref as "null". The foundation's log
/// operations take a LogMessage so that callers can pass whatever they want to see.
#include <concepts>
#include <string>
#include <string_view>
#include <type_traits>

#include "engine/Object.h"
#include "foundation/NumberText.h"

namespace rg {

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
  /// A pointer never reads as a bool: the object's printable form, or "null".
  LogMessage(const engine::Object* object);  // NOLINT
  template <class T>
  LogMessage(const engine::Ref<T>& ref)
      : LogMessage(static_cast<const engine::Object*>(ref.Get())) {}  // NOLINT
  LogMessage(std::nullptr_t) : text_("null") {}                       // NOLINT
  /// Pointers to anything else have no printable form.
  LogMessage(const void*) = delete;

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
