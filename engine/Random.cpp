// xoshiro256** seeded through splitmix64: fast, small state, good statistical quality.
#include "engine/Random.h"

#include "engine/Runtime.h"

namespace engine {

namespace {
// Steps x by an odd constant and mixes the result reversibly, so Seed's four words all differ and
// even seed 0 cannot leave the all-zero state, from which NextU64 would return only zeros.
std::uint64_t SplitMix(std::uint64_t& x) {
  std::uint64_t z = (x += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}
// k must stay within 1 to 63; 0 would shift by 64, which is undefined.
std::uint64_t Rotl(std::uint64_t x, int k) {
  return (x << k) | (x >> (64 - k));
}
}  // namespace

void RandomSource::Seed(std::uint64_t seed) {
  std::uint64_t x = seed;
  for (auto& s : state_) s = SplitMix(x);
}

std::uint64_t RandomSource::NextU64() {
  std::uint64_t* s = state_;
  std::uint64_t result = Rotl(s[1] * 5, 7) * 9;
  // Taken before s[1] changes below; the order of these updates is part of the sequence a seed
  // gives.
  std::uint64_t t = s[1] << 17;
  s[2] ^= s[0];
  s[3] ^= s[1];
  s[1] ^= s[2];
  s[0] ^= s[3];
  s[2] ^= t;
  s[3] = Rotl(s[3], 45);
  return result;
}

int RandomSource::Range(int minInclusive, int maxExclusive) {
  if (maxExclusive <= minInclusive) return minInclusive;
  // Widened first because the span can exceed an int: INT_MIN to INT_MAX gives 2^32 - 1.
  std::uint64_t span = static_cast<std::uint64_t>(static_cast<std::int64_t>(maxExclusive) - minInclusive);
  // Rejection sampling keeps every value equally likely.
  std::uint64_t limit = UINT64_MAX - UINT64_MAX % span;
  std::uint64_t r;
  // For span 10, UINT64_MAX % 10 is 5, so the top six values are redrawn and the rest divide
  // evenly into tens.
  do {
    r = NextU64();
  } while (r >= limit);
  return static_cast<int>(minInclusive + static_cast<std::int64_t>(r % span));
}

float RandomSource::Value() {
  // 24 random bits over [0, 2^24], both ends reachable.
  std::uint64_t r = NextU64() % ((1u << 24) + 1);
  // Both operands are exact as floats, so r = 2^24 gives exactly 1.
  return static_cast<float>(r) / static_cast<float>(1u << 24);
}

float RandomSource::Range(float minInclusive, float maxInclusive) {
  return minInclusive + (maxInclusive - minInclusive) * Value();
}

Vector3 RandomSource::InsideUnitSphere() {
  while (true) {
    // Braces evaluate left to right, which fixes the draws as x, y, z. Points in the cube's
    // corners are retried, so a call uses a varying multiple of three draws.
    Vector3 p{Range(-1.0f, 1.0f), Range(-1.0f, 1.0f), Range(-1.0f, 1.0f)};
    if (p.sqrMagnitude() <= 1.0f) return p;
  }
}

Vector2 RandomSource::InsideUnitCircle() {
  while (true) {
    Vector2 p{Range(-1.0f, 1.0f), Range(-1.0f, 1.0f)};
    if (p.sqrMagnitude() <= 1.0f) return p;
  }
}

namespace Random {
// Restarts the rules' stream only; the decorations' stream keeps its position.
void InitState(std::uint64_t seed) {
  Runtime::Current().random().Seed(seed);
}
int Range(int minInclusive, int maxExclusive) {
  return Runtime::Current().random().Range(minInclusive, maxExclusive);
}
float Range(float minInclusive, float maxInclusive) {
  return Runtime::Current().random().Range(minInclusive, maxInclusive);
}
float value() {
  return Runtime::Current().random().Value();
}
Vector3 insideUnitSphere() {
  return Runtime::Current().random().InsideUnitSphere();
}
Vector2 insideUnitCircle() {
  return Runtime::Current().random().InsideUnitCircle();
}
}  // namespace Random

namespace DecorativeRandom {
int Range(int minInclusive, int maxExclusive) {
  return Runtime::Current().decorativeRandom().Range(minInclusive, maxExclusive);
}
// The argument types choose the overload: Range(0, 3) never returns 3, Range(0.0f, 3.0f) can.
float Range(float minInclusive, float maxInclusive) {
  return Runtime::Current().decorativeRandom().Range(minInclusive, maxInclusive);
}
Vector3 insideUnitSphere() {
  return Runtime::Current().decorativeRandom().InsideUnitSphere();
}
}  // namespace DecorativeRandom

}  // namespace engine
