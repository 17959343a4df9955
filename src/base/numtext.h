// Number <-> text conventions shared by the whole tool.
//
// Reading follows the unchecked C-locale conversions the tool has always used:
// text that does not convert counts as 0. Writing uses the general notation
// with 6 significant digits, as printf's %g does, except that a value that is
// not a number is always written "nan" (never "-nan").
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Base-10 integer with optional sign; surrounding blanks are ignored.
// Anything else, or a value outside the 32-bit range, gives 0.
int32_t toInt(std::string_view text);
// The same conversion, telling whether the text converts at all.
bool parseInt(std::string_view text, int32_t& value);

// Decimal real with optional sign and exponent, or the words "nan", "inf"
// and "infinity" in any letter case with an optional sign; surrounding blanks
// are ignored. Anything else, or a value outside the double range, gives 0.0.
double toDouble(std::string_view text);
// The same conversion, telling whether the text converts at all.
bool parseDouble(std::string_view text, double& value);

// A base-pair position: a whole number in 0..2147483647, also when written
// in decimal or exponent form (51058450.0, 5.105845e7, 1e+05); optional sign
// and surrounding blanks. False for anything else (12.5, -500, 3000000000).
bool parsePosition(std::string_view text, int32_t& value);

// Whether toDouble converts the text (rather than falling back to 0.0).
bool isNumberText(std::string_view text);

// %g with 6 significant digits; "nan", "inf", "-inf".
std::string formatReal(double x);
void appendReal(std::string& out, double x);
void appendInt(std::string& out, int64_t v);
