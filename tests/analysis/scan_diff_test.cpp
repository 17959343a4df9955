// The product's scan against the straightforward one, on generated batches
// that reach the corners: repeated, unsorted and huge gaps, positions at the
// ends of the 32-bit range, flat values, and every setting at its edges.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "analysis/scan.h"
#include "analysis/scan_steps.h"
#include "io/results.h"
#include "support/reference_scan.h"

namespace {

constexpr int32_t kTop = std::numeric_limits<int32_t>::max();
constexpr int32_t kBottom = std::numeric_limits<int32_t>::min();

const RefTables& tables() {
  static const RefTables t = [] {
    RefTables r;
    kolmogorov005(r);
    setZ(r);
    return r;
  }();
  return t;
}

int32_t clamp32(int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, kBottom, kTop)); }

// Generated batches: a position pattern and a value pattern, mixed freely.
class BatchMaker {
 public:
  explicit BatchMaker(uint32_t seed) : rng_(seed) {}

  uint32_t below(uint32_t n) { return static_cast<uint32_t>(rng_() % n); }
  double unit() { return std::uniform_real_distribution<double>(0.0, 1.0)(rng_); }

  ChromBatch make(int m, double inlimit) {
    ChromBatch b;
    const IntSeries pos = positions(m);
    const DoubleSeries strength = strengths(m);
    for (int i = 0; i < m; ++i) {
      // Strengths straight from the input (any size) or from a p-value, which
      // the reader keeps only at or below the inclusion limit.
      double s = strength[i];
      double p = s >= 0 ? std::pow(10.0, -s) : 0.0;
      if (p > inlimit) continue;
      if (p == 0.0) s = strength[i] > 0 ? strength[i] : 0.0;
      b.Lvec.push_back(pos[i]);
      b.Pvec.push_back(p);
      b.Svec.push_back(s);
    }
    return b;
  }

 private:
  IntSeries positions(int m) {
    IntSeries pos;
    const uint32_t kind = below(12);
    int64_t at;
    switch (below(4)) {
      case 0:
        at = kTop - static_cast<int64_t>(below(200000));
        break;  // at the top
      case 1:
        at = kBottom + static_cast<int64_t>(below(2000));
        break;  // at the bottom
      default:
        at = below(5000000);
        break;
    }
    for (int i = 0; i < m; ++i) {
      int64_t step;
      switch (kind) {
        case 0:
          step = 1 + below(40);
          break;  // dense
        case 1:
          step = 1000 + below(100000);
          break;  // sparse
        case 2:
          step = below(3) == 0 ? 0 : below(3000);
          break;  // repeated
        case 3:
          step = static_cast<int64_t>(below(6000)) - 2000;
          break;  // unsorted
        case 4:
          step = below(50) == 0 ? 100000000 + below(900000000) : 1 + below(5000);
          break;
        case 5:
          step = below(2) == 0 ? 1 : 20 + below(300);
          break;  // runs of neighbours
        case 6:
          step = below(20) == 0 ? -static_cast<int64_t>(below(3000000)) : below(20000);
          break;
        default:
          step = 200 + below(2000);
          break;
      }
      at += step;
      // Near the ends of the range positions pile up, as in the input.
      pos.push_back(clamp32(at));
    }
    if (below(10) == 0) std::reverse(pos.begin(), pos.end());
    return pos;
  }

  // Association strengths (-log10 p); a negative entry stands for a p-value of 0.
  DoubleSeries strengths(int m) {
    DoubleSeries s(static_cast<size_t>(m));
    const uint32_t kind = below(7);
    const double flat = 2.0 + below(100) / 10.0;
    // Towers of strong markers on a weak background.
    std::vector<std::pair<int, double>> towers;
    for (uint32_t t = 0, n = 1 + below(1 + m / 30); t < n; ++t)
      towers.emplace_back(static_cast<int>(below(static_cast<uint32_t>(m) + 1)),
                          4.0 + below(400) / 10.0);
    const double width = 2.0 + below(40);
    for (int i = 0; i < m; ++i) {
      double v;
      switch (kind) {
        case 0:
          v = flat;
          break;  // every value equal
        case 1:
          v = unit() * 12.0;
          break;  // noise
        case 2:
          v = below(8) == 0 ? -1.0 : 3.0 + unit() * 2.0;
          break;  // p-values of 0
        case 3:
          v = 7.3 + unit() * 30.0;
          break;  // all significant: no background
        default: {
          v = 3.0 + unit() * 1.5;
          for (const auto& [at, h] : towers)
            v = std::max(v, h - std::abs(i - at) * h / width + unit() * 1.2);
          if (kind == 4 && below(50) == 0) v = 320.0 + below(200);  // beyond the double range
          if (kind == 5 && below(3) == 0) v = std::round(v);        // ties
          break;
        }
      }
      s[static_cast<size_t>(i)] = v;
    }
    return s;
  }

  std::mt19937 rng_;
};

std::string rowsOf(void (*analyze)(const ChromBatch&, const ScanSettings&, const RefTables&,
                                   const std::function<void(const PeakRow&)>&),
                   const ChromBatch& batch, const ScanSettings& s) {
  std::string rows;
  analyze(batch, s, tables(), [&](const PeakRow& row) { appendPeakRow(rows, "in.tsv", "7", row); });
  return rows;
}

std::string describe(const ScanSettings& s, size_t m) {
  return "markers " + std::to_string(m) + " dots " + std::to_string(s.dots) + " shrink " +
         std::to_string(s.shrink) + " peak-limit " + std::to_string(s.PeakThreshold) + " inlimit " +
         std::to_string(s.inlimit);
}

}  // namespace

TEST(ScanDifferential, PreparedSeriesMatchTheStraightforwardSteps) {
  BatchMaker make(2024);
  const double shrinks[] = {0.0, 0.5, 2.0, 10.0, 1e300};
  for (int round = 0; round < 400; ++round) {
    const int m = static_cast<int>(make.below(round % 10 == 0 ? 3000 : 200));
    ScanSettings s;
    s.shrink = shrinks[make.below(5)];
    const ChromBatch batch = make.make(m, 1.0);
    ChromWork w;
    prepareChrom(w, batch, s);
    reference::Work r;
    reference::prepareChrom(r, batch, s);
    ASSERT_EQ(w.Lvec, r.Lvec) << describe(s, batch.Lvec.size());
    ASSERT_EQ(w.Pvec, r.Pvec) << describe(s, batch.Lvec.size());
    ASSERT_EQ(w.Ptemp, r.Ptemp) << describe(s, batch.Lvec.size());
    ASSERT_EQ(w.Ltemp, r.Ltemp) << describe(s, batch.Lvec.size());
  }
}

TEST(ScanDifferential, ShrinkMatchesTheNestedLoop) {
  // Working positions and values straight, without the steps before: any
  // order, piles at the top of the range, huge and negative amounts.
  BatchMaker make(99);
  // A negative shrink never comes from the settings, but the step takes it.
  const double shrinks[] = {
      0.0, 0.5, 1.0, 2.0, 10.0, 1e9, 1e300, std::numeric_limits<double>::infinity(), -0.5, -3.0};
  for (int round = 0; round < 3000; ++round) {
    const int m = static_cast<int>(make.below(round % 50 == 0 ? 2000 : 40));
    IntSeries L;
    DoubleSeries P;
    const int64_t base = make.below(3) == 0   ? kTop - make.below(100)
                         : make.below(3) == 0 ? kBottom
                                              : 0;
    for (int i = 0; i < m; ++i) {
      const uint32_t k = make.below(10);
      L.push_back(k == 0 ? kTop
                         : clamp32(base + make.below(k < 5 ? 50 : 100000) * (k % 2 ? 1 : -1)));
      P.push_back(make.below(6) == 0 ? std::nan("") : make.below(4) == 0 ? 5.0 : make.unit() * 10);
    }
    if (make.below(2) == 0) std::sort(L.begin(), L.end());
    const double shrink = shrinks[make.below(10)];
    IntSeries fast = L, plain = L;
    shrinkPositions(fast, P, shrink);
    reference::shrinkPositions(plain, P, shrink);
    ASSERT_EQ(fast, plain) << "round " << round << " markers " << m << " shrink " << shrink;
  }
}

TEST(ScanDifferential, RowsMatchByteForByte) {
  BatchMaker make(7);
  const int32_t dots[] = {1, 2, 3, 5, 50};
  const double shrinks[] = {0.0, 0.5, 2.0, 10.0};
  const double limits[] = {0.0, 5.0, 7.3};
  const double inlimits[] = {0.001, 1e-8, 1.0};
  size_t withRows = 0;
  for (int round = 0; round < 1500; ++round) {
    const uint32_t size = make.below(40);
    const int m = static_cast<int>(size == 0  ? make.below(1200)
                                   : size < 6 ? make.below(8)
                                              : make.below(400));
    ScanSettings s;
    s.dots = dots[make.below(5)];
    s.shrink = shrinks[make.below(4)];
    s.PeakThreshold = limits[make.below(3)];
    s.inlimit = inlimits[make.below(3)];
    const ChromBatch batch = make.make(m, s.inlimit);
    const std::string expected = rowsOf(referenceAnalyze, batch, s);
    const std::string rows = rowsOf(Analyze, batch, s);
    ASSERT_EQ(rows, expected) << "round " << round << " " << describe(s, batch.Lvec.size());
    if (!expected.empty()) ++withRows;
  }
  // Most batches do report peaks, so the rows are compared, not just their absence.
  EXPECT_GT(withRows, 400u);
}
