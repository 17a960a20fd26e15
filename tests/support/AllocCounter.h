#pragma once
// One counter of heap allocations for the whole executable that links rg_alloc_counter: AllocCounter.cpp
// replaces the global operator new (every form) so that each allocation adds one. Read it before and
// after the work measured. Allocations that bypass operator new (malloc in SDL, Box2D's allocator) are
// not counted.
#include <cstdint>

namespace allocsupport {

/// Every operator new of the process so far.
std::uint64_t Allocations();
/// Every operator new of the calling thread so far (a frame's own, without a worker's transfer).
std::uint64_t ThreadAllocations();

}  // namespace allocsupport
