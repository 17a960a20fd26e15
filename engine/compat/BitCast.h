#pragma once
/// std::bit_cast for every standard library: some (libc++ 14, the web build's) do not have it yet.
#include <cstring>
#include <type_traits>

namespace engine::compat {

/// The bits of `from` as a `To` of the same size.
template <class To, class From>
To BitCast(const From& from) {
  static_assert(sizeof(To) == sizeof(From) && std::is_trivially_copyable_v<To> &&
                std::is_trivially_copyable_v<From>);
  To to;
  std::memcpy(&to, &from, sizeof to);
  return to;
}

}  // namespace engine::compat
