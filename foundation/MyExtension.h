#pragma once
/// MyExtension: small stateless helpers that act on their first argument.
///
///  - ToPascalCase: split at every blank (U+0020 only), raise the first character of each piece
///    (the C++ global locale's rules; the rest is unchanged) and put one blank after every piece, so the
///    result always ends in a blank: "hello wORLD" -> "Hello WORLD ". An empty piece (an empty text,
///    a blank at either end, two blanks in a row) adds only its blank: "" -> " ", "a  b" -> "A  B ".
///  - ConvertToCommaSeparatedValue: the nearest whole number (halves away from zero) with its digits
///    grouped by the C++ global locale's grouping and separator; a locale without grouping (the
///    "C" locale the game runs in) uses "," every three digits: 1500 -> "1,500", -2.5 -> "-3".
///  - RoundToTen: the nearest multiple of ten, halves to the even tens (5 -> 0, 15 -> 20, 25 -> 20).
///  - GetRandomObject: an element at a random index (engine::Random); std::out_of_range when empty.
///  - ToEnum<T>: the value whose name matches, letter case ignored, blanks around it ignored; also a
///    decimal number text that equals a declared value. Anything else (also comma lists) throws
///    std::invalid_argument. T's names come from a specialisation of rg::EnumNames<T>.
///  - Open / Close: activate or deactivate the component's object; an empty Ref does nothing.
#include <cctype>
#include <charconv>
#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/Component.h"
#include "engine/Object.h"
#include "engine/Random.h"

namespace rg {

/// The names of an enumeration's values, for MyExtension::ToEnum. Specialise per enumeration:
///   template <> struct rg::EnumNames<Fruit> {
///     static constexpr std::pair<std::string_view, Fruit> values[] = {{"Apple", Fruit::Apple}, ...};
///   };
template <class E>
struct EnumNames;

class MyExtension {
 public:
  MyExtension() = delete;

  static std::string ToPascalCase(std::string_view str);
  static std::string ConvertToCommaSeparatedValue(double amount);
  static float RoundToTen(float value);

  template <class T>
  static T GetRandomObject(const std::vector<T>& list) {
    return list.at(static_cast<std::size_t>(engine::Random::Range(0, static_cast<int>(list.size()))));
  }

  template <class T>
  requires std::is_enum_v<T>
  static T ToEnum(std::string_view value) {
    const std::string_view trimmed = Trim(value);
    for (const auto& [name, entry] : EnumNames<T>::values)
      if (EqualsIgnoreCase(name, trimmed)) return entry;
    using U = std::underlying_type_t<T>;
    U number{};
    const char* first = trimmed.data();
    const char* last = trimmed.data() + trimmed.size();
    if (!trimmed.empty() && trimmed.front() == '+') ++first;
    const auto [end, ec] = std::from_chars(first, last, number);
    if (first != last && ec == std::errc() && end == last)
      for (const auto& [name, entry] : EnumNames<T>::values)
        if (static_cast<U>(entry) == number) return entry;
    throw std::invalid_argument("ToEnum: '" + std::string(value) + "' names no value of the enumeration");
  }

  static void Open(engine::Component& component);
  static void Close(engine::Component& component);
  template <class T>
  static void Open(const engine::Ref<T>& component) {
    if (T* c = component.Get()) Open(*c);
  }
  template <class T>
  static void Close(const engine::Ref<T>& component) {
    if (T* c = component.Get()) Close(*c);
  }

 private:
  static std::string_view Trim(std::string_view text);
  static bool EqualsIgnoreCase(std::string_view a, std::string_view b);
};

}  // namespace rg
