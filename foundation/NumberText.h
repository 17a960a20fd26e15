#pragma once
/// The text of a number wherever the game shows or logs one (timer labels, log messages, debug lines).
///
/// Whole numbers read as whole numbers, never in exponent form: 5 is "5", 1000000 is "1000000" and
/// -0 is "0". Other values take the fewest digits that read back as the same value ("0.1", "2.5"),
/// with the C++ global locale's decimal point. Not-a-number and infinities read "NaN", "Infinity" and
/// "-Infinity".
#include <string>

namespace rg {

std::string FloatText(float value);
std::string FloatText(double value);

}  // namespace rg
