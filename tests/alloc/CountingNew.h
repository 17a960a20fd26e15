#pragma once
#include <cstdint>

namespace allocsupport {

/// Every operator new of the process so far.
std::uint64_t Allocations();

}  // namespace allocsupport
