/*
 * Tests the program's entry layer: the elapsed-time and clock text helpers are called directly,
 * while whole runs go through runPeakloom, which returns the exit status and both output streams.
 * Clock and elapsed texts change from run to run, so maskClock replaces them before whole outputs
 * are compared. Cases cover missing and unknown switches, an empty input that still completes,
 * help and version output, the byte-exact usage text, and a failed write to standard output.
 */
#include "app/entry.h"

#include <gtest/gtest.h>

// GCC 12 warns of a maybe-uninitialized member inside libstdc++'s regex
// automaton when optimising with the sanitizers; the warning is about the
// library's code, not this file's.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <regex>
#pragma GCC diagnostic pop

#include "support/run_binary.h"

// The largest nonzero unit picks the form: 3723004 ms is 1 h (3600000) + 2 min (120000) + 3 sec
// (3000) + 4 msec, and once a unit is shown every smaller one follows even when zero, as the 60000
// and 3600000 cases show.
TEST(ElapsedLine, FirstNonZeroPartChoosesTheForm) {
  const struct {
    int64_t ms;
    const char* line;
  } cases[] = {
      {3723004, "DONE in 1 h 2 min 3 sec 4 msec\n\n"},
      {60000, "DONE in 1 min 0 sec 0 msec\n\n"},
      {59999, "DONE in 59 sec 999 msec\n\n"},
      {999, "DONE in 999 msec\n\n"},
      {0, "DONE in 0 msec\n\n"},
      {3600000, "DONE in 1 h 0 min 0 sec 0 msec\n\n"},
      // No wrap at 24 hours.
      {90000000, "DONE in 25 h 0 min 0 sec 0 msec\n\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(formatElapsed(c.ms), c.line) << c.ms;
}

// The tm fields are used as set, not normalised: tm_year counts from 1900 and tm_mon from 0, so
// 126 and 11 give the year shown and December, and the weekday name comes from tm_wday.
TEST(ClockTexts, TimeOfDayAndDate) {
  std::tm t{};
  t.tm_hour = 4;
  t.tm_min = 7;
  t.tm_sec = 9;
  t.tm_wday = 2;
  t.tm_mon = 11;
  t.tm_mday = 5;
  t.tm_year = 126;
  // Hours, minutes and seconds are padded to two digits, while the day of the month is not.
  EXPECT_EQ(formatTimeOfDay(t), "04:07:09");
  EXPECT_EQ(formatDate(t), "Tue Dec 5 2026");
  // Only some fields change here, so minutes and seconds must still read 07:09.
  t.tm_hour = 23;
  t.tm_wday = 0;
  t.tm_mon = 0;
  t.tm_mday = 31;
  EXPECT_EQ(formatTimeOfDay(t), "23:07:09");
  EXPECT_EQ(formatDate(t), "Sun Jan 31 2026");
}

namespace {

const char* const kBanner =
    "\nPeakloom v. 0.1\nInfo: peakloom-maintainers@users.noreply.example\n\n";

// Replaces the clock texts so that whole outputs can be compared.
std::string maskClock(const std::string& out) {
  // The pattern pins the whole START/END line, so any change to its layout leaves the clock
  // unmasked and the comparison fails. Static regexes are compiled only once.
  static const std::regex clock(
      R"((START|END) TIME: \d\d:\d\d:\d\d, (Mon|Tue|Wed|Thu|Fri|Sat|Sun) [A-Z][a-z][a-z] \d{1,2} \d{4}\n)");
  // Every elapsed form ends in "msec", whatever units come first, so this one pattern masks all of
  // them.
  static const std::regex done(R"(DONE in [0-9a-z ]+msec\n)");
  std::string s = std::regex_replace(out, clock, "$1 TIME: <clock>\n");
  return std::regex_replace(s, done, "DONE in <elapsed>\n");
}

}  // namespace

// Standard error must match exactly. The defaulted err makes the first two cases expect nothing
// there.
TEST(ProgramEntry, WholeOutputOfShortRuns) {
  const struct {
    std::vector<std::string> args;
    int status;
    std::string out;
    std::string err = "";
  } cases[] = {
      {{},
       1,
       std::string(kBanner) +
           "\nSTART TIME: <clock>\n\nYou need to specify '-file' or '-list'.\n\n"},
      // The last argument is never a switch name: "-file" at the end is not collected.
      {{"-lcolumn", "1", "-file"},
       1,
       std::string(kBanner) + "1  -lcolumn\n2  1\n3  -file\n\nSTART TIME: <clock>\n\n"
                              "You need to specify '-file' or '-list'.\n\n"},
      // Unknown switches are echoed and ignored; a missing column is the first fault.
      {{"-x", "3", "-file", "a.txt"},
       1,
       std::string(kBanner) + "1  -x\n2  3\n3  -file\n4  a.txt\n\nSTART TIME: <clock>\n\n"
                              "output name = input name + '.out'\nIncorrect lcolumn\n",
       "Warning: unknown switch -x is ignored (the closest known switch is -qq)\n"
       "-lcolumn must be a whole number of at least 1, or a column name with -header yes or "
       "-format\n"},
  };
  for (const auto& c : cases) {
    RunResult r = runPeakloom(c.args);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(maskClock(r.out), c.out);
    EXPECT_EQ(r.err, c.err);
  }
}

// An empty input still runs to the end with status 0. Standard error carries a warning and a
// summary line with every counter at zero, and "." where no first line or strongest marker exists.
TEST(ProgramEntry, CompletedRunEndsWithEndReportAndElapsedTime) {
  TempDir dir;
  writeFile(dir.file("in.tsv"), "");
  RunResult r = runPeakloom(
      {"-file", "in.tsv", "-lcolumn", "1", "-pcolumn", "2", "-chrcolumn", "3"}, dir.path);
  EXPECT_EQ(r.status, 0);
  std::string tail = "inlimit = 0.001\nEND TIME: <clock>\n\nDONE in <elapsed>\n\n";
  std::string masked = maskClock(r.out);
  // This guards the substr below: on a short output, size() - tail.size() would wrap around.
  ASSERT_GE(masked.size(), tail.size());
  EXPECT_EQ(masked.substr(masked.size() - tail.size()), tail);
  EXPECT_EQ(r.err,
            "Warning: in.tsv: no row was kept: it has no rows after its header lines\n"
            "input=in.tsv\trows=0\tkept=0\ttoo_few_fields=0\ttoo_few_fields_first_line=.\t"
            "missing_value=0\tmissing_value_first_line=.\tp_not_usable=0\t"
            "p_not_usable_first_line=.\tposition_not_usable=0\tposition_not_usable_first_line=.\t"
            "above_inlimit=0\tabove_inlimit_first_line=.\tother_test=0\t"
            "other_test_first_line=.\tlabels=0\tpeaks=0\t"
            "strongest_outside_peaks_chrom=.\tstrongest_outside_peaks_pos=.\t"
            "strongest_outside_peaks_p=.\n");
}

// A help switch anywhere wins over the switches given with it. No START TIME line is printed.
TEST(ProgramEntry, HelpAndVersion) {
  for (const auto& args : std::vector<std::vector<std::string>>{
           {"-h"}, {"--help"}, {"-file", "a", "--help", "-dots", "0"}}) {
    RunResult r = runPeakloom(args);
    EXPECT_EQ(r.status, 0);
    // rfind with position 0 equals 0 only when the output begins with the banner.
    EXPECT_EQ(r.out.rfind(kBanner, 0), 0u);
    for (const char* sw :
         {"-file", "-list", "-out", "-delim", "-lcolumn", "-pcolumn", "-chrcolumn", "-header",
          "-header-size", "-shrink", "-dots", "-peak-limit", "-missing", "-inlimit", "Example"})
      EXPECT_NE(r.out.find(sw), std::string::npos) << sw;
    EXPECT_EQ(r.out.find("START TIME"), std::string::npos);
    EXPECT_EQ(r.err, "");
  }
  // Version output is the name line alone, without the blank lines that surround it in the banner.
  RunResult v = runPeakloom({"--version"});
  EXPECT_EQ(v.status, 0);
  EXPECT_EQ(v.out, "Peakloom v. 0.1\n");
}

// The whole usage text, byte for byte: a change to it is made in the
// switch table and in tests/fixtures/golden/usage.txt together.
TEST(ProgramEntry, UsageTextAsWritten) {
  const RunResult r = runPeakloom({"--help"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, readFile(std::string(PEAKLOOM_SOURCE_DIR) + "/tests/fixtures/golden/usage.txt"));
}

// This runs through the shell and needs /dev/full, where every write fails for lack of space. The
// nonzero exit shows that the failed report write reaches the exit status.
TEST(ProgramEntry, FullStandardOutputFailsTheRun) {
  // The report cannot be written: the run must not claim success.
  TempDir dir;
  writeFile(dir.file("in.tsv"), "");
  std::string cmd = std::string("cd ") + dir.path + " && " + PEAKLOOM_BIN +
                    " -file in.tsv -lcolumn 1 -pcolumn 2 -chrcolumn 3 > /dev/full 2>/dev/null";
  int st = std::system(cmd.c_str());
  // WEXITSTATUS has meaning only after a normal exit, so WIFEXITED is checked first.
  EXPECT_TRUE(WIFEXITED(st));
  EXPECT_NE(WEXITSTATUS(st), 0);
}
