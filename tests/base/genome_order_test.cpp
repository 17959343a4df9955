/*
 * Checks genomeOrder, which gives a permutation of label indexes, by mapping it back to labels and
 * comparing with the wanted list. The order runs numbers by value, then X, Y, XY and MT, then
 * every other label. Labels of equal rank keep their order of first appearance. Whether 23 to 26
 * take the letter places depends on whether any label is a number above 26.
 */
#include "base/genome_order.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// Each index genomeOrder returns is looked up in labels. An index list that is not a permutation
// therefore shows up as missing or repeated labels.
std::vector<std::string> inOrder(const std::vector<std::string>& labels) {
  std::vector<std::string> out;
  for (size_t i : genomeOrder(labels)) out.push_back(labels[i]);
  return out;
}

// Gives prefix+from through prefix+to, both included. numbers(1, 3, "chr") gives chr1, chr2 and
// chr3; a from above to gives nothing.
std::vector<std::string> numbers(int from, int to, const std::string& prefix = "") {
  std::vector<std::string> v;
  for (int i = from; i <= to; ++i) v.push_back(prefix + std::to_string(i));
  return v;
}

TEST(GenomeOrder, ChromosomeBlocks) {
  const struct {
    const char* what;
    std::vector<std::string> labels, want;
  } cases[] = {
      {"sorted as text",
       {"chr1", "chr10", "chr2", "chrX", "chrUn_x", "chr3"},
       {"chr1", "chr2", "chr3", "chr10", "chrX", "chrUn_x"}},
      {"any case of the prefix",
       {"CHRX", "Chr2", "chrM", "chrXY", "chrY", "cHr1"},
       {"cHr1", "Chr2", "CHRX", "chrY", "chrXY", "chrM"}},
      {"the names after it as written: x, xy, mt and m are other labels",
       {"chrx", "Chr2", "m", "chrxy", "chrY", "mt", "cHr1"},
       {"cHr1", "Chr2", "chrY", "chrx", "m", "chrxy", "mt"}},
      {"others keep their order of first appearance",
       {"scaffold_9", "2", "GL000192.1", "MT", "1", "alt"},
       {"1", "2", "MT", "scaffold_9", "GL000192.1", "alt"}},
      {"23 to 26 as X, Y, XY, MT when nothing is above 26",
       {"26", "25", "24", "23", "22", "1"},
       {"1", "22", "23", "24", "25", "26"}},
      {"beside their letter names, in first appearance",
       {"X", "23", "1", "MT", "26"},
       {"1", "X", "23", "MT", "26"}},
      {"a number above 26: 23 to 26 stay numbers",
       {"X", "27", "23", "1", "MT", "26"},
       {"1", "23", "26", "27", "X", "MT"}},
      {"23 to 26 as written: 023 is a number", {"023", "X", "22", "23"}, {"22", "023", "X", "23"}},
      {"leading zeros and huge numbers",
       {"99999999999999999999999", "02", "10", "0"},
       {"0", "02", "10", "99999999999999999999999"}},
      {"a bare prefix or an empty label is another label",
       {"chr", "", "chr5"},
       {"chr5", "chr", ""}},
      {"nothing", {}, {}},
  };
  // In these rows 02 and 0 compare by value, and a number past 64 bits still sorts last among the
  // numbers. 023 is not 23, so it sorts as the number 23 after 22, while 23 takes X's rank and
  // comes after X.
  for (const auto& c : cases) EXPECT_EQ(inOrder(c.labels), c.want) << c.what;
}

TEST(GenomeOrder, HumanNumbering) {
  // 1 to 26 given backwards: 1 to 22 ascending, then 23 to 26 in the places
  // of X, Y, XY and MT, which they are.
  std::vector<std::string> backwards = numbers(1, 26, "chr");
  std::reverse(backwards.begin(), backwards.end());
  EXPECT_EQ(inOrder(backwards), numbers(1, 26, "chr"));
  std::vector<std::string> mixed = backwards;
  mixed.push_back("chrX");  // the same rank as 23: after it, as it came later
  // chr23 and chrX share a rank and chr23 came first, so chrX goes between chr23 and chr24.
  std::vector<std::string> want = numbers(1, 23, "chr");
  want.push_back("chrX");
  for (int i = 24; i <= 26; ++i) want.push_back("chr" + std::to_string(i));
  EXPECT_EQ(inOrder(mixed), want);

  // A cow's or pig's 1 to 29 with X: numbers all, X after them.
  std::vector<std::string> cow = numbers(1, 29);
  // X is put first and the list reversed, so X ends up last and 29 first. Since 29 is above 26,
  // every number sorts by value and X follows them all.
  cow.insert(cow.begin(), "X");
  std::reverse(cow.begin(), cow.end());
  std::vector<std::string> cowWant = numbers(1, 29);
  cowWant.push_back("X");
  EXPECT_EQ(inOrder(cow), cowWant);
}

}  // namespace
