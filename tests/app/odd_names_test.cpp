// A tab, line feed or carriage return in an input's name or a chromosome
// label never splits a row of the tables the run writes, nor the summary line.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/run_binary.h"

namespace {

// Counts the tab characters of a line: a row with n fields has n - 1 tabs, so an unescaped tab
// from a name or label would raise the count, and an unescaped line feed would split the row and
// lower it.
size_t tabs(const std::string& line) {
  return static_cast<size_t>(std::count(line.begin(), line.end(), '\t'));
}

}  // namespace

TEST(OddNames, EveryRowKeepsItsFields) {
  const struct {
    const char* what;
    std::string name, label;
    std::string nameWritten, labelWritten;
  } cases[] = {
      {"a tab in the input's name", "in\tx.csv", "1", "in\\tx.csv", "1"},
      {"a line feed in the input's name", "in\nx.csv", "1", "in\\nx.csv", "1"},
      {"a tab and a carriage return in a label", "in.csv", "chr\t1\r", "in.csv", "chr\\t1\\r"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    std::string csv = towerRows(c.label, 1000);
    // The input is read with -delim comma, so the tabs between fields become commas.
    std::replace(csv.begin(), csv.end(), '\t', ',');
    // The label's own tab stays (the separator is a comma).
    if (c.label.find('\t') != std::string::npos) {
      // The replace above also turned the label's own tab into a comma, so the rows are rebuilt
      // from rows labelled "X": offset 2 skips "X" and its tab, giving the second field up to the
      // next tab, and the text after the last tab gives the final field.
      csv.clear();
      for (const std::string& line : splitLines(towerRows("X", 1000)))
        csv += c.label + "," + line.substr(2, line.find('\t', 2) - 2) + "," +
               line.substr(line.rfind('\t') + 1) + "\n";
    }
    writeFile(dir.file(c.name), csv);
    const RunResult r = runPeakloom(withColumns({"-file", c.name, "-delim", "comma", "-bed", "yes",
                                                 "-loci", "yes", "-loci-p", "1e-8"}),
                                    dir.path);
    ASSERT_EQ(r.status, 0) << r.out;
    const std::vector<std::string> table = splitLines(readFile(dir.file(c.name + ".out")));
    ASSERT_EQ(table.size(), 2u);
    // 19 tabs is 20 fields: the escaped name and label add no separator.
    EXPECT_EQ(tabs(table[1]), 19u);
    // The first two fields, each with its tab, must be the backslash-escaped text, e.g.
    // "in\\tx.csv" then "1", not the raw characters.
    EXPECT_EQ(table[1].substr(0, c.nameWritten.size() + c.labelWritten.size() + 2),
              c.nameWritten + "\t" + c.labelWritten + "\t");
    const std::vector<std::string> bed = splitLines(readFile(dir.file(c.name + ".out.bed")));
    ASSERT_EQ(bed.size(), 1u);
    // Six BED fields, the first being the escaped label.
    EXPECT_EQ(tabs(bed[0]), 5u);
    EXPECT_EQ(bed[0].substr(0, c.labelWritten.size() + 1), c.labelWritten + "\t");
    const std::vector<std::string> loci = splitLines(readFile(dir.file(c.name + ".out.loci.tsv")));
    ASSERT_EQ(loci.size(), 2u);
    EXPECT_EQ(tabs(loci[1]), 8u);
    const std::vector<std::string> summaries = summaryLines(r.err);
    ASSERT_EQ(summaries.size(), 1u);
    // The summary line on standard error names the input with the same escaping as the table.
    EXPECT_EQ(summaryField(summaries[0], "input"), c.nameWritten);
    EXPECT_EQ(summaryField(summaries[0], "peaks"), "1");
  }
}
