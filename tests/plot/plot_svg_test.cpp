#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "plot/document.h"
#include "plot/layout.h"
#include "plot/svg_text.h"
#include "support/xml_check.h"

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

PlotChromosome chrom(std::string label, std::vector<PlotPoint> points) {
  return {std::move(label), std::move(points)};
}

// ---- Layout arithmetic ----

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

// ---- The whole picture ----

struct Picture {
  PlotSettings settings{3, 5, "run.tsv", 60};
  std::vector<PlotChromosome> chroms;
  std::vector<PlotPeak> peaks;
  std::vector<PlotPanel> panels;
  std::vector<PlotLocus> loci;
  std::string render() const {
    std::string out;
    appendPlotSvg(out, settings, chroms, peaks, panels, loci);
    return out;
  }
};

PlotPanel panelOf(const PlotPeak& p) {
  PlotPanel q;
  q.row = p.row;
  q.chrom = p.chrom;
  q.from = p.from;
  q.to = p.to;
  q.max = p.max;
  for (int i = -2; i <= 6; ++i) {
    q.pos.push_back(p.from + i * (p.to - p.from) / 4);
    q.raw.push_back(3 + (p.max - 3) * (1 - std::abs(i - 2) / 4.0));
    q.smooth.push_back(q.raw.back() * 0.9);
  }
  q.background = 3.5;
  q.hasSlope = true;
  q.slopePos = q.pos[3];
  q.slopeValue = q.smooth[3];
  q.slope = (q.smooth[4] - q.smooth[2]) / (q.pos[4] - q.pos[2]);
  return q;
}

// Three chromosomes (one given unsorted, one with a single marker), three
// peaks with their panels, two loci of which one has no peak.
Picture smallPicture() {
  Picture p;
  std::vector<PlotPoint> c1, c2;
  for (int i = 0; i < 400; ++i) c1.push_back({(i * 7919) % 400 * 1000, 3.0f + (i % 13) * 0.7f});
  for (int i = 0; i < 200; ++i) c2.push_back({i * 2500, 3.0f + (i % 5)});
  p.chroms = {chrom("1", c1), chrom("2", c2), chrom("MT", {{1500, 12}})};
  p.peaks = {{1, "1", 100000, 130000, 11.4, 3.5},
             {2, "1", 300000, 301000, 7.2, 2},
             {3, "2", 200000, 260000, 6.9, 1.5}};
  for (const PlotPeak& k : p.peaks) p.panels.push_back(panelOf(k));
  p.panels[2].pos.front() = 10000;  // a margin marker far away: a compressed strip
  p.loci = {{"1", 100000, 130000, true, 11.4}, {"MT", 1500, 1500, false, 12}};
  return p;
}

// Parses the SVG text and checks what every picture must satisfy.
XmlDoc checkedDoc(const std::string& svg) {
  XmlDoc doc = parseXml(svg);
  EXPECT_TRUE(doc.ok) << doc.error;
  if (!doc.ok || doc.elements.empty()) return doc;
  const XmlElement& root = doc.elements[0];
  EXPECT_EQ(root.name, "svg");
  EXPECT_EQ(*root.attr("xmlns"), "http://www.w3.org/2000/svg");
  EXPECT_EQ(*root.attr("version"), "1.1");
  EXPECT_TRUE(root.attr("width") && root.attr("height") && root.attr("viewBox"));
  EXPECT_EQ(*root.attr("font-family"), "sans-serif");
  for (const XmlElement& e : doc.elements) {
    EXPECT_NE(e.name, "script");
    EXPECT_NE(e.name, "style");
    EXPECT_NE(e.name, "image");
    for (const auto& [k, v] : e.attrs) {
      EXPECT_EQ(k.find("href"), std::string::npos) << e.name;
      EXPECT_EQ(k.rfind("on", 0), std::string::npos) << e.name << " " << k;  // no event handlers
      // Numbers in attributes are always finite.
      EXPECT_EQ(v.find("nan"), std::string::npos) << e.name << " " << k << "=" << v;
      EXPECT_EQ(v.find("inf"), std::string::npos) << e.name << " " << k << "=" << v;
    }
  }
  return doc;
}

const XmlElement* titleOf(const XmlDoc& doc, const XmlElement& e) {
  const int self = static_cast<int>(&e - doc.elements.data());
  for (const XmlElement& t : doc.elements)
    if (t.parent == self && t.name == "title") return &t;
  return nullptr;
}

// The dots of a points path, decoded from its absolute first move and the
// relative moves after it.
std::vector<Pixel> dotsOf(const XmlElement& path) {
  std::vector<Pixel> dots;
  const std::string& d = *path.attr("d");
  const char* s = d.c_str();
  Pixel at{0, 0};
  while (*s) {
    const char c = *s;
    if (c == 'M' || c == 'm') {
      char* end;
      const long x = std::strtol(s + 1, &end, 10);
      const long y = std::strtol(end, &end, 10);
      at = c == 'M' ? Pixel{int32_t(x), int32_t(y)} : Pixel{at.x + int32_t(x), at.y + int32_t(y)};
      EXPECT_EQ(std::string(end, 2), "h0");
      dots.push_back(at);
      s = end + 2;
    } else {
      ++s;
    }
  }
  return dots;
}

TEST(PlotSvg, MarksEveryPeakLocusAndPanel) {
  const Picture p = smallPicture();
  const std::string svg = p.render();
  const XmlDoc doc = checkedDoc(svg);
  ASSERT_TRUE(doc.ok);

  const auto bands = doc.find("rect", "peak-band");
  const auto labels = doc.find("text", "peak-label");
  ASSERT_EQ(bands.size(), 3u);
  ASSERT_EQ(labels.size(), 3u);
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(labels[i]->text, std::to_string(i + 1));
    const XmlElement* tip = titleOf(doc, *bands[i]);
    ASSERT_NE(tip, nullptr);
    const PlotPeak& k = p.peaks[i];
    const std::string range = k.chrom + ":" + std::to_string(k.from) + "-" + std::to_string(k.to);
    EXPECT_NE(tip->text.find(range), std::string::npos) << tip->text;
    EXPECT_NE(tip->text.find("GQS"), std::string::npos) << tip->text;
    EXPECT_GE(std::stod(*bands[i]->attr("width")), 2);  // narrow ranges stay visible
  }
  EXPECT_NE(titleOf(doc, *bands[0])->text.find("max 11.4"), std::string::npos);
  // The 1-kb peak and the 30-kb peak on a 400-kb chromosome: both at least 2 px.
  EXPECT_LT(std::stod(*bands[1]->attr("width")), std::stod(*bands[0]->attr("width")));

  const auto nopeak = doc.find("path", "locus-nopeak");
  ASSERT_EQ(nopeak.size(), 1u);
  EXPECT_NE(titleOf(doc, *nopeak[0])->text.find("MT:1500-1500"), std::string::npos);
  EXPECT_EQ(doc.count("path", "locus-peak"), 1u);

  const auto panels = doc.find("g", "panel");
  ASSERT_EQ(panels.size(), 3u);
  EXPECT_EQ(doc.count("path", "panel-smooth"), 3u);
  EXPECT_EQ(doc.count("line", "panel-background"), 3u);
  EXPECT_EQ(doc.count("line", "panel-slope"), 3u);
  EXPECT_EQ(doc.count("rect", "panel-range"), 3u);
  const auto strips = doc.find("rect", "panel-strip");
  ASSERT_EQ(strips.size(), 1u);
  EXPECT_NE(titleOf(doc, *strips[0])->text.find("compressed"), std::string::npos);
  const auto heads = doc.find("text", "panel-title");
  ASSERT_EQ(heads.size(), 3u);
  EXPECT_EQ(heads[0]->text, "peak 1 \xC2\xB7 1:100000-130000 \xC2\xB7 max 11.4");
  EXPECT_EQ(doc.count("text", "panel-cap"), 0u);

  EXPECT_EQ(doc.count("line", "peak-limit"), 1u);
  bool noted = false;
  for (const XmlElement* e : doc.find("text", "note"))
    noted |= e->text.find("weaker than -log10 p = 3") != std::string::npos;
  EXPECT_TRUE(noted);
  // All three chromosome labels fit.
  std::vector<std::string> names;
  for (const XmlElement* e : doc.find("text", "chrom-label")) names.push_back(e->text);
  EXPECT_EQ(names, (std::vector<std::string>{"1", "2", "MT"}));
}

TEST(PlotSvg, DotsAreMergedOnThePixelGrid) {
  // A rising line of 100 markers, each given three times, plus markers below
  // the axis start (not drawn) and not-a-number ones.
  Picture p;
  std::vector<PlotPoint> pts;
  for (int rep = 0; rep < 3; ++rep)
    for (int i = 0; i < 100; ++i) pts.push_back({i * 1000, 3.0f + i * 0.2f});
  pts.push_back({5000, 2.5f});
  pts.push_back({6000, std::numeric_limits<float>::quiet_NaN()});
  p.chroms = {chrom("1", pts)};
  const XmlDoc doc = checkedDoc(p.render());
  const auto paths = doc.find("path", "points");
  ASSERT_EQ(paths.size(), 1u);
  const std::vector<Pixel> dots = dotsOf(*paths[0]);
  ASSERT_EQ(dots.size(), 100u);
  for (size_t i = 1; i < dots.size(); ++i) {
    EXPECT_GT(dots[i].x, dots[i - 1].x) << i;
    EXPECT_LT(dots[i].y, dots[i - 1].y) << i;
  }

  // Chromosomes alternate between two colours: two paths, dots on separate
  // blocks.
  p.chroms.push_back(chrom("2", {{10, 4}, {20, 4}}));
  p.chroms.push_back(chrom("3", {{10, 5}}));
  const XmlDoc three = checkedDoc(p.render());
  const auto two = three.find("path", "points");
  ASSERT_EQ(two.size(), 2u);
  EXPECT_EQ(dotsOf(*two[0]).size(), 101u);
  EXPECT_EQ(dotsOf(*two[1]).size(), 2u);
  EXPECT_NE(*two[0]->attr("stroke"), *two[1]->attr("stroke"));
  EXPECT_GT(dotsOf(*two[0]).back().x, dotsOf(*two[1]).back().x);  // chromosome 3 after 2
}

TEST(PlotSvg, ChromosomeLabelsThinOut) {
  // 200 contigs of one marker each: labels that would overlap are left out,
  // the first is kept, and the kept ones stay apart.
  Picture p;
  for (int i = 0; i < 200; ++i) p.chroms.push_back(chrom("ctg" + std::to_string(i), {{i, 4}}));
  const XmlDoc doc = checkedDoc(p.render());
  const auto labels = doc.find("text", "chrom-label");
  ASSERT_GT(labels.size(), 5u);
  EXPECT_LT(labels.size(), 60u);
  EXPECT_EQ(labels[0]->text, "ctg0");
  for (size_t i = 1; i < labels.size(); ++i)
    EXPECT_GE(std::stod(*labels[i]->attr("x")) - std::stod(*labels[i - 1]->attr("x")), 30) << i;
}

TEST(PlotSvg, LabelsAreEscaped) {
  Picture p;
  const std::string odd = "a<b>&\"c'";
  p.settings.title = "x&y <z> \xff";
  p.chroms = {chrom(odd, {{1, 4}, {100, 9}})};
  p.peaks = {{1, odd, 1, 100, 9, 2}};
  p.panels = {panelOf(p.peaks[0])};
  p.loci = {{odd, 1, 100, false, 9}};
  const std::string svg = p.render();
  EXPECT_EQ(svg.find(odd), std::string::npos);
  EXPECT_NE(svg.find("a&lt;b&gt;&amp;&quot;c&apos;"), std::string::npos);
  const XmlDoc doc = checkedDoc(svg);
  ASSERT_TRUE(doc.ok);
  const auto names = doc.find("text", "chrom-label");
  ASSERT_EQ(names.size(), 1u);
  EXPECT_EQ(names[0]->text, odd);
  EXPECT_NE(doc.find("text", "panel-title")[0]->text.find(odd + ":1-100"), std::string::npos);
  EXPECT_NE(svg.find("x&amp;y &lt;z&gt; \xEF\xBF\xBD"), std::string::npos);
}

TEST(PlotSvg, PanelCap) {
  // Ten peaks of strengths 10, 3, 7, 9, ...; a cap of four keeps the four
  // strongest and shows them in table order.
  Picture p;
  std::vector<PlotPoint> pts;
  for (int i = 0; i < 2000; ++i) pts.push_back({i * 500, 3.5f});
  p.chroms = {chrom("7", pts)};
  const double maxes[] = {10, 6, 7, 9, 6.5, 12, 8.5, 6, 11, 7.5};
  for (int i = 0; i < 10; ++i) {
    p.peaks.push_back({i + 1, "7", i * 100000, i * 100000 + 20000, maxes[i], 2});
    p.panels.push_back(panelOf(p.peaks.back()));
  }
  const struct {
    size_t cap;
    std::vector<int> rows;
  } cases[] = {
      {4, {1, 4, 6, 9}},
      {1, {6}},
      {0, {}},
      {10, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
      {60, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
  };
  for (const auto& c : cases) {
    p.settings.maxPanels = c.cap;
    const XmlDoc doc = checkedDoc(p.render());
    ASSERT_TRUE(doc.ok) << c.cap;
    std::vector<int> rows;
    for (const XmlElement* h : doc.find("text", "panel-title"))
      rows.push_back(std::stoi(h->text.substr(5)));
    EXPECT_EQ(rows, c.rows) << c.cap;
    EXPECT_EQ(doc.count("g", "panel"), c.rows.size());
    EXPECT_EQ(doc.count("rect", "peak-band"), 10u);  // the overview keeps every peak
    const auto cap = doc.find("text", "panel-cap");
    if (c.rows.size() < 10) {
      ASSERT_EQ(cap.size(), 1u) << c.cap;
      EXPECT_NE(cap[0]->text.find("; " + std::to_string(10 - c.rows.size()) + " "),
                std::string::npos)
          << cap[0]->text;
      EXPECT_NE(cap[0]->text.find("not shown"), std::string::npos) << cap[0]->text;
    } else {
      EXPECT_TRUE(cap.empty()) << c.cap;
    }
  }
}

TEST(PlotSvg, ExtremeAndMissingValues) {
  // Strengths of several hundred and beyond, infinities, not-a-number
  // maxima and backgrounds, a panel without markers, an unplaceable peak.
  Picture p;
  const float fmax = std::numeric_limits<float>::max();
  p.chroms = {
      chrom("1", {{1, 4}, {2, 350}, {3, fmax}, {4, std::numeric_limits<float>::infinity()}}),
      chrom("2", {})};
  p.peaks = {{1, "1", 1, 4, kInf, kNaN}, {2, "1", 2, 3, kNaN, 1}, {3, "nowhere", 5, 9, 8, 1}};
  PlotPanel a = panelOf({1, "1", 1000, 9000, 350, 1});
  a.raw[1] = kNaN;
  a.smooth[4] = kInf;
  a.background = kNaN;
  a.slope = kInf;
  PlotPanel b = panelOf({2, "1", 2, 3, kNaN, 1});
  b.pos.clear();
  b.raw.clear();
  b.smooth.clear();
  PlotPanel c = panelOf({3, "1", 5, 5, 8, 1});
  c.pos = {5};
  c.raw = {8};
  c.smooth = {8};
  c.slope = 1e12;  // vertical on any scale
  p.panels = {a, b, c};
  p.loci = {{"1", 1, 4, false, kInf}, {"3", 1, 2, false, 5}};
  p.settings.peakLimit = kNaN;
  const XmlDoc doc = checkedDoc(p.render());
  ASSERT_TRUE(doc.ok);
  EXPECT_EQ(doc.count("line", "axis-break"), 1u);
  EXPECT_EQ(doc.count("g", "panel"), 3u);
  EXPECT_EQ(doc.count("line", "panel-background"), 2u);  // not for the one without
  EXPECT_EQ(doc.count("line", "peak-limit"), 0u);
  EXPECT_EQ(doc.count("rect", "peak-band"), 2u);  // the one on an unknown chromosome is left out

  // Nothing at all still makes a valid picture.
  const Picture empty;
  const XmlDoc none = checkedDoc(empty.render());
  EXPECT_TRUE(none.ok);
  EXPECT_EQ(none.count("g", "panel"), 0u);
}

TEST(PlotSvg, HalfAMillionMarkersStaySmall) {
  // 500,000 markers over 22 chromosomes, twice: strengths as in a real scan
  // (mostly just above the inclusion limit) and spread evenly up to 60, the
  // worst case for merging.
  for (const bool even : {false, true}) {
    Picture p;
    std::mt19937_64 rng(even ? 11 : 12);
    std::uniform_real_distribution<double> u(0, 1);
    for (int c = 0; c < 22; ++c) {
      std::vector<PlotPoint> pts;
      const double len = 250e6 - c * 8e6;
      for (int i = 0; i < 500000 / 22 + (c < 500000 % 22); ++i) {
        const double s = even ? 3 + 57 * u(rng) : 3 - std::log10(std::max(u(rng), 1e-300));
        pts.push_back({static_cast<int32_t>(u(rng) * len), static_cast<float>(s)});
      }
      p.chroms.push_back(chrom(std::to_string(c + 1), std::move(pts)));
    }
    size_t total = 0;
    for (const auto& c : p.chroms) total += c.points.size();
    ASSERT_EQ(total, 500000u);
    const std::string svg = p.render();
    const XmlDoc doc = checkedDoc(svg);
    ASSERT_TRUE(doc.ok);
    size_t dots = 0;
    for (const XmlElement* e : doc.find("path", "points")) dots += dotsOf(*e).size();
    std::printf("    500k markers (%s): %zu bytes, %zu dots\n", even ? "even" : "real-like",
                svg.size(), dots);
    EXPECT_LT(svg.size(), 5u * 1000 * 1000);
    EXPECT_LT(dots, 400000u);  // at most one per pixel of the plot area
  }
}

}  // namespace
