#include "peaks/remaining.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include "peaks/reported.h"

namespace {

// The plain answers, from the list of remaining indices.
struct PlainRun {
  const IntSeries& L;
  const DoubleSeries& P;
  const std::vector<int32_t>& left;  // remaining indices, ascending

  RemainingMarkers::Gap widestGap(size_t a, size_t b) const {
    RemainingMarkers::Gap g;
    for (size_t k = a + 1; k <= b; ++k) {
      const int64_t gap = int64_t{L[left[k]]} - L[left[k - 1]];
      if (gap > g.width) g = {gap, left[k], static_cast<int32_t>(k - a)};
    }
    return g;
  }
  double top(size_t a, size_t b) const {
    DoubleSeries v;
    for (size_t k = a; k <= b; ++k) v.push_back(P[left[k]]);
    return minmax(v, 1);
  }
};

bool sameDouble(double a, double b) {
  return (std::isnan(a) && std::isnan(b)) || (a == b && std::signbit(a) == std::signbit(b));
}

}  // namespace

TEST(RemainingMarkers, LargestValueAsMinmaxGivesIt) {
  const double nan = std::nan("");
  const struct {
    DoubleSeries P;
    double top;
  } cases[] = {
      {{-0.0, 0.0, -1.0}, -0.0},  // the first of equal values
      {{0.0, -0.0}, 0.0},           {{nan, 2.0, nan}, 2.0},
      {{nan, nan}, -999999999.9},  // NaN never counts: the sentinel
      {{-2e9, -3e9}, -999999999.9}, {{1.0, 5.0, 3.0, 5.0}, 5.0},
  };
  for (const auto& c : cases) {
    const IntSeries L(c.P.size(), 0);
    RemainingMarkers rm;
    rm.reset(L, c.P);
    const auto last = static_cast<int32_t>(c.P.size()) - 1;
    EXPECT_TRUE(sameDouble(rm.top(0, last), c.top)) << rm.top(0, last) << " for " << c.top;
    EXPECT_TRUE(sameDouble(rm.top(), c.top));
  }
}

// Runs of remaining markers taken out at random; after each removal every
// answer matches the plain computation over the markers left. The last rounds
// have runs of equal gaps, as unsorted or repeated positions leave them.
TEST(RemainingMarkers, AnswersMatchThePlainListAfterRemovals) {
  std::mt19937 rng(31), pick(32);
  for (int round = 0; round < 90; ++round) {
    const int m = 1 + static_cast<int>(rng() % (round < 40 ? 70 : 700));
    IntSeries L;
    DoubleSeries P;
    int64_t at = round % 3 == 0 ? std::numeric_limits<int32_t>::min() : 0;
    int64_t width = 0;
    for (int i = 0; i < m; ++i) {
      if (round >= 60) {
        if (rng() % 20 == 0) width = rng() % 3 == 0 ? static_cast<int64_t>(rng() % 300) : 1;
        at += width;
        L.push_back(static_cast<int32_t>(at));
        P.push_back(static_cast<double>(rng() % 20));
        continue;
      }
      // Repeated positions, steps back and steps that need 32 bits unsigned.
      const uint32_t kind = rng() % 10;
      at += kind == 0   ? int64_t{0}
            : kind == 1 ? int64_t{-5}
            : kind == 2 ? int64_t{3000000000}
                        : static_cast<int64_t>(rng() % 100);
      L.push_back(static_cast<int32_t>(std::min<int64_t>(at, std::numeric_limits<int32_t>::max())));
      const uint32_t v = rng() % 8;
      P.push_back(v == 0   ? std::nan("")
                  : v == 1 ? -0.0
                  : v == 2 ? 0.0
                           : static_cast<double>(rng() % 20));
    }
    RemainingMarkers rm;
    rm.reset(L, P);
    std::vector<int32_t> left;
    for (int i = 0; i < m; ++i) left.push_back(i);
    const PlainRun plain{L, P, left};
    // The gap from the remaining marker before; 0 for the first one and
    // where the positions do not increase.
    const auto gapBefore = [&](size_t k) {
      return k == 0 ? int64_t{0} : std::max<int64_t>(0, int64_t{L[left[k]]} - L[left[k - 1]]);
    };
    while (true) {
      const auto n = left.size();
      ASSERT_EQ(rm.size(), static_cast<int32_t>(n));
      ASSERT_EQ(rm.front(), n ? left.front() : -1);
      ASSERT_EQ(rm.back(), n ? left.back() : -1);
      for (size_t k = 0; k < n; ++k) {
        ASSERT_EQ(rm.next(left[k]), k + 1 < n ? left[k + 1] : -1);
        ASSERT_EQ(rm.prev(left[k]), k > 0 ? left[k - 1] : -1);
      }
      if (n == 0) break;
      EXPECT_TRUE(sameDouble(rm.top(), plain.top(0, n - 1)));
      for (int q = 0; q < 20; ++q) {
        size_t a = rng() % n, b = rng() % n;
        if (a > b) std::swap(a, b);
        const RemainingMarkers::Gap fast = rm.widestGap(left[a], left[b]);
        const RemainingMarkers::Gap slow = plain.widestGap(a, b);
        ASSERT_EQ(fast.width, slow.width) << "round " << round << " run " << a << ".." << b;
        if (slow.width > 0) {
          ASSERT_EQ(fast.at, slow.at) << "round " << round;
          ASSERT_EQ(fast.before, slow.before) << "round " << round;
        }
        ASSERT_TRUE(sameDouble(rm.top(left[a], left[b]), plain.top(a, b))) << "round " << round;
        // Counts over any index range, remaining or not at its ends.
        int32_t i = static_cast<int32_t>(rng() % m), j = static_cast<int32_t>(rng() % m);
        if (i > j) std::swap(i, j);
        int32_t count = 0;
        for (int32_t x : left) count += x >= i && x <= j;
        ASSERT_EQ(rm.countIn(i, j), count);
        // Runs of one gap from a remaining marker on, as wide as its own gap or not.
        const int64_t w = pick() % 2 ? gapBefore(a) : static_cast<int64_t>(pick() % 3);
        int32_t run = 0;
        while (a + run <= b && gapBefore(a + run) == w) ++run;
        ASSERT_EQ(rm.runOfGap(left[a], left[b], w), run) << "round " << round << " width " << w;
        ASSERT_EQ(rm.atRank(static_cast<int32_t>(a)), left[a]) << "round " << round;
      }
      // Mostly short runs, sometimes long ones, as the peak passes take them.
      const size_t a = rng() % n;
      const size_t len = rng() % 4 == 0 ? rng() % n : rng() % 3;
      const size_t b = std::min(n - 1, a + len);
      rm.remove(left[a], left[b]);
      left.erase(left.begin() + static_cast<std::ptrdiff_t>(a),
                 left.begin() + static_cast<std::ptrdiff_t>(b) + 1);
    }
  }
}

TEST(ReportedPeaks, SpannedMatchesEveryEntry) {
  std::mt19937 rng(5);
  for (int round = 0; round < 200; ++round) {
    ReportedPeaks reported;
    IntSeries lefts, rights;
    for (int step = 0; step < 40; ++step) {
      // Bounds in any order, repeated left ends, from a small range so they meet.
      const auto l = static_cast<int32_t>(rng() % 60), r = static_cast<int32_t>(rng() % 60);
      reported.add(l, r);
      lefts.push_back(l);
      rights.push_back(r);
      for (int q = 0; q < 10; ++q) {
        const auto from = static_cast<int32_t>(rng() % 64) - 2;
        const auto to = static_cast<int32_t>(rng() % 64) - 2;
        bool spans = false;
        for (size_t k = 0; k < lefts.size(); ++k) spans |= lefts[k] >= from && rights[k] <= to;
        ASSERT_EQ(reported.spanned(from, to), spans)
            << "round " << round << " " << from << ".." << to;
      }
    }
  }
  ReportedPeaks none;
  EXPECT_FALSE(
      none.spanned(std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}
