// Hotspots: peak ranges of several inputs chained while they share a base pair.
#include "report/hotspots.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

ReportPeak peak(size_t input, const std::string& chrom, int64_t start, int64_t end, double max) {
  ReportPeak p;
  p.input = input;
  p.chrom = chrom;
  p.start = start;
  p.end = end;
  p.max = max;
  p.maxText = std::to_string(static_cast<int>(max));
  return p;
}

}  // namespace

TEST(Hotspots, ChainsRangesThatShareABasePair) {
  const struct {
    const char* what;
    std::vector<ReportPeak> peaks;
    size_t hotspots;
    int64_t start, end, inputs, count;
  } cases[] = {
      {"ends touching on one base pair",
       {peak(0, "1", 100, 200, 6), peak(1, "1", 200, 300, 7)},
       1,
       100,
       300,
       2,
       2},
      {"one base pair apart",
       {peak(0, "1", 100, 200, 6), peak(1, "1", 201, 300, 7)},
       0,
       0,
       0,
       0,
       0},
      {"one input alone is no hotspot",
       {peak(0, "1", 100, 200, 6), peak(0, "1", 150, 300, 7)},
       0,
       0,
       0,
       0,
       0},
      {"same positions, other chromosome",
       {peak(0, "1", 100, 200, 6), peak(1, "2", 100, 200, 7)},
       0,
       0,
       0,
       0,
       0},
      {"a chain through a long range",
       {peak(0, "1", 100, 1000, 6), peak(1, "1", 150, 160, 7), peak(2, "1", 900, 1200, 8),
        peak(1, "1", 1200, 1300, 5)},
       1,
       100,
       1300,
       3,
       4},
      {"one chromosome with and without chr",
       {peak(0, "chr1", 100, 200, 6), peak(1, "1", 150, 250, 7)},
       1,
       100,
       250,
       2,
       2},
  };
  for (const auto& c : cases) {
    const std::vector<Hotspot> found = findHotspots(c.peaks);
    ASSERT_EQ(found.size(), c.hotspots) << c.what;
    if (!c.hotspots) continue;
    EXPECT_EQ(found[0].start, c.start) << c.what;
    EXPECT_EQ(found[0].end, c.end) << c.what;
    EXPECT_EQ(static_cast<int64_t>(found[0].inputs.size()), c.inputs) << c.what;
    EXPECT_EQ(found[0].peaks, c.count) << c.what;
  }
}

// Chained per chromosome, whatever label each file gives it; the hotspot
// named by the label of its first peak as written.
TEST(Hotspots, ChainedPerChromosomeHoweverItsLabelsAreWritten) {
  const struct {
    const char* first;
    const char* second;
    bool chained;
  } cases[] = {
      {"chr1", "1", true},       {"1", "CHR1", true},     {"Chr12", "chr12", true},
      {"chrX", "23", true},      {"24", "Y", true},       {"chrXY", "25", true},
      {"chrM", "MT", true},      {"26", "chrMT", true},   {"M", "chrM", true},
      {"chrUn_1", "Un_1", true}, {"x", "X", false},       {"01", "1", false},
      {"1", "2", false},         {"chrX", "chrY", false}, {"chr", "", false},
  };
  for (const auto& c : cases) {
    const std::vector<Hotspot> found =
        findHotspots({peak(0, c.first, 100, 200, 6), peak(1, c.second, 150, 250, 7)});
    ASSERT_EQ(found.size(), c.chained ? 1u : 0u) << c.first << " " << c.second;
    if (c.chained) {
      EXPECT_EQ(found[0].chrom, c.first) << c.second;
    }
  }
  // In a genome numbered past 26, 23 is a chromosome of its own.
  const std::vector<Hotspot> cow =
      findHotspots({peak(0, "23", 100, 200, 6), peak(1, "X", 150, 250, 7), peak(0, "29", 1, 2, 6)});
  EXPECT_TRUE(cow.empty());
}

TEST(Hotspots, SortedByInputsThenGenomeOrderThenStart) {
  const std::vector<ReportPeak> peaks = {
      // Inputs in the order the list gives them; labels as the files write them.
      peak(0, "X", 10, 20, 6),   peak(1, "X", 15, 25, 6),                             // 2 inputs
      peak(0, "10", 10, 20, 6),  peak(1, "10", 15, 25, 6),                            // 2 inputs
      peak(0, "2", 500, 600, 6), peak(1, "2", 550, 650, 6),                           // 2 inputs
      peak(0, "2", 10, 20, 6),   peak(1, "2", 15, 25, 6),                             // 2 inputs
      peak(0, "3", 10, 20, 6),   peak(1, "3", 15, 25, 9),   peak(2, "3", 12, 13, 9),  // 3 inputs
  };
  const std::vector<Hotspot> found = findHotspots(peaks);
  ASSERT_EQ(found.size(), 5u);
  const std::vector<std::string> names = {"a", "b", "c"};
  EXPECT_EQ(hotspotsTable(found, names),
            "chrom\tstart\tend\tinputs\tpeaks\tinput_names\tstrongest_input\tstrongest_max\n"
            "3\t10\t25\t3\t3\ta;b;c\tb\t9\n"
            "2\t10\t25\t2\t2\ta;b\ta\t6\n"
            "2\t500\t650\t2\t2\ta;b\ta\t6\n"
            "10\t10\t25\t2\t2\ta;b\ta\t6\n"
            "X\t10\t25\t2\t2\ta;b\ta\t6\n");
}

TEST(Hotspots, InputNamesInListOrderWhateverThePeakOrder) {
  const std::vector<ReportPeak> peaks = {peak(2, "1", 100, 200, 7), peak(0, "1", 150, 250, 5),
                                         peak(1, "1", 120, 130, 7)};
  const std::vector<Hotspot> found = findHotspots(peaks);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].inputs, (std::vector<size_t>{0, 1, 2}));
  // The highest max, the first in list order on ties.
  EXPECT_EQ(found[0].strongestInput, 1u);
}

// The table's cells as the results table writes them: a tab, line feed or
// carriage return in a name or label never splits a row.
TEST(Hotspots, NamesAndLabelsEscapedAsInTheResultsTable) {
  std::vector<ReportPeak> peaks = {peak(0, "1", 100, 200, 6), peak(1, "1", 150, 250, 7)};
  const std::vector<std::string> names = {"a\tb.tsv", "c\nd\re.tsv"};
  const std::string table = hotspotsTable(findHotspots(peaks), names);
  EXPECT_EQ(table,
            "chrom\tstart\tend\tinputs\tpeaks\tinput_names\tstrongest_input\tstrongest_max\n"
            "1\t100\t250\t2\t2\ta\\tb.tsv;c\\nd\\re.tsv\tc\\nd\\re.tsv\t7\n");
}
