#include "stats/shape.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

#include "base/numtext.h"

namespace {
const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();
}  // namespace

// Compares through the six-digit text the results row carries; "nan" included.
#define EXPECT_TEXT(x, text) EXPECT_EQ(formatReal(x), text)

TEST(Monotony, FractionOfStepsTowardMaximum) {
  const struct {
    DoubleSeries v;
    int m;
    const char* text;
  } cases[] = {
      {{1, 2, 3, 2, 1}, 2, "1"},
      {{1, 3, 2, 5, 4, 1}, 3, "0.8"},
      {{1, 2, 2, 1}, 1, "0.666667"},  // a flat step counts for neither side
      {{4, 4, 4}, 0, "0"},
      {{3, 2, 1}, 0, "1"},
      {{1, 2, 3}, 2, "1"},
      {{1, 2, 3}, 0, "0"},
      {{7}, 0, "0"},
      {{}, 0, "0"},
  };
  for (const auto& c : cases) EXPECT_TEXT(monotony(c.v, c.m), c.text) << c.v.size() << " m " << c.m;
}

TEST(Multiplicity, MaximumAndRepeatedValues) {
  EXPECT_EQ(peakmultiplicity({1, 5, 5, 2}, 5), 0.5);
  EXPECT_EQ(peakmultiplicity({1, 5, 5, 2}, kNaN), 0.0);
  EXPECT_TRUE(std::isnan(peakmultiplicity({}, 5)));

  const struct {
    DoubleSeries v;
    const char* text;
  } reps[] = {
      {{3, 3, 3, 1}, "0.5"}, {{-1, 2}, "0.5"},  // the start value -1 counts as a previous element
      {{1, 2, 1, 2}, "0"},   {{kNaN, kNaN}, "0"}, {{}, "nan"},
  };
  for (const auto& c : reps) EXPECT_TEXT(repetitions(c.v), c.text) << c.v.size();
}

TEST(HeightToWidth, HeightPerMegabase) {
  const struct {
    IntSeries positions;
    double x;
    const char* text;
  } cases[] = {
      {{1000, 1500, 2999}, 8, "4000"},
      {{5000}, 2, "2e+06"},
      {{2000, 1000}, 1, "-1001"},                     // any order: a negative extent
      {{1000, 999}, 1, "inf"},                        // zero extent, unguarded
      {{INT32_MIN, 0, INT32_MAX}, 4294.967296, "1"},  // extent 2^32 in 64 bits
      {{INT32_MAX, INT32_MIN}, 4294.967294, "-1"},    // extent -(2^32 - 2)
      {{}, 3, "0"},
  };
  for (const auto& c : cases)
    EXPECT_TEXT(heighttowidth(c.positions, c.x), c.text) << c.positions.size();
}

TEST(MaxByMean, MaximumOverPositiveMean) {
  const struct {
    DoubleSeries v;
    int m;
    double expected;
  } cases[] = {
      {{1, 2, 3}, 2, 1.5}, {{0, 4}, 1, 2.0},    {{0, 0, 0}, 0, 0.0}, {{-1, -2}, 0, 0.0},
      {{2, -2}, 0, 0.0},   {{kNaN, 3}, 1, 0.0}, {{}, 0, 0.0},
  };
  for (const auto& c : cases) EXPECT_EQ(maxByMean(c.v, c.m), c.expected) << c.v.size();
}

namespace {

// The two numbers as the results row writes them.
std::string asText(const TwoNumbers& t) {
  return formatReal(t.first) + "\t" + formatReal(t.second);
}

}  // namespace

TEST(BalanceTexts, SkewAroundMaximum) {
  const struct {
    DoubleSeries v;
    int m;
    const char* text;
  } cases[] = {
      {{1, 3, 5, 5, 5, 2, 1}, 2, "1\t0.75"},  // the flat top counts once
      {{5, 5, 1, 5, 5}, 0, "0\t0"},           // every run of the maximum shrinks
      {{2, 4, 6, 3}, 2, "0.5\t0.5"},
      {{1, 4, 4, 2, 1, 4}, 1, "3\t7"},  // a lone later maximum stays
      {{-2, 5, 1}, 1, "1\t-0.5"},       // a negative left sum divides
      {{kNaN, 5, 1}, 1, "1\tnan"},
      {{-1, 5, 1}, 1, "1\t-1"},
      {{9}, 0, "0\t0"},
      {{}, 0, "0\t0"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(asText(skew(c.v, c.m)), c.text) << c.v.size() << " m " << c.m;
}

TEST(BalanceTexts, AboveAndBelowMean) {
  const struct {
    DoubleSeries v;
    const char* text;
  } cases[] = {
      {{1, 2, 3, 10}, "0.333333\t1.66667"},
      {{2, 2, 2}, "0\t0"},  // no low element
      {{1, 3}, "1\t3"},
      {{-3, -1, 4}, "0.5\t0"},  // only a positive low sum divides
      {{1, kNaN, 3}, "0\t0"},   // a NaN mean makes every element low
      {{}, "0\t0"},
  };
  for (const auto& c : cases) EXPECT_EQ(asText(verticalBalance(c.v)), c.text) << c.v.size();
}

TEST(QualityScore, ExpectedGrade) {
  const struct {
    double a, b;
    const char* text;
  } cases[] = {
      {std::exp(2.23), std::exp(-3.89), "2.99259"},  // x = 0
      {10, 0.5, "3.81805"},
      {0, 1, "1"},
      {1, 0, "1"},
      {kInf, 1, "5"},
      {-1, 1, "nan"},
      {1, -0.5, "nan"},
  };
  for (const auto& c : cases) EXPECT_TEXT(GQS(c.a, c.b), c.text) << c.a << " " << c.b;
  EXPECT_EQ(GQS(0, 0.3), 1.0);
  EXPECT_EQ(GQS(0.5, 0), 1.0);
}
