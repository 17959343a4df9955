/*
 * Checks the series helpers on small vectors: slicing with a margin, clipping ends, filling,
 * combining elementwise and finding extremes. The slice and clip tests run each double case again
 * on IntSeries copies through the 2-suffixed variant. Both element types must therefore agree on
 * every row.
 */
#include "base/series.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {
const double kNaN = std::numeric_limits<double>::quiet_NaN();
}

// first and last are inclusive positions, and margin widens both sides before the range is clamped
// to the series. For example, 2..3 with margin 1 becomes 1..4, giving 11 to 14. A reversed range,
// or one wholly outside the series, gives nothing.
TEST(SeriesSlice, MarginsClampedToSeries) {
  const DoubleSeries v{10, 11, 12, 13, 14};
  const struct {
    int first, last, margin;
    DoubleSeries expected;
  } cases[] = {
      {1, 2, 2, {10, 11, 12, 13, 14}},
      {3, 1, 0, {}},
      {0, 9, 0, {10, 11, 12, 13, 14}},
      {2, 2, 0, {12}},
      {2, 3, 1, {11, 12, 13, 14}},
      {-4, -1, 0, {}},
      {7, 9, 1, {}},
      {4, 4, 0, {14}},
      {INT32_MIN, INT32_MAX, 2, {10, 11, 12, 13, 14}},  // bounds must not wrap
  };
  for (const auto& c : cases) {
    EXPECT_EQ(subVector1(v, c.first, c.last, c.margin), c.expected)
        << c.first << ".." << c.last << " margin " << c.margin;
    IntSeries iv{10, 11, 12, 13, 14};
    IntSeries iexp(c.expected.begin(), c.expected.end());
    EXPECT_EQ(subVector2(iv, c.first, c.last, c.margin), iexp);
  }
  EXPECT_TRUE(subVector1({}, 0, 0, 2).empty());
}

// When head plus tail reaches the length, the result is empty rather than an error: four values
// clipped by 2 and 2 give none.
TEST(SeriesClip, DropsHeadAndTail) {
  const struct {
    DoubleSeries v;
    int head, tail;
    DoubleSeries expected;
  } cases[] = {
      {{1, 2, 3, 4, 5}, 2, 2, {3}},
      {{1, 2, 3, 4}, 2, 2, {}},
      {{1, 2, 3}, 2, 2, {}},
      {{}, 2, 2, {}},
      {{1, 2, 3, 4, 5, 6, 7}, 2, 2, {3, 4, 5}},
      {{1, 2, 3}, 0, 0, {1, 2, 3}},
      {{1, 2, 3}, 1, 0, {2, 3}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(clipEnds1(c.v, c.head, c.tail), c.expected) << c.v.size();
    IntSeries iv(c.v.begin(), c.v.end()), iexp(c.expected.begin(), c.expected.end());
    EXPECT_EQ(clipEnds2(iv, c.head, c.tail), iexp) << c.v.size();
  }
}

// A count of zero or below gives an empty series.
TEST(SeriesFill, CountAndValue) {
  EXPECT_EQ(newDoubleVector(3, 0.0), (DoubleSeries{0, 0, 0}));
  EXPECT_EQ(newDoubleVector(2, -1.5), (DoubleSeries{-1.5, -1.5}));
  EXPECT_TRUE(newDoubleVector(0, 1.5).empty());
  EXPECT_TRUE(newDoubleVector(-4, 1.5).empty());
}

// op 1 adds, 2 subtracts, 3 divides and 4 multiplies; any other code gives zeros. Dividing by
// zero, including -0.0, gives 0, and the result is as long as the first series.
TEST(SeriesCombine, ElementwiseOperators) {
  const struct {
    DoubleSeries a, b;
    int op;
    DoubleSeries expected;
  } cases[] = {
      {{1, 2}, {3, 4}, 1, {4, 6}},
      {{1, 2}, {3, 4}, 2, {-2, -2}},
      {{1, 2}, {0, 4}, 3, {0, 0.5}},
      {{-1, 2}, {-0.0, 8}, 3, {0, 0.25}},
      {{1, 2}, {3, 4}, 4, {3, 8}},
      {{1, 2}, {3, 4}, 7, {0, 0}},
      {{1, 2}, {3, 4}, 0, {0, 0}},
      {{1}, {3, 4}, 1, {4}},  // as long as the first series
      {{}, {}, 4, {}},
  };
  for (const auto& c : cases) EXPECT_EQ(twoArrays(c.a, c.b, c.op), c.expected) << "op " << c.op;
  // A NaN divisor is not zero, so its NaN comes through.
  EXPECT_TRUE(std::isnan(twoArrays({1}, {kNaN}, 3)[0]));
}

// Mode 1 takes the largest value and -1 the smallest, starting from -999999999.9 and 999999999.9.
// An empty series, an all-NaN one, or values beyond those starts return the start itself. Other
// modes give 0, and NaN entries never win.
TEST(SeriesExtremes, SentinelsAndFirstIndex) {
  const struct {
    DoubleSeries v;
    int mode;
    double value;
  } values[] = {
      {{}, 1, -999999999.9},
      {{}, -1, 999999999.9},
      {{}, 0, 0.0},
      {{1, 7, 3}, 0, 0.0},
      {{1, 7, 3}, 2, 0.0},
      {{1, 7, 3}, 1, 7},
      {{1, 7, 3}, -1, 1},
      {{kNaN, 2, kNaN}, 1, 2},
      {{kNaN, 2, kNaN}, -1, 2},
      {{kNaN}, 1, -999999999.9},
      {{-1e12, -2e12}, 1, -999999999.9},  // nothing above the start value
      {{1e12}, -1, 999999999.9},
      {{20000000, 10000000}, -1, 10000000},
  };
  for (const auto& c : values) EXPECT_EQ(minmax(c.v, c.mode), c.value) << "mode " << c.mode;

  // minmaxloc gives the index of the first extreme, so ties keep the earliest: {2, 5, 5} gives 1.
  // Modes 1 and 3 look for the largest, -1 and 0 for the smallest. An empty series gives 0.
  const struct {
    DoubleSeries v;
    int mode;
    int index;
  } locs[] = {
      {{2, 5, 5}, 1, 1},
      {{3, 1, 1}, -1, 1},
      {{3, 1, 1}, 0, 1},
      {{2, 5, 5}, 3, 1},
      {{}, 1, 0},
      {{}, -1, 0},
      {{20000000, 10000000}, -1, 0},  // smaller sentinel than minmax
      {{-20000000, -10000000}, 1, 0},
      {{kNaN, 4, 9}, 1, 2},
      {{5, kNaN, 9}, 1, 2},
      {{7, 7, 7}, 1, 0},
  };
  // Its start values lie nearer zero than minmax's. So 10000000 never becomes a minimum, nor
  // -10000000 a maximum, and the index stays 0.
  for (const auto& c : locs) EXPECT_EQ(minmaxloc(c.v, c.mode), c.index) << "mode " << c.mode;
}
