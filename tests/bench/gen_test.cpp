// The benchmark data generator, peakloom_gen: the same arguments give the
// same bytes, the rows have the promised layout and content, and peakloom
// reads what it writes.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cfloat>
#include <cmath>
#include <cstdlib>
// GCC 12 warns of a maybe-uninitialized member inside libstdc++'s regex
// automaton when optimising with the sanitizers; the warning is about the
// library's code, not this file's.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <regex>
#pragma GCC diagnostic pop
#include <string>
#include <vector>

#include "support/run_binary.h"

namespace {

// Runs the generator binary with the given arguments; the result carries the exit status, standard
// output and standard error, which every test below checks.
RunResult gen(const std::vector<std::string>& args) { return runBinary(PEAKLOOM_GEN_BIN, args); }

// The first line of every output, the zero-row case included; columns 1, 2 and 8 (CHR, BP, P) are
// the ones peakloom is later told to read.
const char* const kHeader = "CHR\tBP\tSNP\tA1\tA2\tBETA\tSE\tP";

// GRCh37 autosome lengths.
constexpr std::array<long long, 22> kLength = {
    249250621, 243199373, 198022430, 191154276, 180915260, 171115067, 159138663, 146364022,
    141213431, 135534747, 135006516, 133851895, 115169878, 107349540, 102531392, 90354753,
    81195210,  78077248,  59128983,  63025520,  48129895,  51304566};

// -log10 of a p-value text, also below the double range.
double strengthOf(const std::string& p) {
  // Only a negative exponent is split off, so texts below the double range never pass through
  // strtod whole.
  const size_t e = p.find("e-");
  if (e == std::string::npos) return -std::log10(std::strtod(p.c_str(), nullptr));
  // For "3.2e-400" this is 400 minus log10(3.2), about 399.495, although the value itself would
  // underflow to zero.
  return std::atof(p.c_str() + e + 2) - std::log10(std::strtod(p.substr(0, e).c_str(), nullptr));
}

// Drops the header line; an empty text gives no rows.
std::vector<std::string> rowsOf(const std::string& text) {
  std::vector<std::string> lines = splitLines(text);
  if (!lines.empty()) lines.erase(lines.begin());
  return lines;
}

}  // namespace

// Runs the generator twice with the same seed and compares the bytes, then checks that a different
// seed changes the content but not the row count.
TEST(Generator, SameArgumentsSameBytesAndShuffleKeepsTheRows) {
  const std::vector<std::string> args = {"--rows", "30000",  "--loci", "6",      "--polygenic",
                                         "0.1",    "--tiny", "1",      "--seed", "7"};
  const RunResult first = gen(args);
  ASSERT_EQ(first.status, 0) << first.err;
  EXPECT_EQ(first.err, "");
  EXPECT_EQ(gen(args).out, first.out);

  // --out writes the same bytes as standard output.
  TempDir dir;
  std::vector<std::string> toFile = args;
  toFile.insert(toFile.end(), {"--out", dir.file("g.tsv")});
  ASSERT_EQ(gen(toFile).status, 0);
  EXPECT_EQ(readFile(dir.file("g.tsv")), first.out);

  std::vector<std::string> otherSeed = args;
  // Works because "7", the seed, is the last argument.
  otherSeed.back() = "8";
  const RunResult other = gen(otherSeed);
  ASSERT_EQ(other.status, 0);
  EXPECT_NE(other.out, first.out);
  EXPECT_EQ(splitLines(other.out).size(), splitLines(first.out).size());

  std::vector<std::string> shuffled = args;
  shuffled.push_back("--shuffle");
  const RunResult mixed = gen(shuffled);
  ASSERT_EQ(mixed.status, 0);
  EXPECT_EQ(gen(shuffled).out, mixed.out);
  ASSERT_EQ(splitLines(mixed.out).front(), kHeader);
  std::vector<std::string> sorted = rowsOf(first.out), mixedRows = rowsOf(mixed.out);
  // Shuffling must change the order, yet after sorting both row lists they must be the same
  // multiset.
  EXPECT_NE(mixedRows, sorted);
  std::sort(sorted.begin(), sorted.end());
  std::sort(mixedRows.begin(), mixedRows.end());
  EXPECT_EQ(mixedRows, sorted);
}

// Five argument sets run through one check, from tiny loci below the double range down to a
// header-only output.
TEST(Generator, RowsHaveTheLayoutAndContentPromised) {
  // P in the forms %.4g writes, or mantissa and exponent below the double range.
  const std::regex pText(R"(1|0\.0{0,3}[1-9](\d{0,2}[1-9])?|[1-9](\.\d{0,2}[1-9])?e-\d\d\d?)");
  const std::regex base(R"([ACGT]{1,2})");
  const struct {
    std::vector<std::string> args;
    long long rows;
    int tiny;
  } cases[] = {
      {{"--rows", "40000", "--loci", "8", "--tiny", "2", "--polygenic", "0.05"}, 40000, 2},
      {{"--rows", "3000", "--loci", "40", "--seed", "5"}, 3000, 0},
      {{"--rows", "25", "--loci", "3", "--tiny", "1"}, 25, 1},
      {{"--rows", "1", "--loci", "0"}, 1, 0},
      {{"--rows", "0"}, 0, 0},
  };
  // The denominator for each chromosome's expected share of rows; kLength[k] over it gives the
  // fraction.
  const long long genome = 2881033286LL;
  for (const auto& c : cases) {
    const std::string what = ::testing::PrintToString(c.args);
    const RunResult r = gen(c.args);
    ASSERT_EQ(r.status, 0) << what << r.err;
    const std::vector<std::string> lines = splitLines(r.out);
    ASSERT_FALSE(lines.empty()) << what;
    EXPECT_EQ(lines[0], kHeader) << what;
    // The header is not a row, hence the minus one.
    ASSERT_EQ(static_cast<long long>(lines.size()) - 1, c.rows) << what;
    std::array<long long, 22> perChrom{};
    int lastChrom = 0, belowDouble = 0, badZ = 0;
    long long lastBp = 0;
    double strongest = 0;
    for (size_t i = 1; i < lines.size(); ++i) {
      const std::vector<std::string> f = tabFields(lines[i]);
      ASSERT_EQ(f.size(), 8u) << what << " line " << i;
      const int chrom = std::atoi(f[0].c_str());
      const long long bp = std::atoll(f[1].c_str());
      // An assert rather than an expect, because the chromosome indexes kLength and perChrom
      // below.
      ASSERT_TRUE(chrom >= lastChrom && chrom >= 1 && chrom <= 22) << what << " " << lines[i];
      // Positions restart on each new chromosome, so they need only rise strictly within one.
      if (chrom != lastChrom) lastBp = 0;
      EXPECT_GT(bp, lastBp) << what << " " << lines[i];
      EXPECT_LE(bp, kLength[static_cast<size_t>(chrom - 1)]) << what << " " << lines[i];
      lastChrom = chrom;
      lastBp = bp;
      ++perChrom[static_cast<size_t>(chrom - 1)];
      EXPECT_EQ(f[2].rfind("rs", 0), 0u) << lines[i];
      // Each allele is one or two bases, and the two alleles must differ.
      EXPECT_TRUE(std::regex_match(f[3], base) && std::regex_match(f[4], base) && f[3] != f[4])
          << lines[i];
      // strengthOf assumes one of these forms, so a mismatch stops the case.
      ASSERT_TRUE(std::regex_match(f[7], pText)) << what << " " << lines[i];

      // BETA / SE is the z-score of P, to the rounding of four digits.
      const double s = strengthOf(f[7]);
      const double z =
          std::abs(std::strtod(f[5].c_str(), nullptr)) / std::strtod(f[6].c_str(), nullptr);
      strongest = std::max(strongest, s);
      // Past -log10(DBL_MIN), about 307.65, erfc would underflow, so only a very large z is
      // required; a z below 37 is counted as bad.
      if (s > -std::log10(DBL_MIN)) {
        ++belowDouble;
        if (z < 37) ++badZ;
      } else if (std::abs(-std::log10(std::erfc(z / std::sqrt(2.0))) - s) >
                 0.02 * std::max(1.0, s) + 0.01) {
        ++badZ;
      }
      EXPECT_GE(s, 0) << lines[i];
    }
    EXPECT_EQ(badZ, 0) << what;
    // Markers in proportion to the chromosome lengths.
    for (size_t k = 0; k < 22; ++k)
      EXPECT_LE(std::abs(static_cast<double>(perChrom[k]) - static_cast<double>(c.rows) *
                                                                static_cast<double>(kLength[k]) /
                                                                static_cast<double>(genome)),
                1.0)
          << what << " chromosome " << k + 1;
    // Each requested tiny locus must give at least one row below the double range.
    if (c.tiny > 0) {
      EXPECT_GE(belowDouble, c.tiny) << what;
    } else {
      EXPECT_EQ(belowDouble, 0) << what;
      // Ordinary loci are weaker than 1e-100 (the strongest 1e-60, plus noise).
      EXPECT_LT(strongest, 100) << what;
    }
  }
}

// A million rows are parsed by hand rather than through tabFields, reading only CHR and BP from
// each line.
TEST(Generator, PositionsStayStrictlyAscendingWhenDense) {
  // At a million rows many gaps fall below one base pair before rounding.
  const RunResult r = gen({"--rows", "1000000", "--loci", "0", "--seed", "2"});
  ASSERT_EQ(r.status, 0) << r.err;
  long long lastChrom = 0, lastBp = 0, rows = 0, repeats = 0, beyond = 0;
  // Starts just past the header.
  size_t at = r.out.find('\n') + 1;
  while (at < r.out.size()) {
    char* end = nullptr;
    const long long chrom = std::strtoll(r.out.c_str() + at, &end, 10);
    // end points at the tab after CHR; skipping it lands on BP.
    const long long bp = std::strtoll(end + 1, nullptr, 10);
    if (chrom != lastChrom) lastBp = 0;
    repeats += bp <= lastBp;
    beyond += bp > kLength[static_cast<size_t>(chrom - 1)];
    lastChrom = chrom;
    lastBp = bp;
    ++rows;
    // Every row ends with a newline, so the last search lands exactly at the end of the output.
    at = r.out.find('\n', at) + 1;
  }
  EXPECT_EQ(rows, 1000000);
  // Rows must reach chromosome 22.
  EXPECT_EQ(lastChrom, 22);
  EXPECT_EQ(repeats, 0);
  EXPECT_EQ(beyond, 0);
}

// For a share of 0.3, P ≤ 0.1 is expected for 0.3 + 0.7 × 0.1 = 0.37 of rows, P < 1e-4 only for
// the null 0.7e-4, and P ≤ 0.5 for 0.3 + 0.35 = 0.65.
TEST(Generator, NullAndPolygenicShares) {
  // Null p-values are uniform; a polygenic share F moves F of the markers
  // into 1e-4 .. 1e-1.
  const struct {
    const char* polygenic;
    double atMost01, atMost1e4, atMostHalf;
  } cases[] = {
      {"0", 0.1, 1e-4, 0.5},
      {"0.3", 0.3 + 0.7 * 0.1, 0.7e-4, 0.7 * 0.5 + 0.3},
      {"1", 1, 0, 1},
  };
  for (const auto& c : cases) {
    const RunResult r =
        gen({"--rows", "60000", "--loci", "0", "--polygenic", c.polygenic, "--seed", "3"});
    ASSERT_EQ(r.status, 0) << r.err;
    double n = 0, le01 = 0, le1e4 = 0, leHalf = 0;
    for (const std::string& row : rowsOf(r.out)) {
      const double p = std::strtod(tabFields(row)[7].c_str(), nullptr);
      // Without --tiny every P converts to a double in (0, 1].
      ASSERT_TRUE(p > 0 && p <= 1) << row;
      ++n;
      le01 += p <= 0.1;
      le1e4 += p < 1e-4;
      leHalf += p <= 0.5;
    }
    EXPECT_NEAR(le01 / n, c.atMost01, 0.015) << c.polygenic;
    // At 60000 rows the 1e-4 share is about six rows, so the tolerance of 3e-4 allows about
    // eighteen.
    EXPECT_NEAR(le1e4 / n, c.atMost1e4, 3e-4) << c.polygenic;
    EXPECT_NEAR(leHalf / n, c.atMostHalf, 0.015) << c.polygenic;
  }
}

TEST(Generator, PeakloomReadsItsFilesAndFindsThePeaks) {
  TempDir dir;
  const std::vector<std::string> base = {"--rows", "200000",      "--loci", "12",     "--tiny",
                                         "1",      "--polygenic", "0.02",   "--seed", "4"};
  std::vector<std::string> sortedArgs = base, shuffledArgs = base;
  sortedArgs.insert(sortedArgs.end(), {"--out", dir.file("sorted.tsv")});
  shuffledArgs.insert(shuffledArgs.end(), {"--shuffle", "--out", dir.file("shuffled.tsv")});
  ASSERT_EQ(gen(sortedArgs).status, 0);
  ASSERT_EQ(gen(shuffledArgs).status, 0);
  // Points peakloom at CHR, BP and P as kHeader lays them out.
  const std::vector<std::string> columns = {"-header",  "yes", "-chrcolumn", "1",
                                            "-lcolumn", "2",   "-pcolumn",   "8"};

  std::vector<std::string> args = {"-file", dir.file("sorted.tsv")};
  args.insert(args.end(), columns.begin(), columns.end());
  const RunResult run = runPeakloom(args);
  ASSERT_EQ(run.status, 0) << run.out << run.err;
  // Nothing may be left on standard error once withoutSummaries has been applied.
  EXPECT_EQ(withoutSummaries(run.err), "");
  // The peaks are read from the input's path with ".out" appended; a header plus at least one peak
  // is needed.
  const std::vector<std::string> peaks = splitLines(readFile(dir.file("sorted.tsv.out")));
  ASSERT_GE(peaks.size(), 2u);
  // The locus below the double range keeps its strength.
  double highest = 0;
  for (size_t i = 1; i < peaks.size(); ++i)
    highest = std::max(highest, std::strtod(tabFields(peaks[i])[3].c_str(), nullptr));
  // The fourth field must exceed 308, past what any normal double p-value gives, so the tiny locus
  // was read from its text.
  EXPECT_GT(highest, 308);

  // args[1] is the path after "-file"; the column options stay the same.
  args[1] = dir.file("shuffled.tsv");
  const RunResult unsorted = runPeakloom(args);
  ASSERT_EQ(unsorted.status, 0) << unsorted.err;
  // Unsorted input still exits with 0 but must warn with "not sorted".
  EXPECT_NE(unsorted.err.find("not sorted"), std::string::npos) << unsorted.err;
}

TEST(Generator, BadArgumentsStopWithUsage) {
  // Covers a negative or malformed row count, more tiny loci than loci, a share outside 0..1, a
  // flag with no value, an unknown flag and too many rows.
  const std::vector<std::vector<std::string>> cases = {
      {"--rows", "-1"},       {"--rows", "12x"},        {"--loci", "3", "--tiny", "4"},
      {"--polygenic", "1.5"}, {"--polygenic", "-0.1"},  {"--seed"},
      {"--bogus", "1"},       {"--rows", "2000000000"},
  };
  for (const auto& args : cases) {
    const RunResult r = gen(args);
    // Each case exits with 2, prints nothing to standard output and puts the usage on standard
    // error.
    EXPECT_EQ(r.status, 2) << ::testing::PrintToString(args);
    EXPECT_EQ(r.out, "") << ::testing::PrintToString(args);
    EXPECT_NE(r.err.find("usage: peakloom_gen"), std::string::npos)
        << ::testing::PrintToString(args);
  }
  const RunResult help = gen({"--help"});
  EXPECT_EQ(help.status, 0);
  // --help instead prints the usage at the start of standard output and exits with 0.
  EXPECT_EQ(help.out.rfind("usage: peakloom_gen", 0), 0u);

  const RunResult unwritable = gen({"--rows", "10", "--out", "/nonexistent-dir/x.tsv"});
  // An output path that cannot be opened exits with 1 rather than 2, with "cannot write" on
  // standard error.
  EXPECT_EQ(unwritable.status, 1);
  EXPECT_NE(unwritable.err.find("cannot write"), std::string::npos);
}
