#include "stats/normality.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>

#include "support/ref_tables.h"

namespace {

IntSeries range(int32_t from, int32_t to, int32_t step = 1) {
  IntSeries v;
  for (int32_t x = from; x <= to; x += step) v.push_back(x);
  return v;
}

IntSeries reversed(const IntSeries& v) { return IntSeries(v.rbegin(), v.rend()); }

IntSeries join(IntSeries a, const IntSeries& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

}  // namespace

TEST(PositionNormality, FittedHistogramAndVerdict) {
  const struct {
    const char* name;
    IntSeries positions;
    int32_t N;
    double mean, sd, D;
    int result;
  } cases[] = {
      // 3 bins of width 267: fractions 1/3, 2/3, 1 against 0.28185, 0.71815, 0.95875.
      {"nine evenly spaced", range(100, 900, 100), 9, 500.5, 231.2287828, 0.05148188, 1},
      // 10 bins of 91.5, all positions in the outer two; bins 1 and 9 both differ by D.
      {"two tight clusters", join(range(100, 114), range(1000, 1014)), 30, 557.5, 418.7889714,
       0.30892688, 0},
  };
  for (const auto& c : cases) {
    const KolmogorovFit fit = kolmogorovFit(tables(), c.positions);
    EXPECT_EQ(fit.N, c.N) << c.name;
    EXPECT_NEAR(fit.mean, c.mean, 1e-9) << c.name;
    EXPECT_NEAR(fit.sd, c.sd, 1e-6) << c.name;
    EXPECT_NEAR(fit.D, c.D, 1e-7) << c.name;
    EXPECT_EQ(doKolmogorov(tables(), c.positions), c.result) << c.name;
  }
}

// The bin count is n / 3 truncated, at least 3; it shows in the spread of the
// bin midpoints.
TEST(PositionNormality, BinCount) {
  const struct {
    int32_t n;
    double mean, sd;
  } cases[] = {
      {8, 11.0 / 3.0, 2.22539456106},   // 3 bins, not 2
      {11, 31.0 / 6.0, 3.04776785351},  // 3 bins, not 4
      {12, 6.0, 3.50324524873},         // 4 bins of 3: midpoints 1.5 .. 10.5
  };
  for (const auto& c : cases) {
    const KolmogorovFit fit = kolmogorovFit(tables(), range(0, c.n - 1));
    EXPECT_EQ(fit.N, c.n);
    EXPECT_NEAR(fit.mean, c.mean, 1e-9) << c.n;
    EXPECT_NEAR(fit.sd, c.sd, 1e-9) << c.n;
  }
}

// Statistics that pass the nearest tabulated critical value but fail the one
// for their own count.
TEST(PositionNormality, CriticalValueForCount) {
  const struct {
    IntSeries positions;
    int32_t N;
    double D;  // between the count's critical value and the next table row's
  } cases[] = {
      {join({1000}, range(1107, 1127)), 22, 0.290239},  // 0.2844 applies, not 0.294
      {join({1000}, range(1198, 1260)), 64, 0.180004},  // 1.36 / 8 applies, not 0.19
  };
  for (const auto& c : cases) {
    const KolmogorovFit fit = kolmogorovFit(tables(), c.positions);
    ASSERT_EQ(fit.N, c.N);
    EXPECT_NEAR(fit.D, c.D, 1e-6) << c.N;
    EXPECT_EQ(doKolmogorov(tables(), c.positions), 0) << c.N;
  }
}

TEST(PositionNormality, DegenerateSeriesFail) {
  const struct {
    const char* name;
    IntSeries positions;
  } cases[] = {
      {"empty", {}},
      {"single", {500}},
      {"nine equal", IntSeries(9, 12345)},
      {"three equal near 2e8", IntSeries(3, 200000000)},  // rounding leaves a variance
      {"descending", reversed(range(100, 900, 100))},
      {"last below first", {900, 100, 200, 300, 400, 500, 600, 700, 800}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(doKolmogorov(tables(), c.positions), 0) << c.name;
    EXPECT_EQ(kolmogorovFit(tables(), c.positions).N, 0) << c.name;
  }
}

// Bins made as the fit makes them, with rising edges (the last position after
// the first) and falling ones: the counts are those of trying every bin.
TEST(PositionNormality, BinCountsAsEveryBinTried) {
  std::mt19937 rng(41);
  for (int round = 0; round < 2000; ++round) {
    const int n = 1 + static_cast<int>(rng() % 60);
    // Positions close together, so that falling edges a fraction apart meet some.
    const int32_t base = static_cast<int32_t>(rng() % 2000000000) - 1000000000;
    const int32_t spread = 1 + static_cast<int32_t>(rng() % (rng() % 2 ? 8 : 400));
    IntSeries v;
    for (int i = 0; i < n; ++i) v.push_back(base + static_cast<int32_t>(rng() % spread));
    const size_t k = std::max<size_t>(3, v.size() / 3);
    const double w =
        static_cast<double>(int64_t{v.back()} - int64_t{v.front()} + 1) / static_cast<double>(k);
    DoubleSeries lower(k), upper(k);
    double e = v.front();
    for (size_t i = 0; i < k; ++i) {
      lower[i] = e;
      e = e + w;
      upper[i] = e;
    }
    lower[0] = lower[0] - 1;
    upper[k - 1] = upper[k - 1] + 1;
    DoubleSeries plain(k, 0.0);
    for (int32_t p : v)
      for (size_t i = 0; i < k; ++i)
        if (lower[i] <= p && p < upper[i]) plain[i] += 1;
    ASSERT_EQ(binCounts(lower, upper, v), plain) << "round " << round << " width " << w;
  }
}
