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

// Decimal real with optional sign and exponent, or "nan", "inf", "+inf",
// "-inf"; surrounding blanks are ignored. Anything else, or a value outside
// the double range, gives 0.0.
double toDouble(std::string_view text);

// Whether toDouble converts the text (rather than falling back to 0.0).
bool isNumberText(std::string_view text);

// %g with 6 significant digits; "nan", "inf", "-inf".
std::string formatReal(double x);
void appendReal(std::string& out, double x);
void appendInt(std::string& out, int64_t v);
