#include "stats/inflation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <boost/math/distributions/chi_squared.hpp>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace {

const boost::math::chi_squared_distribution<double> kChi(1);

double chiSquareOf(double strength) {
  const double p = std::pow(10.0, -strength);
  if (p == 0) return INFINITY;  // enough for a median taken elsewhere
  return boost::math::quantile(boost::math::complement(kChi, p));
}
double strengthOfChiSquare(double q) {
  return -std::log10(boost::math::cdf(boost::math::complement(kChi, q)));
}
double strengthOfLambda(double lambda) { return strengthOfChiSquare(lambda * kChiSquareMedian); }

// The straightforward lambda: every quantile, sorted, the middle taken.
double sortedLambda(const std::vector<double>& strengths) {
  std::vector<double> q;
  for (const double s : strengths) q.push_back(chiSquareOf(std::max(s, 0.0)));
  std::sort(q.begin(), q.end());
  const size_t n = q.size();
  const double median = n % 2 ? q[n / 2] : (q[n / 2 - 1] + q[n / 2]) / 2;
  return median / kChiSquareMedian;
}
std::string text4(double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.4f", v);
  return buf;
}

// Strengths of n uniform p-values, the chi-square values scaled by inflation.
std::vector<double> nullStrengths(size_t n, double inflation, uint64_t seed) {
  std::mt19937_64 rng(seed);
  std::vector<double> s(n);
  for (double& v : s) {
    const double p = (static_cast<double>(rng() >> 11) + 0.5) * 0x1p-53;
    v = inflation == 1 ? -std::log10(p)
                       : strengthOfChiSquare(
                             inflation * boost::math::quantile(boost::math::complement(kChi, p)));
  }
  return s;
}

StrengthTally tallyOf(const std::vector<double>& strengths, size_t top = 10000) {
  StrengthTally t(top);
  for (const double s : strengths) t.add(s);
  return t;
}

}  // namespace

TEST(Inflation, MatchesTheSortedMedianToFourDecimals) {
  const struct {
    size_t n;
    double inflation;
    double spread;  // four standard deviations of the median's lambda at this size
  } cases[] = {
      {10, 1.0, 10},        {11, 1.2, 10},        {1000, 1.0, 0.6},
      {1001, 1.2, 0.6},     {100000, 1.0, 0.03},  {100001, 1.0, 0.03},
      {100000, 1.2, 0.036}, {100001, 1.2, 0.036}, {200000, 0.9, 0.03},
  };
  for (const auto& c : cases) {
    const auto s = nullStrengths(c.n, c.inflation, 7 + c.n);
    const StrengthTally t = tallyOf(s);
    const LambdaGC g = t.lambda();
    ASSERT_EQ(g.state, LambdaGC::State::Computed) << c.n;
    EXPECT_TRUE(g.exact);
    EXPECT_EQ(g.text(), text4(sortedLambda(s))) << c.n << " x" << c.inflation;
    EXPECT_NEAR(g.value, c.inflation, c.spread) << c.n << " x" << c.inflation;
    EXPECT_EQ(t.rows(), c.n);
    EXPECT_TRUE(g.reason().empty());
  }
}

TEST(Inflation, EvenCountAveragesTheTwoMiddleValuesExactly) {
  // Middle values in adjacent rounding cells: their mean decides the last digit.
  const struct {
    double a, b;
    const char* text;
  } cases[] = {
      {1.00004, 1.00007, "1.0001"},   // mean 1.000055
      {1.00004, 1.000059, "1.0000"},  // mean 1.0000495
      {1.00001, 1.00003, "1.0000"},   // one cell
      {0.99996, 1.30004, "1.1500"},   // cells far apart
      {0.4, 12.0, "6.2000"},          // the stronger beyond the cells
  };
  for (const auto& c : cases) {
    const std::vector<double> s = {0.01, strengthOfLambda(c.a), strengthOfLambda(c.b), 3.0};
    EXPECT_EQ(tallyOf(s).lambda().text(), c.text) << c.a << " " << c.b;
    EXPECT_EQ(tallyOf(s).lambda().text(), text4(sortedLambda(s)));
  }
}

TEST(Inflation, StrengthsAsReadFromMinusLog10P) {
  // -log10 p input: zero and negative strengths are p = 1, 400 is p = 1e-400.
  const std::vector<double> s = {0.0, -2.0, 0.12, 0.3, 0.45, 1.7, 400.0, 8.25, 0.2};
  const StrengthTally t = tallyOf(s);
  EXPECT_EQ(t.rows(), s.size());
  EXPECT_EQ(t.maxStrength(), 400.0);
  EXPECT_EQ(t.minStrength(), 0.0);
  EXPECT_EQ(t.lambda().text(), text4(sortedLambda(s)));
  // A median at 1e-400 (the weaker half as strong as it).
  const StrengthTally tiny = tallyOf({400, 400, 0.1});
  EXPECT_TRUE(std::isfinite(tiny.lambda().value));
  EXPECT_GT(tiny.lambda().value, 4000);
}

TEST(Inflation, NotComputedWithoutValuesOrForFilteredInput) {
  const struct {
    std::vector<double> s;
    LambdaGC::State state;
  } cases[] = {
      {{}, LambdaGC::State::NoValues},
      {{3, 5, -std::log10(0.4999)}, LambdaGC::State::Filtered},  // largest p below 0.5
      {{3, 5, -std::log10(0.05)}, LambdaGC::State::Filtered},
      {{3, 5, -std::log10(0.5)}, LambdaGC::State::Computed},  // a largest p of 0.5 counts
      {{3, 5, 0.0}, LambdaGC::State::Computed},
  };
  for (const auto& c : cases) {
    const LambdaGC g = tallyOf(c.s).lambda();
    EXPECT_EQ(g.state, c.state) << c.s.size();
    if (c.state == LambdaGC::State::Computed) continue;
    EXPECT_EQ(g.text(), ".");
    EXPECT_FALSE(g.reason().empty());
    EXPECT_EQ(g.reason().find('\n'), std::string::npos);
  }
  EXPECT_NE(tallyOf({3, 4}).lambda().reason().find("filtered"), std::string::npos);
}

TEST(Inflation, ExactFarFromOneAndInexactOnlyWhenTheMedianMovesAway) {
  // Median p about 1e-3: lambda about 24, still exact.
  const auto strong = nullStrengths(100001, 24, 3);
  const LambdaGC g = tallyOf(strong).lambda();
  EXPECT_TRUE(g.exact);
  EXPECT_EQ(g.text(), text4(sortedLambda(strong)));
  // The first values at lambda 1, the rest at 3: the window fixed on the
  // first ones no longer holds the median, read from a histogram bin.
  auto moved = nullStrengths(StrengthTally::kWarmValues, 1.0, 4);
  const auto later = nullStrengths(200001, 3.0, 5);
  moved.insert(moved.end(), later.begin(), later.end());
  const LambdaGC m = tallyOf(moved).lambda();
  EXPECT_FALSE(m.exact);
  EXPECT_NEAR(m.value, sortedLambda(moved), 0.01);
}

TEST(Inflation, MergedPartsGiveTheWholeTally) {
  const auto s = nullStrengths(30001, 1.1, 11);
  const StrengthTally whole = tallyOf(s, 50);
  StrengthTally parts[3] = {StrengthTally(50), StrengthTally(50), StrengthTally(50)};
  for (size_t i = 0; i < s.size(); ++i) parts[i < 5 ? 0 : i < 20000 ? 1 : 2].add(s[i]);
  parts[0].merge(parts[1]);
  parts[0].merge(parts[2]);
  EXPECT_EQ(parts[0].rows(), whole.rows());
  EXPECT_EQ(parts[0].lambda().text(), whole.lambda().text());
  EXPECT_EQ(parts[0].lambda().text(), text4(sortedLambda(s)));
  const auto a = parts[0].descendingRuns(), b = whole.descendingRuns();
  ASSERT_EQ(a.size(), b.size());
  for (size_t i = 0; i < a.size(); ++i) {
    EXPECT_EQ(a[i].count, b[i].count) << i;
    EXPECT_EQ(a[i].lo, b[i].lo) << i;
    EXPECT_EQ(a[i].hi, b[i].hi) << i;
  }
}

TEST(Inflation, MergedWindowsStayExact) {
  // Parts whose windows are fixed apart (lambda 1 and 1.2), parts still
  // keeping their first values, merged either way round.
  const auto a = nullStrengths(100000, 1.0, 21), b = nullStrengths(100001, 1.2, 22);
  const auto small = nullStrengths(1000, 1.1, 23);
  const struct {
    std::vector<const std::vector<double>*> parts;
  } cases[] = {
      {{&a, &b}}, {{&b, &a}}, {{&small, &a}}, {{&a, &small}}, {{&small, &b, &a}},
  };
  for (const auto& c : cases) {
    std::vector<double> all;
    StrengthTally merged(100);
    for (const auto* part : c.parts) {
      all.insert(all.end(), part->begin(), part->end());
      merged.merge(tallyOf(*part, 100));
    }
    const LambdaGC g = merged.lambda();
    EXPECT_EQ(merged.rows(), all.size());
    EXPECT_TRUE(g.exact) << c.parts.size();
    EXPECT_EQ(g.text(), text4(sortedLambda(all))) << c.parts.size();
  }
  // Windows without a common cell (lambda 1 and 3): from the histogram.
  const auto far = nullStrengths(100001, 3.0, 24);
  StrengthTally apart = tallyOf(a, 100);
  apart.merge(tallyOf(far, 100));
  for (const double v : small) apart.add(v);
  std::vector<double> all(a);
  all.insert(all.end(), far.begin(), far.end());
  all.insert(all.end(), small.begin(), small.end());
  const LambdaGC g = apart.lambda();
  EXPECT_FALSE(g.exact);
  EXPECT_NEAR(g.value, sortedLambda(all), 0.01);
}

TEST(Inflation, DescendingRunsKeepTheStrongestExactly) {
  auto s = nullStrengths(5000, 1.0, 5);
  s.push_back(400);
  s.push_back(20000);  // beyond the last bin's start
  const StrengthTally t = tallyOf(s, 100);
  const auto runs = t.descendingRuns();
  std::vector<double> sorted(s);
  std::sort(sorted.begin(), sorted.end(), std::greater<double>());
  uint64_t total = 0;
  double previousLo = INFINITY;
  for (size_t i = 0; i < runs.size(); ++i) {
    if (i < 100) {
      EXPECT_EQ(runs[i].count, 1u);
      EXPECT_EQ(runs[i].hi, sorted[i]);
      EXPECT_EQ(runs[i].lo, sorted[i]);
    }
    EXPECT_LE(runs[i].lo, runs[i].hi);
    EXPECT_LE(runs[i].hi, previousLo) << i;
    previousLo = runs[i].lo;
    total += runs[i].count;
  }
  EXPECT_EQ(total, s.size());
  // Fewer values than are kept: every one alone.
  const auto few = tallyOf({0.5, 2, 1}).descendingRuns();
  ASSERT_EQ(few.size(), 3u);
  EXPECT_EQ(few[0].hi, 2);
  EXPECT_EQ(few[2].lo, 0.5);
}
