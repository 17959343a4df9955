#include "plot/layout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <deque>
#include <limits>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "plot/svg_text.h"
#include "support/xml_check.h"

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// The records view their labels: these are kept for the whole test program.
PlotChromosome chrom(const std::string& label, const std::vector<PlotPoint>& points) {
  static std::deque<std::string> labels;
  return {labels.emplace_back(label), PlotPoints(points)};
}

// ---- Layout arithmetic ----

std::vector<std::pair<int32_t, float>> pointsOf(const PlotPoints& v) {
  std::vector<std::pair<int32_t, float>> out;
  for (const PlotPoint& p : v) out.emplace_back(p.pos, p.strength);
  return out;
}

TEST(PlotLayout, PointListsHoldOnePointInPlace) {
  // A chromosome record stays small, and its points survive growing from
  // the one held in place to many and back, copies and moves.
  EXPECT_LE(sizeof(PlotChromosome), 32u);
  PlotPoints a;
  EXPECT_TRUE(a.empty());
  std::vector<std::pair<int32_t, float>> want;
  for (int i = 0; i < 40; ++i) {
    a.push_back({i * 10, static_cast<float>(i) / 2});
    want.emplace_back(i * 10, static_cast<float>(i) / 2);
    ASSERT_EQ(pointsOf(a), want) << i;
  }
  PlotPoints b = a;
  EXPECT_EQ(pointsOf(b), want);
  PlotPoints c = std::move(b);
  EXPECT_EQ(pointsOf(c), want);
  EXPECT_TRUE(b.empty());
  c.truncate(1);
  c.shrink_to_fit();
  EXPECT_EQ(pointsOf(c), decltype(want)(want.begin(), want.begin() + 1));
  b = c;  // one point, in place
  c.push_back({7, 1});
  EXPECT_EQ(pointsOf(b), decltype(want)(want.begin(), want.begin() + 1));
  EXPECT_EQ(pointsOf(c), (decltype(want){{0, 0}, {7, 1}}));
  a = std::move(b);
  EXPECT_EQ(pointsOf(a), decltype(want)(want.begin(), want.begin() + 1));
  PlotPoints d{{5, 2}, {6, 3}, {1, 4}};
  EXPECT_EQ(d[2].pos, 1);
  d.reserve(100);
  EXPECT_EQ(pointsOf(d), (decltype(want){{5, 2}, {6, 3}, {1, 4}}));
  d.truncate(0);
  d.shrink_to_fit();
  EXPECT_TRUE(d.empty());
  d.push_back({9, 9});
  EXPECT_EQ(pointsOf(d), (decltype(want){{9, 9}}));
}

TEST(PlotLayout, ChromosomeBlocksFollowSpans) {
  // Unsorted points, a single point, a wide chromosome and one without points.
  const std::vector<PlotChromosome> chroms = {
      chrom("a", {{500, 4}, {100, 5}, {300, 6}}),
      chrom("b", {{7, 4}}),
      chrom("c", {{1200, 3}, {0, 3}, {600, 9}}),
      chrom("d", {}),
  };
  const auto b = layoutChromosomes(chroms, 10, 1000, 10, 5);
  ASSERT_EQ(b.size(), 4u);
  // Room 1000 - 3 gaps = 970; b and d get the minimum 5, a and c share 960
  // as 400 : 1200.
  const struct {
    double x0, width;
    int32_t lo, hi;
  } want[] = {{10, 240, 100, 500}, {260, 5, 7, 7}, {275, 720, 0, 1200}, {1005, 5, 0, 0}};
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_NEAR(b[i].x0, want[i].x0, 1e-9) << i;
    EXPECT_NEAR(b[i].width, want[i].width, 1e-9) << i;
    EXPECT_EQ(b[i].lo, want[i].lo) << i;
    EXPECT_EQ(b[i].hi, want[i].hi) << i;
  }
  EXPECT_NEAR(b[3].x0 + b[3].width, 1010, 1e-9);  // the blocks fill the width exactly

  const struct {
    size_t block;
    int32_t pos;
    double x;
  } xs[] = {
      {0, 100, 10},  {0, 500, 250},  {0, 300, 130},  {0, 50, 10},      {0, 900, 250},  // clamped
      {1, 7, 262.5}, {1, 99, 262.5},                                                   // one point
      {2, 0, 275},   {2, 600, 635},  {2, 1200, 995}, {3, 123, 1007.5},
  };
  for (const auto& c : xs) EXPECT_NEAR(b[c.block].x(c.pos), c.x, 1e-9) << c.block << " " << c.pos;
}

TEST(PlotLayout, ChromosomeBlocksAlwaysFit) {
  // Many contigs in little room: gaps and minimal widths shrink, every block
  // keeps a positive width and they stay in order inside the width.
  std::vector<PlotChromosome> many;
  for (int i = 0; i < 1000; ++i) many.push_back(chrom("c", {{0, 4}, {i * 1000, 4}}));
  many.push_back(chrom("big", {{0, 4}, {2147483647, 4}}));  // full int range: no overflow
  const auto b = layoutChromosomes(many, 50, 500, 6, 3);
  double end = 50;
  for (size_t i = 0; i < b.size(); ++i) {
    EXPECT_GT(b[i].width, 0) << i;
    EXPECT_GE(b[i].x0, end - 1e-9) << i;
    end = b[i].x0 + b[i].width;
  }
  EXPECT_NEAR(end, 550, 1e-6);
  EXPECT_GT(b.back().width, 100);  // the big one keeps its share
  EXPECT_NEAR(b.back().x(2147483647), 550, 1e-6);
  EXPECT_TRUE(layoutChromosomes({}, 0, 100, 5, 3).empty());
}

TEST(PlotLayout, NiceTicks) {
  const struct {
    double lo, hi;
    int target;
    double step;
    std::vector<double> ticks;
  } cases[] = {
      {3, 8, 5, 1, {3, 4, 5, 6, 7, 8}},
      {3, 320, 5, 50, {50, 100, 150, 200, 250, 300}},
      {3, 320, 3, 100, {100, 200, 300}},
      {3, 3.5, 5, 0.1, {3.0, 3.1, 3.2, 3.3, 3.4, 3.5}},
      {-1, 1, 4, 0.5, {-1, -0.5, 0, 0.5, 1}},
      {1.3e6, 1.7e6, 2, 2e5, {1.4e6, 1.6e6}},
      {0, 1e40, 2, 5e39, {0, 5e39, 1e40}},
      {5, 5, 5, 0, {5}},  // empty range: just its start
      {8, 3, 5, 0, {8}},
      {kNaN, 3, 5, 0, {}},
      {3, kInf, 5, 0, {3}},
  };
  for (const auto& c : cases) {
    EXPECT_DOUBLE_EQ(niceStep(c.lo, c.hi, c.target), c.step) << c.lo << ".." << c.hi;
    const auto t = niceTicks(c.lo, c.hi, c.target);
    ASSERT_EQ(t.size(), c.ticks.size()) << c.lo << ".." << c.hi;
    for (size_t i = 0; i < t.size(); ++i)
      EXPECT_DOUBLE_EQ(t[i], c.ticks[i]) << c.lo << ".." << c.hi << " #" << i;
  }
}

TEST(PlotLayout, TickText) {
  const struct {
    double value, step;
    const char* text;
  } cases[] = {
      {3, 1, "3"},
      {3.5, 0.5, "3.5"},
      {3.1000000000000001, 0.1, "3.1"},
      {0.3, 0.1, "0.3"},
      {300, 50, "300"},
      {62.05, 0.05, "62.05"},
      {-0.0, 0.1, "0.0"},
      {-1e-17, 1, "0"},
      {1e40, 5e39, "1e+40"},
      {kNaN, 1, "nan"},
      {12345678, 2e6, "12345678"},
  };
  for (const auto& c : cases) EXPECT_EQ(formatTick(c.value, c.step), c.text) << c.value;
}

TEST(PlotLayout, YScale) {
  const YScale s = makeYScale(3, 8.2, 100, 400);
  EXPECT_FALSE(s.broken());
  EXPECT_DOUBLE_EQ(s.hi, 9);  // the first tick at or above the largest value
  EXPECT_DOUBLE_EQ(s.step, 1);
  const struct {
    double v, y;
  } ys[] = {{3, 400}, {9, 100}, {6, 250}, {1, 400}, {kInf, 100}, {-kInf, 400}, {kNaN, 400}};
  for (const auto& c : ys) EXPECT_DOUBLE_EQ(s.y(c.v), c.y) << c.v;
  const auto t = s.ticks();
  EXPECT_EQ(t.front(), 3);
  EXPECT_EQ(t.back(), 9);

  // Nothing above the start: one unit of axis.
  const YScale flat = makeYScale(3, 2, 0, 100);
  EXPECT_DOUBLE_EQ(flat.lo, 3);
  EXPECT_DOUBLE_EQ(flat.hi, 4);

  // Strengths of several hundred, and the largest float: finite, ordered.
  for (double largest : {320.0, 1e300, static_cast<double>(std::numeric_limits<float>::max())}) {
    const YScale big = makeYScale(3, largest, 0, 300);
    EXPECT_GE(big.hi, largest);
    EXPECT_TRUE(std::isfinite(big.hi));
    EXPECT_DOUBLE_EQ(big.y(largest / 2), 300 - (largest / 2 - 3) / (big.hi - 3) * 300);
  }
}

TEST(PlotLayout, BrokenAxis) {
  const struct {
    double lo, largest, limit, at;
  } breaks[] = {
      {3, 320, 5, 30},     // far above the ordinary range
      {3, 60, 5, kNaN},    // within 2.5 times it: a plain axis
      {3, 76, 5, 30},      //
      {3, 320, 20, 60},    // three times the peak limit
      {3, 320, kNaN, 30},  //
      {3, kInf, 5, kNaN},  //
  };
  for (const auto& c : breaks) {
    const double at = axisBreak(c.lo, c.largest, c.limit);
    if (std::isnan(c.at))
      EXPECT_TRUE(std::isnan(at)) << c.largest;
    else
      EXPECT_DOUBLE_EQ(at, c.at) << c.largest;
  }

  const YScale s = makeYScale(3, 320, 100, 400, 6, 30);
  ASSERT_TRUE(s.broken());
  EXPECT_DOUBLE_EQ(s.brkY, 100 + kBrokenShare * 300);
  EXPECT_DOUBLE_EQ(s.hi, 400);
  EXPECT_DOUBLE_EQ(s.y(30), s.brkY);
  EXPECT_DOUBLE_EQ(s.y(3), 400);
  EXPECT_DOUBLE_EQ(s.y(400), 100);
  EXPECT_DOUBLE_EQ(s.y(16.5), (400 + s.brkY) / 2);
  EXPECT_DOUBLE_EQ(s.y(215), (s.brkY + 100) / 2);
  double prev = 1e9;
  for (double v = 3; v <= 400; v += 0.5) {
    EXPECT_LT(s.y(v), prev) << v;  // strictly rising across the break
    prev = s.y(v);
  }
  const std::vector<double> want = {5, 10, 15, 20, 25, 30, 100, 200, 300, 400};
  EXPECT_EQ(s.ticks(), want);
  EXPECT_DOUBLE_EQ(s.stepAt(30), 5);
  EXPECT_DOUBLE_EQ(s.stepAt(100), 100);
  // A break outside the values is ignored.
  EXPECT_FALSE(makeYScale(3, 20, 0, 100, 6, 30).broken());
  EXPECT_FALSE(makeYScale(3, 320, 0, 100, 6, 2).broken());
}

TEST(PlotLayout, PanelAxisCompressesFarMargins) {
  const struct {
    std::vector<int32_t> pos;
    int32_t from, to;
    // Expected pieces: positions and pixels, over pixels 0..200.
    std::vector<PanelXMap::Piece> pieces;
    size_t core;
  } cases[] = {
      // Margins close to the peak: one linear piece over everything, with air.
      {{900, 950, 1000, 1500, 2000, 2050, 2100}, 1000, 2000, {{850, 2150, 0, 200}}, 0},
      // Far on both sides: 10% strips, 6-pixel gaps, the peak in the middle.
      {{0, 100, 1000, 1500, 2000, 5000, 9000},
       1000,
       2000,
       {{-95, 950, 0, 20}, {950, 2050, 26, 174}, {2050, 9695, 180, 200}},
       1},
      // Far on the right only.
      {{990, 1000, 2000, 2010, 9000}, 1000, 2000, {{940, 2050, 0, 174}, {2050, 9695, 180, 200}}, 0},
      // No markers, a range of one position.
      {{}, 5, 5, {{4, 6, 0, 200}}, 0},
  };
  for (const auto& c : cases) {
    const PanelXMap m = makePanelXMap(c.pos, c.from, c.to, 0, 200);
    ASSERT_EQ(m.pieces.size(), c.pieces.size()) << c.pos.size();
    EXPECT_EQ(m.core, c.core);
    for (size_t i = 0; i < c.pieces.size(); ++i) {
      EXPECT_NEAR(m.pieces[i].pos0, c.pieces[i].pos0, 1e-9) << i;
      EXPECT_NEAR(m.pieces[i].pos1, c.pieces[i].pos1, 1e-9) << i;
      EXPECT_NEAR(m.pieces[i].px0, c.pieces[i].px0, 1e-9) << i;
      EXPECT_NEAR(m.pieces[i].px1, c.pieces[i].px1, 1e-9) << i;
    }
    // Every marker inside the panel, in order; the peak's own in its piece.
    double prev = -1;
    for (int32_t p : c.pos) {
      const double x = m.x(p);
      EXPECT_GE(x, 0);
      EXPECT_LE(x, 200);
      EXPECT_GT(x, prev) << p;
      prev = x;
      if (p >= c.from && p <= c.to) {
        EXPECT_EQ(&m.pieceAt(p), &m.pieces[m.core]) << p;
      }
    }
  }
  const PanelXMap far = makePanelXMap({0, 1000, 1500, 2000, 9000}, 1000, 2000, 0, 200);
  EXPECT_DOUBLE_EQ(far.x(1500), 100);
  EXPECT_DOUBLE_EQ(far.x(-1e9), 0);  // clamped
  EXPECT_DOUBLE_EQ(far.x(1e9), 200);
}

TEST(PlotLayout, PixelMerging) {
  EXPECT_EQ(toPixel(2.49, 2.5), (Pixel{2, 3}));
  EXPECT_EQ(toPixel(-0.4, 7.51), (Pixel{0, 8}));

  std::vector<Pixel> px;
  for (int i = 0; i < 1000; ++i) px.push_back(toPixel(10 + (i % 7) * 0.05, 20.2));  // one pixel
  px.push_back(toPixel(0.6, 0.6));
  px.push_back(toPixel(0.4, 0.4));
  px.push_back(toPixel(1.4, 0.6));  // same pixel as the first of these
  EXPECT_EQ(mergePixels(px), 3u);
  const std::vector<Pixel> want = {{0, 0}, {1, 1}, {10, 20}};
  EXPECT_EQ(px, want);

  // A 40 x 40 pixel square hit by 100000 random points: every pixel once.
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> u(0, 40);
  std::vector<Pixel> many;
  std::set<std::pair<int, int>> distinct;
  for (int i = 0; i < 100000; ++i) {
    many.push_back(toPixel(u(rng), u(rng)));
    distinct.insert({many.back().x, many.back().y});
  }
  EXPECT_EQ(mergePixels(many), distinct.size());
  EXPECT_LE(many.size(), 41u * 41u);
  EXPECT_TRUE(std::is_sorted(many.begin(), many.end(), [](const Pixel& a, const Pixel& b) {
    return a.x != b.x ? a.x < b.x : a.y < b.y;
  }));
  std::vector<Pixel> none;
  EXPECT_EQ(mergePixels(none), 0u);
  // Pixels far apart (a picture of any size): the same order and merging.
  std::vector<Pixel> far = {{INT32_MAX, 5}, {0, 0}, {INT32_MIN, 9}, {0, 0}, {INT32_MAX, -5}};
  EXPECT_EQ(mergePixels(far), 4u);
  const std::vector<Pixel> farWant = {{INT32_MIN, 9}, {0, 0}, {INT32_MAX, -5}, {INT32_MAX, 5}};
  EXPECT_EQ(far, farWant);
}

TEST(PlotLayout, XmlText) {
  const struct {
    std::string in, out;
  } cases[] = {
      {"chr1", "chr1"},
      {"a<b>&\"c'", "a&lt;b&gt;&amp;&quot;c&apos;"},
      {"x\ty\n", "x\ty\n"},
      {std::string("a\x01"
                   "b\x7f",
                   4),
       "a\xEF\xBF\xBD"
       "b\x7f"},                                                         // control character
      {"caf\xC3\xA9 \xF0\x9F\x98\x80", "caf\xC3\xA9 \xF0\x9F\x98\x80"},  // valid UTF-8 kept
      {"\xff", "\xEF\xBF\xBD"},
      {"\xC3", "\xEF\xBF\xBD"},                                  // cut short
      {"\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},                  // overlong
      {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // surrogate
      {"\xEF\xBF\xBE", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // U+FFFE
      {std::string("\0", 1), "\xEF\xBF\xBD"},
  };
  for (const auto& c : cases) {
    std::string out;
    appendXmlText(out, c.in);
    EXPECT_EQ(out, c.out) << c.in;
    EXPECT_TRUE(parseXml("<t>" + out + "</t>").ok) << c.in;
  }
}

}  // namespace
