#pragma once
/// The transcendental functions of everything that decides a game: positions, rotations, collisions,
/// timing and score. They are our own code, built from IEEE-exact operations only (+ - * /, sqrt, floor,
/// conversions), so the desktop build and the web build compute the same bits, where the two C libraries'
/// sinf, atan2f, expf ... differ in the last bit now and then. Drawing, sound and UI animation may keep
/// using <cmath>; tests/tree/RuleMathCallTest.cpp fails on a rules file that calls it for these.
///
/// Accuracy: each function evaluates in double with a relative error below 2^-44 (sin, cos; the others
/// below 2^-49) and rounds once to float, so the result is the float nearest the exact value (correctly
/// rounded) except where the exact value lies within 2^-20 float ulps of a half-way point; the grids of
/// tests/engine/RuleMathTest.cpp find at most 0.5001 ulp. Special values follow C's Annex F: NaN in, NaN out;
/// sin and cos of ±inf are NaN; sin(±0) = ±0; atan2 of zeros and infinities gives the signed multiples
/// of pi/4; sin and cos reduce every finite argument exactly, however large.
///
/// The build compiles the rules with -ffp-contract=off and without -ffast-math (CMakeLists.txt), so no
/// compiler fuses or reorders these operations either.
namespace engine::rulemath {

/// Sine of r radians.
float Sin(float r);
/// Cosine of r radians.
float Cos(float r);
/// Sine and cosine of r radians together (one reduction), the same values as Sin and Cos.
void SinCos(float r, float& sine, float& cosine);
/// Angle of the point (x, y) in radians, in [-pi, pi].
float Atan2(float y, float x);
/// Arc sine in radians, in [-pi/2, pi/2]; NaN outside [-1, 1].
float Asin(float v);
/// Arc cosine in radians, in [0, pi]; NaN outside [-1, 1].
float Acos(float v);
/// e to the power v.
float Exp(float v);
/// x to the power y, with C's pow rules for zeros, infinities and negative bases.
float Pow(float x, float y);
/// Length of (x, y) without intermediate overflow.
float Hypot(float x, float y);

}  // namespace engine::rulemath
