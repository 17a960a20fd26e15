#pragma once
// Comparing the engine's vectors in tests: each component within a tolerance, named in a failure.
#include <gtest/gtest.h>

#include "engine/Math.h"

namespace testsupport {

inline void ExpectNear(engine::Vector3 actual, engine::Vector3 expected, float tolerance = 1e-4f) {
  EXPECT_NEAR(actual.x, expected.x, tolerance) << "x";
  EXPECT_NEAR(actual.y, expected.y, tolerance) << "y";
  EXPECT_NEAR(actual.z, expected.z, tolerance) << "z";
}

}  // namespace testsupport
