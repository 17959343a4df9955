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

#include "analysis/features.h"
#include "analysis/scan.h"
#include "analysis/scan_steps.h"
#include "io/results.h"
#include "support/ref_tables.h"
#include "support/reference_scan.h"
#include "support/scan_batches.h"
#include "support/scan_helpers.h"

namespace {

using scan_batches::BatchMaker;
using scan_batches::clamp32;
using scan_batches::kBottom;
using scan_batches::kTop;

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

TEST(ScanDifferential, BackgroundLevelMatchesTheSortedBackground) {
  // Batches large enough for the level to be found from a sample: ties, zeros
  // of both signs, NaN, infinities, and spans that put the rank anywhere.
  BatchMaker make(11);
  const double inf = std::numeric_limits<double>::infinity();
  for (int round = 0; round < 60; ++round) {
    const int m = 8000 + static_cast<int>(make.below(30000));
    DoubleSeries P;
    const uint32_t kind = make.below(4);
    for (int i = 0; i < m; ++i) {
      const uint32_t r = make.below(100);
      double v = make.unit() * 9.0;
      if (kind == 1) v = std::round(v * 2) / 2;  // heavy ties
      if (kind == 2 && r < 30) v = r % 2 ? 0.0 : -0.0;
      if (r == 99) v = std::nan("");
      if (kind == 3 && r >= 97) v = r == 97 ? inf : -inf;
      P.push_back(v);
    }
    // Only the first and the last position count.
    const IntSeries L = {
        0, static_cast<int32_t>(make.below(2) ? make.below(2000000000) : make.below(300000000))};
    const std::optional<double> fast = backgroundLevel(P, L);
    const std::optional<double> sorted = reference::backgroundLevel(P, L);
    ASSERT_EQ(fast.has_value(), sorted.has_value());
    if (fast) {
      ASSERT_EQ(*fast, *sorted) << "round " << round << " span " << L[1];
    }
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

// Settings drawn from the corners that change the scan: every dots window,
// shrink 0 to large, peak limits that report all or few peaks, inclusion
// limits that keep all or few markers.
static ScanSettings drawSettings(BatchMaker& make) {
  static constexpr int32_t kDots[] = {1, 2, 3, 5, 50};
  static constexpr double kShrinks[] = {0.0, 0.5, 2.0, 10.0};
  static constexpr double kLimits[] = {0.0, 5.0, 7.3};
  static constexpr double kInlimits[] = {0.001, 1e-8, 1.0};
  ScanSettings s;
  s.dots = kDots[make.below(5)];
  s.shrink = kShrinks[make.below(4)];
  s.PeakThreshold = kLimits[make.below(3)];
  s.inlimit = kInlimits[make.below(3)];
  return s;
}

TEST(ScanDifferential, RowsMatchByteForByte) {
  BatchMaker make(7);
  size_t withRows = 0;
  for (int round = 0; round < 1500; ++round) {
    const uint32_t size = make.below(40);
    const int m = static_cast<int>(size == 0  ? make.below(1200)
                                   : size < 6 ? make.below(8)
                                              : make.below(400));
    const ScanSettings s = drawSettings(make);
    const ChromBatch batch = make.make(m, s.inlimit);
    const std::string expected = rowsOf(referenceAnalyze, batch, s);
    const std::string rows = rowsOf(Analyze, batch, s);
    ASSERT_EQ(rows, expected) << "round " << round << " " << describe(s, batch.Lvec.size());
    if (!expected.empty()) ++withRows;
  }
  // Most batches do report peaks, so the rows are compared, not just their absence.
  EXPECT_GT(withRows, 400u);
}

TEST(ScanDifferential, UnsortedAndRepeatedPositionsMatchByteForByte) {
  // Working positions of unsorted or repeated input end up 1 apart in long
  // runs, evenly spaced ones (shrink 0 keeps them so) in runs of any width:
  // the levels come in long chains.
  BatchMaker make(8);
  size_t withRows = 0;
  for (int round = 0; round < 300; ++round) {
    // Mostly small batches: the straightforward scan is cubic on these.
    const int m = static_cast<int>(round % 100 == 0 ? 1500 + make.below(1000) : make.below(300));
    const ScanSettings s = drawSettings(make);
    const ChromBatch batch = make.makeUnsorted(m, s.inlimit);
    // Most such batches report nothing: the passes are compared too.
    reference::Work r;
    reference::prepareChrom(r, batch, s);
    std::string expected;
    const int64_t passes =
        reference::peakLoop(r, s, [&](const reference::Work& w, int start, int end) {
          appendPeakRow(expected, "in.tsv", "7",
                        peakFeatures(w.Pvec, w.Lvec, start, end, tables()));
        });
    Scanner scanner(s, tables());
    std::string rows;
    for (const PeakRow& row : scanner.scan(batch)) appendPeakRow(rows, "in.tsv", "7", row);
    ASSERT_EQ(rows, expected) << "round " << round << " " << describe(s, batch.Lvec.size());
    ASSERT_EQ(scanner.passes(), passes)
        << "round " << round << " " << describe(s, batch.Lvec.size());
    if (!expected.empty()) ++withRows;
  }
  EXPECT_GT(withRows, 30u);
}
