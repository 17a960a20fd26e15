// The rules' own transcendentals against long double references: the largest error in float ulps over
// dense grids, and the special values of C's Annex F.
#include "engine/RuleMath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace rm = engine::rulemath;

namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kMax = std::numeric_limits<float>::max();
constexpr float kTiny = std::numeric_limits<float>::denorm_min();

// Error of got against the exact value, in ulps of the float nearest it.
double UlpError(float got, long double exact) {
  // A NaN reference accepts any NaN in return. A miss scores 1e9, far above kBudget, so a single
  // one fails the test.
  if (std::isnan(exact)) return std::isnan(got) ? 0 : 1e9;
  if (std::isinf(exact) || std::fabs(exact) > kMax) {
    const float nearest = static_cast<float>(exact);  // inf, or the largest float rounding below
    return got == nearest ? 0 : 1e9;
  }
  const float nearest = static_cast<float>(exact);
  const float a = std::fabs(nearest);
  // The unit is the gap above the nearest float: at 1 it is 2^-23, so an answer of 1 for an exact
  // 1 + 2^-25 scores 0.25. An angle such as atan2(kTiny, kMax), about 2^-277, rounds to zero, and
  // the smallest denormal serves as the unit.
  const float ulp = a == 0 ? kTiny : std::nextafter(a, kInf) - a;
  // Past kMax the next float is infinity, so ulp is infinite here and the division below would
  // score a wrong finite answer as zero. The largest float must be hit exactly.
  if (a >= kMax) return got == nearest ? 0 : 1e9;
  // The subtraction runs in long double to keep the part of the exact value that a float drops.
  // Done in float, a correctly rounded answer would show no error at all.
  return static_cast<double>(std::fabs(static_cast<long double>(got) - exact) / ulp);
}

struct Worst {
  double ulps = 0;
  float x = 0, y = 0;
};

// Floats from lo to hi in n steps, and every float near each of a few points.
std::vector<float> Grid(float lo, float hi, int n) {
  std::vector<float> out;
  out.reserve(n + 1);
  // Both ends belong to the grid, so n steps give n + 1 values. The counts used in these tests
  // stay below 2^24, where a float holds each integer exactly.
  for (int i = 0; i <= n; ++i) out.push_back(lo + (hi - lo) * static_cast<float>(i) / static_cast<float>(n));
  return out;
}
// Floats spread evenly over the exponents lo..hi (a grid in bits), both signs.
std::vector<float> LogGrid(int loExp, int hiExp, int perOctave) {
  std::vector<float> out;
  for (int e = loExp; e <= hiExp; ++e) {
    for (int i = 0; i < perOctave; ++i) {
      // Exponent e fills the range from 2^e up to, but not including, 2^(e+1). A hiExp of 127
      // therefore stays finite, while 128 would overflow to infinity. perOctave is a power of two
      // in these tests, which makes the fractions exact.
      const float v = std::ldexp(1.0f + static_cast<float>(i) / static_cast<float>(perOctave), e);
      out.push_back(v);
      out.push_back(-v);
    }
  }
  return out;
}

Worst Unary(const std::vector<float>& xs, float (*f)(float), long double (*ref)(long double)) {
  Worst w;
  for (float x : xs) {
    const double e = UlpError(f(x), ref(x));
    // The strict comparison keeps the first x among equal errors. A run without error leaves x at
    // 0.
    if (e > w.ulps) w = {e, x, 0};
  }
  return w;
}

std::string Describe(const Worst& w) {
  return "max " + std::to_string(w.ulps) + " ulp at x=" + std::to_string(w.x) + " y=" + std::to_string(w.y);
}

// Compares patterns, because == takes +0 and -0 (0x00000000 and 0x80000000) as equal and a NaN as
// unequal to itself. NaNs of differing payload or sign still match.
bool SameBits(float a, float b) {
  std::uint32_t ba, bb;
  std::memcpy(&ba, &a, 4);
  std::memcpy(&bb, &b, 4);
  return ba == bb || (std::isnan(a) && std::isnan(b));
}

// std::sin is overloaded, and the standard library does not promise that its functions' addresses
// can be taken. These plain wrappers pick the long double overload and give Unary a pointer of one
// exact type.
long double SinL(long double v) {
  return std::sin(v);
}
long double CosL(long double v) {
  return std::cos(v);
}
long double AsinL(long double v) {
  return std::asin(v);
}
long double AcosL(long double v) {
  return std::acos(v);
}
long double ExpL(long double v) {
  return std::exp(v);
}

// Half an ulp is the rounding itself; the budget allows the documented near-ties.
constexpr double kBudget = 0.5001;

}  // namespace

TEST(RuleMath, SinAndCosAreCorrectlyRoundedOverDenseGrids) {
  struct Case {
    const char* name;
    std::vector<float> xs;
  };
  const Case cases[] = {
      {"one turn, densely", Grid(-7.0f, 7.0f, 400000)},
      {"the game's angles in degrees as radians", Grid(-400.0f, 400.0f, 200000)},
      {"every octave from 2^-30 to 2^127", LogGrid(-30, 127, 1024)},
      {"around the Cody-Waite limit", Grid(0x1p19f - 4096, 0x1p19f + 4096, 16384)},
  };
  // The grids are judged one by one, so a failure names the range as well as the worst x in it.
  for (const Case& c : cases) {
    const Worst s = Unary(c.xs, rm::Sin, SinL);
    const Worst co = Unary(c.xs, rm::Cos, CosL);
    EXPECT_LE(s.ulps, kBudget) << "sin, " << c.name << ": " << Describe(s);
    EXPECT_LE(co.ulps, kBudget) << "cos, " << c.name << ": " << Describe(co);
  }
}

TEST(RuleMath, SinAndCosNearMultiplesOfHalfPi) {
  // The floats closest to k pi/2 lose most bits to the reduction: every float within 64 ulps of them.
  std::vector<float> xs;
  for (int k = -2000; k <= 2000; ++k) {
    // c starts at the float nearest k pi/2 and walks upward, 64 floats in all. For k = 1 it is
    // about 1.57079637, whose cosine is about -4.4e-8: what remains after nearly everything
    // cancels, so an imprecise reduction shows at once.
    float c = static_cast<float>(k * 1.5707963267948966);
    for (int i = 0; i < 64; ++i) {
      xs.push_back(c);
      c = std::nextafter(c, kInf);
    }
  }
  for (float big :
       {16367173.0f * 0x1p72f, 0x1p100f, 1e38f, kMax}) {  // huge arguments, beside their neighbours
    float v = big;
    // The walk goes towards zero because kMax has no finite float above it.
    for (int i = 0; i < 256; ++i, v = std::nextafter(v, 0.0f)) xs.push_back(v);
  }
  const Worst s = Unary(xs, rm::Sin, SinL);
  const Worst c = Unary(xs, rm::Cos, CosL);
  EXPECT_LE(s.ulps, kBudget) << "sin: " << Describe(s);
  EXPECT_LE(c.ulps, kBudget) << "cos: " << Describe(c);
}

TEST(RuleMath, SinCosGivesSinAndCos) {
  std::vector<float> xs = Grid(-20.0f, 20.0f, 20000);
  for (float v : LogGrid(-30, 127, 16)) xs.push_back(v);
  for (float v : {0.0f, -0.0f, kInf, -kInf, kNaN}) xs.push_back(v);
  for (float v : xs) {
    float s = 0, c = 0;
    rm::SinCos(v, s, c);
    // SameBits lets the NaN results of infinite arguments match and still tells sin(-0) = -0 from
    // +0.
    EXPECT_TRUE(SameBits(s, rm::Sin(v)) && SameBits(c, rm::Cos(v))) << v;
  }
}

TEST(RuleMath, Atan2IsCorrectlyRoundedOverAGridOfPoints) {
  Worst w;
  // Step 600 of 1200 gives exactly -3 + 3 = 0, so the grid holds both coordinate axes and the
  // origin as well as points off them.
  const std::vector<float> axis = Grid(-3.0f, 3.0f, 1200);
  const std::vector<float> spread = LogGrid(-40, 40, 8);
  for (const std::vector<float>* g : {&axis, &spread}) {
    for (float y : *g) {
      for (float x : *g) {
        const double e =
            UlpError(rm::Atan2(y, x), std::atan2(static_cast<long double>(y), static_cast<long double>(x)));
        // Worst names its fields after the coordinates: x is the second argument of Atan2 and y
        // the first.
        if (e > w.ulps) w = {e, x, y};
      }
    }
  }
  // Extreme ratios: a ratio beyond the float range still has an angle.
  for (float y : {kTiny, 1e-38f, 1.0f, kMax})
    for (float x : {kTiny, -kTiny, 1e-38f, -1.0f, kMax, -kMax}) {
      // kMax / kTiny is about 2^277, far over the float range, yet the angle is just pi/2. An
      // Atan2 that formed the ratio in float would lose such points to infinity or zero.
      const double e =
          UlpError(rm::Atan2(y, x), std::atan2(static_cast<long double>(y), static_cast<long double>(x)));
      if (e > w.ulps) w = {e, x, y};
    }
  EXPECT_LE(w.ulps, kBudget) << Describe(w);
}

TEST(RuleMath, AsinAcosExpArePrecise) {
  struct Case {
    const char* name;
    float (*f)(float);
    long double (*ref)(long double);
    std::vector<float> xs;
  };
  std::vector<float> unit = Grid(-1.0f, 1.0f, 400000);
  // i shares the declaration of v and so is a float too; it counts to 512 exactly. The slope of
  // asin and acos grows without bound towards 1 and -1, which is why the floats there are taken
  // one by one.
  for (float v = 1.0f, i = 0; i < 512; ++i, v = std::nextafter(v, 0.0f)) {  // the steep ends
    unit.push_back(v);
    unit.push_back(-v);
  }
  // A top exponent of -1 keeps the values below 1 and inside the domain of asin and acos.
  const std::vector<float> small = LogGrid(-126, -1, 512);
  // The exp grid runs past both ends of the float range: exp(-104) is about 6.8e-46, under half of
  // kTiny, and rounds to 0, while exp(89) is about 4.5e38 and overflows. The denormal results lie
  // in between.
  const Case cases[] = {
      {"asin", rm::Asin, AsinL, unit},
      {"asin, small", rm::Asin, AsinL, small},
      {"acos", rm::Acos, AcosL, unit},
      {"acos, small", rm::Acos, AcosL, small},
      {"exp", rm::Exp, ExpL, Grid(-104.0f, 89.0f, 400000)},
      {"exp, small", rm::Exp, ExpL, LogGrid(-40, 6, 512)},
  };
  for (const Case& c : cases) {
    const Worst w = Unary(c.xs, c.f, c.ref);
    EXPECT_LE(w.ulps, kBudget) << c.name << ": " << Describe(w);
  }
}

TEST(RuleMath, PowIsPreciseAndExactOnExactPowers) {
  Worst w;
  const std::vector<float> bases = LogGrid(-20, 20, 64);
  // The step is 0.05, so every twentieth exponent is a whole number. For the others a negative
  // base must give NaN, which UlpError accepts when the reference is NaN too. Results stay between
  // 2^-126 and 2^126, clear of overflow and denormals.
  const std::vector<float> exponents = Grid(-6.0f, 6.0f, 240);
  for (float x : bases) {
    for (float y : exponents) {
      const double e =
          UlpError(rm::Pow(x, y), std::pow(static_cast<long double>(x), static_cast<long double>(y)));
      if (e > w.ulps) w = {e, x, y};
    }
  }
  EXPECT_LE(w.ulps, kBudget) << Describe(w);
  // Powers whose value is a float come out exactly.
  EXPECT_EQ(rm::Pow(2.0f, 10.0f), 1024.0f);
  EXPECT_EQ(rm::Pow(-3.0f, 3.0f), -27.0f);
  // 1/100 has no exact float, so this line asks for the float nearest to it.
  EXPECT_EQ(rm::Pow(10.0f, -2.0f), 0.01f);
  EXPECT_EQ(rm::Pow(2.0f, -149.0f), kTiny);
  // The exact value is 2^-74.5, which is no float. IEEE 754 rounds a square root correctly, so
  // std::sqrt can serve as the reference.
  EXPECT_EQ(rm::Pow(kTiny, 0.5f), std::sqrt(kTiny));
  EXPECT_EQ(rm::Pow(16.0f, 0.25f), 2.0f);
}

TEST(RuleMath, SpecialValuesFollowTheCLibraryRules) {
  struct Case {
    const char* what;
    float got, want;
  };
  // Dividing by 2 and 4 changes only the exponent, so half and quarter are as close to their true
  // values as pi is.
  const float pi = 3.14159265358979f, half = pi / 2, quarter = pi / 4;
  // Some rows follow from float format. Floats as large as 1e30 are all even whole numbers, so
  // pow(-2, 1e30) is +inf, while the odd exponent 39 keeps the sign of -10. Squares of 1e-30 would
  // vanish in float, so hypot(1e-30, 1e-30) catches an implementation that squares without
  // widening or scaling.
  const Case cases[] = {
      {"sin(+0)", rm::Sin(0.0f), 0.0f},
      {"sin(-0)", rm::Sin(-0.0f), -0.0f},
      {"sin(inf)", rm::Sin(kInf), kNaN},
      {"sin(-inf)", rm::Sin(-kInf), kNaN},
      {"sin(nan)", rm::Sin(kNaN), kNaN},
      {"sin(denormal)", rm::Sin(kTiny), kTiny},
      {"cos(-0)", rm::Cos(-0.0f), 1.0f},
      {"cos(inf)", rm::Cos(kInf), kNaN},
      {"cos(nan)", rm::Cos(kNaN), kNaN},
      {"atan2(+0, +0)", rm::Atan2(0.0f, 0.0f), 0.0f},
      {"atan2(-0, +0)", rm::Atan2(-0.0f, 0.0f), -0.0f},
      {"atan2(+0, -0)", rm::Atan2(0.0f, -0.0f), pi},
      {"atan2(-0, -0)", rm::Atan2(-0.0f, -0.0f), -pi},
      {"atan2(+0, -1)", rm::Atan2(0.0f, -1.0f), pi},
      {"atan2(-0, -1)", rm::Atan2(-0.0f, -1.0f), -pi},
      {"atan2(1, 0)", rm::Atan2(1.0f, 0.0f), half},
      {"atan2(-1, -0)", rm::Atan2(-1.0f, -0.0f), -half},
      {"atan2(inf, inf)", rm::Atan2(kInf, kInf), quarter},
      {"atan2(-inf, -inf)", rm::Atan2(-kInf, -kInf), -3 * quarter},
      {"atan2(inf, 5)", rm::Atan2(kInf, 5.0f), half},
      {"atan2(5, inf)", rm::Atan2(5.0f, kInf), 0.0f},
      {"atan2(-5, inf)", rm::Atan2(-5.0f, kInf), -0.0f},
      {"atan2(5, -inf)", rm::Atan2(5.0f, -kInf), pi},
      {"atan2(nan, 1)", rm::Atan2(kNaN, 1.0f), kNaN},
      {"atan2(1, nan)", rm::Atan2(1.0f, kNaN), kNaN},
      {"asin(-0)", rm::Asin(-0.0f), -0.0f},
      {"asin(1)", rm::Asin(1.0f), half},
      {"asin(1.5)", rm::Asin(1.5f), kNaN},
      {"acos(1)", rm::Acos(1.0f), 0.0f},
      {"acos(-1)", rm::Acos(-1.0f), pi},
      {"acos(-inf)", rm::Acos(-kInf), kNaN},
      {"exp(0)", rm::Exp(0.0f), 1.0f},
      {"exp(-0)", rm::Exp(-0.0f), 1.0f},
      {"exp(inf)", rm::Exp(kInf), kInf},
      {"exp(-inf)", rm::Exp(-kInf), 0.0f},
      {"exp(89)", rm::Exp(89.0f), kInf},
      {"exp(-200)", rm::Exp(-200.0f), 0.0f},
      {"exp(nan)", rm::Exp(kNaN), kNaN},
      {"pow(nan, 0)", rm::Pow(kNaN, 0.0f), 1.0f},
      {"pow(1, nan)", rm::Pow(1.0f, kNaN), 1.0f},
      {"pow(2, nan)", rm::Pow(2.0f, kNaN), kNaN},
      {"pow(-1, inf)", rm::Pow(-1.0f, kInf), 1.0f},
      {"pow(0.5, inf)", rm::Pow(0.5f, kInf), 0.0f},
      {"pow(0.5, -inf)", rm::Pow(0.5f, -kInf), kInf},
      {"pow(2, inf)", rm::Pow(2.0f, kInf), kInf},
      {"pow(2, -inf)", rm::Pow(2.0f, -kInf), 0.0f},
      {"pow(-0, -3)", rm::Pow(-0.0f, -3.0f), -kInf},
      {"pow(-0, -2)", rm::Pow(-0.0f, -2.0f), kInf},
      {"pow(-0, 3)", rm::Pow(-0.0f, 3.0f), -0.0f},
      {"pow(-0, 0.5)", rm::Pow(-0.0f, 0.5f), 0.0f},
      {"pow(-inf, 3)", rm::Pow(-kInf, 3.0f), -kInf},
      {"pow(-inf, -3)", rm::Pow(-kInf, -3.0f), -0.0f},
      {"pow(-inf, 2)", rm::Pow(-kInf, 2.0f), kInf},
      {"pow(inf, -1)", rm::Pow(kInf, -1.0f), 0.0f},
      {"pow(-2, 0.5)", rm::Pow(-2.0f, 0.5f), kNaN},
      {"pow(-2, 1e30)", rm::Pow(-2.0f, 1e30f), kInf},
      {"pow(10, 39)", rm::Pow(10.0f, 39.0f), kInf},
      {"pow(-10, 39)", rm::Pow(-10.0f, 39.0f), -kInf},
      {"pow(10, -50)", rm::Pow(10.0f, -50.0f), 0.0f},
      {"hypot(3, 4)", rm::Hypot(3.0f, 4.0f), 5.0f},
      {"hypot(max, max)", rm::Hypot(kMax, kMax), kInf},
      {"hypot(nan, inf)", rm::Hypot(kNaN, kInf), kInf},
      {"hypot(nan, 1)", rm::Hypot(kNaN, 1.0f), kNaN},
      {"hypot(1e-30, 1e-30)", rm::Hypot(1e-30f, 1e-30f), 1.41421356e-30f},
  };
  // EXPECT_EQ would fail every NaN row and let +0 pass where -0 is wanted.
  for (const Case& c : cases)
    EXPECT_TRUE(SameBits(c.got, c.want)) << c.what << " = " << c.got << ", want " << c.want;
}

TEST(RuleMath, SinAndCosOfHugeArgumentsKeepPythagoras) {
  // Reduced exactly, a huge argument's sine and cosine still lie on the unit circle and match the
  // long double reference to the bit in the great majority of cases.
  int same = 0, total = 0;
  for (float v : LogGrid(20, 127, 64)) {
    const float s = rm::Sin(v), c = rm::Cos(v);
    // This identity holds for any angle on which the two functions agree, even a wrong one. The
    // comparison with the reference below is what checks the angle itself.
    EXPECT_NEAR(static_cast<double>(s) * s + static_cast<double>(c) * c, 1.0, 1e-6) << v;
    same += s == static_cast<float>(std::sin(static_cast<long double>(v)));
    ++total;
  }
  // Every one of the 13824 sines must match; a single difference fails the test.
  EXPECT_EQ(same, total);
}
