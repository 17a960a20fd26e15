#pragma once
// One counter of heap allocations for the whole bench executable: AllocCounter.cpp replaces the
// global operator new (every form) so that each allocation adds one. Benchmarks read it before and
// after the work they measure. Allocations that bypass operator new (malloc, Box2D's allocator) are
// not counted.
#include <cstdint>

namespace benchsupport {

/// Every operator new of the process so far.
std::uint64_t Allocations();

}  // namespace benchsupport
