// Design note.
// Every function takes floats and works in double: a float's product, quotient and square root are
// exact or rounded once there, so an error budget of a few double ulps leaves the final rounding to
// float correct for all but a vanishing set of arguments (see RuleMath.h). Nothing here calls the C
// library's transcendentals; floor, sqrt and ldexp are exact operations in every IEEE library.
//
// sin, cos: the argument is reduced to r in [-pi/4, pi/4] and a quadrant. Below 2^19 a three-part
// Cody-Waite reduction (k * C1 and k * C2 are exact, C1 + C2 + C3 is pi/2 to 119 bits); above, the
// float's 24-bit mantissa is multiplied by a 128-bit window of the bits of 2/pi (Payne-Hanek), which
// keeps the bits that survive the cancellation for every float up to 2^128. The kernels are the Taylor
// series to r^13 and r^14, whose remainders at pi/4 are below 2^-44 and 2^-49 of the result.
// atan2: the smaller of |y| and |x| over the larger (in double's range for any two floats) is t in [0, 1],
// and atan(t) = atan(c) + atan((t - c) / (1 + t c)) with c the nearest of 0, 1/8 ... 1 leaves |u| <= 1/16
// for the series to u^15; atan(y/x) = pi/2 - atan(x/y) covers the rest.
// exp: Cody-Waite with ln 2 in two parts, the Taylor series to r^14 on |r| <= ln2/2, then a scaling by 2^k.
// pow: exp(y log|x|) in double; log from log(2^e m) = e ln2 + 2 atanh((m-1)/(m+1)), m in [sqrt(1/2), sqrt2).
#include "engine/RuleMath.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

namespace engine::rulemath {
namespace {

constexpr double kPi = 0x1.921fb54442d18p+1;
constexpr double kPiOver2 = 0x1.921fb54442d18p+0;
constexpr double kPiOver4 = 0x1.921fb54442d18p-1;
constexpr double kTwoOverPi = 0x1.45f306dc9c883p-1;
// pi/2 = kC1 + kC2 + kC3: kC1 and kC2 have 33 significant bits, so k * kC1 and k * kC2 are exact for k <
// 2^20.
constexpr double kC1 = 0x1.921fb54400000p+0;
constexpr double kC2 = 0x1.0b4611a600000p-34;
constexpr double kC3 = 0x1.3198a2e037073p-69;
constexpr float kCodyWaiteLimit = 0x1p19f;
// pi/2 * 2^-126: turns the 126-bit fraction of a quadrant into radians.
constexpr double kPiOver2Scaled = 0x1.921fb54442d18p-126;
// The bits of 2/pi after the binary point, 32 a word, behind one zero word (the reduction's window may
// start up to four bits before the point).
constexpr std::uint32_t kTwoOverPiBits[] = {0x00000000, 0xA2F9836E, 0x4E441529, 0xFC2757D1,
                                            0xF534DDC0, 0xDB629599, 0x3C439041, 0xFE5163AB,
                                            0xDEBBC561, 0xB7246E3A, 0x424DD2E0};
// ln 2 = kLn2Hi + kLn2Lo: kLn2Hi has 44 significant bits, so k * kLn2Hi is exact for |k| < 2^9.
constexpr double kLn2Hi = 0x1.62e42fefa3800p-1;
constexpr double kLn2Lo = 0x1.ef35793c76730p-45;
constexpr double kInvLn2 = 0x1.71547652b82fep+0;
constexpr double kSqrt2 = 0x1.6a09e667f3bcdp+0;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr double kFloatMax = std::numeric_limits<float>::max();

std::uint32_t Bits(float v) {
  std::uint32_t b;
  std::memcpy(&b, &v, sizeof b);
  return b;
}

// A double result as float; beyond the float range it is the infinity of its sign (the plain conversion
// is undefined there).
float ToFloat(double v) {
  if (v > kFloatMax) return kInf;
  if (v < -kFloatMax) return -kInf;
  return static_cast<float>(v);
}

// sin(r) and cos(r) for |r| <= pi/4 (plus a rounding): the Taylor coefficients (-1)^n / (2n+1)! and
// (-1)^n / (2n)!, each one correctly rounded division of exact integers.
double SinKernel(double r) {
  const double r2 = r * r;
  const double p =
      -1.0 / 6 +
      r2 * (1.0 / 120 +
            r2 * (-1.0 / 5040 + r2 * (1.0 / 362880 + r2 * (-1.0 / 39916800 + r2 * (1.0 / 6227020800.0)))));
  return r + r * r2 * p;
}
double CosKernel(double r) {
  const double r2 = r * r;
  const double p =
      1.0 / 24 +
      r2 * (-1.0 / 720 + r2 * (1.0 / 40320 +
                               r2 * (-1.0 / 3628800 + r2 * (1.0 / 479001600 + r2 * (-1.0 / 87178291200.0)))));
  return 1.0 - 0.5 * r2 + r2 * r2 * p;
}

struct Reduced {
  double r;    // in [-pi/4, pi/4]
  unsigned q;  // quadrant: the argument is r + q pi/2 modulo 2 pi
};

// Payne-Hanek reduction of a finite float with |v| >= 2^19.
Reduced ReduceLarge(float v) {
  const std::uint32_t bits = Bits(v);
  const int exponent = static_cast<int>((bits >> 23) & 0xFF) - 127;
  const std::uint64_t mantissa = (bits & 0x7FFFFF) | 0x800000;  // |v| = mantissa * 2^(exponent - 23)
  // Bit i of 2/pi (i = 1 is the first after the point) adds mantissa * 2^(exponent - 23 - i) quadrants:
  // a whole number of turns for i <= exponent - 25, so the window starts at i = exponent - 24. With the
  // zero word in front, bit i sits at stream position i + 31.
  const int start = exponent - 24 + 31;
  const int word = start / 32, shift = start % 32;
  std::uint32_t window[4];
  for (int j = 0; j < 4; ++j) {
    const std::uint32_t hi = kTwoOverPiBits[word + j];
    const std::uint32_t lo = kTwoOverPiBits[word + j + 1];
    window[j] = shift == 0 ? hi : (hi << shift) | (lo >> (32 - shift));
  }
  // product = mantissa * window modulo 2^128: the quadrants times 2^126.
  std::uint32_t product[4];
  std::uint64_t carry = 0;
  for (int j = 3; j >= 0; --j) {
    const std::uint64_t t = mantissa * window[j] + carry;
    product[j] = static_cast<std::uint32_t>(t);
    carry = t >> 32;
  }
  std::uint64_t hi = (std::uint64_t{product[0]} << 32) | product[1];
  std::uint64_t lo = (std::uint64_t{product[2]} << 32) | product[3];
  unsigned q = static_cast<unsigned>(hi >> 62);
  hi &= (std::uint64_t{1} << 62) - 1;  // the fraction of a quadrant, 126 bits
  double sign = 1.0;
  if (hi >> 61) {  // half a quadrant or more: round to the next one and take the negative rest
    q = (q + 1) & 3;
    sign = -1.0;
    hi = ~hi;
    lo = ~lo;
    if (++lo == 0) ++hi;
    hi &= (std::uint64_t{1} << 62) - 1;
  }
  const double fraction = static_cast<double>(hi) * 0x1p64 + static_cast<double>(lo);
  Reduced out{sign * fraction * kPiOver2Scaled, q};
  if (bits >> 31) {  // sin and cos of -v: the negated rest, the opposite quadrant
    out.r = -out.r;
    out.q = (4 - out.q) & 3;
  }
  return out;
}

Reduced Reduce(float v) {
  if (std::fabs(v) <= static_cast<float>(kPiOver4)) return {v, 0};
  if (std::fabs(v) >= kCodyWaiteLimit) return ReduceLarge(v);
  const double x = v;
  const double k = std::floor(x * kTwoOverPi + 0.5);
  const double r = ((x - k * kC1) - k * kC2) - k * kC3;
  return {r, static_cast<unsigned>(static_cast<std::int64_t>(k) & 3)};
}

// atan(k/8) for k = 0 ... 8, to double precision.
constexpr double kAtanOfEighths[] = {0.0,
                                     0x1.fd5ba9aac2f6ep-4,
                                     0x1.f5b75f92c80ddp-3,
                                     0x1.6f61941e4def1p-2,
                                     0x1.dac670561bb4fp-2,
                                     0x1.1e00babdefeb4p-1,
                                     0x1.4978fa3269ee1p-1,
                                     0x1.700a7c5784634p-1,
                                     0x1.921fb54442d18p-1};

// atan(t) for 0 <= t <= 1: atan(t) = atan(c) + atan((t - c) / (1 + t c)) with c the nearest eighth,
// which leaves |u| <= 1/16 for the series to u^15 (remainder below 2^-68). t - c is exact.
double AtanUnit(double t) {
  const int k = static_cast<int>(t * 8.0 + 0.5);
  const double c = k * 0.125;
  const double u = (t - c) / (1.0 + t * c);
  const double u2 = u * u;
  const double p =
      -1.0 / 3 +
      u2 * (1.0 / 5 +
            u2 * (-1.0 / 7 + u2 * (1.0 / 9 + u2 * (-1.0 / 11 + u2 * (1.0 / 13 + u2 * (-1.0 / 15))))));
  return kAtanOfEighths[k] + (u + u * u2 * p);
}

// atan(a / b) for a, b >= 0, not both zero: one division, the smaller over the larger.
double AtanRatio(double a, double b) {
  if (a <= b) return AtanUnit(a / b);
  return kPiOver2 - AtanUnit(b / a);
}

// atan2 in double of two finite non-negative-or-signed values, x or y nonzero.
double Atan2Finite(double y, double x) {
  double a = AtanRatio(std::fabs(y), std::fabs(x));
  if (x < 0) a = kPi - a;
  return std::signbit(y) ? -a : a;
}

// e^z for |z| <= 104 (double argument).
double ExpDouble(double z) {
  const double k = std::floor(z * kInvLn2 + 0.5);
  const double r = (z - k * kLn2Hi) - k * kLn2Lo;
  const double p =
      1.0 +
      r * (1.0 + r * (1.0 / 2 +
                      r * (1.0 / 6 +
                           r * (1.0 / 24 +
                                r * (1.0 / 120 +
                                     r * (1.0 / 720 +
                                          r * (1.0 / 5040 +
                                               r * (1.0 / 40320 +
                                                    r * (1.0 / 362880 +
                                                         r * (1.0 / 3628800 +
                                                              r * (1.0 / 39916800 +
                                                                   r * (1.0 / 479001600 +
                                                                        r * (1.0 / 6227020800.0)))))))))))));
  return std::ldexp(p, static_cast<int>(k));
}

// log(v) for a finite float v > 0.
double LogPositive(float v) {
  std::uint32_t bits = Bits(v);
  int e = static_cast<int>(bits >> 23) - 127;
  if ((bits >> 23) == 0) {  // subnormal: its bits as an integer times 2^-149
    const double d = static_cast<double>(bits);
    int de = 0;
    const double m = std::frexp(d, &de);  // d = m 2^de, m in [0.5, 1)
    return LogPositive(static_cast<float>(m * 2.0)) + (de - 1 - 149) * kLn2Hi + (de - 1 - 149) * kLn2Lo;
  }
  double m = 1.0 + static_cast<double>(bits & 0x7FFFFF) * 0x1p-23;
  if (m > kSqrt2) {
    m *= 0.5;
    ++e;
  }
  const double s = (m - 1.0) / (m + 1.0);
  const double s2 = s * s;
  // 2 atanh(s) = 2 (s + s^3/3 + s^5/5 ...), to s^23.
  const double p =
      1.0 / 3 +
      s2 * (1.0 / 5 +
            s2 * (1.0 / 7 +
                  s2 * (1.0 / 9 +
                        s2 * (1.0 / 11 +
                              s2 * (1.0 / 13 +
                                    s2 * (1.0 / 15 +
                                          s2 * (1.0 / 17 +
                                                s2 * (1.0 / 19 + s2 * (1.0 / 21 + s2 * (1.0 / 23))))))))));
  const double logM = 2.0 * (s + s * s2 * p);
  return e * kLn2Hi + (e * kLn2Lo + logM);
}

bool IsInteger(float v) {
  return std::floor(v) == v;
}
bool IsOddInteger(float v) {
  // Floats of 2^24 and more are even; below, the integer fits an int64.
  return IsInteger(v) && std::fabs(v) < 0x1p24f && (static_cast<std::int64_t>(v) & 1) != 0;
}

}  // namespace

float Sin(float v) {
  if (!std::isfinite(v)) return kNaN;
  if (v == 0) return v;  // keeps the zero's sign, which the kernel's sum would not
  const Reduced red = Reduce(v);
  switch (red.q) {
    case 0:
      return static_cast<float>(SinKernel(red.r));
    case 1:
      return static_cast<float>(CosKernel(red.r));
    case 2:
      return static_cast<float>(-SinKernel(red.r));
    default:
      return static_cast<float>(-CosKernel(red.r));
  }
}

float Cos(float v) {
  if (!std::isfinite(v)) return kNaN;
  if (v == 0) return 1.0f;
  const Reduced red = Reduce(v);
  switch (red.q) {
    case 0:
      return static_cast<float>(CosKernel(red.r));
    case 1:
      return static_cast<float>(-SinKernel(red.r));
    case 2:
      return static_cast<float>(-CosKernel(red.r));
    default:
      return static_cast<float>(SinKernel(red.r));
  }
}

void SinCos(float v, float& sine, float& cosine) {
  if (!std::isfinite(v)) {
    sine = cosine = kNaN;
    return;
  }
  if (v == 0) {
    sine = v;
    cosine = 1.0f;
    return;
  }
  const Reduced red = Reduce(v);
  const double s = SinKernel(red.r), c = CosKernel(red.r);
  switch (red.q) {
    case 0:
      sine = static_cast<float>(s), cosine = static_cast<float>(c);
      break;
    case 1:
      sine = static_cast<float>(c), cosine = static_cast<float>(-s);
      break;
    case 2:
      sine = static_cast<float>(-s), cosine = static_cast<float>(-c);
      break;
    default:
      sine = static_cast<float>(-c), cosine = static_cast<float>(s);
      break;
  }
}

float Atan2(float y, float x) {
  if (std::isnan(x) || std::isnan(y)) return kNaN;
  if (std::isinf(y)) {
    const double a = std::isinf(x) ? (x > 0 ? kPiOver4 : 3 * kPiOver4) : kPiOver2;
    return static_cast<float>(std::signbit(y) ? -a : a);
  }
  if (std::isinf(x)) {
    const float a = x > 0 ? 0.0f : static_cast<float>(kPi);
    return std::signbit(y) ? -a : a;
  }
  if (y == 0) {  // the signs of the zeros choose the half turn
    const float a = std::signbit(x) ? static_cast<float>(kPi) : 0.0f;
    return std::signbit(y) ? -a : a;
  }
  return static_cast<float>(Atan2Finite(y, x));
}

float Asin(float v) {
  if (std::isnan(v) || std::fabs(v) > 1.0f) return kNaN;
  if (v == 0) return v;
  const double a = std::fabs(static_cast<double>(v));
  const double c = std::sqrt((1.0 - a) * (1.0 + a));
  const double r = AtanRatio(a, c);
  return static_cast<float>(v < 0 ? -r : r);
}

float Acos(float v) {
  if (std::isnan(v) || std::fabs(v) > 1.0f) return kNaN;
  const double x = v;
  const double s = std::sqrt((1.0 - x) * (1.0 + x));
  if (s == 0) return x > 0 ? 0.0f : static_cast<float>(kPi);
  return static_cast<float>(Atan2Finite(s, x));
}

float Exp(float v) {
  if (std::isnan(v)) return v;
  if (v > 89.0f) return kInf;    // e^88.73 is past the largest float
  if (v < -104.0f) return 0.0f;  // e^-103.98 is below half the smallest one
  return ToFloat(ExpDouble(v));
}

float Pow(float x, float y) {
  if (y == 0 || x == 1.0f) return 1.0f;
  if (std::isnan(x) || std::isnan(y)) return kNaN;
  const float ax = std::fabs(x);
  if (std::isinf(y)) {
    if (ax == 1.0f) return 1.0f;
    return (ax < 1.0f) == (y < 0) ? kInf : 0.0f;
  }
  const bool odd = IsOddInteger(y);
  if (x == 0 || std::isinf(x)) {
    // A zero or an infinite base: its magnitude to the power is 0 or inf; an odd power keeps its sign.
    const float magnitude = (x == 0) == (y < 0) ? kInf : 0.0f;
    return odd && std::signbit(x) ? -magnitude : magnitude;
  }
  if (x < 0 && !IsInteger(y)) return kNaN;
  const double z = static_cast<double>(y) * LogPositive(ax);
  double r;
  if (z > 89.0)
    r = std::numeric_limits<double>::infinity();
  else if (z < -104.0)
    r = 0.0;
  else
    r = ExpDouble(z);
  const float magnitude = ToFloat(r);
  return x < 0 && odd ? -magnitude : magnitude;
}

float Hypot(float x, float y) {
  if (std::isinf(x) || std::isinf(y)) return kInf;
  if (std::isnan(x) || std::isnan(y)) return kNaN;
  const double dx = x, dy = y;
  return ToFloat(std::sqrt(dx * dx + dy * dy));
}

}  // namespace engine::rulemath
