// What a run says and refuses: results that would overwrite an input,
// results files that cannot be written, list files with empty lines, the
// per-input summary line and the warnings on standard error.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "io/results.h"
#include "support/run_binary.h"

// Six ways a results file could land on an input: the same name, the same file by another path, a
// hard link, a symbolic link, a listed input that is another listed input's results, and a list
// file that is a listed input's results. Each must stop the run with status 1 before anything is
// written.
TEST(OverwriteRefusal, ResultsNeverReplaceAnInput) {
  const struct {
    const char* name;
    std::vector<std::string> args;
    const char* results;  // as named in the message
  } cases[] = {
      {"-out names the input", {"-file", "a.tsv", "-out", "a.tsv"}, "a.tsv"},
      {"by another name", {"-file", "a.tsv", "-out", "./a.tsv"}, "./a.tsv"},
      {"a hard link", {"-file", "a.tsv", "-out", "hard.tsv"}, "hard.tsv"},
      {"a symbolic link", {"-file", "a.tsv", "-out", "soft.tsv"}, "soft.tsv"},
      {"the results of one listed input are another", {"-list", "list"}, "a.tsv.out"},
      {"the results of a listed input are the list file", {"-list", "l.out"}, "l.out"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    // One input text serves every file, so a.tsv.out and l are readable inputs too and only the
    // name clash can fail the run.
    const std::string input = towerRows("1", 1000);
    writeFile(dir.file("a.tsv"), input);
    writeFile(dir.file("a.tsv.out"), input);
    writeFile(dir.file("b.tsv"), input);
    // hard.tsv and soft.tsv reach a.tsv by another name; the symbolic link is relative, so it
    // resolves inside the temporary folder.
    ASSERT_EQ(::link(dir.file("a.tsv").c_str(), dir.file("hard.tsv").c_str()), 0);
    ASSERT_EQ(::symlink("a.tsv", dir.file("soft.tsv").c_str()), 0);
    // b.tsv is listed first and would be run first, so the check on b.tsv.out below shows that the
    // clash (a.tsv's results a.tsv.out is the third listed input) is found before any input is
    // run.
    writeFile(dir.file("list"), "b.tsv\na.tsv\na.tsv.out\n");
    writeFile(dir.file("l"), input);
    // This list file l.out names l, whose results would be l.out itself.
    writeFile(dir.file("l.out"), "b.tsv\nl\n");
    const std::string listBefore = readFile(dir.file("l.out"));
    const RunResult r = runPeakloom(withColumns(c.args), dir.path);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(loopOutput(r.out),
              std::string("Results file ") + c.results + " would overwrite an input file\n");
    // Nothing changed: no results file made, no input touched.
    EXPECT_EQ(readFile(dir.file("a.tsv")), input);
    EXPECT_EQ(readFile(dir.file("a.tsv.out")), input);
    EXPECT_EQ(readFile(dir.file("l.out")), listBefore);
    EXPECT_FALSE(fileExists(dir.file("b.tsv.out")));
  }
  // Other results files go ahead.
  TempDir dir;
  writeFile(dir.file("a.tsv"), towerRows("1", 1000));
  // /dev/null is not an input, so results may go there although it is not a regular file.
  EXPECT_EQ(runPeakloom(withColumns({"-file", "a.tsv", "-out", "/dev/null"}), dir.path).status, 0);
  EXPECT_EQ(runPeakloom(withColumns({"-file", "a.tsv", "-out", "a.res"}), dir.path).status, 0);
}

// Each case checks both the loop output, which holds the short message, and standard error, where
// the file name is followed by the system's error text.
TEST(RunMessages, FileProblemsNameTheFileAndTheReason) {
  const struct {
    const char* name;
    std::vector<std::string> args;
    int status;
    std::string loop, err;
  } cases[] = {
      {"results folder missing",
       {"-file", "a.tsv", "-out", "no/such/dir/x.out"},
       1,
       "Cannot write results file no/such/dir/x.out\n",
       "Error: no/such/dir/x.out: No such file or directory\n"},
      {"input missing",
       {"-file", "none.tsv"},
       1,
       "Input file not found\n",
       "Error: none.tsv: No such file or directory\n"},
      {"input is a folder",
       {"-file", "sub"},
       1,
       "Input file not found\n",
       "Error: sub: Is a directory\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    writeFile(dir.file("a.tsv"), towerRows("1", 1000));
    // sub is made in every case so the folder case has a folder to name; the other cases leave it
    // unused.
    std::filesystem::create_directory(dir.file("sub"));
    const RunResult r = runPeakloom(withColumns(c.args), dir.path);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(loopOutput(r.out), c.loop);
    EXPECT_EQ(withoutSummaries(r.err), c.err);
  }
}

// Empty lines before, between and after the names must neither become inputs nor fail the run; an
// empty name taken as an input would give results named .out, which the last file check rules out.
TEST(RunLists, EmptyListLinesAreSkipped) {
  TempDir dir;
  writeFile(dir.file("a.tsv"), towerRows("1", 1000));
  writeFile(dir.file("b.tsv"), towerRows("2", 1000));
  writeFile(dir.file("list"), "\na.tsv\n\n\nb.tsv\n\n");
  const RunResult r = runPeakloom(withColumns({"-list", "list"}), dir.path);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(splitLines(readFile(dir.file("a.tsv.out"))).size(), 2u);
  EXPECT_EQ(splitLines(readFile(dir.file("b.tsv.out"))).size(), 2u);
  EXPECT_FALSE(fileExists(dir.file(".out")));
  // One summary line for each of the two inputs and none for the empty lines.
  EXPECT_EQ(summaryLines(r.err).size(), 2u);
}

// Misspelled switches and values that do not convert only warn: the run still ends with status 0
// and uses the fallback value named in each warning.
TEST(RunMessages, UnknownSwitchesAndValuesThatDoNotConvert) {
  const struct {
    std::vector<std::string> extra;
    std::string err;  // warnings on standard error
  } cases[] = {
      {{"-peak_limit", "3"},
       "Warning: unknown switch -peak_limit is ignored (the closest known switch is "
       "-peak-limit)\n"},
      {{"--dots", "3"},
       "Warning: unknown switch --dots is ignored (the closest known switch is -dots)\n"},
      {{"-missing", "-9", "-out", "-r.out"}, ""},  // values of the switch before them
      {{"-inlimit", "abc"}, "Warning: -inlimit abc is not a number; 0.001 is used\n"},
      {{"-inlimit", "-0.5"}, "Warning: -inlimit -0.5 is not above 0; 0.001 is used\n"},
      {{"-peak-limit", "5,5"}, "Warning: -peak-limit 5,5 is not a number; 0 is used\n"},
      {{"-shrink", "x"}, "Warning: -shrink x is not a number; 0 is used\n"},
      {{"-header-size", "y"}, "Warning: -header-size y is not a whole number; 1 is used\n"},
      {{"-header-size", "0"}, "Warning: -header-size 0 is below 1; 1 is used\n"},
      {{"-shrink", "0", "-inlimit", "1e-5", "-header-size", "2"}, ""},
  };
  for (const auto& c : cases) {
    TempDir dir;
    writeFile(dir.file("a.tsv"), towerRows("1", 1000));
    std::vector<std::string> args = withColumns({"-file", "a.tsv"});
    args.insert(args.end(), c.extra.begin(), c.extra.end());
    const RunResult r = runPeakloom(args, dir.path);
    // c.extra[0], the first switch of the case, tells which case failed.
    EXPECT_EQ(r.status, 0) << c.extra[0];
    EXPECT_EQ(withoutSummaries(r.err), c.err) << c.extra[0];
  }
}

TEST(RunSummary, FiguresOfOneInput) {
  TempDir dir;
  // A reported peak on chromosome 1, a strong lone hit on chromosome 2 that
  // no peak covers, and rows not kept for every reason.
  std::string text = "CHR\tBP\tP\n" + towerRows("1", 1000);
  text += "1\t50000\n";         // line 82: too few fields
  text += "2\t1000\t1e-40\n";   // 83: kept, outside every peak
  text += "2\t2000\t1e-40\n";   // 84: kept, a tie: the first counts
  text += "2\tNA\t1e-5\n";      // 85: missing value
  text += "2\t3000\tNaN\n";     // 86: p-value not usable
  text += "2\t4000.5\t1e-5\n";  // 87: position not usable
  text += "3\t100\t0.5\n";      // 88: above the limit
  writeFile(dir.file("in.tsv"), text);
  const RunResult r = runPeakloom(withColumns({"-file", "in.tsv", "-header", "yes"}), dir.path);
  ASSERT_EQ(r.status, 0);
  EXPECT_EQ(withoutSummaries(r.err), "");
  const std::vector<std::string> lines = summaryLines(r.err);
  ASSERT_EQ(lines.size(), 1u);
  const std::string& s = lines[0];
  // Each kind of rejected row reports a count and the line of its first case, with . when there is
  // none, as other_test shows.
  const struct {
    const char* key;
    const char* value;
  } fields[] = {
      {"input", "in.tsv"},
      {"rows", "87"},
      {"kept", "82"},
      {"too_few_fields", "1"},
      {"too_few_fields_first_line", "82"},
      {"missing_value", "1"},
      {"missing_value_first_line", "85"},
      {"p_not_usable", "1"},
      {"p_not_usable_first_line", "86"},
      {"position_not_usable", "1"},
      {"position_not_usable_first_line", "87"},
      {"above_inlimit", "1"},
      {"above_inlimit_first_line", "88"},
      {"other_test", "0"},
      {"other_test_first_line", "."},
      {"labels", "3"},
      {"peaks", "1"},
      {"strongest_outside_peaks_chrom", "2"},
      {"strongest_outside_peaks_pos", "1000"},
      {"strongest_outside_peaks_p", "1e-40"},
  };
  for (const auto& f : fields) EXPECT_EQ(summaryField(s, f.key), f.value) << f.key;
  // The table holds 20 fields, and 19 tabs mean the line has exactly 20, so no field outside the
  // table may appear.
  EXPECT_EQ(std::count(s.begin(), s.end(), '\t'), 19);
}

// An input with no kept row is not an error: status 0, a summary with kept 0, and one warning
// naming the cause found in its rows.
TEST(RunSummary, NoKeptRowNamesTheLikelyCause) {
  const struct {
    const char* name;
    std::string text;
    std::vector<std::string> extra;
    std::string cause;
  } cases[] = {
      {"wrong separator",
       "1,10,1e-5\n1,20,1e-6\n",
       {},
       "no row has the columns asked for when split at tabs; check -delim and the column "
       "switches"},
      {"every p-value above the limit",
       "1\t10\t0.5\n1\t20\t0.01\n",
       {},
       "every p-value lies above -inlimit 0.001"},
      {"every row missing",
       "1\tNA\t1e-5\n1\t20\tNA\n",
       {},
       "every row has a missing-value marker ('NA') in its position or p-value column"},
      {"no rows", "", {}, "it has no rows after its header lines"},
      {"p-values in -log10 form",
       "1\t10\t-5\n1\t20\t-7\n1\t30\t0.5\n",
       {},
       "most values of the p-value column are not positive numbers; check -pcolumn (or -log10p "
       "yes for -log10 p values)"},
  };
  // In the -log10 case two of the three p-values are negative, which makes most of them not
  // positive.
  for (const auto& c : cases) {
    TempDir dir;
    writeFile(dir.file("in.tsv"), c.text);
    std::vector<std::string> args = withColumns({"-file", "in.tsv"});
    args.insert(args.end(), c.extra.begin(), c.extra.end());
    const RunResult r = runPeakloom(args, dir.path);
    EXPECT_EQ(r.status, 0) << c.name;
    EXPECT_EQ(withoutSummaries(r.err), "Warning: in.tsv: no row was kept: " + c.cause + "\n")
        << c.name;
    ASSERT_EQ(summaryLines(r.err).size(), 1u);
    EXPECT_EQ(summaryField(summaryLines(r.err)[0], "kept"), "0");
  }
}
