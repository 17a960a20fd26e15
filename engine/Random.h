#pragma once
/// The one seedable random source of a run. Every draw of the game comes from here, so a seed
/// replays a game exactly. The distributions are written out (not std::uniform_*), so a seed gives the
/// same draws with every standard library.
#include <array>
#include <cstdint>

#include "engine/Math.h"

namespace engine {

class RandomSource {
 public:
  explicit RandomSource(std::uint64_t seed = 1) { Seed(seed); }
  void Seed(std::uint64_t seed);
  /// Uniform integer in [minInclusive, maxExclusive); returns min when the range is empty.
  int Range(int minInclusive, int maxExclusive);
  /// Uniform float in [minInclusive, maxInclusive].
  float Range(float minInclusive, float maxInclusive);
  /// Uniform float in [0, 1].
  float Value();
  /// Uniform point inside the unit sphere.
  Vector3 InsideUnitSphere();
  Vector2 InsideUnitCircle();
  std::uint64_t NextU64();

  /// The generator's whole state: restoring it replays every later draw exactly (a replay's start).
  using State = std::array<std::uint64_t, 4>;
  State GetState() const { return {state_[0], state_[1], state_[2], state_[3]}; }
  void SetState(const State& s) {
    for (std::size_t i = 0; i < s.size(); ++i) state_[i] = s[i];
  }

 private:
  std::uint64_t state_[4]{};
};

/// Draws from the current runtime's source.
namespace Random {
void InitState(std::uint64_t seed);
int Range(int minInclusive, int maxExclusive);
float Range(float minInclusive, float maxInclusive);
float value();
Vector3 insideUnitSphere();
Vector2 insideUnitCircle();
}  // namespace Random

}  // namespace engine
