// The genes in the picture (-genes): the rows of a panel's gene track, the
// track under every panel, and the nearest gene's name beside each number.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "plot/document.h"
#include "plot/panels.h"
#include "support/xml_check.h"

namespace {

using Extents = std::vector<std::pair<double, double>>;

struct TestGene {
  std::string name;
  int64_t start, end;
  char strand;
};

TestGene gene(std::string name, int64_t start, int64_t end, char strand) {
  return TestGene{std::move(name), start, end, strand};
}

// An annotation of one chromosome, "chr1", with its genes by start as given:
// it offers every gene of a window, or, with hints, passes over those before
// the start the track asks for, and stops when asked to.
class ListGenes : public PlotGenes {
 public:
  ListGenes(std::vector<TestGene> genes, std::string nearest, bool hints = true)
      : genes_(std::move(genes)), nearest_(std::move(nearest)), hints_(hints) {}

  std::string nearest(size_t) const override { return nearest_; }
  std::string chrom() const override { return "chr1"; }
  size_t count(int64_t from, int64_t to) const override {
    size_t n = 0;
    for (const TestGene& g : genes_) n += g.start <= to && g.end >= from;
    return n;
  }
  void visit(int64_t from, int64_t to,
             const std::function<int64_t(const GeneView&)>& offer) const override {
    int64_t least = INT64_MIN;
    for (const TestGene& g : genes_) {
      if (g.start > to || g.end < from || (hints_ && g.start < least)) continue;
      ++offered;
      least = offer(GeneView{"chr1", g.start, g.end, g.strand, g.name, ""});
      if (hints_ && least == kNoMoreGenes) return;
    }
  }
  mutable size_t offered = 0;

 private:
  std::vector<TestGene> genes_;
  std::string nearest_;
  bool hints_;
};

// One peak on chromosome 1 with its panel: markers 1000 apart from 100000 on.
struct Picture {
  PlotSettings settings{3, 5, "run.tsv", 60, true, ""};
  std::vector<PlotChromosome> chroms;
  std::vector<PlotPeak> peaks;
  std::vector<PlotPanel> panels;

  explicit Picture(const PlotGenes& genes) {
    PlotChromosome c{"1", {}};
    PlotPanel q{};
    q.row = 1;
    q.chrom = "1";
    q.from = 102000;
    q.to = 118000;
    q.max = 12;
    for (int i = 0; i <= 20; ++i) {
      const double s = 3 + 9 * (1 - std::abs(i - 10) / 10.0);
      c.points.push_back({100000 + 1000 * i, static_cast<float>(s)});
      q.pos.push_back(100000 + 1000 * i);
      q.raw.push_back(s);
      q.smooth.push_back(s * 0.9);
    }
    q.background = 3.5;
    q.hasSlope = false;
    plot::packGeneTrack(q, genes);
    chroms.push_back(c);
    peaks.push_back({1, "1", q.from, q.to, 12, 4, genes.nearest(0)});
    panels.push_back(std::move(q));
  }
  Picture(std::vector<TestGene> genes, std::string nearest)
      : Picture(ListGenes(std::move(genes), std::move(nearest))) {}
  std::string svg() const {
    std::string out;
    appendPlotSvg(out, settings, chroms, peaks, panels, {});
    return out;
  }
  XmlDoc render() const {
    XmlDoc doc = parseXml(svg());
    EXPECT_TRUE(doc.ok) << doc.error;
    return doc;
  }
};

}  // namespace

TEST(GeneTrack, PackRows) {
  const struct {
    Extents extents;
    int rows;
    std::vector<int> expected;
  } cases[] = {
      {{}, 3, {}},
      // Apart by more than the gap: one row.
      {{{0, 10}, {15, 20}, {30, 40}}, 3, {0, 0, 0}},
      // Closer than the gap: the next row.
      {{{0, 10}, {12, 20}, {22, 30}}, 3, {0, 1, 0}},
      // A long gene covers the others: rows run out, the rest is counted out.
      {{{0, 100}, {5, 10}, {6, 12}, {7, 14}, {20, 30}}, 3, {0, 1, 2, -1, 1}},
      {{{0, 10}, {1, 2}}, 1, {0, -1}},
  };
  for (const auto& c : cases) EXPECT_EQ(plot::packRows(c.extents, c.rows, 4), c.expected);
}

TEST(GeneTrack, EveryGeneOfTheWindowInRowsWithANoteForTheRest) {
  // By start, as the picture is given them: the first reaches into the window's margin.
  std::vector<TestGene> genes{gene("FAR", 60000, 100500, '.')};
  // Six genes over the same stretch: three rows hold three, three are counted.
  for (int i = 0; i < 6; ++i)
    genes.push_back(gene("G" + std::to_string(i), 104000 + 10 * i, 116000, i % 2 ? '-' : '+'));
  const XmlDoc doc = Picture(genes, "G0").render();
  ASSERT_EQ(doc.count("g", "gene-track"), 1u);
  std::vector<std::string> names;
  for (const XmlElement* e : doc.find("text", "gene-name")) names.push_back(e->text);
  EXPECT_EQ(names, (std::vector<std::string>{"FAR", "G0 \u2192", "\u2190 G1", "G2 \u2192"}));
  std::vector<std::string> notes;
  for (const XmlElement* e : doc.find("text", "gene-note")) notes.push_back(e->text);
  EXPECT_EQ(notes, std::vector<std::string>{"3 more genes not shown"});
  // Lines within the panel's frame, on three rows; each gene has its tooltip.
  std::vector<double> ys;
  for (const XmlElement* e : doc.find("line", "gene-line")) {
    const double x1 = std::stod(*e->attr("x1")), x2 = std::stod(*e->attr("x2"));
    EXPECT_LE(x1, x2);
    EXPECT_GE(x1, 42);
    if (std::find(ys.begin(), ys.end(), std::stod(*e->attr("y1"))) == ys.end())
      ys.push_back(std::stod(*e->attr("y1")));
  }
  EXPECT_EQ(ys.size(), 3u);
  EXPECT_EQ(doc.count("g", "gene"), 4u);
  // The nearest gene beside the peak's number.
  const std::vector<const XmlElement*> named = doc.find("text", "peak-gene");
  ASSERT_EQ(named.size(), 1u);
  EXPECT_EQ(named[0]->text, "G0");
}

TEST(GeneTrack, EmptyWindowAndNoName) {
  const XmlDoc doc = Picture({}, "").render();
  ASSERT_EQ(doc.count("g", "gene-track"), 1u);
  EXPECT_EQ(doc.count("line", "gene-line"), 0u);
  std::vector<std::string> notes;
  for (const XmlElement* e : doc.find("text", "gene-note")) notes.push_back(e->text);
  EXPECT_EQ(notes, std::vector<std::string>{"no gene in this window"});
  EXPECT_EQ(doc.count("text", "peak-gene"), 0u);
}

TEST(GeneTrack, NamesNeverCoverNumbersOrOtherNames) {
  Picture p({}, "AVERYLONGGENENAME");
  // Weaker peaks close beside the first: their numbers and names compete for room.
  p.peaks.push_back({2, "1", 110500, 111000, 11, 3, "OTHERLONGNAME"});
  p.peaks.push_back({3, "1", 112000, 112500, 10, 3, "THIRDNAME"});
  const XmlDoc doc = p.render();
  struct Box {
    double x0, x1, y0, y1;
  };
  std::vector<Box> boxes;
  for (const XmlElement* e : doc.find("text", "peak-gene")) {
    const double x = std::stod(*e->attr("x")), y = std::stod(*e->attr("y"));
    boxes.push_back({x, x + 5.4 * static_cast<double>(e->text.size()), y - 8, y + 1});
  }
  ASSERT_FALSE(boxes.empty());
  for (const XmlElement* e : doc.find("text", "peak-label")) {
    const double x = std::stod(*e->attr("x")), y = std::stod(*e->attr("y"));
    const double w = 6.0 * static_cast<double>(e->text.size()) + 2;
    boxes.push_back({x - w / 2, x + w / 2, y - 9, y + 1});
  }
  for (size_t a = 0; a < boxes.size(); ++a)
    for (size_t b = a + 1; b < boxes.size(); ++b)
      EXPECT_FALSE(boxes[a].x0 < boxes[b].x1 - 0.2 && boxes[b].x0 < boxes[a].x1 - 0.2 &&
                   boxes[a].y0 < boxes[b].y1 - 0.2 && boxes[b].y0 < boxes[a].y1 - 0.2)
          << a << " " << b;
  // The strongest peak's name is placed first, so it is there.
  EXPECT_EQ(doc.find("text", "peak-gene")[0]->text, "AVERYLONGGENENAME");
}

// A window of thousands of genes: the panel keeps only the genes it draws,
// draws them as when every gene of the window is offered and packed, and
// the genes that cannot get a row are passed over without being offered.
TEST(GeneTrack, ManyGenesInTheWindowKeepOnlyThoseDrawn) {
  const auto numbered = [](const char* prefix, int i) {
    std::string n = std::to_string(i);
    return prefix + std::string(6 - n.size(), '0') + n;
  };
  struct Case {
    const char* what;
    std::vector<TestGene> genes;  // by start, then name
    size_t mostOffered;
  };
  std::vector<Case> cases;
  {
    Case c{"genes spanning the chromosome", {}, 4};
    for (int i = 0; i < 20000; ++i) c.genes.push_back(gene(numbered("S", i), 1, 10000000, '+'));
    cases.push_back(std::move(c));
  }
  {
    Case c{"genes that end inside the window", {}, 4};
    for (int i = 0; i < 5000; ++i)
      c.genes.push_back(gene(numbered("E", i), 1, 100000 + 4 * i, '-'));
    cases.push_back(std::move(c));
  }
  {
    // Each gene's name reaches left of its line: those close after a gene
    // drawn are offered, and find no room.
    Case c{"tiny genes close together", {}, 4000};
    for (int i = 0; i < 4000; ++i)
      c.genes.push_back(gene(numbered("T", i), 100000 + 5 * i, 100004 + 5 * i, i % 2 ? '+' : '.'));
    cases.push_back(std::move(c));
  }
  {
    Case c{"genes reaching into the window, then short ones, then genes past it", {}, 60};
    for (int i = 0; i < 3000; ++i) c.genes.push_back(gene(numbered("A", i), 50, 100000 + i, '+'));
    for (int i = 0; i < 90; ++i)
      c.genes.push_back(gene(numbered("B", i), 101000 + 200 * i, 101100 + 200 * i, '-'));
    for (int i = 0; i < 100; ++i)
      c.genes.push_back(gene(numbered("C", i), 500000 + i, 600000, '+'));
    cases.push_back(std::move(c));
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const ListGenes passing(c.genes, "N"), every(c.genes, "N", false);
    const Picture kept(passing), all(every);
    EXPECT_EQ(kept.svg(), all.svg());
    EXPECT_EQ(every.offered, every.count(100000, 120000));
    EXPECT_LE(passing.offered, c.mostOffered);

    const PlotPanel& p = kept.panels[0];
    const XmlDoc doc = kept.render();
    const size_t drawn = doc.count("text", "gene-name");
    EXPECT_GT(drawn, 0u);
    EXPECT_EQ(p.genes.size(), drawn);
    EXPECT_EQ(p.windowGenes, passing.count(100000, 120000));
    std::vector<std::string> notes;
    for (const XmlElement* e : doc.find("text", "gene-note")) notes.push_back(e->text);
    EXPECT_EQ(notes, std::vector<std::string>{std::to_string(p.windowGenes - drawn) +
                                              " more genes not shown"});
  }
}
