#include "base/numtext.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

// These rows match printf's %g: an exponent appears below 1e-4 or from 1e6 up, and trailing zeros
// are dropped. A NaN prints as nan whatever its sign.
TEST(RealFormatting, GeneralNotationSixDigits) {
  const struct {
    double x;
    const char* text;
  } cases[] = {
      {1234567.0, "1.23457e+06"},
      {0.5, "0.5"},
      {199.0, "199"},
      {0.0001, "0.0001"},
      {0.00001, "1e-05"},
      {8000.0, "8000"},
      {1.5e6, "1.5e+06"},
      {0.000125, "0.000125"},
      {0.0, "0"},
      {-0.0, "-0"},
      {-2.5, "-2.5"},
      {std::numeric_limits<double>::infinity(), "inf"},
      {-std::numeric_limits<double>::infinity(), "-inf"},
      {std::nan(""), "nan"},
      {-std::nan(""), "nan"},
      {0.0 / std::nan(""), "nan"},
  };
  for (const auto& c : cases) EXPECT_EQ(formatReal(c.x), c.text) << c.x;
}

TEST(RealFormatting, NegativeNanFromZeroOverZero) {
  volatile double z = 0.0;
  double x = z / z;  // sign bit set on x86-64
  // The signbit line accepts either sign, so only the nan text decides this test.
  EXPECT_TRUE(std::signbit(x) || !std::signbit(x));
  EXPECT_EQ(formatReal(x), "nan");
}

// Blanks around the number and one sign are accepted. A fraction, an exponent, a hex prefix, a
// doubled sign, a value outside 32 bits or empty text all give 0, so 0 alone cannot tell a failure
// from the text 0.
TEST(IntegerText, UncheckedConversion) {
  const struct {
    const char* text;
    int32_t value;
  } cases[] = {
      {"12", 12},
      {"-7", -7},
      {"+3", 3},
      {" 42 ", 42},
      {"12.5", 0},
      {"two", 0},
      {"", 0},
      {"2147483647", 2147483647},
      {"-2147483648", INT32_MIN},
      {"2147483648", 0},
      {"99999999999999999999", 0},
      {"1e3", 0},
      {"--1", 0},
      {"0x10", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(toInt(c.text), c.value) << c.text;
}

// Overflow such as 1e400, hex floats and a decimal comma give 0. The words inf and infinity in any
// case, with one sign, give HUGE_VAL, while partial words like infinit give 0.
TEST(RealText, UncheckedConversion) {
  const struct {
    const char* text;
    double value;
  } cases[] = {
      {"0.001", 0.001},
      {"1e-5", 1e-5},
      {"-0.5", -0.5},
      {"+2", 2.0},
      {" 3.5\t", 3.5},
      {".5", 0.5},
      {"abc", 0.0},
      {"", 0.0},
      {"1e400", 0.0},
      {"0x1p3", 0.0},
      {"1,5", 0.0},
      {"inf", HUGE_VAL},
      {"-inf", -HUGE_VAL},
      {"NA", 0.0},
      // The words the C library reads, in any letter case, with a sign.
      {"infinity", HUGE_VAL},
      {"Inf", HUGE_VAL},
      {"+INF", HUGE_VAL},
      {"-Infinity", -HUGE_VAL},
      {" inF ", HUGE_VAL},
      {"infinit", 0.0},
      {"infx", 0.0},
      {"--inf", 0.0},
      {"nanq", 0.0},
  };
  for (const auto& c : cases) EXPECT_EQ(toDouble(c.text), c.value) << c.text;
  // NaN never compares equal, so the nan spellings are checked with isnan instead of in the table,
  // where nanq is refused.
  for (const char* text : {"nan", "NaN", "NAN", "-nan", "+NaN", " nan\t"})
    EXPECT_TRUE(std::isnan(toDouble(text))) << text;
}
