#include "analysis/features.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <utility>
#include <vector>

#include "base/numtext.h"
#include "io/results.h"
#include "support/ref_tables.h"

namespace {

// Markers 0 .. n-1 at positions 100 * index with value = index.
void indexSeries(int n, DoubleSeries& vals, IntSeries& pos) {
  vals.clear();
  pos.clear();
  for (int i = 0; i < n; ++i) {
    vals.push_back(i);
    pos.push_back(100 * i);
  }
}

}  // namespace

TEST(FeatureSeries, WidenedThenClipped) {
  const struct {
    int n, start, end;
    int extFirst, extLast, peakFirst, peakLast;
  } cases[] = {
      {20, 5, 9, 3, 11, 5, 9},       // two neighbours each side: the level itself
      {20, 0, 6, 0, 8, 2, 6},        // at the start: loses two of its own
      {20, 1, 5, 0, 7, 2, 5},        // loses one
      {20, 15, 19, 13, 19, 15, 17},  // at the end
      {5, 0, 2, 0, 4, 2, 2},
      // Nothing would be left: the level's own markers.
      {4, 0, 3, 0, 3, 0, 3},
      {4, 0, 2, 0, 3, 0, 2},
      {3, 0, 2, 0, 2, 0, 2},
  };
  for (const auto& c : cases) {
    DoubleSeries vals;
    IntSeries pos;
    indexSeries(c.n, vals, pos);
    const PeakSeries s = peakSeries(vals, pos, c.start, c.end);
    const std::string what =
        std::to_string(c.start) + ".." + std::to_string(c.end) + " of " + std::to_string(c.n);
    ASSERT_FALSE(s.extPos.empty()) << what;
    ASSERT_FALSE(s.peakPos.empty()) << what;
    EXPECT_EQ(s.extPos.front(), 100 * c.extFirst) << what;
    EXPECT_EQ(s.extPos.back(), 100 * c.extLast) << what;
    EXPECT_EQ(s.extVals.size(), s.extPos.size()) << what;
    EXPECT_EQ(s.peakPos.front(), 100 * c.peakFirst) << what;
    EXPECT_EQ(s.peakPos.back(), 100 * c.peakLast) << what;
    EXPECT_EQ(s.peakPos.size(), static_cast<size_t>(c.peakLast - c.peakFirst + 1)) << what;
    EXPECT_EQ(s.peakVals.front(), c.peakFirst) << what;
    EXPECT_EQ(s.peakVals.size(), s.peakPos.size()) << what;
  }
}

TEST(FeatureRow, ExtentColumnsFromDifferentMarkers) {
  const struct {
    int n, start, end;
    int32_t from, to;
    int64_t range, count;
    double spacing;
  } cases[] = {
      // Column 3 from the level's bounds, columns 12-14 from the clipped peak.
      {20, 0, 6, 0, 600, 400, 5, 80},
      {20, 5, 9, 500, 900, 400, 5, 80},
      {20, 5, 12, 500, 1200, 700, 8, 87},  // 700 / 8, truncated
      {4, 0, 3, 0, 300, 300, 4, 75},
  };
  for (const auto& c : cases) {
    DoubleSeries vals;
    IntSeries pos;
    indexSeries(c.n, vals, pos);
    const PeakRow row = peakFeatures(vals, pos, c.start, c.end, tables());
    EXPECT_EQ(row.from, c.from);
    EXPECT_EQ(row.to, c.to);
    EXPECT_EQ(row.range, c.range) << c.start << ".." << c.end;
    EXPECT_EQ(row.count, c.count) << c.start << ".." << c.end;
    EXPECT_EQ(row.spacing, c.spacing) << c.start << ".." << c.end;
  }
}

TEST(FeatureRow, HeightPerWidthAndSpacing) {
  // Top 8.0 over 1000 .. 1999, two neighbours on each side.
  const IntSeries pos = {800, 900, 1000, 1250, 1500, 1750, 1999, 2100, 2200};
  const DoubleSeries vals = {1, 2, 3, 5, 8, 5, 4, 2, 1};
  const PeakRow row = peakFeatures(vals, pos, 2, 6, tables());
  EXPECT_EQ(row.from, 1000);
  EXPECT_EQ(row.to, 1999);
  EXPECT_EQ(row.max, 8.0);
  EXPECT_EQ(formatReal(row.ratio), "8000");
  EXPECT_EQ(row.range, 999);
  EXPECT_EQ(row.count, 5);
  EXPECT_EQ(formatReal(row.spacing), "199");
}

TEST(FeatureRow, RepeatedTopsUseTheFirst) {
  const struct {
    DoubleSeries peak;
    const char* max;
    const char* monot;
    const char* multip;
    const char* reps;
  } cases[] = {
      {{3, 5, 5, 4, 2}, "5", "0.75", "0.4", "0.2"},
      {{3, 3, 4, 4, 4}, "4", "0.25", "0.6", "0.6"},
      // From the first 5: one rise, then falls 5-2 and 5-1 of five steps.
      {{1, 5, 2, 3, 5, 1}, "5", "0.6", "0.333333", "0"},
  };
  for (const auto& c : cases) {
    // Two low neighbours on each side, so the clipped peak is c.peak.
    DoubleSeries vals = {0.5, 0.5};
    vals.insert(vals.end(), c.peak.begin(), c.peak.end());
    vals.push_back(0.5);
    vals.push_back(0.5);
    IntSeries pos;
    for (size_t i = 0; i < vals.size(); ++i) pos.push_back(1000 * static_cast<int32_t>(i + 1));
    const int end = static_cast<int>(vals.size()) - 3;
    const PeakRow row = peakFeatures(vals, pos, 2, end, tables());
    EXPECT_EQ(row.count, static_cast<int64_t>(c.peak.size()));
    EXPECT_EQ(formatReal(row.max), c.max);
    EXPECT_EQ(formatReal(row.monot), c.monot) << c.peak.size();
    EXPECT_EQ(formatReal(row.multip), c.multip);
    EXPECT_EQ(formatReal(row.reps), c.reps);
  }
}

TEST(FeatureRow, SlopesOverTheWidenedLevel) {
  const IntSeries pos = {0, 1000, 2000, 3000, 4000};
  const struct {
    DoubleSeries vals;
    int start, end;
    double best0, best;
  } cases[] = {
      // Only the middle window: slope 0.001, times the middle value 3.
      {{1, 2, 3, 4, 5}, 2, 2, 0.001, 0.003},
      {{5, 4, 3, 2, 1}, 2, 2, 0.001, 0.003},  // magnitudes
      // Four widened markers: no window, all slopes 0.
      {{1, 2, 3, 4, 5}, 0, 1, 0, 0},
  };
  for (const auto& c : cases) {
    const PeakRow row = peakFeatures(c.vals, pos, c.start, c.end, tables());
    EXPECT_DOUBLE_EQ(row.bestslope0, c.best0);
    EXPECT_DOUBLE_EQ(row.bestslope, c.best);
  }
}

// Over the markers a remaining-marker index still holds, a level gives the row
// of the same level in the series that has the removed markers taken out:
// near the ends, where fewer than two neighbours remain, and for levels that
// are the whole series.
TEST(FeatureRow, RemainingMarkersGiveTheRowOfTheCompactedSeries) {
  std::mt19937 rng(3);
  for (int round = 0; round < 300; ++round) {
    const int m = 3 + static_cast<int>(rng() % 30);
    DoubleSeries vals;
    IntSeries pos;
    for (int i = 0; i < m; ++i) {
      vals.push_back(static_cast<double>(rng() % 60) / 7.0);
      pos.push_back(1000 * i + static_cast<int32_t>(rng() % 900));
    }
    RemainingMarkers rm;
    rm.reset(pos, vals);
    // A few runs taken out, at least three markers left.
    for (int cut = static_cast<int>(rng() % 4); cut > 0 && rm.size() > 5; --cut) {
      const int32_t first = static_cast<int32_t>(rng() % m);
      if (rm.countIn(first, first) == 0) continue;
      int32_t last = first;
      for (int k = static_cast<int>(rng() % 3); k > 0 && rm.next(last) >= 0 && rm.size() > 5; --k)
        last = rm.next(last);
      rm.remove(first, last);
    }
    DoubleSeries leftVals;
    IntSeries leftPos;
    std::vector<int32_t> index;
    for (int32_t i = rm.front(); i >= 0; i = rm.next(i)) {
      leftVals.push_back(vals[static_cast<size_t>(i)]);
      leftPos.push_back(pos[static_cast<size_t>(i)]);
      index.push_back(i);
    }
    const int n = static_cast<int>(index.size());
    int a = static_cast<int>(rng() % n), b = static_cast<int>(rng() % n);
    if (round % 10 == 0) a = 0, b = n - 1;
    if (a > b) std::swap(a, b);
    std::string fast, plain;
    FeatureScratch scratch;
    appendPeakRow(fast, "f", "1",
                  peakFeatures(vals, pos, rm, index[a], index[b], tables(), scratch));
    appendPeakRow(plain, "f", "1", peakFeatures(leftVals, leftPos, a, b, tables()));
    EXPECT_EQ(fast, plain) << "round " << round << " level " << a << ".." << b << " of " << n;
  }
}
