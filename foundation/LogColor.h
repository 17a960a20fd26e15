#pragma once
/// LogColor: the colour choice of CustomDebug's coloured log. Singleton<T> has its own nested
/// enumeration with the same values (its last one spelt Megenta).
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace rg {

enum class LogColor : std::int32_t { Default = 0, Red = 1, Green = 2, Yellow = 3, White = 4, Magenta = 5 };

namespace logcolor_detail {
/// The message in the colour markup of value 0..5 ("{0}", "<color=red>{0}</color>", ...); value 5 is
/// spelt `fifthName`. nullopt for a value outside 0..5.
std::optional<std::string> Wrap(std::int32_t value, std::string_view message, std::string_view fifthName);
}  // namespace logcolor_detail

}  // namespace rg
