// The input loop as the binary runs it: files, messages and exit status.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "io/results.h"
#include "support/run_binary.h"

namespace {

// The end report is found by its "END TIME: " prefix anywhere in standard output; the failure
// cases expect it to be absent.
bool hasEndReport(const std::string& out) { return out.find("END TIME: ") != std::string::npos; }

// A tower of strong markers on chromosome 2 between weak ones.
std::string towerInput() {
  // A header line, then 80 rows on chromosome 2 at positions 10000, 10500, up to 49500, each
  // ending in a carriage return and line feed.
  std::string text = "CHR\tBP\tP\n";
  for (int i = 0; i < 80; ++i) {
    // d is the distance from row 40: row 0 gives 40, row 40 gives 0 and row 79 gives 39. Rows 21
    // to 59 have d below 20 and get p = 1e-(30-d), so row 40 gets 1e-30 and row 21 gets 1e-11.
    // Every other row gets 0.0009.
    const int d = i < 40 ? 40 - i : i - 40;
    const std::string p = d < 20 ? "1e-" + std::to_string(30 - d) : "0.0009";
    text += "2\t" + std::to_string(10000 + 500 * i) + "\t" + p + "\r\n";
  }
  return text;
}

}  // namespace

TEST(ReaderRuns, ListRunWritesOneResultsFilePerInput) {
  TempDir dir;
  writeFile(dir.file("a.tsv"), towerInput());
  writeFile(dir.file("b.tsv"), "CHR\tBP\tP\n");
  writeFile(dir.file("c d.tsv"), towerInput());
  // The list mixes line endings, has no final line feed and names a file with a blank, and each
  // entry must still become one input.
  writeFile(dir.file("list.txt"), "a.tsv\nb.tsv\r\nc d.tsv");
  // -out is given, but in a list run every input gets its own "<name>.out" beside it, and the
  // named file must not appear.
  const RunResult r = runPeakloom(
      withColumns({"-list", "list.txt", "-out", "ignored.out", "-header", "yes"}), dir.path);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(withoutSummaries(r.err),
            "Warning: b.tsv: no row was kept: it has no rows after its header lines\n");
  // One summary line per listed input, including b.tsv, which kept no row.
  EXPECT_EQ(summaryLines(r.err).size(), 3u);
  const std::string loop = loopOutput(r.out);
  // rfind at position 0 tests for a prefix: one header extraction per input, then the end report
  // directly after them.
  EXPECT_EQ(
      loop.rfind("extract header of size 1\nextract header of size 1\nextract header of size 1\n"
                 "END TIME: ",
                 0),
      0u)
      << loop;
  EXPECT_FALSE(fileExists(dir.file("ignored.out")));
  for (const char* name : {"a.tsv", "b.tsv", "c d.tsv"}) {
    const std::string results = readFile(dir.file(std::string(name) + ".out"));
    ASSERT_EQ(results.rfind(kResultsHeader, 0), 0u) << name;
    // No carriage return from the input rows may reach the results.
    EXPECT_EQ(results.find('\r'), std::string::npos);
    const std::vector<std::string> lines = splitLines(results);
    for (size_t i = 1; i < lines.size(); ++i) {
      // Each data row must start with its own input's name and chromosome 2, and must hold 19
      // tabs, so 20 columns like the header.
      EXPECT_EQ(lines[i].rfind(std::string(name) + "\t2\t", 0), 0u) << lines[i];
      EXPECT_EQ(std::count(lines[i].begin(), lines[i].end(), '\t'), 19) << lines[i];
    }
  }
  // Same input, same rows: only the file name column differs.
  auto rowsWithoutName = [&](const std::string& name) {
    std::vector<std::string> rows = splitLines(readFile(dir.file(name + ".out")));
    // Cutting each row before its first tab drops only the file name column, so the two copies of
    // the same input must match row for row.
    for (auto& row : rows) row = row.substr(row.find('\t'));
    return rows;
  };
  EXPECT_EQ(rowsWithoutName("a.tsv"), rowsWithoutName("c d.tsv"));
}

TEST(ReaderRuns, FileErrorsEndTheRunWithStatusOne) {
  const struct {
    const char* name;
    std::vector<std::string> args;
    std::string loop;  // what the loop prints
  } cases[] = {
      {"input missing", {"-file", "none.tsv"}, "Input file not found\n"},
      {"list missing", {"-list", "none.txt"}, "List file not found\n"},
      {"second listed input missing", {"-list", "list.txt"}, "Input file not found\n"},
      {"results file on a full device",
       {"-file", "a.tsv", "-out", "/dev/full"},
       "Cannot write results file /dev/full\n"},
      {"results file cannot be opened",
       {"-file", "a.tsv", "-out", "."},
       "Cannot write results file .\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    // A single valid row, so a results file has something to hold.
    writeFile(dir.file("a.tsv"), "1\t10\t0.0001\n");
    // The second entry, b.tsv, is never written, so a list run stops at it.
    writeFile(dir.file("list.txt"), "a.tsv\nb.tsv\na.tsv\n");
    const RunResult r = runPeakloom(withColumns(c.args), dir.path);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(loopOutput(r.out), c.loop);
    EXPECT_FALSE(hasEndReport(r.out));
  }
  TempDir dir;
  writeFile(dir.file("a.tsv"), towerInput());
  writeFile(dir.file("list.txt"), "a.tsv\nb.tsv\n");
  // This list run fails at b.tsv; its status is not checked here, only what it left behind for
  // a.tsv.
  runPeakloom(withColumns({"-list", "list.txt", "-header", "yes"}), dir.path);
  const std::string first = readFile(dir.file("a.tsv.out"));
  // A single-file run of the same input gives the reference for a.tsv.out.
  runPeakloom(withColumns({"-file", "a.tsv", "-out", "single.out", "-header", "yes"}), dir.path);
  EXPECT_EQ(first, readFile(dir.file("single.out")));  // the failing run left it complete
  EXPECT_FALSE(fileExists(dir.file("b.tsv.out")));     // a missing input leaves none
}

TEST(ReaderRuns, UnsortedInputIsAnalysedWithAWarning) {
  TempDir dir;
  writeFile(dir.file("u.tsv"), "1\t10\t0.0001\n2\t20\t0.0001\n1\t30\t0.0001\n1\t5\t0.0001\n");
  const RunResult r = runPeakloom(withColumns({"-file", "u.tsv"}), dir.path);
  EXPECT_EQ(r.status, 0);
  EXPECT_TRUE(hasEndReport(r.out));
  EXPECT_EQ(withoutSummaries(r.err),
            "Warning: u.tsv line 3: chromosome 1 appears again after other chromosomes; the input "
            "is not sorted by chromosome (-sort yes orders it)\n"
            "Warning: u.tsv line 4: positions decrease within chromosome 1; the input is not "
            "sorted by position (-sort yes orders it)\n");
}
