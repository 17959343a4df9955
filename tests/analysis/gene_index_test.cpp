/*
 * Tests the gene index against hand-made and random annotations: the nearest gene to a position
 * with its distance and tie order, the genes overlapping a range, chromosome label matching across
 * naming styles, and a walk that lets the caller skip genes. Small helpers build genes, load them
 * into a GeneTable in the given order and wrap that in a GeneIndex. Answers are rendered as short
 * text ("name distance", comma-joined names, "." for none) so each case compares one string. The
 * last test checks the same questions against a brute-force scan, using a fixed-seed generator so
 * that any failure repeats.
 */
#include "analysis/gene_index.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>
#include <tuple>
#include <vector>

#include "io/genes_file.h"

namespace {

// Defaults to the plus strand and chromosome "1", so most cases give only a name and a span; the
// cases treat both ends as inside the gene, e.g. a lead on 100 or 200 is 0 from a gene at
// 100..200.
Gene gene(std::string name, int64_t start, int64_t end, char strand = '+',
          std::string chrom = "1") {
  Gene g;
  g.chrom = std::move(chrom);
  g.start = start;
  g.end = end;
  g.strand = strand;
  g.name = std::move(name);
  return g;
}

// The index of genes made by hand.
GeneIndex indexOf(const std::vector<Gene>& genes) {
  // Genes go in exactly in vector order, which matters for cases that depend on file order.
  GeneTable table;
  for (const Gene& g : genes) table.add(g);
  return GeneIndex(std::move(table));
}

// The label is resolved through chromosome() first, so alias matching applies; an unmatched label
// yields no gene and prints ".".
std::string nearestText(const GeneIndex& index, const std::string& label, int64_t pos) {
  const GeneIndex::Nearest n = index.nearest(index.chromosome(label), pos);
  return n.gene ? std::string(n.gene->name) + " " + std::to_string(n.distance) : ".";
}

// The cases expect names in start order, then by name, each name listed once even when two genes
// carry it (1..300000 gives six names for seven genes), and "." when none overlap.
std::string inRange(const GeneIndex& index, const std::string& label, int64_t from, int64_t to) {
  std::vector<GeneView> genes;
  index.genesIn(index.chromosome(label), from, to, genes);
  return joinGeneNames(genes);
}

TEST(GeneIndex, NearestGene) {
  // Ties on distance fall to the strand's anchor, which is the start on plus and the end on minus.
  // Example "tie: the start nearer" at 300: A ends 100 before it and B starts 100 after it; the
  // anchors are A at 100 (200 away) and B at 400 (100 away), so B wins. With both genes on minus
  // the anchors are 200 and 500, so A wins. If the anchors are equally near, the name decides in
  // byte order, so "Beta" sorts before "Zeta" and "alpha".
  struct Case {
    const char* what;
    std::vector<Gene> genes;
    int64_t pos;
    const char* want;
  } cases[] = {
      {"inside", {gene("A", 100, 200)}, 150, "A 0"},
      {"on the first base", {gene("A", 100, 200)}, 100, "A 0"},
      {"on the last base", {gene("A", 100, 200)}, 200, "A 0"},
      {"before: start - lead", {gene("A", 100, 200)}, 40, "A 60"},
      {"after: lead - end", {gene("A", 100, 200)}, 260, "A 60"},
      {"the nearer side", {gene("A", 100, 200), gene("B", 400, 500)}, 290, "A 90"},
      {"the nearer side", {gene("A", 100, 200), gene("B", 400, 500)}, 320, "B 80"},
      {"tie: the start nearer", {gene("A", 100, 200), gene("B", 400, 500)}, 300, "B 100"},
      {"tie: the end on the minus strand",
       {gene("A", 100, 200, '-'), gene("B", 400, 500, '-')},
       300,
       "A 100"},
      {"tie: then the name", {gene("B", 100, 200, '-'), gene("A", 400, 500)}, 300, "A 100"},
      {"tie: the name in byte order",
       {gene("Zeta", 100, 200), gene("alpha", 100, 200), gene("Beta", 100, 200)},
       150,
       "Beta 0"},
      {"two genes hold the lead: the start nearer",
       {gene("A", 100, 1000), gene("B", 500, 600)},
       520,
       "B 0"},
      {"two genes hold the lead: the minus strand's end nearer",
       {gene("A", 100, 1000, '-'), gene("B", 500, 900)},
       880,
       "A 0"},
      {"two genes hold the lead: equally near, the name",
       {gene("B", 100, 1000), gene("A", 500, 1000, '-')},
       550,
       "A 0"},
      {"only the long gene holds the lead",
       {gene("L", 100, 100000), gene("S1", 200, 300), gene("S2", 400, 500), gene("S3", 700, 800)},
       50000,
       "L 0"},
      {"a long gene and a short one inside it",
       {gene("L", 100, 100000), gene("S1", 200, 300), gene("S2", 400, 500), gene("S3", 700, 800)},
       450,
       "S2 0"},
      {"before: the gene ending last, not the one starting last",
       {gene("L", 100, 1000), gene("S", 500, 600)},
       1100,
       "L 100"},
      {"after: the same start, the start nearer",
       {gene("A", 300, 400), gene("B", 300, 350, '-')},
       100,
       "A 200"},
      {"before: the same end, the minus strand's end nearer",
       {gene("A", 100, 200), gene("B", 150, 200, '-')},
       300,
       "B 100"},
      {"genes on another chromosome do not count",
       {gene("A", 100, 200), gene("X1", 240, 250, '+', "2")},
       245,
       "A 45"},
  };
  for (const Case& c : cases) {
    // Only label "1" is queried, so in the last case X1 on "2" must be ignored even though it lies
    // 0 from 245, against A's 45.
    const GeneIndex index = indexOf(c.genes);
    EXPECT_EQ(nearestText(index, "1", c.pos), c.want) << c.what;
  }
}

TEST(GeneIndex, GenesInRange) {
  // The input is unsorted on purpose, and B appears twice: once on the minus strand at A's exact
  // span, and once at 5500..5600 inside D. Boundaries count: 1000..1000 catches C, which ends at
  // 1000, and 5000..5000 catches D, which starts there.
  const GeneIndex index = indexOf(
      {gene("D", 5000, 6000), gene("L", 100, 100000), gene("B", 200, 300, '-'), gene("A", 200, 300),
       gene("C", 900, 1000), gene("E", 200000, 200100), gene("B", 5500, 5600)});
  struct Case {
    int64_t from, to;
    const char* want;
  } cases[] = {
      {150, 250, "L,A,B"},   {301, 899, "L"},
      {250, 950, "L,A,B,C"}, {1000, 1000, "L,C"},
      {100001, 199999, "."}, {200100, 300000, "E"},
      {1, 99, "."},          {5000, 5000, "L,D"},
      {5400, 5550, "L,D,B"}, {1, 300000, "L,A,B,C,D,E"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(inRange(index, "1", c.from, c.to), c.want) << c.from << ".." << c.to;
  // Label "2" has no genes here, so even the widest range gives ".".
  EXPECT_EQ(inRange(index, "2", 1, 300000), ".");
}

TEST(GeneIndex, PeakColumns) {
  const GeneIndex index = indexOf({gene("A", 100, 200), gene("B", 400, 500, '-')});
  // "chr1" resolves to the annotation's "1". At 320, B's start at 400 is 80 away and A's end at
  // 200 is 120 away, so B wins. The range 250..450 touches only B.
  const PeakGenes p = peakGenes(index, index.chromosome("chr1"), 320, 250, 450);
  EXPECT_TRUE(p.known);
  EXPECT_EQ(p.nearest, "B");
  EXPECT_EQ(p.distance, 80);
  EXPECT_EQ(p.inRange, "B");
  const PeakGenes none = peakGenes(index, index.chromosome("2"), 320, 250, 450);
  EXPECT_FALSE(none.known);
}

TEST(GeneIndex, ChromosomeLabels) {
  struct Case {
    std::vector<std::string> annotation;
    std::string input;
    // The cases show the order of matching. An exact label wins first. Next, a case-insensitive
    // "chr" prefix is added or dropped. Last, 23, 24, 25 and 26 stand for X, Y, XY and M/MT, but
    // only when the annotation has no chromosome of that number. A lowercase "x" or a bare "chr"
    // matches nothing.
    std::string want;  // the annotation's label, "." for none
  } cases[] = {
      {{"chr1", "chrX", "chrM", "2"}, "chr1", "chr1"},
      {{"chr1", "chrX", "chrM", "2"}, "1", "chr1"},
      {{"chr1", "chrX", "chrM", "2"}, "CHR1", "chr1"},
      {{"chr1", "chrX", "chrM", "2"}, "Chr2", "2"},
      {{"chr1", "chrX", "chrM", "2"}, "X", "chrX"},
      {{"chr1", "chrX", "chrM", "2"}, "23", "chrX"},
      {{"chr1", "chrX", "chrM", "2"}, "chr23", "chrX"},
      {{"chr1", "chrX", "chrM", "2"}, "MT", "chrM"},
      {{"chr1", "chrX", "chrM", "2"}, "26", "chrM"},
      {{"chr1", "chrX", "chrM", "2"}, "M", "chrM"},
      {{"chr1", "chrX", "chrM", "2"}, "24", "."},
      {{"chr1", "chrX", "chrM", "2"}, "3", "."},
      {{"chr1", "chrX", "chrM", "2"}, "x", "."},
      {{"chr1", "chrX", "chrM", "2"}, "chr", "."},
      {{"1", "X", "Y", "XY", "MT"}, "chrX", "X"},
      {{"1", "X", "Y", "XY", "MT"}, "24", "Y"},
      {{"1", "X", "Y", "XY", "MT"}, "25", "XY"},
      {{"1", "X", "Y", "XY", "MT"}, "chrM", "MT"},
      {{"1", "X", "Y", "XY", "MT"}, "chrMT", "MT"},
      {{"1", "23", "24"}, "X", "23"},
      {{"1", "23", "24"}, "chrY", "24"},
      // Another species' chromosome 23 keeps its number.
      {{"chr22", "chr23", "chrX"}, "23", "chr23"},
      {{"22", "23", "X"}, "chr23", "23"},
      {{"22", "23", "X"}, "X", "X"},
      // An exact match first.
      {{"chr1", "1"}, "1", "1"},
      {{"chr1", "1"}, "chr1", "chr1"},
      {{"chr1", "1"}, "CHR1", "chr1"},
  };
  for (const Case& c : cases) {
    std::vector<Gene> genes;
    // One dummy gene per label is enough to make the label exist; the span does not matter.
    for (const std::string& label : c.annotation) genes.push_back(gene("G", 1, 2, '+', label));
    const GeneIndex index = indexOf(genes);
    const int chrom = index.chromosome(c.input);
    EXPECT_EQ(chrom == GeneIndex::kNoChromosome ? "." : index.label(chrom), c.want)
        << c.input << " in " << c.annotation.front() << "...";
  }
  const GeneIndex index = indexOf({gene("A", 1, 2, '+', "chr1")});
  // True when at least one label resolves; an empty list, or an index with no genes, gives false.
  EXPECT_TRUE(anyLabelKnown(index, {"5", "1"}));
  EXPECT_FALSE(anyLabelKnown(index, {"5", "X"}));
  EXPECT_FALSE(anyLabelKnown(index, {}));
  EXPECT_FALSE(anyLabelKnown(GeneIndex(), {"1"}));
}

// The same genes read from each layout answer every question alike.
TEST(GeneIndex, SameAnswersFromEveryLayout) {
  // The fixtures hold the same genes in four layouts. The test expects ten genes from each,
  // including the gzipped GTF.
  const std::string dir = std::string(PEAKLOOM_SOURCE_DIR) + "/tests/fixtures/genes/";
  GeneTypes all;
  // Keeping every feature type makes each layout produce the same gene set.
  all.all = true;
  std::vector<std::string> answers;
  for (const char* file : {"genes.gtf", "genes.gff3", "genes.bed", "genes.gtf.gz"}) {
    GenesFile f = readGenesFile(dir + file, file, all);
    ASSERT_EQ(f.error, "") << file;
    const GeneIndex index(std::move(f.genes));
    EXPECT_EQ(index.size(), 10u);
    std::string a;
    for (const char* label : {"1", "chr1", "23", "X", "MT", "2"})
      for (int64_t pos : {1, 14000, 944400, 960000, 1014000, 1100000, 300000, 4000})
        a += nearestText(index, label, pos) + ";" + inRange(index, label, pos - 50000, pos) + "\n";
    answers.push_back(a);
  }
  // Every layout's transcript must match the first layout's character for character.
  for (size_t i = 1; i < answers.size(); ++i) EXPECT_EQ(answers[i], answers[0]);
  // Guards against transcripts that are equal only because every answer is ".".
  EXPECT_NE(answers[0].find("NOC2L 0;SAMD11,NOC2L"), std::string::npos) << answers[0];
}

// Against a scan of every gene, on random genes of every length: small
// annotations of one chromosome, and large ones whose chromosomes come
// mixed in file order, sorted where they lie across many chunks of genes.
TEST(GeneIndex, SameAsScanningEveryGene) {
  // A fixed seed with a linear congruential step; next(n) takes the high bits modulo n, giving a
  // value in [0, n).
  uint64_t state = 12345;
  auto next = [&state](uint64_t n) {
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    return (state >> 33) % n;
  };
  struct Round {
    int genes;        // 0: from 1 to 300
    int chromosomes;  // labels 1, 2, ...
    int64_t span;     // where genes start
  };
  // Twenty small one-chromosome rounds with 1 to 300 genes each, then two large rounds with labels
  // interleaved in input order.
  std::vector<Round> rounds(20, Round{0, 1, 100000});
  rounds.push_back({40000, 3, 4000000});
  rounds.push_back({70000, 2, 100000});
  for (const Round& round : rounds) {
    const auto label = [&] {
      return round.chromosomes == 1 ? std::string("1")
                                    : std::to_string(1 + next(round.chromosomes));
    };
    std::vector<Gene> genes;
    const int n = round.genes > 0 ? round.genes : 1 + static_cast<int>(next(300));
    for (int i = 0; i < n; ++i) {
      const int64_t start = 1 + static_cast<int64_t>(next(round.span));
      // One gene in ten may be up to 50000 long, the rest under 2000, so long genes cover many
      // short ones.
      const int64_t len =
          next(10) == 0 ? static_cast<int64_t>(next(50000)) : static_cast<int64_t>(next(2000));
      genes.push_back(
          gene(std::string(1, static_cast<char>('A' + next(6))) + std::to_string(next(5)), start,
               start + len, next(2) ? '+' : '-', label()));
    }
    const GeneIndex index = indexOf(genes);
    for (int q = 0; q < 200; ++q) {
      const std::string chrom = label();
      // Positions reach 1.6 times the start span, so some queries fall after every gene.
      const int64_t pos = static_cast<int64_t>(next(round.span * 16 / 10));
      // The nearest by scanning.
      const Gene* best = nullptr;
      int64_t bestD = 0;
      auto dist = [pos](const Gene& g) {
        return pos < g.start ? g.start - pos : pos > g.end ? pos - g.end : 0;
      };
      auto anchorD = [pos](const Gene& g) {
        const int64_t a = g.strand == '-' ? g.end : g.start;
        return a > pos ? a - pos : pos - a;
      };
      for (const Gene& g : genes) {
        if (g.chrom != chrom) continue;
        // The tuple follows the index's tie order: distance, anchor distance, then name. Start and
        // end are added so that one gene is always the unique answer.
        const auto key = std::make_tuple(dist(g), anchorD(g), g.name, g.start, g.end);
        if (!best ||
            key < std::make_tuple(bestD, anchorD(*best), best->name, best->start, best->end)) {
          best = &g;
          bestD = dist(g);
        }
      }
      const GeneIndex::Nearest got = index.nearest(index.chromosome(chrom), pos);
      ASSERT_TRUE(got.gene.has_value());
      EXPECT_EQ(got.distance, bestD) << pos;
      EXPECT_EQ(std::tie(got.gene->name, got.gene->start, got.gene->end),
                std::tie(best->name, best->start, best->end))
          << pos;

      // The genes of a range by scanning.
      const int64_t to = pos + static_cast<int64_t>(next(5000));
      std::vector<const Gene*> want;
      for (const Gene& g : genes)
        if (g.chrom == chrom && g.start <= to && g.end >= pos) want.push_back(&g);
      // This is a stable sort by start then name; the checks compare only start and name, so equal
      // duplicates can match either copy.
      std::stable_sort(want.begin(), want.end(), [](const Gene* a, const Gene* b) {
        return std::tie(a->start, a->name) < std::tie(b->start, b->name);
      });
      std::vector<GeneView> in;
      index.genesIn(index.chromosome(chrom), pos, to, in);
      ASSERT_EQ(in.size(), want.size()) << pos << ".." << to;
      for (size_t i = 0; i < in.size(); ++i) {
        EXPECT_EQ(std::tie(in[i].start, in[i].name), std::tie(want[i]->start, want[i]->name));
        EXPECT_EQ(in[i].chrom, chrom);
        EXPECT_LE(in[i].start, to);
        EXPECT_GE(in[i].end, pos);
      }
      EXPECT_EQ(index.countIn(index.chromosome(chrom), pos, to), want.size()) << pos << ".." << to;

      // Offered one at a time: each answer passes over the genes starting
      // before the start it names, or stops.
      std::vector<int64_t> skips;
      // One skip in eight is kNoMore; the others are 0, 800 or 1600. They are cycled by how many
      // genes have been offered so far.
      for (int k = 0; k < 40; ++k)
        skips.push_back(next(8) == 0 ? GeneIndex::kNoMore : static_cast<int64_t>(next(3)) * 800);
      // The callback answers with the start below which later genes may be passed over. With skip
      // 0 every gene is offered; with a gene at 1000 and skip 800, genes starting before 1800 are
      // skipped. kNoMore ends the walk.
      const auto answer = [&](size_t k, int64_t start) {
        const int64_t s = skips[k % skips.size()];
        return s == GeneIndex::kNoMore ? s : start + s;
      };
      std::vector<GeneView> offered;
      std::vector<const Gene*> expected;
      index.visitIn(index.chromosome(chrom), pos, to, [&](const GeneView& g) {
        offered.push_back(g);
        return answer(offered.size() - 1, g.start);
      });
      // This replays the walk over the reference list. Starting from the minimum means the first
      // overlapping gene is always expected.
      int64_t least = std::numeric_limits<int64_t>::min();
      for (const Gene* g : want) {
        if (g->start < least) continue;
        expected.push_back(g);
        least = answer(expected.size() - 1, g->start);
        if (least == GeneIndex::kNoMore) break;
      }
      ASSERT_EQ(offered.size(), expected.size()) << pos << ".." << to;
      for (size_t i = 0; i < offered.size(); ++i)
        EXPECT_EQ(std::tie(offered[i].start, offered[i].name),
                  std::tie(expected[i]->start, expected[i]->name));
    }
  }
}

}  // namespace
