// Inputs as association programs write them: columns by header name,
// -log10 p-values, columns aligned with runs of blanks.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <sstream>

#include "base/numtext.h"
#include "io/reader.h"
#include "io/row_fields.h"
#include "support/run_binary.h"

namespace {

// The source directory is fixed at build time by PEAKLOOM_SOURCE_DIR, so the example file is found
// however the tests are started.
const std::string kSource = PEAKLOOM_SOURCE_DIR;

// Splits at every tab with field merging off, so empty cells stay in place. Both the example rows
// and the result rows are cut this way, which lets them be compared cell by cell.
std::vector<std::string> fieldsOf(const std::string& line) {
  std::vector<std::string> f;
  for (std::string_view v : splitFields(line, "\t", false)) f.emplace_back(v);
  return f;
}

// The example's rows (CHR BP SNP A1 A2 BETA SE P), the header first.
std::vector<std::vector<std::string>> exampleRows() {
  std::vector<std::vector<std::string>> rows;
  // Each line of the example file becomes one row of cells, and the header line comes out as row
  // 0.
  for (const std::string& line : splitLines(readFile(kSource + "/examples/dense_p001.tsv")))
    rows.push_back(fieldsOf(line));
  return rows;
}

// Puts sep only between cells and ends every row with a newline; for example, {"a","b"} with "\t"
// gives "a\tb\n".
std::string joinRows(const std::vector<std::vector<std::string>>& rows, const std::string& sep) {
  std::string out;
  for (const auto& r : rows) {
    for (size_t i = 0; i < r.size(); ++i) out += (i ? sep : "") + r[i];
    out += "\n";
  }
  return out;
}

// Results without the file name column, which differs between twins.
std::string resultsBody(const std::string& path) {
  std::string out;
  for (const std::string& line : splitLines(readFile(path))) {
    // On a line with no tab, find returns npos and npos + 1 wraps to 0, so the whole line is kept.
    size_t tab = line.find('\t');
    out += line.substr(tab + 1) + "\n";
  }
  return out;
}

// Hands the temp directory to runPeakloom together with the arguments. Outputs are then read back
// through dir.file under the same relative names.
RunResult run(const TempDir& dir, std::vector<std::string> args) {
  return runPeakloom(args, dir.path);
}

}  // namespace

// findColumn gives 1-based column numbers. It returns 0 when no field matches or when two fields
// match only ignoring case.
TEST(ColumnNames, LookupInTheHeaderLine) {
  const struct {
    const char* header;
    const char* name;
    int32_t column;
  } cases[] = {
      {"CHR\tBP\tP", "BP", 2},
      {"CHR\tBP\tP\tbp", "bp", 4},     // exact match wins over a case-blind one
      {"CHR\tBp\tP", "BP", 2},         // one field equal ignoring case
      {"CHR\tBp\tP\tbP", "BP", 0},     // two such fields: ambiguous
      {"#CHROM\tPOS\tP", "CHROM", 1},  // a leading "#" is ignored
      {"#CHROM\tPOS\tP", "#CHROM", 0},
      {"CHR\tBP\tP\tP", "P", 3},  // the first of equal fields
      {"CHR\tBP", "P", 0},
      {"CHR\t\tP", "", 2},
      {"CHR\tP\xC3\xA9", "P\xC3\x89", 0},  // only ASCII letters are folded
  };
  for (const auto& c : cases)
    EXPECT_EQ(findColumn(c.header, "\t", false, c.name), c.column) << c.header << " / " << c.name;
  // With merging on, leading, trailing and repeated blanks form no empty fields, so P is the third
  // field.
  EXPECT_EQ(findColumn("  CHR   BP  P ", " ", true, "P"), 3);
  // With merging off, the empty cell between the commas still counts, which puts BP in column 3.
  EXPECT_EQ(findColumn("CHR,,BP", ",", false, "BP"), 3);
}

TEST(ColumnNames, SameResultsAsColumnNumbers) {
  TempDir dir;
  auto rows = exampleRows();
  rows[0] = {"#CHROM", "POS", "ID", "A1", "A2", "BETA", "SE", "P"};
  writeFile(dir.file("in.tsv"), joinRows(rows, "\t"));
  RunResult byNumber = run(dir, {"-file", "in.tsv", "-out", "num.out", "-header", "yes",
                                 "-chrcolumn", "1", "-lcolumn", "2", "-pcolumn", "8"});
  RunResult byName = run(dir, {"-file", "in.tsv", "-out", "name.out", "-header", "yes",
                               "-chrcolumn", "CHROM", "-lcolumn", "pos", "-pcolumn", "P"});
  ASSERT_EQ(byNumber.status, 0);
  ASSERT_EQ(byName.status, 0) << byName.out;
  // Requiring more than one line means the comparison below cannot pass on two empty outputs.
  EXPECT_GT(splitLines(readFile(dir.file("num.out"))).size(), 1u);
  EXPECT_EQ(readFile(dir.file("name.out")), readFile(dir.file("num.out")));
}

TEST(ColumnNames, ResolvedForEveryInputOfAList) {
  TempDir dir;
  auto rows = exampleRows();
  writeFile(dir.file("a.tsv"), joinRows(rows, "\t"));
  // The same data with the columns in another order.
  const size_t order[] = {7, 2, 0, 3, 4, 5, 6, 1};
  std::vector<std::vector<std::string>> moved;
  for (const auto& r : rows) {
    std::vector<std::string> m;
    for (size_t k : order) m.push_back(r[k]);
    moved.push_back(m);
  }
  writeFile(dir.file("b.tsv"), joinRows(moved, "\t"));
  writeFile(dir.file("list.txt"), "a.tsv\nb.tsv\n");
  RunResult r = run(dir, {"-list", "list.txt", "-header", "yes", "-chrcolumn", "CHR", "-lcolumn",
                          "BP", "-pcolumn", "P"});
  ASSERT_EQ(r.status, 0) << r.out;
  // In list mode each output is named after its input plus ".out". resultsBody drops the first
  // column because it holds that file name.
  EXPECT_GT(splitLines(readFile(dir.file("a.tsv.out"))).size(), 1u);
  EXPECT_EQ(resultsBody(dir.file("b.tsv.out")), resultsBody(dir.file("a.tsv.out")));
}

TEST(ColumnNames, MissingNameStopsTheRunAfterCompleteEarlierResults) {
  TempDir dir;
  auto rows = exampleRows();
  writeFile(dir.file("a.tsv"), joinRows(rows, "\t"));
  // Only the second file loses its BP header, so the first file is processed before the lookup
  // fails.
  rows[0][1] = "POSITION";
  writeFile(dir.file("b.tsv"), joinRows(rows, "\t"));
  writeFile(dir.file("list.txt"), "a.tsv\nb.tsv\n");
  RunResult r = run(dir, {"-list", "list.txt", "-header", "yes", "-chrcolumn", "CHR", "-lcolumn",
                          "BP", "-pcolumn", "P"});
  EXPECT_EQ(r.status, 1);
  const std::string msg = "Column BP not found in b.tsv\n";
  ASSERT_GE(r.out.size(), msg.size());
  // The error message must be the very last output, with no END TIME line after it. The first
  // file's results must be complete and the second must have none.
  EXPECT_EQ(r.out.substr(r.out.size() - msg.size()), msg);
  EXPECT_EQ(r.out.find("END TIME"), std::string::npos);
  EXPECT_GT(splitLines(readFile(dir.file("a.tsv.out"))).size(), 1u);
  EXPECT_FALSE(fileExists(dir.file("b.tsv.out")));
}

TEST(ColumnNames, NamesNeedHeaderLinesAndNumbersKeepTheirChecks) {
  TempDir dir;
  writeFile(dir.file("in.tsv"), "CHR\tBP\tP\n1\t100\t0.0001\n");
  const struct {
    std::vector<std::string> args;
    const char* message;
  } cases[] = {
      {{"-lcolumn", "BP", "-pcolumn", "3", "-chrcolumn", "1"}, "Incorrect lcolumn\n"},
      {{"-header", "no", "-lcolumn", "2", "-pcolumn", "P", "-chrcolumn", "1"},
       "Incorrect pcolumn\n"},
      {{"-header", "yes", "-lcolumn", "2.5", "-pcolumn", "3", "-chrcolumn", "1"},
       "Incorrect lcolumn\n"},
      {{"-header", "yes", "-lcolumn", "0", "-pcolumn", "3", "-chrcolumn", "1"},
       "Incorrect lcolumn\n"},
      {{"-header", "yes", "-lcolumn", "2", "-pcolumn", "3", "-chrcolumn", "-1"},
       "Incorrect chrcolumn\n"},
      {{"-header", "yes", "-lcolumn", "2", "-pcolumn", "3", "-chrcolumn", "chr"}, nullptr},
      {{"-header", "yes", "-lcolumn", "2", "-pcolumn", "3", "-chrcolumn", "two"},
       "Column two not found in in.tsv\n"},
  };
  for (const auto& c : cases) {
    // Every case runs against the same one-row file, and its own arguments come after the input
    // and output options.
    std::vector<std::string> args{"-file", "in.tsv", "-out", "r.out"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    RunResult r = run(dir, args);
    // A null message marks a case that must succeed. Here "chr" matches the header CHR ignoring
    // case.
    if (c.message) {
      EXPECT_EQ(r.status, 1);
      EXPECT_NE(r.out.find(c.message), std::string::npos) << r.out;
    } else {
      EXPECT_EQ(r.status, 0) << r.out;
    }
  }
}

TEST(Log10P, SameRowsAsTheEquivalentPValues) {
  TempDir dir;
  auto rows = exampleRows();
  writeFile(dir.file("p.tsv"), joinRows(rows, "\t"));
  // The P column is renamed and its values become -log10 p. For example, p = 0.0001 becomes "4",
  // and %.15g keeps the digits needed to round-trip.
  rows[0][7] = "LOG10P";
  for (size_t i = 1; i < rows.size(); ++i) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.15g", -std::log10(toDouble(rows[i][7])));
    rows[i][7] = buf;
  }
  writeFile(dir.file("log.tsv"), joinRows(rows, "\t"));
  RunResult a = run(dir, {"-file", "p.tsv", "-header", "yes", "-chrcolumn", "1", "-lcolumn", "2",
                          "-pcolumn", "8"});
  RunResult b = run(dir, {"-file", "log.tsv", "-header", "yes", "-chrcolumn", "CHR", "-lcolumn",
                          "BP", "-pcolumn", "LOG10P", "-log10p", "yes"});
  ASSERT_EQ(a.status, 0);
  ASSERT_EQ(b.status, 0) << b.out;
  std::vector<std::string> pRows = splitLines(resultsBody(dir.file("p.tsv.out")));
  std::vector<std::string> logRows = splitLines(resultsBody(dir.file("log.tsv.out")));
  ASSERT_EQ(logRows.size(), pRows.size());
  ASSERT_GT(pRows.size(), 1u);
  for (size_t i = 0; i < pRows.size(); ++i) {
    std::vector<std::string> x = fieldsOf(pRows[i]), y = fieldsOf(logRows[i]);
    ASSERT_EQ(x.size(), y.size());
    for (size_t k = 0; k < x.size(); ++k) {
      // Identical cells are skipped, and numbers that differ may be apart by 2e-5 of their size.
      // For example, 3.5 allows a difference of 7e-5.
      if (x[k] == y[k]) continue;
      // Only the last digit may differ, where the conversion rounds.
      double u = toDouble(x[k]), v = toDouble(y[k]);
      EXPECT_NEAR(u, v, std::fabs(u) * 2e-5) << pRows[i] << "\n" << logRows[i];
    }
  }
}

TEST(Log10P, KeepsStrongRowsAndTreatsNegativesAsZero) {
  TempDir dir;
  // There is no header line, so the columns are given by number. The NA row never appears in the
  // expected output.
  writeFile(dir.file("in.tsv"), "1\t100\t2.9\n1\t200\t3\n1\t300\t400\n1\t400\tNA\n1\t500\t-1\n");
  const struct {
    double inlimit;
    std::vector<int32_t> positions;
    std::vector<double> strengths;
  } cases[] = {
      // 2.9 is p above 0.001; 3 is p = 0.001; 400 lies far below any double.
      {0.001, {200, 300}, {3, 400}},
      // A limit above 1 lets in the negative value, as strength 0.
      {100, {100, 200, 300, 500}, {2.9, 3, 400, 0}},
  };
  for (const auto& c : cases) {
    ReadSettings s;
    s.chrcolumn = 1;
    s.lcolumn = 2;
    s.pcolumn = 3;
    s.log10p = true;
    // The limit is on the p scale even though the column holds -log10 p.
    s.inlimit = c.inlimit;
    std::vector<int32_t> positions;
    std::vector<double> strengths;
    std::ostringstream warnings;
    AssocReader reader(s, warnings);
    ASSERT_TRUE(reader.open(dir.file("in.tsv")));
    // Each call to next fills one batch, and the loop ends when next returns false. Positions and
    // strengths are gathered across all batches.
    for (ChromBatch b; reader.next(b);) {
      positions.insert(positions.end(), b.Lvec.begin(), b.Lvec.end());
      strengths.insert(strengths.end(), b.Svec.begin(), b.Svec.end());
    }
    // Having no error confirms that the loop stopped at the end of the input and not on a failure.
    EXPECT_EQ(reader.error(), ReadError::None);
    EXPECT_EQ(positions, c.positions);
    EXPECT_EQ(strengths, c.strengths);
  }
}

TEST(Whitespace, AlignedColumnsGiveTheTabResults) {
  TempDir dir;
  auto rows = exampleRows();
  writeFile(dir.file("tab.tsv"), joinRows(rows, "\t"));
  std::string aligned;
  for (const auto& r : rows) {
    aligned += "  ";
    for (size_t i = 0; i < r.size(); ++i) {
      std::string cell = r[i];
      // Each cell is padded with blanks to at least 14 characters and always gets one trailing
      // blank; for example, "CHR" is followed by 11 blanks.
      cell.resize(std::max<size_t>(cell.size() + 1, 14), ' ');
      aligned += cell;
      // A tab after every third cell, plus the leading and trailing blanks, mixes both kinds of
      // separator in one line.
      if (i % 3 == 2) aligned += '\t';
    }
    aligned += "   \n";
  }
  writeFile(dir.file("ws.txt"), aligned);
  RunResult a = run(dir, {"-file", "tab.tsv", "-header", "yes", "-chrcolumn", "1", "-lcolumn", "2",
                          "-pcolumn", "8"});
  // The chromosome and P columns are found by name and the position column by number, so both ways
  // of lookup are tested under whitespace splitting.
  RunResult b = run(dir, {"-file", "ws.txt", "-delim", "whitespace", "-header", "yes", "-chrcolumn",
                          "CHR", "-lcolumn", "2", "-pcolumn", "P"});
  ASSERT_EQ(a.status, 0);
  ASSERT_EQ(b.status, 0) << b.out;
  EXPECT_GT(splitLines(readFile(dir.file("tab.tsv.out"))).size(), 1u);
  EXPECT_EQ(resultsBody(dir.file("ws.txt.out")), resultsBody(dir.file("tab.tsv.out")));
}
