/*
 * Numbers objects from 1 upward and clears their shared liveness flag on destruction.
 */
#include "engine/Object.h"

#include <atomic>

namespace engine {

namespace {
std::atomic<std::uint64_t> nextId{1};
}

Object::Object() : life_(std::make_shared<Lifetime>()), id_(nextId++) {}

Object::~Object() {
  life_->alive = false;
}

}  // namespace engine
