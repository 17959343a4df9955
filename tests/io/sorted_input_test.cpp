// Inputs not sorted by chromosome and position, with -sort yes, and inputs
// read from standard input.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "io/reader.h"
#include "support/run_binary.h"

namespace {

// Root of the source tree, taken from a build definition; example inputs are found by adding paths
// under it.
const std::string kSource = PEAKLOOM_SOURCE_DIR;
// Options added to every run: the input has a header row, the chromosome is in column 1, the
// position in column 2 and the p-value in column 8.
const std::vector<std::string> kColumns = {"-header",  "yes", "-chrcolumn", "1",
                                           "-lcolumn", "2",   "-pcolumn",   "8"};

// Drops each line's first field but keeps the tab after it, so results of runs on differently
// named inputs can be compared past that field; for example "a.tsv\t1\t100" becomes "\t1\t100\n".
std::string withoutNames(const std::string& table) {
  std::string out;
  for (const std::string& line : splitLines(table)) out += line.substr(line.find('\t')) + "\n";
  return out;
}

// Takes args by value, so adding the column options leaves the caller's list as it was; dir is the
// working directory against which relative -file and -out paths resolve.
RunResult runOn(const std::string& dir, std::vector<std::string> args) {
  args.insert(args.end(), kColumns.begin(), kColumns.end());
  return runPeakloom(args, dir);
}

}  // namespace

TEST(SortedInput, ShuffledRowsGiveTheSortedResults) {
  TempDir dir;
  const std::vector<std::string> lines = splitLines(readFile(kSource + "/examples/dense_p001.tsv"));
  // Data rows only; the header line stays first in every shuffled file.
  std::vector<std::string> rows(lines.begin() + 1, lines.end());
  for (uint32_t seed : {1u, 2u}) {
    std::mt19937 rng(seed);
    // The shuffle works on the order the previous seed left, so the second pass shuffles an
    // already shuffled list.
    std::shuffle(rows.begin(), rows.end(), rng);
    std::string text = lines[0] + "\n";
    for (const std::string& r : rows) text += r + "\n";
    writeFile(dir.file("shuffled.tsv"), text);
    const RunResult sorted = runOn(kSource, {"-file", "examples/dense_p001.tsv", "-out",
                                             dir.file("sorted.out"), "-sort", "yes"});
    // With no -out here, the results land in shuffled.tsv.out inside dir, which is read below.
    const RunResult shuffled = runOn(dir.path, {"-file", "shuffled.tsv", "-sort", "yes"});
    ASSERT_EQ(sorted.status, 0);
    ASSERT_EQ(shuffled.status, 0);
    // The chromosomes come in order of first appearance, each with its own rows.
    std::vector<std::string> want = splitLines(withoutNames(readFile(dir.file("sorted.out"))));
    std::vector<std::string> got = splitLines(withoutNames(readFile(dir.file("shuffled.tsv.out"))));
    // Sorting both line lists makes the check ignore row order and compare only which lines occur
    // and how often.
    std::sort(want.begin(), want.end());
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, want);
    // Guards against both result sets being empty and so trivially equal.
    EXPECT_GE(got.size(), 5u);
    // Sorting needs no warning; without it the warnings point to it.
    EXPECT_EQ(withoutSummaries(shuffled.err), "");
    // The same shuffled file without -sort must still run, but its standard error has to point at
    // the switch.
    const RunResult plain = runOn(dir.path, {"-file", "shuffled.tsv"});
    EXPECT_NE(plain.err.find("(-sort yes orders it)"), std::string::npos);
  }
  // A sorted input gives the same results with or without the switch.
  runOn(kSource, {"-file", "examples/dense_p001.tsv", "-out", dir.file("plain.out")});
  EXPECT_EQ(readFile(dir.file("plain.out")), readFile(dir.file("sorted.out")));
}

// Markers of equal position stay in file order, also where their label
// comes back after another: each position's rows as they were written.
TEST(SortedInput, EqualPositionsKeepTheirFileOrder) {
  std::string text;
  std::vector<std::pair<int, int>> want;  // position, line of label 1's rows
  for (int line = 1; line <= 300; ++line) {
    const std::string label = line > 100 && line <= 150 ? "2" : "1";
    const int pos = 100 * (1 + line * 7 % 5);
    text += label + "\t" + std::to_string(pos) + "\t1e-5\tr" + std::to_string(line) + "\n";
    if (label == "1") want.emplace_back(pos, line);
  }
  // Sorting the pairs by position and then by line number gives the expected order: by position,
  // and in file order within a position.
  std::sort(want.begin(), want.end());
  TempDir dir;
  writeFile(dir.file("in.tsv"), text);
  ReadSettings s;
  s.chrcolumn = 1;
  s.lcolumn = 2;
  s.pcolumn = 3;
  s.idcolumn = 4;
  s.sort = true;
  std::ostringstream warnings;
  AssocReader reader(s, warnings);
  ASSERT_TRUE(reader.open(dir.file("in.tsv")));
  ChromBatch b;
  // The first batch must be label 1 with all 250 of its rows, including those written after the
  // label 2 block.
  ASSERT_TRUE(reader.next(b));
  EXPECT_EQ(b.label, "1");
  std::vector<std::pair<int, int>> got;
  for (size_t i = 0; i < b.size(); ++i)
    got.emplace_back(b.Lvec[i], std::stoi(std::string(b.ids.at(i).substr(1))));
  EXPECT_EQ(got, want);
}

TEST(StandardInput, ReadLikeAFile) {
  TempDir dir;
  const std::string example = kSource + "/examples/dense_p001.tsv";
  runOn(kSource, {"-file", example, "-out", dir.file("file.out")});
  const std::string want = withoutNames(readFile(dir.file("file.out")));
  writeFile(dir.file("in.tsv"), readFile(example));
  // A gzip copy of the same input checks that compressed standard input is read as well.
  ASSERT_EQ(std::system(("gzip -c " + dir.file("in.tsv") + " > " + dir.file("in.gz")).c_str()), 0);
  const std::string bin = PEAKLOOM_BIN;
  for (const char* input : {"in.tsv", "in.gz"}) {
    // The command goes through bash so the shell's redirection feeds the file to standard input,
    // which "-file -" names.
    const RunResult r =
        runBinary("/bin/bash",
                  {"-c", bin +
                             " -file - -out stdin.out -header yes -chrcolumn 1 -lcolumn 2 "
                             "-pcolumn 8 < " +
                             input},
                  dir.path);
    EXPECT_EQ(r.status, 0) << input;
    EXPECT_EQ(withoutNames(readFile(dir.file("stdin.out"))), want) << input;
    // The second line's first field must be "-", the name given to standard input.
    EXPECT_EQ(splitLines(readFile(dir.file("stdin.out"))).at(1).rfind("-\t", 0), 0u);
  }
  // Reading standard input without -out must fail with status 1 and a message on standard output.
  const RunResult noOut = runOn(dir.path, {"-file", "-"});
  EXPECT_EQ(noOut.status, 1);
  EXPECT_NE(noOut.out.find("Give -out when reading standard input\n"), std::string::npos);
  // A list naming "-" is rejected; in.tsv is listed first, and no results appear for it, so the
  // check comes before any input is processed.
  writeFile(dir.file("list"), "in.tsv\n-\n");
  const RunResult list = runOn(dir.path, {"-list", "list"});
  EXPECT_EQ(list.status, 1);
  EXPECT_NE(list.out.find("A list file may not name -\n"), std::string::npos);
  EXPECT_FALSE(fileExists(dir.file("in.tsv.out")));
}
