// Which rows are kept, with what strength, and why the others are not.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>

#include "base/numtext.h"
#include "io/reader.h"
#include "support/run_binary.h"

namespace {

constexpr int kKept = -1;

struct Fate {
  int reason = kKept;  // a NotKept value, or kKept
  double strength = 0;
};

// The fate of one row "1<TAB>position<TAB>pvalue".
Fate fateOf(const std::string& position, const std::string& pvalue, bool log10p = false) {
  TempDir dir;
  writeFile(dir.file("in.txt"), "1\t" + position + "\t" + pvalue + "\n");
  ReadSettings s;
  s.chrcolumn = 1;
  s.lcolumn = 2;
  s.pcolumn = 3;
  s.log10p = log10p;
  std::ostringstream warnings;
  AssocReader reader(s, warnings);
  EXPECT_TRUE(reader.open(dir.file("in.txt")));
  Fate f;
  ChromBatch b;
  if (reader.next(b)) {
    EXPECT_EQ(b.size(), 1u);
    EXPECT_EQ(b.ptext.at(0), pvalue);
    f.strength = b.Svec[0];
    return f;
  }
  const InputCounts& c = reader.counts();
  EXPECT_EQ(c.rows, 1);
  EXPECT_EQ(c.kept, 0);
  for (int k = 0; k < kNotKeptReasons; ++k)
    if (c.notKept[k]) {
      f.reason = k;
      EXPECT_EQ(c.firstLine[k], 1);
    }
  return f;
}

const int kP = static_cast<int>(NotKept::PValue);
const int kPos = static_cast<int>(NotKept::Position);
const int kAbove = static_cast<int>(NotKept::AboveLimit);

}  // namespace

TEST(RowFates, PValueTexts) {
  const struct {
    const char* text;
    int reason;
    double strength;
  } cases[] = {
      {"1e-5", kKept, 5},
      {"+1e-5", kKept, 5},
      {" 1e-5 ", kKept, 5},
      {"0.001", kKept, 3},
      {"1e-400", kKept, 400},  // below the double range: strength from the text
      {"1e-320", kKept, 320},
      {"0.0011", kAbove, 0},
      {"1", kAbove, 0},
      {"inf", kAbove, 0},
      {"Infinity", kAbove, 0},
      // Not a positive number: never kept, whatever the limit.
      {"NaN", kP, 0},
      {"nan", kP, 0},
      {"-NAN", kP, 0},
      {"-inf", kP, 0},
      {".", kP, 0},
      {"", kP, 0},
      {"1,5e-8", kP, 0},
      {"5e-8abc", kP, 0},
      {"0", kP, 0},
      {"0.0", kP, 0},
      {"0e5", kP, 0},
      {"-0", kP, 0},
      {"-1e-5", kP, 0},
      {"-1e-400", kP, 0},
      {"0x1p-20", kP, 0},
      {"na", kP, 0},
  };
  for (const auto& c : cases) {
    const Fate f = fateOf("1000", c.text);
    EXPECT_EQ(f.reason, c.reason) << "'" << c.text << "'";
    if (c.reason == kKept) {
      EXPECT_NEAR(f.strength, c.strength, 1e-9) << "'" << c.text << "'";
    }
  }
}

TEST(RowFates, Log10PTexts) {
  const struct {
    const char* text;
    int reason;
    double strength;
  } cases[] = {
      {"5", kKept, 5},     {"3", kKept, 3},   {"400", kKept, 400}, {"1e3", kKept, 1000},
      {"2.9", kAbove, 0},  {"-1", kAbove, 0}, {"-inf", kAbove, 0}, {"inf", kP, 0},
      {"Infinity", kP, 0}, {"NaN", kP, 0},    {"abc", kP, 0},      {"", kP, 0},
      {"1e400", kP, 0},
  };
  for (const auto& c : cases) {
    const Fate f = fateOf("1000", c.text, true);
    EXPECT_EQ(f.reason, c.reason) << "'" << c.text << "'";
    if (c.reason == kKept) {
      EXPECT_EQ(f.strength, c.strength) << "'" << c.text << "'";
    }
  }
}

TEST(RowFates, PositionTexts) {
  const struct {
    const char* text;
    int32_t position;  // -1: not kept
  } cases[] = {
      {"51058450", 51058450},
      {"0", 0},
      {"+12", 12},
      {" 12 ", 12},
      {"2147483647", 2147483647},
      {"51058450.0", 51058450},  // R writes large whole numbers this way
      {"5.105845e7", 51058450},
      {"1e+05", 100000},
      {"1E5", 100000},
      {"120.000", 120},
      {"0.5e1", 5},
      {"0012", 12},
      {"-0", 0},
      {"12.5", -1},
      {"5.1058451e3", -1},
      {"abc", -1},
      {"", -1},
      {"-500", -1},
      {"3000000000", -1},
      {"2147483648", -1},
      {"2.147483648e9", -1},
      {"0x10", -1},
      {"1e", -1},
      {"1e+", -1},
      {"1.5.0", -1},
      {"inf", -1},
      {"nan", -1},
      {"1e99999999999", -1},
  };
  for (const auto& c : cases) {
    const Fate f = fateOf(c.text, "1e-5");
    if (c.position < 0) {
      EXPECT_EQ(f.reason, kPos) << "'" << c.text << "'";
      continue;
    }
    EXPECT_EQ(f.reason, kKept) << "'" << c.text << "'";
    int32_t v = -1;
    EXPECT_TRUE(parsePosition(c.text, v));
    EXPECT_EQ(v, c.position) << "'" << c.text << "'";
  }
}

TEST(RowFates, FirstReasonInOrderCounts) {
  // A row with several faults counts under the first: p-value before position
  // before the limit.
  EXPECT_EQ(fateOf("x", "NaN").reason, kP);
  EXPECT_EQ(fateOf("x", "0.5").reason, kPos);
  EXPECT_EQ(fateOf("12.5", "0.9").reason, kPos);
  EXPECT_EQ(fateOf("12", "0.9").reason, kAbove);
}

TEST(RowFates, RowsNotKeptStillEndABatch) {
  // The row labelled 2 is not kept (bad position, bad p-value, above the
  // limit), yet it ends the first batch of chromosome 1.
  for (const char* middle : {"2\tx\t1e-5", "2\t20\tNaN", "2\t20\t0.5", "2\t20\t0"}) {
    TempDir dir;
    writeFile(dir.file("in.txt"),
              std::string("1\t10\t1e-5\n") + middle + "\n1\t30\t1e-6\n1\t40\t1e-7\n");
    ReadSettings s;
    s.chrcolumn = 1;
    s.lcolumn = 2;
    s.pcolumn = 3;
    std::ostringstream warnings;
    AssocReader reader(s, warnings);
    ASSERT_TRUE(reader.open(dir.file("in.txt")));
    std::vector<size_t> sizes;
    for (ChromBatch b; reader.next(b);) sizes.push_back(b.size());
    EXPECT_EQ(sizes, (std::vector<size_t>{1, 2})) << middle;
    EXPECT_NE(warnings.str().find("line 3: chromosome 1 appears again"), std::string::npos);
    EXPECT_EQ(reader.counts().labels, 2);
  }
}

TEST(RowFates, CountsOfEveryReason) {
  TempDir dir;
  writeFile(dir.file("in.txt"),
            "CHR\tBP\tP\n"      // line 1: header
            "1\t10\t1e-5\n"     // 2 kept
            "\n"                // 3 empty: not a row
            "1\t20\n"           // 4 too few fields
            "1\tNA\t1e-5\n"     // 5 missing value
            "1\t30\t0\n"        // 6 p-value not usable
            "2\t40.5\t1e-5\n"   // 7 position not usable
            "2\t50\t0.5\n"      // 8 above the limit
            "2\t60\t1e-9\n"     // 9 kept
            "3\t70\tNaN\n"      // 10 p-value not usable
            "3\t80\t0.002\n");  // 11 above the limit
  ReadSettings s;
  s.chrcolumn = 1;
  s.lcolumn = 2;
  s.pcolumn = 3;
  s.header = true;
  std::ostringstream warnings;
  AssocReader reader(s, warnings);
  ASSERT_TRUE(reader.open(dir.file("in.txt")));
  for (ChromBatch b; reader.next(b);) {
  }
  const InputCounts& c = reader.counts();
  EXPECT_EQ(c.rows, 9);
  EXPECT_EQ(c.kept, 2);
  // No test column: no row of another test.
  const int64_t counts[] = {1, 1, 2, 1, 2, 0}, lines[] = {4, 5, 6, 7, 8, 0};
  int64_t total = c.kept;
  for (int k = 0; k < kNotKeptReasons; ++k) {
    EXPECT_EQ(c.notKept[k], counts[k]) << k;
    EXPECT_EQ(c.firstLine[k], lines[k]) << k;
    total += c.notKept[k];
  }
  EXPECT_EQ(total, c.rows);
  EXPECT_EQ(c.labels, 3);
}
