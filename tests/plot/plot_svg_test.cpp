#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <limits>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "plot/document.h"
#include "plot/layout.h"
#include "plot/page.h"
#include "plot/panels.h"
#include "plot/plot_writer.h"
#include "support/xml_check.h"

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// The records view their labels: these are kept for the whole test program.
PlotChromosome chrom(const std::string& label, const std::vector<PlotPoint>& points) {
  static std::deque<std::string> labels;
  return {labels.emplace_back(label), PlotPoints(points)};
}

// ---- The whole picture ----

struct Picture {
  PlotSettings settings{3, 5, "run.tsv", 60, false, ""};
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

TEST(PlotSvg, PanelsLetGoAsTheyComeLeaveTheSamePicture) {
  // Three hundred peaks with many ties and some not-a-number maxima: keeping
  // only the panels that can still be drawn, letting the others go as they
  // come, keeps those chosen from all of them, and draws the same picture.
  Picture all;
  std::vector<PlotPoint> pts;
  for (int i = 0; i < 2000; ++i) pts.push_back({i * 500, 3.5f});
  all.chroms = {chrom("7", pts)};
  std::mt19937_64 rng(5);
  for (int i = 0; i < 300; ++i) {
    const double max = i % 17 == 5 ? std::nan("") : 5 + static_cast<double>(rng() % 12) / 2;
    all.peaks.push_back({i + 1, "7", i * 3000, i * 3000 + 2000, max, 2});
    all.panels.push_back(panelOf(all.peaks.back()));
  }
  for (const size_t cap : {0, 1, 4, 60, 299, 300, 400}) {
    all.settings.maxPanels = cap;
    std::vector<PlotPanel> kept;
    size_t dropped = 0;
    for (const PlotPanel& q : all.panels) {
      const size_t room = plot::panelRoom(kept, q.max, cap);
      if (room != plot::kPanelFits) {
        ++dropped;
        if (room == plot::kPanelLost) continue;
        kept.erase(kept.begin() + static_cast<std::ptrdiff_t>(room));
      }
      kept.push_back(q);
    }
    EXPECT_EQ(kept.size(), std::min<size_t>(cap, 300)) << cap;
    EXPECT_EQ(kept.size() + dropped, 300u) << cap;
    std::vector<int64_t> want, got;
    for (const size_t i : plot::choosePanels(all.panels, cap)) want.push_back(all.panels[i].row);
    for (const PlotPanel& q : kept) got.push_back(q.row);
    EXPECT_EQ(got, want) << cap;
    std::string fromKept;
    appendPlotSvg(fromKept, all.settings, all.chroms, all.peaks, kept, all.loci, dropped);
    EXPECT_EQ(fromKept, all.render()) << cap;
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

// The chromosome labels, left to right.
std::vector<std::string> labelsLeftToRight(const XmlDoc& doc) {
  std::vector<std::pair<double, std::string>> at;
  for (const XmlElement* e : doc.find("text", "chrom-label"))
    at.emplace_back(std::stod(*e->attr("x")), e->text);
  std::sort(at.begin(), at.end());
  std::vector<std::string> names;
  for (const auto& [x, name] : at) names.push_back(name);
  return names;
}

TEST(PlotSvg, ChromosomeBlocksInGenomeOrder) {
  std::vector<std::string> backwards;
  for (int i = 26; i >= 1; --i) backwards.push_back(std::to_string(i));
  std::vector<std::string> cow = backwards;
  cow.insert(cow.begin(), {"X", "30"});
  std::vector<std::string> cowWant;
  for (int i = 1; i <= 26; ++i) cowWant.push_back(std::to_string(i));
  cowWant.push_back("30");
  cowWant.push_back("X");
  const struct {
    std::vector<std::string> given, shown;
  } cases[] = {
      {{"chr1", "chr10", "chr2", "chrX", "chrUn_x", "chr3"},
       {"chr1", "chr2", "chr3", "chr10", "chrX", "chrUn_x"}},
      {backwards, {}},  // 1 to 26: ascending, 23 to 26 in the places of X, Y, XY, MT
      {cow, cowWant},
  };
  for (const auto& c : cases) {
    Picture p;
    for (const std::string& label : c.given)
      p.chroms.push_back(chrom(label, {{0, 4}, {1000000, 5}}));
    const XmlDoc doc = checkedDoc(p.render());
    ASSERT_TRUE(doc.ok);
    std::vector<std::string> want = c.shown;
    if (want.empty()) want.assign(c.given.rbegin(), c.given.rend());
    EXPECT_EQ(labelsLeftToRight(doc), want) << c.given.front();
    // Neighbouring blocks have different colours.
    const auto paths = doc.find("path", "points");
    ASSERT_EQ(paths.size(), 2u);
    std::vector<std::pair<int32_t, int>> dots;
    for (int k = 0; k < 2; ++k)
      for (const Pixel& d : dotsOf(*paths[static_cast<size_t>(k)])) dots.emplace_back(d.x, k);
    std::sort(dots.begin(), dots.end());
    for (size_t i = 2; i < dots.size(); i += 2) EXPECT_NE(dots[i].second, dots[i - 2].second) << i;
  }
}

struct TextBox {
  double x0, x1, y0, y1;
  bool overlaps(const TextBox& b) const { return x0 < b.x1 && b.x0 < x1 && y0 < b.y1 && b.y0 < y1; }
};

// What a text element covers on the screen, from its coordinates and font
// size (an upright or an upward-turned line, 0.6 em a character).
TextBox textBox(const XmlDoc& doc, const XmlElement& e) {
  const XmlElement* sized = &e;
  while (!sized->attr("font-size") && sized->parent >= 0)
    sized = &doc.elements[static_cast<size_t>(sized->parent)];
  const double fs = std::stod(*sized->attr("font-size"));
  const double x = std::stod(*e.attr("x")), y = std::stod(*e.attr("y"));
  const double len = static_cast<double>(e.text.size()) * 0.6 * fs;
  const std::string* anchor = nullptr;
  for (const XmlElement* a = &e; a && !anchor;
       a = a->parent >= 0 ? &doc.elements[static_cast<size_t>(a->parent)] : nullptr)
    anchor = a->attr("text-anchor");
  const bool end = anchor && *anchor == "end";
  if (e.attr("transform"))
    return {x - 0.75 * fs, x + 0.25 * fs, end ? y : y - len, end ? y + len : y};
  const double x0 = end ? x - len : x - len / 2;
  return {x0, x0 + len, y - 0.8 * fs, y + 0.1 * fs};
}

TEST(PlotSvg, NarrowBlocksAndCrowdedPeaksStayReadable) {
  // One long chromosome and 25 of a megabase each, narrow blocks side by
  // side; 20 peaks close together on one of them, too close for all their
  // numbers.
  Picture p;
  std::vector<PlotPoint> one;
  for (int32_t pos = 0; pos <= 250000000; pos += 50000) one.push_back({pos, 3.5f});
  one.push_back({125000000, 20});  // room above the peaks
  p.chroms.push_back(chrom("chr1", one));
  std::vector<std::string> names = {"chr1"};
  for (int c = 2; c <= 26; ++c) {
    names.push_back("chr" + std::to_string(c));
    std::vector<PlotPoint> pts;
    for (int32_t pos = 0; pos <= 1000000; pos += 10000) pts.push_back({pos, 4});
    if (c == 7) {
      for (int k = 0; k < 20; ++k) {
        const int32_t from = k * 50000, to = from + 30000;
        const double max = 7 + k % 5;
        for (double v = 4; v <= max; v += 0.25)  // a tower of markers
          pts.push_back({from + 10000, static_cast<float>(v)});
        pts.push_back({to, 4});
        p.peaks.push_back({k + 1, "chr7", from, to, max, 2});
      }
    }
    p.chroms.push_back(chrom(names.back(), pts));
  }
  const XmlDoc doc = checkedDoc(p.render());
  ASSERT_TRUE(doc.ok);

  // A label for every block, none on another, all inside the picture.
  EXPECT_EQ(labelsLeftToRight(doc), names);
  const auto labels = doc.find("text", "chrom-label");
  for (size_t i = 0; i < labels.size(); ++i) {
    const TextBox a = textBox(doc, *labels[i]);
    EXPECT_GE(a.x0, 0) << labels[i]->text;
    EXPECT_LE(a.x1, 1200) << labels[i]->text;
    for (size_t j = 0; j < i; ++j)
      EXPECT_FALSE(a.overlaps(textBox(doc, *labels[j])))
          << labels[i]->text << " on " << labels[j]->text;
  }

  // Every peak is numbered over the plot or named in the list under it; no
  // number on another or on a marker.
  const auto numbers = doc.find("text", "peak-label");
  std::set<int> named;
  for (const XmlElement* e : numbers) named.insert(std::stoi(e->text));
  for (const XmlElement* e : doc.find("text", "peak-list")) {
    // "...: chr7: 5-7, 9, 12"
    const size_t at = e->text.find("chr7: ");
    ASSERT_NE(at, std::string::npos) << e->text;
    const char* s = e->text.c_str() + at + 6;
    for (;;) {
      char* end;
      const long a = std::strtol(s, &end, 10);
      const long b = *end == '-' ? std::strtol(end + 1, &end, 10) : a;
      for (long r = a; r <= b; ++r) named.insert(static_cast<int>(r));
      if (end[0] != ',') break;
      s = end + 1;
    }
  }
  EXPECT_GE(numbers.size(), 3u);
  EXPECT_LT(numbers.size(), 20u);
  std::vector<Pixel> dots;
  for (const XmlElement* e : doc.find("path", "points"))
    for (const Pixel& d : dotsOf(*e)) dots.push_back(d);
  for (size_t i = 0; i < numbers.size(); ++i) {
    const TextBox a = textBox(doc, *numbers[i]);
    for (size_t j = 0; j < i; ++j)
      EXPECT_FALSE(a.overlaps(textBox(doc, *numbers[j])))
          << numbers[i]->text << " on " << numbers[j]->text;
    const TextBox grown{a.x0 - 1.6, a.x1 + 1.6, a.y0 - 1.6, a.y1 + 1.6};  // a dot's radius
    for (const Pixel& d : dots)
      EXPECT_FALSE(grown.x0 < d.x && d.x < grown.x1 && grown.y0 < d.y && d.y < grown.y1)
          << numbers[i]->text << " on the marker at " << d.x << "," << d.y;
  }
}

}  // namespace

TEST(PlotSvg, ManyTinyChromosomesWithLociStayBounded) {
  // 50,000 chromosomes of one marker each, every one a locus without a
  // peak: their marks share pixel columns, so the picture keeps to about one
  // mark per column, and the heading still counts every locus.
  PlotWriter w(PlotSettings{3, 5, "many.tsv", 60, false, ""});
  constexpr int kChroms = 50000;
  ChromBatch b;
  for (int c = 0; c < kChroms; ++c) {
    b.clear();
    b.label = "c" + std::to_string(c);
    b.Lvec.push_back(1000);
    b.Svec.push_back(10 + c % 7);
    w.add(b, {}, {}, 1);
  }
  for (int c = 0; c < kChroms; ++c)
    w.addLocus("c" + std::to_string(c), 1000, 1000, c % 3 == 0, 10 + c % 7);
  const std::string svg = w.svg();
  const XmlDoc doc = checkedDoc(svg);
  ASSERT_TRUE(doc.ok);
  const size_t withPeak = doc.find("path", "locus-peak").size();
  const size_t without = doc.find("path", "locus-nopeak").size();
  std::printf("    %d one-marker chromosomes with loci: %zu bytes, %zu + %zu locus marks\n",
              kChroms, svg.size(), withPeak, without);
  EXPECT_LT(svg.size(), 2u * 1000 * 1000);
  EXPECT_GT(without, 0u);
  EXPECT_LE(withPeak, static_cast<size_t>(plot::kWidth));
  EXPECT_LE(without, static_cast<size_t>(plot::kWidth));
  EXPECT_NE(svg.find("50000 genome-wide significant loci, 33333 without a peak"),
            std::string::npos);
  // A shared mark names how many loci it stands for and the strongest.
  EXPECT_NE(svg.find("significant loci WITHOUT a peak \xC2\xB7 strongest c"), std::string::npos);
}

// The loci and the picture of an input number its labels in one table, which
// the loci may fill first: the picture is the one drawn with a table of its
// own.
TEST(PlotSvg, LabelsSharedWithTheLoci) {
  const auto draw = [](LabelTable* shared) {
    PlotWriter w(PlotSettings{3, 5, "shared.tsv", 60, false, ""}, shared);
    ChromBatch b;
    const char* labels[] = {"2", "chr1", "X", "2", "scaffold_7"};
    for (int k = 0; k < 5; ++k) {
      b.clear();
      b.label = labels[k];
      for (int i = 0; i < 30; ++i) {
        b.Lvec.push_back(1000 * (k + 1) + 500 * i);
        b.Svec.push_back(4 + (i * 7 + k) % 9);
      }
      if (shared) shared->add(b.label);
      w.add(b, {}, {}, 1);
    }
    w.addLocus("chr1", 3000, 4000, false, 12);
    w.addLocus("2", 1000, 2000, false, 9);
    w.addLocus("Y", 1000, 2000, false, 9);  // not in the picture
    return w.svg();
  };
  LabelTable shared;
  const std::string own = draw(nullptr);
  EXPECT_EQ(draw(&shared), own);
  EXPECT_EQ(shared.size(), 4u);
  EXPECT_NE(own.find("locus-nopeak"), std::string::npos);
}
