/*
 * Checks the QQ-plot path from tallied strengths (-log10 p) to SVG. A StrengthTally yields
 * descending runs, qqCells maps them onto a QqGrid sized by qqPictureGrid, and qqBand gives
 * per-rank band ends around qqExpected. appendQqSvg then writes a QqPicture that parseXml must
 * accept. Expected values and band ends are checked against closed forms and a binomial tail,
 * drawn cells against a plot of every sorted value within one cell, and the SVG for its title,
 * note, paths and size.
 */
#include "plot/qq_svg.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "stats/inflation.h"
#include "stats/qq_points.h"
#include "support/xml_check.h"

namespace {

// Ten p-values as strengths, weakest first.
const std::vector<double> kTen = {0.05, 0.1, 0.2, 0.3, 0.5, 0.8, 1.2, 2.0, 3.5, 4.9};

// Each strength is added in order to a tally built with top; the grid test passes top 0, 3 and 10
// and expects the same cells from each.
StrengthTally tallyOf(const std::vector<double>& strengths, size_t top) {
  StrengthTally t(top);
  for (const double s : strengths) t.add(s);
  return t;
}

// P(Binomial(n, x) >= i), which equals P(Beta(i, n - i + 1) <= x).
double binomialTail(int n, int i, double x) {
  // Each term C(n,k) x^k (1-x)^(n-k) takes its coefficient from lgamma, so large n never overflows
  // factorials; for i = 1 the sum is 1 - (1-x)^n.
  double sum = 0;
  for (int k = i; k <= n; ++k) {
    sum += std::exp(std::lgamma(n + 1.0) - std::lgamma(k + 1.0) - std::lgamma(n - k + 1.0)) *
           std::pow(x, k) * std::pow(1 - x, n - k);
  }
  return sum;
}

}  // namespace

TEST(QqPoints, ExpectedStrengthsOfTenRanks) {
  // qqExpected(i, n) here equals -log10((i - 0.5)/n): rank 1 gives -log10 0.05 = 1.30103 and rank
  // 10 gives -log10 0.95 = 0.0222764; six significant digits, hence the 1e-6 tolerance.
  const double expected[] = {1.30103,  0.823909, 0.60206,  0.455932,  0.346787,
                             0.259637, 0.187087, 0.124939, 0.0705811, 0.0222764};
  for (int i = 0; i < 10; ++i) EXPECT_NEAR(qqExpected(i + 1, 10), expected[i], 1e-6) << i;
}

TEST(QqPoints, BandOfTenRanks) {
  const auto band = qqBand(10);
  ASSERT_EQ(band.size(), 10u);
  for (int i = 0; i < 10; ++i) {
    const QqBandPoint& b = band[i];
    EXPECT_EQ(b.rank, i + 1);
    EXPECT_DOUBLE_EQ(b.expected, qqExpected(i + 1, 10));
    EXPECT_LT(b.lower, b.expected);
    EXPECT_GT(b.upper, b.expected);
    // The band's ends are the 2.5% and 97.5% points of the order statistic.
    EXPECT_NEAR(binomialTail(10, i + 1, std::pow(10.0, -b.upper)), 0.025, 1e-9) << i;
    // A strength s maps back to p as 10^-s; the lower strength is the larger p, so the order
    // statistic falls at or below it with probability 0.975.
    EXPECT_NEAR(binomialTail(10, i + 1, std::pow(10.0, -b.lower)), 0.975, 1e-9) << i;
  }
  // Closed forms at the ends: Beta(1, 10) and Beta(10, 1).
  EXPECT_NEAR(band[0].upper, -std::log10(1 - std::pow(0.975, 0.1)), 1e-12);
  EXPECT_NEAR(band[0].lower, -std::log10(1 - std::pow(0.025, 0.1)), 1e-12);
  EXPECT_NEAR(band[9].upper, -std::log10(std::pow(0.025, 0.1)), 1e-12);
  EXPECT_NEAR(band[9].lower, -std::log10(std::pow(0.975, 0.1)), 1e-12);
}

TEST(QqPoints, BandRanksStayFewForManyValues) {
  // Even 90 million values give fewer than 400 band points, with the first and last ranks kept and
  // ranks strictly rising.
  const auto band = qqBand(90000000);
  EXPECT_LT(band.size(), 400u);
  EXPECT_EQ(band.front().rank, 1);
  EXPECT_EQ(band.back().rank, 90000000);
  for (size_t i = 1; i < band.size(); ++i) {
    EXPECT_GT(band[i].rank, band[i - 1].rank);
    EXPECT_LT(band[i].lower, band[i].upper);
  }
  EXPECT_TRUE(qqBand(0).empty());
  EXPECT_EQ(qqBand(1).size(), 1u);
}

TEST(QqPoints, TenPointsOnAGrid) {
  // 5 columns and 2 rows per unit: rank i at column floor(5 x_i), row floor(2 s_i).
  const QqGrid grid{10, 10, 2.0, 5.0};
  // Ten ranks fill six cells, weakest first: rank 1 at x 1.30103 and s 4.9 lands in column
  // floor(6.5) = 6, row floor(9.8) = 9; ranks 7 to 10 (x below 0.2, s at most 0.3) share {0, 0}.
  const std::vector<QqCell> expected = {{0, 0}, {1, 1}, {2, 2}, {3, 4}, {4, 7}, {6, 9}};
  for (const size_t top : {size_t{0}, size_t{3}, size_t{10}}) {
    EXPECT_EQ(qqCells(tallyOf(kTen, top).descendingRuns(), grid), expected) << top;
  }
  // Beyond the grid (x 0.602 and y 9): into the edge cells.
  EXPECT_EQ(qqCells(tallyOf({0.1, 9.0}, 10).descendingRuns(), {4, 4, 0.2, 5.0}),
            (std::vector<QqCell>{{2, 0}, {3, 3}}));
  // In the edge case above, rank 2 of 2 has x = -log10 0.75 ≈ 0.125, so column floor(0.125·4/0.2)
  // = 2, and strength 0.1 goes to row 0, giving {2, 0}. No runs give no cells.
  EXPECT_TRUE(qqCells({}, grid).empty());
}

TEST(QqPoints, MergedCellsFollowEverySortedPoint) {
  // Each cell of the straightforward plot (every value sorted and placed)
  // has a drawn cell next to it, and each drawn cell one of those.
  std::mt19937_64 rng(17);
  std::vector<double> s(200000);
  // Uniform p comes from the top 53 bits of each draw; the half step keeps p inside (0, 1), so
  // each strength is finite and above zero.
  for (double& v : s) v = -std::log10((static_cast<double>(rng() >> 11) + 0.5) * 0x1p-53);
  s[5] = 400;
  const QqGrid grid = qqPictureGrid(qqExpected(1, s.size()), 400);
  const auto drawn = qqCells(tallyOf(s, 1000).descendingRuns(), grid);
  std::vector<double> sorted(s);
  std::sort(sorted.begin(), sorted.end(), std::greater<double>());
  std::set<std::pair<int32_t, int32_t>> exact, got;
  // Mirrors the grid mapping floor(v·count/max), clamped to 0..count-1 so values past max fall in
  // the edge cell.
  const auto place = [](double v, double max, int32_t count) {
    return std::clamp(static_cast<int32_t>(std::floor(v * count / max)), 0, count - 1);
  };
  for (size_t i = 0; i < sorted.size(); ++i) {
    exact.insert({place(qqExpected(i + 1, s.size()), grid.xMax, grid.cols),
                  place(sorted[i], grid.yMax, grid.rows)});
  }
  for (const QqCell& c : drawn) got.insert({c.col, c.row});
  // A cell counts as matched when any cell within one column and one row of it is in the other
  // set.
  const auto near = [](const std::set<std::pair<int32_t, int32_t>>& in, std::pair<int, int> c) {
    for (int dx = -1; dx <= 1; ++dx) {
      for (int dy = -1; dy <= 1; ++dy) {
        if (in.count({c.first + dx, c.second + dy})) return true;
      }
    }
    return false;
  };
  for (const auto& c : exact) EXPECT_TRUE(near(got, c)) << c.first << "," << c.second;
  for (const auto& c : got) EXPECT_TRUE(near(exact, c)) << c.first << "," << c.second;
  // The single strength of 400 sets the grid's height and must land in the top row at rank 1's
  // column.
  EXPECT_TRUE(got.count({place(qqExpected(1, s.size()), grid.xMax, grid.cols), grid.rows - 1}));
  EXPECT_LT(drawn.size(), 4000u);
}

TEST(QqPicture, GridEndsOnTicks) {
  const struct {
    double x, y;
    double xMax, yMax;
  } cases[] = {
      {8.26, 400, 10, 400},
      {1.3, 0.9, 1.5, 1.5},
      {4.2, 12.1, 5, 15},
      {0, 0, 1, 1},
  };
  for (const auto& c : cases) {
    // qqPictureGrid rounds each maximum up to an axis end, such as 8.26 to 10 and 4.2 to 5, gives
    // 1 for zero, and always more than 100 columns and rows.
    const QqGrid g = qqPictureGrid(c.x, c.y);
    EXPECT_DOUBLE_EQ(g.xMax, c.xMax) << c.x;
    EXPECT_DOUBLE_EQ(g.yMax, c.yMax) << c.y;
    EXPECT_GT(g.cols, 100);
    EXPECT_GT(g.rows, 100);
  }
}

TEST(QqPicture, WellFormedWithLambdaPointsBandAndDiagonal) {
  const StrengthTally t = tallyOf(kTen, 10000);
  QqPicture p;
  p.title = "study <a & b>.tsv";
  p.rows = t.rows();
  p.lambdaText = t.lambda().text();
  p.grid = qqPictureGrid(qqExpected(1, p.rows), t.maxStrength());
  p.cells = qqCells(t.descendingRuns(), p.grid);
  p.band = qqBand(p.rows);
  std::string svg;
  appendQqSvg(svg, p);
  const XmlDoc doc = parseXml(svg);
  ASSERT_TRUE(doc.ok) << doc.error;
  const auto titles = doc.find("text", "title");
  ASSERT_EQ(titles.size(), 1u);
  EXPECT_EQ(titles[0]->text, "study <a & b>.tsv: \xCE\xBBGC = " + p.lambdaText);
  EXPECT_EQ(doc.count("path", "band"), 1u);
  EXPECT_EQ(doc.count("path", "diagonal"), 1u);
  const auto points = doc.find("path", "points");
  ASSERT_EQ(points.size(), 1u);
  const std::string& d = *points[0]->attr("d");
  // Each drawn cell starts its own subpath, so the path data holds one M per cell.
  EXPECT_EQ(static_cast<size_t>(std::count(d.begin(), d.end(), 'M')), p.cells.size());
  // Tick labels on both axes, the axes' names.
  EXPECT_GE(doc.count("text"), 10u);
  EXPECT_NE(svg.find("Expected -log10 p"), std::string::npos);
  EXPECT_NE(svg.find("Observed -log10 p"), std::string::npos);
}

TEST(QqPicture, FilteredInputSaysWhyInOneLine) {
  // Three strengths of at least 1.5 make the largest p about 0.03, below 0.5, so lambda is
  // filtered: its text is '.', and the note gives the count and the reason.
  const StrengthTally t = tallyOf({1.5, 2, 3.1}, 10000);
  const LambdaGC g = t.lambda();
  QqPicture p;
  p.title = "filtered.tsv";
  p.rows = t.rows();
  p.lambdaText = g.text();
  p.note = g.reason();
  p.grid = qqPictureGrid(qqExpected(1, p.rows), t.maxStrength());
  p.cells = qqCells(t.descendingRuns(), p.grid);
  p.band = qqBand(p.rows);
  std::string svg;
  appendQqSvg(svg, p);
  const XmlDoc doc = parseXml(svg);
  ASSERT_TRUE(doc.ok) << doc.error;
  EXPECT_EQ(doc.find("text", "title")[0]->text, "filtered.tsv: \xCE\xBBGC = .");
  const auto notes = doc.find("text", "note");
  ASSERT_EQ(notes.size(), 1u);
  EXPECT_EQ(notes[0]->text, "3 p-values; " + g.reason());
}

TEST(QqPicture, StaysSmallForManyValues) {
  std::mt19937_64 rng(3);
  StrengthTally t;
  const uint64_t n = 2000000;
  for (uint64_t i = 0; i < n; ++i) {
    t.add(-std::log10((static_cast<double>(rng() >> 11) + 0.5) * 0x1p-53) * 1.3);
  }
  QqPicture p;
  p.rows = t.rows();
  p.lambdaText = t.lambda().text();
  p.grid = qqPictureGrid(qqExpected(1, n), t.maxStrength());
  p.cells = qqCells(t.descendingRuns(), p.grid);
  p.band = qqBand(n);
  std::string svg;
  appendQqSvg(svg, p);
  EXPECT_TRUE(parseXml(svg).ok);
  // Two million values must still give SVG under 200 << 10 = 204800 bytes.
  EXPECT_LT(svg.size(), size_t{200} << 10);
}
