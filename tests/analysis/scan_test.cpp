#include "analysis/scan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <limits>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "analysis/scan_steps.h"
#include "base/numtext.h"
#include "base/series.h"
#include "io/results.h"
#include "support/ref_tables.h"
#include "support/reference_scan.h"
#include "support/scan_helpers.h"

namespace {

constexpr int32_t kTop = std::numeric_limits<int32_t>::max();

std::string show(const IntSeries& v) {
  std::string s;
  for (int32_t x : v) s += std::to_string(x) + " ";
  return s;
}

ChromBatch batchOf(const IntSeries& pos, const DoubleSeries& pvalues) {
  ChromBatch b;
  b.Lvec = pos;
  b.Svec = strengthsOf(pvalues);
  return b;
}

}  // namespace

TEST(ScanBackground, RankFromSpanAndCount) {
  const struct {
    int64_t n;
    int32_t first, last;
    int64_t rank;
  } cases[] = {
      {40, 1000000, 1200000, 32},  // s = 5000, x = 8
      {3, 0, 100000, 0},           // s = 33333
      {40, 0, 999960, 1},          // s = 24999, x = 39.9984 truncated
      {40, 0, 1000000, 0},         // s = 25000
      // x = 50 * (14500 / 25000) is 29 in extended precision, 28 in double.
      {50, 0, 725000, 21},
      {75, 0, 1575000, 13},  // and 62 against 63
      // x = 0 or below would point past the end: the largest value.
      {1, 0, 10, 0},
      {10, 0, 1000, 9},
      {10, 1000, 0, 9},
      {4, 100000, 0, 3},
      // The span needs 64 bits: s = 2147483647, not -1 / 2.
      {2, INT32_MIN, kTop, 0},
  };
  for (const auto& c : cases)
    EXPECT_EQ(backgroundRank(c.n, c.first, c.last), c.rank)
        << c.n << " " << c.first << " " << c.last;
}

TEST(ScanBackground, FortyValuesKeepTheEightStrongest) {
  // Background 0.0, 0.2 .. 3.1, 3.2 twice, 3.3 .. 3.9 (40 values), level at
  // rank 32 = the second 3.2. Counting 7.3 as background would give 41 values
  // and rank 34.
  ChromBatch b;
  DoubleSeries vals = {0.0, 7.3, 3.2, 9.0};
  for (int i = 2; i <= 39; ++i) vals.push_back(i / 10.0);
  const int m = static_cast<int>(vals.size());
  for (int i = 0; i < m; ++i) b.Lvec.push_back(1000000 + 200000 * i / (m - 1));
  b.Svec = vals;
  ASSERT_EQ(b.Lvec.back(), 1200000);
  const std::optional<double> level = backgroundLevel(b.Svec, b.Lvec);
  ASSERT_TRUE(level.has_value());
  EXPECT_EQ(*level, 3.2);

  // The preparation leaves the weaker background out, positions with their values.
  ChromWork w;
  prepareChrom(w, b, ScanSettings{});
  DoubleSeries kept = {7.3, 3.2, 9.0};
  for (int i = 32; i <= 39; ++i) kept.push_back(i / 10.0);
  EXPECT_EQ(w.Pvec, kept);
  ASSERT_EQ(w.Lvec.size(), kept.size());
  ASSERT_EQ(w.Ptemp.size(), kept.size());
  ASSERT_EQ(w.Ltemp.size(), kept.size());
  IntSeries keptPos = {b.Lvec[1], b.Lvec[2], b.Lvec[3]};
  for (int i = 34; i <= 41; ++i) keptPos.push_back(b.Lvec[i]);
  EXPECT_EQ(w.Lvec, keptPos);
}

TEST(ScanBackground, NoBackgroundNoLevel) {
  EXPECT_FALSE(backgroundLevel({}, {}).has_value());
  EXPECT_FALSE(backgroundLevel({7.3, 8.0}, {0, 10}).has_value());
  // Three values over 100000 positions: the smallest, nothing goes.
  EXPECT_EQ(backgroundLevel({4.0, 1.0, 2.0}, {0, 50000, 100000}), 1.0);
}

TEST(ScanSmoothing, FiveMarkerWindowsOfRawValues) {
  const struct {
    DoubleSeries values;
    DoubleSeries smoothed;
  } cases[] = {
      {{1, 2, 3, 4}, {1, 2, 3, 4}},
      {{1, 2, 3, 4, 10}, {1, 2, 4, 4, 10}},
      // Index 3 averages the raw 2, 3, 4, 10, 0, not the smoothed 4.
      {{1, 2, 3, 4, 10, 0}, {1, 2, 4, 3.8, 10, 0}},
  };
  for (const auto& c : cases) {
    ChromWork w;
    for (size_t i = 0; i < c.values.size(); ++i) w.Lvec.push_back(10 * static_cast<int32_t>(i + 1));
    w.Pvec = w.Ptemp = c.values;
    smoothValues(w);
    ASSERT_EQ(w.Ptemp.size(), c.smoothed.size());
    for (size_t i = 0; i < c.smoothed.size(); ++i) EXPECT_DOUBLE_EQ(w.Ptemp[i], c.smoothed[i]) << i;
    EXPECT_EQ(w.Pvec, c.values);
  }
}

TEST(ScanShrink, AmountIsTruncatedExtendedPrecision) {
  const double inf = std::numeric_limits<double>::infinity();
  const struct {
    int64_t gap;
    double p, pPrev, lo, hiMinusLo, shrink;
    int64_t X;
  } cases[] = {
      {1000, 3, 5, 3, 2, 2.0, 1000},
      {1000, 3, 5, 3, 2, 1.0, 500},
      {1000, 2, 0, 0, 3, 1.0, 333},
      {-1000, 2, 0, 0, 3, 1.0, -333},  // toward zero
      // 3 * (0.5 / 0.6000000000000001) * 2 lies just below 5; a double rounds it up.
      {3, 3, 3, 2.5, 3.1 - 2.5, 2.0, 4},
      {1000, 5, 5, 5, 0, 2.0, 0},  // all values equal
      {0, 3, 5, 3, 2, inf, 0},     // 0 * inf is no number
      {10, 3, 5, 3, 2, 1e300, std::numeric_limits<int64_t>::max()},
      {-10, 3, 5, 3, 2, 1e300, std::numeric_limits<int64_t>::min()},
  };
  for (const auto& c : cases)
    EXPECT_EQ(shrinkAmount(c.gap, c.p, c.pPrev, c.lo, c.hiMinusLo, c.shrink), c.X)
        << c.gap << " " << c.p << " " << c.pPrev << " " << c.shrink;
}

TEST(ScanShrink, PositionsEndStrictlyIncreasing) {
  const struct {
    IntSeries Ltemp;
    DoubleSeries Ptemp;
    double shrink;
    IntSeries shrunk;
  } cases[] = {
      {{1000, 2000}, {3, 5}, 2.0, {1000, 1001}},  // 1000 is not above 1000
      {{1000, 2000}, {3, 5}, 1.0, {1000, 1500}},
      {{1000, 2000}, {3, 5}, 0.0, {1000, 2000}},
      {{1000, 1000}, {3, 5}, 2.0, {1000, 1001}},
      {{2000, 1000}, {3, 5}, 2.0, {2000, 2001}},
      {{500}, {3}, 2.0, {500}},
      // Each gap from the positions as already moved; the tail moves along.
      {{0, 100, 200, 300}, {1, 1, 3, 3}, 1.0, {0, 100, 150, 151}},
      {{0, 1000, 5000}, {0, 2, 3}, 1.0, {0, 667, 1334}},
      // All values equal: positions are only forced apart.
      {{0, 10, 20}, {4, 4, 4}, 2.0, {0, 10, 20}},
      {{5, 3, 3}, {4, 4, 4}, 2.0, {5, 6, 7}},
      {{10, 20, 30}, {1, 2, 3}, 1e300, {10, 11, 12}},
      {{10, 20, 30}, {1, 1, 5}, std::numeric_limits<double>::infinity(), {10, 20, 21}},
      // Values that would leave 32 bits become the neighbour + 1 ...
      {{2147483000, 0, 10}, {0, 3, 3}, 1e9, {2147483000, 2147483001, 2147483002}},
      // ... which stops at the top of the range.
      {{kTop, 0, 5}, {0, 3, 3}, 1.0, {kTop, kTop, kTop}},
  };
  for (const auto& c : cases) {
    IntSeries L = c.Ltemp;
    shrinkPositions(L, c.Ptemp, c.shrink);
    EXPECT_EQ(L, c.shrunk) << show(c.Ltemp) << "shrink " << c.shrink << ": " << show(L);
  }
}

TEST(ScanEvening, OddThenEvenSweep) {
  const struct {
    IntSeries before, after;
  } cases[] = {
      {{100, 150, 300, 301}, {100, 200, 250, 301}},
      {{0, 10, 100}, {0, 50, 100}},
      {{0, 1, 3}, {0, 1, 3}},  // a span of 3 stays
      {{0, 1, 4}, {0, 2, 4}},
      {{-7, -6, 0}, {-7, -3, 0}},  // truncation toward zero
      {{2147483640, 2147483645, kTop}, {2147483640, 2147483643, kTop}},
      {{0, 100}, {0, 100}},
      {{5}, {5}},
      {{}, {}},
  };
  for (const auto& c : cases) {
    IntSeries L = c.before;
    evenPositions(L);
    EXPECT_EQ(L, c.after) << show(c.before);
  }
}

// Working series after the preparation steps, with positions and values
// chosen so that the finder picks the seven-marker peak 165000..171000 at
// level 2 (see the finder tests).
ChromWork preparedPeak() {
  ChromWork w;
  w.Lvec = {0, 100000, 120000, 140000};
  for (int k = 0; k < 7; ++k) w.Lvec.push_back(165000 + 1000 * k);
  w.Lvec.push_back(195000);
  w.Lvec.push_back(196000);
  w.Ltemp = w.Lvec;
  w.Pvec = w.Ptemp = {1, 1, 1, 1, 6, 7, 8, 10, 8, 7, 6, 1, 1};
  return w;
}

TEST(ScanPeakLoop, ReportConditionsAtTheirBoundaries) {
  struct Case {
    const char* name;
    int32_t dots;
    double threshold;
    int32_t lastPos;  // base-pair position of the last marker
    std::vector<std::pair<int, int>> reported;
    IntSeries left;  // base-pair positions left after the loop
  };
  const IntSeries flanks = {0, 100000, 120000, 140000, 195000, 196000};
  const Case cases[] = {
      {"reported", 5, 5.0, 196000, {{4, 10}}, flanks},
      {"end - start = dots", 6, 5.0, 196000, {}, flanks},
      {"top = threshold", 5, 10.0, 196000, {}, flanks},
      {"threshold above every value", 5, 10.5, 196000, {}, preparedPeak().Lvec},
      // The last marker's base-pair position below the peak makes level 1
      // (markers 4..12) no candidate: the start is level 1, never reported.
      {"level 1", 5, 5.0, 150000, {}, {0, 100000, 120000, 140000}},
  };
  for (const Case& c : cases) {
    ChromWork w = preparedPeak();
    w.Lvec.back() = c.lastPos;
    std::vector<std::pair<int, int>> reported;
    ScanSettings s;
    s.dots = c.dots;
    s.PeakThreshold = c.threshold;
    PeakLoopMemory memory;
    peakLoop(w, s, memory, [&](const RemainingMarkers& rm, int32_t start, int32_t end) {
      // Called before the removal, after the bounds were recorded.
      EXPECT_EQ(rm.size(), 13);
      EXPECT_TRUE(memory.reported.spanned(w.Lvec[start], w.Lvec[end]));
      // Places among the remaining markers.
      reported.emplace_back(rm.countIn(0, start - 1), rm.countIn(0, end - 1));
    });
    EXPECT_EQ(reported, c.reported) << c.name;
    IntSeries left = c.left;
    if (c.left.size() == 13) left.back() = c.lastPos;
    IntSeries remaining;
    for (int32_t i = memory.rm.front(); i >= 0; i = memory.rm.next(i))
      remaining.push_back(w.Lvec[static_cast<size_t>(i)]);
    EXPECT_EQ(remaining, left) << c.name;

    // The straightforward loop that the scan must match.
    const ChromWork p = preparedPeak();
    reference::Work r{p.Pvec, p.Ptemp, p.Lvec, p.Ltemp, {}, {}};
    r.Lvec.back() = c.lastPos;
    reported.clear();
    reference::peakLoop(r, s, [&](const reference::Work& seen, int start, int end) {
      EXPECT_EQ(seen.Lvec.size(), 13u);
      EXPECT_EQ(seen.NoCrossL.back(), seen.Lvec[start]);
      EXPECT_EQ(seen.NoCrossR.back(), seen.Lvec[end]);
      reported.emplace_back(start, end);
    });
    EXPECT_EQ(reported, c.reported) << c.name;
    EXPECT_EQ(r.Lvec, left) << c.name;
    EXPECT_EQ(r.NoCrossL.size(), c.reported.size()) << c.name;
  }
}

TEST(ScanPrepare, WorkingPositionsStrictlyIncreasingWhateverTheInput) {
  std::mt19937 rng(12345);
  for (int round = 0; round < 300; ++round) {
    const int m = static_cast<int>(rng() % 40);
    IntSeries pos;
    DoubleSeries p;
    int32_t at = static_cast<int32_t>(rng() % 1000000);
    for (int i = 0; i < m; ++i) {
      switch (rng() % 4) {
        case 0:
          break;  // repeated
        case 1:
          at -= static_cast<int32_t>(rng() % 50000);
          break;  // backwards
        default:
          at += static_cast<int32_t>(rng() % 50000);
          break;
      }
      pos.push_back(at);
      const uint32_t kind = rng() % 5;
      p.push_back(kind == 0 ? 0.0 : std::pow(10.0, -static_cast<double>(rng() % 120) / 10.0));
    }
    ScanSettings s;
    s.shrink = (rng() % 5) * 0.75;
    ChromWork w;
    prepareChrom(w, batchOf(pos, p), s);
    ASSERT_EQ(w.Pvec.size(), w.Lvec.size());
    ASSERT_EQ(w.Ptemp.size(), w.Lvec.size());
    ASSERT_EQ(w.Ltemp.size(), w.Lvec.size());
    for (size_t i = 1; i < w.Ltemp.size(); ++i) ASSERT_LT(w.Ltemp[i - 1], w.Ltemp[i]) << round;
    // The kept markers are the input's, in input order.
    size_t j = 0;
    for (size_t i = 0; i < w.Lvec.size(); ++i) {
      while (j < pos.size() && pos[j] != w.Lvec[i]) ++j;
      ASSERT_LT(j, pos.size()) << round;
      ++j;
    }
  }
}

TEST(ScanAnalyze, DegenerateBatchesGiveNoRows) {
  const struct {
    const char* name;
    IntSeries pos;
    DoubleSeries p;
  } cases[] = {
      {"empty", {}, {}},
      {"one marker", {1000}, {1e-12}},
      {"p-values of 0", {1000, 2000, 3000, 4000, 5000, 6000}, {0, 0, 0, 0, 0, 0}},
      {"below the threshold",
       {1000, 2000, 3000, 4000, 5000, 6000},
       {1e-4, 1e-3, 1e-4, 1e-3, 1e-4, 1e-3}},
      {"piled up at the top",
       {kTop, 0, 5, 7, 9, 11, 13, 15},
       {1e-3, 1e-9, 1e-9, 1e-9, 1e-9, 1e-9, 1e-9, 1e-9}},
  };
  for (const auto& c : cases) {
    int rows = 0;
    Analyze(batchOf(c.pos, c.p), ScanSettings{}, tables(), [&](const PeakRow&) { ++rows; });
    EXPECT_EQ(rows, 0) << c.name;
  }
}

TEST(ScanAnalyze, RowsStayWithinTheBatchWhateverTheInput) {
  std::mt19937 rng(777);
  int total = 0;
  for (int round = 0; round < 400; ++round) {
    const int m = static_cast<int>(rng() % 80);
    IntSeries pos;
    DoubleSeries p;
    int32_t at = static_cast<int32_t>(rng() % 100000);
    const bool sorted = rng() % 2 == 0;
    const bool flat = rng() % 8 == 0;  // every value equal
    for (int i = 0; i < m; ++i) {
      const uint32_t step = rng() % 3000;
      at += sorted || rng() % 3 != 0 ? static_cast<int32_t>(step) : -static_cast<int32_t>(step);
      pos.push_back(at);
      // A bump of strong values in the middle of weak ones.
      const double centre = m / 2.0;
      const double strength = 12.0 - std::abs(i - centre) + (rng() % 100) / 50.0;
      p.push_back(flat ? 1e-9 : (rng() % 10 == 0 ? 0.0 : std::pow(10.0, -std::max(strength, 3.0))));
    }
    ScanSettings s;
    s.dots = 1 + static_cast<int32_t>(rng() % 5);
    s.shrink = (rng() % 4) * 0.5;
    const ChromBatch b = batchOf(pos, p);
    Analyze(b, s, tables(), [&](const PeakRow& row) {
      ++total;
      EXPECT_GE(row.count, 1);
      EXPECT_TRUE(row.kolmo == 0 || row.kolmo == 1);
      EXPECT_FALSE(std::isnan(row.max));
      EXPECT_NE(std::find(pos.begin(), pos.end(), row.from), pos.end());
      EXPECT_NE(std::find(pos.begin(), pos.end(), row.to), pos.end());
      EXPECT_GE(row.balance, 0);
      EXPECT_GE(row.vbal1, 0);
    });
  }
  EXPECT_GT(total, 0);  // the batches do have peaks
}

namespace {

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// "label<TAB>position<TAB>p-value" lines; a batch is a run of one label.
std::vector<std::pair<std::string, ChromBatch>> readBatches(const std::string& text) {
  std::vector<std::pair<std::string, ChromBatch>> batches;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    const size_t a = line.find('\t'), b = line.find('\t', a + 1);
    const std::string label = line.substr(0, a);
    if (batches.empty() || batches.back().first != label) batches.emplace_back(label, ChromBatch{});
    ChromBatch& batch = batches.back().second;
    batch.Lvec.push_back(toInt(line.substr(a + 1, b - a - 1)));
    batch.Svec.push_back(strengthsOf({toDouble(line.substr(b + 1))})[0]);
  }
  return batches;
}

}  // namespace

// Rows of a small association file under four settings, against rows worked
// out by tests/fixtures/scan/make_expected.py, a separate rendering of the job.
TEST(ScanFixture, RowsMatchTheIndependentComputation) {
  const std::string dir = std::string(PEAKLOOM_SOURCE_DIR) + "/tests/fixtures/scan/";
  const auto batches = readBatches(readFile(dir + "batch.tsv"));
  ASSERT_EQ(batches.size(), 4u);
  const struct {
    const char* expected;
    int32_t dots;
    double shrink, PeakThreshold, inlimit;
  } cases[] = {
      {"expected_default.tsv", 5, 2.0, 5.0, 0.001},
      {"expected_dots1.tsv", 1, 0.5, 4.0, 0.001},
      {"expected_dots2.tsv", 2, 0.0, 6.0, 0.01},
      {"expected_dots3.tsv", 3, 1.0, 5.0, 1.0},
  };
  for (const auto& c : cases) {
    const ScanSettings s{c.PeakThreshold, c.shrink, c.dots, c.inlimit};
    std::string rows;
    for (const auto& [label, batch] : batches)
      Analyze(batch, s, tables(),
              [&](const PeakRow& row) { appendPeakRow(rows, "batch.tsv", label, row); });
    const std::string expected = readFile(dir + c.expected);
    ASSERT_FALSE(expected.empty()) << c.expected;
    EXPECT_EQ(rows, expected) << c.expected;
  }
}
