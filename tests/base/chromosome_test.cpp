/*
 * Checks how chromosome labels are read. chromosomeOf splits one label into a kind, a number and a
 * name. numberingOf decides, for a whole set of labels, whether 23 to 26 stand for X, Y, XY and
 * MT. before compares two parsed labels in genome order. chromosomesOf groups a set of labels and
 * puts the groups in order. Each test runs a table of cases through one of these calls, so a new
 * case is one more row.
 */
#include "base/chromosome.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Adapts a vector to the count-and-accessor form the library takes. The leading :: is needed
// because this helper has the same name: unqualified, the call would find only this
// two-argument-less overload and fail.
Numbering numberingOf(const std::vector<std::string>& labels) {
  return ::numberingOf(labels.size(), [&](size_t i) { return std::string_view(labels[i]); });
}

TEST(Chromosome, WhatALabelNames) {
  constexpr Numbering kHuman = Numbering::kHuman, kOwn = Numbering::kOwn;
  // Each row gives the numbering the label is read under. The expected name drops one chr prefix
  // in any letter case and keeps the rest as written. number stays 0 for every kind except
  // kNumber.
  const struct {
    const char* label;
    Numbering numbering;
    Chromosome::Kind kind;
    uint64_t number;
    const char* name;
  } cases[] = {
      {"1", kHuman, Chromosome::kNumber, 1, "1"},
      {"chr1", kHuman, Chromosome::kNumber, 1, "1"},
      {"CHR1", kHuman, Chromosome::kNumber, 1, "1"},
      {"cHr22", kHuman, Chromosome::kNumber, 22, "22"},
      // Digits as written: of one place, but another chromosome.
      {"01", kHuman, Chromosome::kNumber, 1, "01"},
      {"chrX", kHuman, Chromosome::kX, 0, "X"},
      {"Y", kHuman, Chromosome::kY, 0, "Y"},
      {"chrXY", kHuman, Chromosome::kXY, 0, "XY"},
      {"chrMT", kHuman, Chromosome::kMT, 0, "MT"},
      {"chrM", kHuman, Chromosome::kMT, 0, "MT"},
      {"M", kOwn, Chromosome::kMT, 0, "MT"},
      {"23", kHuman, Chromosome::kX, 0, "X"},
      {"chr24", kHuman, Chromosome::kY, 0, "Y"},
      {"25", kHuman, Chromosome::kXY, 0, "XY"},
      {"CHR26", kHuman, Chromosome::kMT, 0, "MT"},
      {"023", kHuman, Chromosome::kNumber, 23, "023"},
      {"27", kHuman, Chromosome::kNumber, 27, "27"},
      // A genome numbered past 26 keeps its own 23 to 26.
      {"23", kOwn, Chromosome::kNumber, 23, "23"},
      {"chr26", kOwn, Chromosome::kNumber, 26, "26"},
      {"99999999999999999999999", kHuman, Chromosome::kNumber, UINT64_MAX,
       "99999999999999999999999"},
      // The letters as written; only the prefix in any case.
      {"x", kHuman, Chromosome::kOther, 0, "x"},
      {"chrx", kHuman, Chromosome::kOther, 0, "x"},
      {"mt", kHuman, Chromosome::kOther, 0, "mt"},
      {"chrUn_KI270302v1", kHuman, Chromosome::kOther, 0, "Un_KI270302v1"},
      {"scaffold_9", kHuman, Chromosome::kOther, 0, "scaffold_9"},
      // A bare prefix is a label of its own, as is the empty one.
      {"chr", kHuman, Chromosome::kOther, 0, "chr"},
      {"", kHuman, Chromosome::kOther, 0, ""},
      {"chrchr1", kHuman, Chromosome::kOther, 0, "chr1"},
  };
  // A number too large for 64 bits is expected to stop at UINT64_MAX, while its name keeps every
  // digit. The two labels still differ by name.
  for (const auto& c : cases) {
    const Chromosome got = chromosomeOf(c.label, c.numbering);
    EXPECT_EQ(got.kind, c.kind) << c.label;
    EXPECT_EQ(got.number, c.number) << c.label;
    EXPECT_EQ(got.name, c.name) << c.label;
  }
}

// A set becomes kOwn as soon as one label is a number above 26, with or without a prefix or
// leading zeros. Labels that are not numbers, such as x27, never count, and an empty set stays
// kHuman.
TEST(Chromosome, NumberingOfAGenome) {
  const struct {
    std::vector<std::string> labels;
    Numbering want;
  } cases[] = {
      {{"1", "22", "23", "26", "X"}, Numbering::kHuman},
      {{"chr1", "chrX", "chrM"}, Numbering::kHuman},
      {{"1", "29", "X"}, Numbering::kOwn},
      {{"chr27"}, Numbering::kOwn},
      {{"027"}, Numbering::kOwn},
      {{"scaffold_99", "x27"}, Numbering::kHuman},
      {{}, Numbering::kHuman},
  };
  for (const auto& c : cases)
    EXPECT_EQ(numberingOf(c.labels), c.want) << ::testing::PrintToString(c.labels);
}

TEST(Chromosome, GenomeOrderOfTwo) {
  // chromosomeOf is given no numbering here, and 23 matching chrX shows the default is the human
  // one.
  const auto before = [](const char* a, const char* b) {
    return chromosomeOf(a).before(chromosomeOf(b));
  };
  // The order checked runs numbers ascending, then X, Y, XY and MT, then every other label. A
  // number past 64 bits still comes before X.
  EXPECT_TRUE(before("2", "10"));
  EXPECT_TRUE(before("chr22", "X"));
  EXPECT_TRUE(before("X", "Y"));
  EXPECT_TRUE(before("Y", "XY"));
  EXPECT_TRUE(before("XY", "M"));
  EXPECT_TRUE(before("MT", "scaffold_1"));
  EXPECT_TRUE(before("99999999999999999999999", "X"));
  // One place: neither before the other.
  EXPECT_FALSE(before("01", "1"));
  EXPECT_FALSE(before("1", "01"));
  EXPECT_FALSE(before("23", "chrX"));
  EXPECT_FALSE(before("chrX", "23"));
  EXPECT_FALSE(before("scaffold_2", "alt"));
  EXPECT_FALSE(before("alt", "scaffold_2"));
}

// A set of labels grouped into the chromosomes they name, in the numbering
// of the whole set, and those put in genome order.
TEST(Chromosome, ChromosomesOfASetOfLabels) {
  // of maps each label to its group, with groups numbered by first appearance. first holds the
  // index of each group's first label, and order lists groups in genome order. In the second case
  // the groups are X (chrX, 23), MT (MT, chrM, 26), Y (24) and 1, giving first 0, 2, 5, 6 and
  // order 3, 0, 2, 1.
  const struct {
    const char* what;
    std::vector<std::string> labels;
    std::vector<size_t> of, first, order;
  } cases[] = {
      {"with and without chr",
       {"chr2", "chr1", "2", "1", "CHR10"},
       {0, 1, 0, 1, 2},
       {0, 1, 4},
       {1, 0, 2}},
      {"23 to 26 and M beside their letter names",
       {"chrX", "23", "MT", "chrM", "26", "24", "1"},
       {0, 0, 1, 1, 1, 2, 3},
       {0, 2, 5, 6},
       {3, 0, 2, 1}},
      {"a genome numbered past 26 keeps its 23",
       {"X", "23", "29", "chr23"},
       {0, 1, 2, 1},
       {0, 1, 2},
       {1, 2, 0}},
      {"others as written, in order of first appearance",
       {"scaffold_2", "x", "01", "1", "chrscaffold_2", "X"},
       {0, 1, 2, 3, 0, 4},
       {0, 1, 2, 3, 5},
       {2, 3, 4, 0, 1}},
      {"nothing", {}, {}, {}, {}},
  };
  // In the fourth case chrscaffold_2 joins scaffold_2 once its prefix is dropped. 01 and 1 stay
  // separate groups, even though neither is before the other, and keep their order of first
  // appearance.
  for (const auto& c : cases) {
    const LabelChromosomes got =
        chromosomesOf(c.labels.size(), [&](size_t i) { return std::string_view(c.labels[i]); });
    EXPECT_EQ(got.of, c.of) << c.what;
    EXPECT_EQ(got.first, c.first) << c.what;
    EXPECT_EQ(got.order, c.order) << c.what;
  }
}

}  // namespace
