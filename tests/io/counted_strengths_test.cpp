// The strengths of the counted rows, handed out by the reader with its
// batches: which rows count, and the same values in the same order whatever
// the threads and the cuts between pieces.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "io/reader.h"
#include "stats/inflation.h"
#include "support/bgzf_writer.h"
#include "support/qq_trials.h"
#include "support/run_binary.h"

namespace {

struct Collect {
  std::vector<double> values;
  size_t repeated = 0;  // values handed out with a count
  void take(const CountedStrengths& c) {
    values.insert(values.end(), c.values.begin(), c.values.end());
    for (const auto& [s, count] : c.repeated) {
      values.insert(values.end(), count, s);
      repeated += count;
    }
  }
};

ReadSettings columns() {
  ReadSettings s;
  s.chrcolumn = 1;
  s.lcolumn = 2;
  s.pcolumn = 3;
  return s;
}

// Reads the whole input, handing every call's strengths to take; the first
// inOrder of them come in file order.
template <class Take>
void readInto(const std::string& path, const ReadSettings& s, uint64_t inOrder, const Take& take) {
  std::ostringstream warnings;
  AssocReader reader(s, warnings);
  reader.countStrengths(inOrder);
  EXPECT_TRUE(reader.open(path));
  CountedStrengths strengths;
  for (ChromBatch b; reader.next(b, strengths);) take(strengths);
  take(strengths);
  EXPECT_EQ(reader.error(), ReadError::None);
}

// inOrder: the order stops mattering after that many values.
Collect collect(const std::string& path, const ReadSettings& s, size_t inOrder = SIZE_MAX) {
  Collect c;
  readInto(path, s, inOrder, [&](const CountedStrengths& got) { c.take(got); });
  return c;
}

// The tally of -qq, fed as the run feeds it.
StrengthTally tallyOf(const std::string& path, const ReadSettings& s) {
  StrengthTally tally;
  readInto(path, s, StrengthTally::kWarmValues, [&](const CountedStrengths& got) {
    for (const double v : got.values) tally.add(v);
    for (const auto& [v, count] : got.repeated) tally.addRepeated(v, count);
  });
  return tally;
}

std::vector<double> counted(const std::string& path, const ReadSettings& s) {
  return collect(path, s).values;
}

}  // namespace

// One row at a time: whether it counts, and with which strength.
TEST(CountedStrengths, WhichRowsCount) {
  struct Case {
    const char* row;
    bool log10p;
    double strength;  // NaN: not counted
  };
  const double no = std::nan("");
  const Case cases[] = {
      {"1\t100\t1e-05", false, 5},                 // kept
      {"1\t100\t0.5", false, -std::log10(0.5)},    // above the limit
      {"1\t100\t0.05", false, -std::log10(0.05)},  // above the limit, not screened away
      {"1\t100\t1", false, 0},                     // p = 1
      {"1\t100\t1e-400", false, 400},              // below the double range
      {"1\t100\t1.5", false, no},                  // above 1: not a p-value
      {"1\t100", false, no},                       // too few fields
      {"1\t100\tNA", false, no},                   // missing p-value
      {"1\tNA\t0.5", false, no},                   // missing position
      {"1\t100\tabc", false, no},                  // p-value not a number
      {"1\t100\t0", false, no},                    // p-value not positive
      {"1\t100\t-0.5", false, no},                 // p-value not positive
      {"1\tx\t0.5", false, no},                    // position not usable, above the limit
      {"1\tx\t1e-05", false, no},                  // position not usable, kept p-value
      {"1\t-5\t0.5", false, no},                   // negative position
      {"1\t100\t7", true, 7},                      // -log10 p kept
      {"1\t100\t0.3", true, 0.3},                  // -log10 p above the limit
      {"1\t100\t0", true, 0},                      // -log10 p of p = 1
      {"1\t100\t-0.2", true, no},                  // negative -log10 p above the limit
      {"1\t100\tinf", true, no},                   // not usable
      {"1\tx\t0.3", true, no},                     // position not usable
  };
  TempDir dir;
  for (const Case& c : cases) {
    writeFile(dir.file("in"), std::string(c.row) + "\n");
    ReadSettings s = columns();
    s.log10p = c.log10p;
    const std::vector<double> got = counted(dir.file("in"), s);
    if (std::isnan(c.strength)) {
      EXPECT_TRUE(got.empty()) << c.row;
    } else {
      ASSERT_EQ(got.size(), 1u) << c.row;
      EXPECT_NEAR(got[0], c.strength, 1e-12) << c.row;
    }
  }
}

// Rows of another test are not the marker's and do not count; the model's own
// rows count, kept or not.
TEST(CountedStrengths, OnlyTheRowsOfTheTest) {
  TempDir dir;
  writeFile(dir.file("in.assoc.linear"),
            " CHR  SNP  BP  A1  TEST  NMISS  BETA  STAT  P\n"
            "   1  rs1  100  A  ADD  100  0.1  1.0  0.5\n"
            "   1  rs1  100  A  DOMDEV  100  0.1  1.0  0.25\n"
            "   1  rs2  200  A  ADD  100  0.1  1.0  1e-06\n"
            "   1  rs2  200  A  COV1  100  0.1  1.0  1e-09\n");
  ReadSettings s;
  s.format = "plink1";
  const std::vector<double> got = counted(dir.file("in.assoc.linear"), s);
  ASSERT_EQ(got.size(), 2u);
  EXPECT_NEAR(got[0], -std::log10(0.5), 1e-12);
  EXPECT_NEAR(got[1], 6, 1e-12);
}

// Without counting the strengths, and with it, the batches and counts are the
// same.
TEST(CountedStrengths, CountingLeavesTheBatchesAlone) {
  TempDir dir;
  std::string text;
  for (int i = 0; i < 2000; ++i)
    text += (i < 1000 ? "1\t" : "2\t") + std::to_string(100 + i) + "\t" +
            (i % 7 == 0 ? "1e-" + std::to_string(3 + i % 9) : "0." + std::to_string(i % 97 + 1)) +
            "\n";
  writeFile(dir.file("in"), text);
  const ReadSettings s = columns();
  const auto batches = [&](bool counting) {
    std::ostringstream warnings;
    AssocReader reader(s, warnings);
    Collect c;
    if (counting) reader.countStrengths();
    EXPECT_TRUE(reader.open(dir.file("in")));
    std::string out;
    CountedStrengths strengths;
    for (ChromBatch b; counting ? reader.next(b, strengths) : reader.next(b);) {
      c.take(strengths);
      if (b.empty()) continue;  // strengths alone
      out += b.label;
      for (size_t i = 0; i < b.size(); ++i)
        out += " " + std::to_string(b.Lvec[i]) + "@" + std::to_string(b.Svec[i]);
      out += "\n";
    }
    c.take(strengths);
    const InputCounts& n = reader.counts();
    out += std::to_string(n.rows) + " " + std::to_string(n.kept);
    for (int k = 0; k < kNotKeptReasons; ++k) out += " " + std::to_string(n.notKept[k]);
    if (counting) {
      EXPECT_EQ(c.values.size(), 2000u);
    }
    return out;
  };
  EXPECT_EQ(batches(true), batches(false));
}

// Plain files in chunks and BGZF members, on one to three threads: the same
// values in file order.
TEST(CountedStrengths, SameAtEveryThreadCountAndCut) {
  std::string text;
  uint64_t x = 12345;
  for (int i = 0; i < 30000; ++i) {
    x = x * 6364136223846793005ULL + 1442695040888963407ULL;
    const double p = static_cast<double>((x >> 11) + 1) * 0x1p-53;
    char buf[64];
    std::snprintf(buf, sizeof buf, "%d\t%d\t%.6g\n", 1 + i / 10000, 1000 + i, p);
    text += buf;
    if (i % 1000 == 0) text += "1\tNA\t0.5\n";
  }
  TempDir dir;
  writeFile(dir.file("in"), text);
  ReadSettings s = columns();
  const std::vector<double> one = counted(dir.file("in"), s);
  ASSERT_EQ(one.size(), 30000u);
  for (size_t chunk : {size_t{4096}, size_t{65536}}) {
    for (int threads : {2, 3}) {
      s.readThreads = threads;
      s.chunkBytes = chunk;
      EXPECT_EQ(counted(dir.file("in"), s), one) << "chunk " << chunk << " threads " << threads;
    }
  }
  writeFile(dir.file("in.bgz"), bgzfOf(text, 8192));
  for (int threads : {1, 2, 3}) {
    s.readThreads = threads;
    EXPECT_EQ(counted(dir.file("in.bgz"), s), one) << "bgzf threads " << threads;
  }
}

// Once the order no longer matters (after the first values), the rows above
// the limit with short p-value texts ("0.d" to "0.ddddd") come as one
// strength with its count at the end: the same values, the first ones in
// file order, at every thread count.
TEST(CountedStrengths, OrderFreeCountsGiveTheSameValues) {
  std::string text;
  uint64_t x = 777;
  for (int i = 0; i < 40000; ++i) {
    x = x * 6364136223846793005ULL + 1442695040888963407ULL;
    const uint64_t r = x >> 33;
    char p[32];
    if (i % 5 == 0)
      std::snprintf(p, sizeof p, "%.6g", static_cast<double>(r % 1000000 + 1) * 1e-6);
    else if (i % 11 == 0)
      std::snprintf(p, sizeof p, "1e-%d", 4 + static_cast<int>(r % 20));  // kept
    else
      std::snprintf(p, sizeof p, "0.%0*d", 1 + static_cast<int>(r % 5), static_cast<int>(r % 10));
    text += std::to_string(1 + i / 20000) + "\t" + std::to_string(1000 + i) + "\t" + p + "\n";
  }
  TempDir dir;
  writeFile(dir.file("in"), text);
  ReadSettings s = columns();
  const std::vector<double> inOrder = counted(dir.file("in"), s);
  ASSERT_GT(inOrder.size(), 30000u);  // "0.0" and the like are not p-values
  std::vector<double> sorted = inOrder;
  std::sort(sorted.begin(), sorted.end());
  for (int threads : {1, 2, 3}) {
    s.readThreads = threads;
    s.chunkBytes = 8192;
    const Collect got = collect(dir.file("in"), s, 1000);
    ASSERT_EQ(got.values.size(), inOrder.size()) << threads;
    EXPECT_GT(got.repeated, 5000u) << threads;
    EXPECT_TRUE(std::equal(inOrder.begin(), inOrder.begin() + 1000, got.values.begin())) << threads;
    std::vector<double> v = got.values;
    std::sort(v.begin(), v.end());
    EXPECT_EQ(v, sorted) << threads;
  }
}

// The tally fed by the reader counts every row that counts once, in every
// form, at every thread count and cut between pieces, with -sort yes or
// without: also when the last stretches of lines keep no row, when the last
// batch keeps none, when no row is kept at all and when the rows come in
// random order. Checked against a count and a median of its own.
class TallyFromEveryForm : public ::testing::TestWithParam<QqShape> {};

TEST_P(TallyFromEveryForm, RowsAndLambdaAreTheInputs) {
  const QqTrial trial = qqTrial(GetParam(), 100000);
  // Many rows come after those the tally keeps as they come.
  ASSERT_GT(trial.counted.size(), StrengthTally::kWarmValues + 20000);
  const std::string lambda = exactLambda(trial.counted);
  TempDir dir;
  struct Form {
    const char* name;
    std::string bytes;
  };
  std::vector<Form> forms = {{"plain", trial.text},
                             {"gzip", gzipMemberOf(trial.text)},
                             {"bgzip", bgzfOf(trial.text, 8192)}};
#if defined(PEAKLOOM_HAVE_ZSTD)
  forms.push_back({"zstd", zstdFrameOf(trial.text)});
#endif
  for (const Form& f : forms) {
    writeFile(dir.file(f.name), f.bytes);
    for (int threads : {1, 2, 6}) {
      for (bool sort : {false, true}) {
        ReadSettings s = columns();
        s.readThreads = threads;
        s.chunkBytes = 8192;
        s.decodedBytes = 4096;
        s.sort = sort;
        const StrengthTally tally = tallyOf(dir.file(f.name), s);
        const std::string where =
            std::string(f.name) + " threads " + std::to_string(threads) + (sort ? " sorted" : "");
        EXPECT_EQ(tally.rows(), trial.counted.size()) << where;
        EXPECT_EQ(tally.lambda().text(), lambda) << where;
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Shapes, TallyFromEveryForm,
                         ::testing::Values(QqShape::WeakTail, QqShape::WeakLastLabel,
                                           QqShape::Shuffled, QqShape::AllAbove),
                         [](const ::testing::TestParamInfo<QqShape>& info) {
                           return qqTrial(info.param, 10).name;
                         });

// The strengths are handed out a stretch at a time, not held until a batch is
// finished: with -sort yes nothing is handed out before the whole input is
// read, and one chromosome can hold the whole input; both then come as
// strengths alone (an empty batch) in many calls, each a small part.
TEST(CountedStrengths, HandedOutInPiecesWhileABatchIsGathered) {
  std::string text;
  for (int i = 0; i < 600000; ++i)
    text += "1\t" + std::to_string(1000 + i) + "\t0." + std::to_string(100000 + i % 900000) + "\n";
  TempDir dir;
  writeFile(dir.file("in"), text);
  for (bool sort : {false, true}) {
    for (int threads : {1, 3}) {
      SCOPED_TRACE(std::string(sort ? "sorted" : "as read") + ", threads " +
                   std::to_string(threads));
      ReadSettings s = columns();
      s.sort = sort;
      s.readThreads = threads;
      std::ostringstream warnings;
      AssocReader reader(s, warnings);
      reader.countStrengths();
      ASSERT_TRUE(reader.open(dir.file("in")));
      CountedStrengths strengths;
      size_t total = 0, largest = 0, alone = 0;
      for (ChromBatch b; reader.next(b, strengths);) {
        total += strengths.values.size();
        largest = std::max(largest, strengths.values.size());
        alone += b.empty();
      }
      total += strengths.values.size();
      largest = std::max(largest, strengths.values.size());
      EXPECT_EQ(total, 600000u);
      EXPECT_GT(alone, 2u);
      EXPECT_LT(largest, 200000u);
    }
  }
}
