#include "io/reader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <iostream>
#include <string>
#include <vector>

#include "base/numtext.h"
#include "io/results.h"
#include "support/run_binary.h"

namespace {

struct LoopResult {
  int status = -1;
  std::string calls;  // "label=pos@p,pos@p;label=..." one entry per Analyze call
  std::string out, err;
};

// Runs the input loop with an Analyze that records each batch and writes one
// row per batch (from/to: first and last position, count: batch size).
LoopResult runLoop(const ReadSettings& s) {
  LoopResult r;
  auto analyze = [&](const std::string& label, const ChromBatch& b, const RowWriter& write) {
    EXPECT_EQ(b.Pvec.size(), b.Lvec.size());
    EXPECT_EQ(b.Pvec.size(), b.Svec.size());
    if (!r.calls.empty()) r.calls += ';';
    r.calls += label + "=";
    for (size_t i = 0; i < b.Pvec.size(); ++i) {
      if (i) r.calls += ',';
      r.calls += std::to_string(b.Lvec[i]) + "@" + formatReal(b.Pvec[i]);
    }
    PeakRow row;
    row.count = static_cast<int64_t>(b.Pvec.size());
    if (!b.Lvec.empty()) {
      row.from = b.Lvec.front();
      row.to = b.Lvec.back();
    }
    row.skew = "0\t0";
    row.vbal = "0\t0";
    write(row);
  };
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  r.status = runInputLoop(s, analyze);
  std::cout.flush();
  r.out = testing::internal::GetCapturedStdout();
  r.err = testing::internal::GetCapturedStderr();
  return r;
}

ReadSettings single(const TempDir& dir, const std::string& text) {
  writeFile(dir.file("in.txt"), text);
  ReadSettings s;
  s.Filename = dir.file("in.txt");
  s.outname = dir.file("in.txt.out");
  s.chrcolumn = 1;
  s.lcolumn = 2;
  s.pcolumn = 3;
  return s;
}

const std::string kHeader(kResultsHeader);

}  // namespace

TEST(ChromosomeBatching, RowsToBatches) {
  const struct {
    const char* name;
    std::string text;
    std::function<void(ReadSettings&)> tweak;
    std::string calls, out;
    std::string warning = "";  // expected in standard error; nothing when empty
  } cases[] = {
      {"labels 1,1,2,2,1 give three batches",
       "1\t10\t0.0001\n1\t20\t0.0002\n2\t30\t1e-05\n2\t40\t0.001\n1\t50\t0\n", nullptr,
       "1=10@0.0001,20@0.0002;2=30@1e-05,40@0.001;1=50@0", "",
       "line 5: chromosome 1 appears again"},
      {"label change on a row above the limit",
       "1\t10\t0.0001\n2\t20\t0.5\n2\t30\t0.6\n3\t40\t0.0005\n", nullptr,
       "1=10@0.0001;2=;3=40@0.0005", ""},
      {"empty lines change nothing", "\n1\t10\t0.0001\n\n1\t20\t0.0002\n\n\n", nullptr,
       "1=10@0.0001,20@0.0002", ""},
      {"NA label is a label", "NA\t10\t0.0001\nNA\t20\t0.0002\n1\t30\t0.0003\n", nullptr,
       "NA=10@0.0001,20@0.0002;1=30@0.0003", ""},
      {"missing p-value or position: not counted",
       "1\t10\t0.0001\n2\t20\tNA\n2\tNA\t0.0001\n1\t30\tna\n", nullptr, "1=10@0.0001,30@0", ""},
      {"own missing marker", "1\t10\t-\n2\t20\tNA\n", [](ReadSettings& s) { s.missing = "-"; },
       "2=20@0", ""},
      {"blank separator, two blanks", "1  10 0.0001\n1 20 0.0002\n",
       [](ReadSettings& s) { s.separator = " "; }, "1=20@0.0002", ""},
      {"two header lines", "CHR\tBP\tP\n#\t0\t0\n1\t10\t0.0001\n",
       [](ReadSettings& s) {
         s.header = true;
         s.header_size = 2;
       },
       "1=10@0.0001", "extract header of size 2\n"},
      {"header longer than the input", "CHR\tBP\tP\n",
       [](ReadSettings& s) {
         s.header = true;
         s.header_size = 3;
       },
       "=", "extract header of size 3\n"},
      {"empty input with header on", "", [](ReadSettings& s) { s.header = true; }, "=", ""},
      {"no final line feed", "1\t10\t0.0001\n1\t20\t0.0002", nullptr, "1=10@0.0001,20@0.0002", ""},
      {"carriage returns", "1\t10\t0.0001\r\n2\t20\t0.0002\r\n", nullptr, "1=10@0.0001;2=20@0.0002",
       ""},
      {"positions as read", "1\t12.5\t0.0001\n1\tx\t0.0001\n1\t-7\t0.0001\n1\t3000000000\t1e-4\n",
       nullptr, "1=0@0.0001,0@0.0001,-7@0.0001,0@0.0001", "", "line 3: positions decrease"},
      {"several-character separator", "1::10::0.0001\n1:::20::0.0002\n1::::30::0.0003\n",
       [](ReadSettings& s) { s.separator = "::"; }, "1=10@0.0001,0@0.0002", "",
       "line 2: positions decrease"},
      {"rows with too few fields are not counted", "1\t10\t0.0001\n2\t20\n1\t30\t0.0002\n3\n",
       nullptr, "1=10@0.0001,30@0.0002", ""},
      {"columns in any order, one column twice", "0.0001,5,chrX\n0.5,6,chrX\n",
       [](ReadSettings& s) {
         s.separator = ",";
         s.chrcolumn = 3;
         s.lcolumn = 2;
         s.pcolumn = 2;
         s.inlimit = 5;
       },
       "chrX=5@5", ""},
      {"inlimit is inclusive, NaN never kept",
       "1\t10\t0.05\n1\t20\t0.050000001\n1\t30\tnan\n1\t40\t-1\n",
       [](ReadSettings& s) { s.inlimit = 0.05; }, "1=10@0.05,40@-1", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    ReadSettings s = single(dir, c.text);
    if (c.tweak) c.tweak(s);
    const LoopResult r = runLoop(s);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.calls, c.calls);
    EXPECT_EQ(r.out, c.out);
    if (c.warning.empty()) {
      EXPECT_EQ(r.err, "");
    } else {
      EXPECT_NE(r.err.find(c.warning), std::string::npos) << r.err;
    }
  }
}

TEST(ChromosomeBatching, StrengthsFollowTheText) {
  TempDir dir;
  ReadSettings s = single(dir,
                          "1\t1\t1e-400\n1\t2\t2.5e-350\n1\t3\t0\n1\t4\t0e5\n1\t5\t1e-5\n"
                          "1\t6\tna\n1\t7\t1.198e-323\n1\t8\t-0.5\n1\t9\t1e400\n");
  std::vector<double> p, strength;
  runInputLoop(s, [&](const std::string&, const ChromBatch& b, const RowWriter&) {
    p.insert(p.end(), b.Pvec.begin(), b.Pvec.end());
    strength.insert(strength.end(), b.Svec.begin(), b.Svec.end());
  });
  ASSERT_EQ(strength.size(), 9u);
  const double subnormal = toDouble("1.198e-323");
  const std::vector<double> wantP = {0, 0, 0, 0, 1e-5, 0, subnormal, -0.5, 0};
  EXPECT_EQ(p, wantP);
  EXPECT_EQ(strength[0], 400.0);
  EXPECT_EQ(formatReal(strength[1]), "349.602");
  EXPECT_EQ(strength[4], -std::log10(1e-5));
  EXPECT_EQ(formatReal(strength[6]), "322.922");  // from the text, not from the subnormal
  for (size_t i : {2, 3, 5, 7, 8}) EXPECT_EQ(strength[i], 0.0) << i;
}

TEST(ChromosomeBatching, EncodingsGiveTheSameBatches) {
  const std::u16string text =
      u"chr\u00C4\t10\t0.0001\r\nchr\u00C4\t20\t0.0002\r\n\U0001F600\t30\t1e-5\r\n";
  std::string utf8 =
      "chr\xC3\x84\t10\t0.0001\r\nchr\xC3\x84\t20\t0.0002\r\n\xF0\x9F\x98\x80\t30\t1e-5\r\n";
  auto utf16 = [&](bool le) {
    std::string out = le ? "\xFF\xFE" : "\xFE\xFF";
    for (char16_t u : text) {
      const char lo = static_cast<char>(u & 0xFF), hi = static_cast<char>(u >> 8);
      out += le ? std::string{lo, hi} : std::string{hi, lo};
    }
    return out;
  };
  const std::string want = "chr\xC3\x84=10@0.0001,20@0.0002;\xF0\x9F\x98\x80=30@1e-05";
  for (const std::string& bytes : {utf8, "\xEF\xBB\xBF" + utf8, utf16(true), utf16(false)}) {
    TempDir dir;
    const LoopResult r = runLoop(single(dir, bytes));
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.calls, want);
    EXPECT_EQ(
        splitLines(readFile(dir.file("in.txt.out"))).at(1).substr(0, 1 + dir.file("in.txt").size()),
        dir.file("in.txt") + "\t");
  }
}

TEST(ChromosomeBatching, UnsortedInputWarnsOncePerKind) {
  TempDir dir;
  const LoopResult r = runLoop(single(dir,
                                      "1\t10\t0.0001\n1\t5\t0.0001\n1\t4\t0.0001\n2\t10\t0.5\n"
                                      "1\t20\t0.5\n2\t30\t0.0001\n"));
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.calls, "1=10@0.0001,5@0.0001,4@0.0001;2=;1=;2=30@0.0001");
  const std::string in = dir.file("in.txt");
  EXPECT_EQ(r.err, "Warning: " + in +
                       " line 2: positions decrease within chromosome 1; the input is not sorted "
                       "by position\n"
                       "Warning: " +
                       in +
                       " line 5: chromosome 1 appears again after other chromosomes; the input "
                       "is not sorted by chromosome\n");
}

TEST(ResultsFiles, RowsOfEachBatchGoToTheInputsFile) {
  TempDir dir;
  writeFile(dir.file("in.txt.out"), std::string(1000, 'x'));  // replaced, not appended to
  ReadSettings s = single(dir, "1\t10\t0.0001\n1\t20\t0.0002\n2\t30\t0.5\n");
  const LoopResult r = runLoop(s);
  ASSERT_EQ(r.status, 0);
  const std::string in = dir.file("in.txt");
  EXPECT_EQ(readFile(dir.file("in.txt.out")),
            kHeader + in + "\t1\t10-20\t0\t0\t0\t0\t0\t0\t0\t0\t0\t2\t0\t0\t0\t0\t0\t0\t0\n" + in +
                "\t2\t0-0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\n");
}

TEST(ResultsFiles, FileErrors) {
  TempDir dir;
  {
    SCOPED_TRACE("results file cannot be opened: no message");
    ReadSettings s = single(dir, "1\t10\t0.0001\n");
    s.outname = dir.path;
    const LoopResult r = runLoop(s);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.calls, "");
    EXPECT_EQ(r.out, "");
  }
  {
    SCOPED_TRACE("input missing: the results file keeps its header row");
    ReadSettings s = single(dir, "");
    s.Filename = dir.file("missing.txt");
    const LoopResult r = runLoop(s);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "Input file not found\n");
    EXPECT_EQ(readFile(s.outname), kHeader);
  }
  {
    SCOPED_TRACE("results file cannot be written");
    ReadSettings s = single(dir, "1\t10\t0.0001\n");
    s.outname = "/dev/full";
    const LoopResult r = runLoop(s);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "Cannot write results file /dev/full\n");
  }
}

TEST(ListRuns, EachListedInputGetsItsOwnResultsFile) {
  TempDir dir;
  writeFile(dir.file("a.txt"), "1\t10\t0.0001\n2\t20\t0.0002\n");
  writeFile(dir.file("b.txt"), "\n");  // no counted row: closes with the last label seen
  writeFile(dir.file("c.txt"), "3\t30\t0.0003\n");
  writeFile(dir.file("list"),
            dir.file("a.txt") + "\r\n" + dir.file("b.txt") + "\n" + dir.file("c.txt"));
  ReadSettings s;
  s.listrun = true;
  s.listname = dir.file("list");
  s.outname = dir.file("ignored.out");
  s.chrcolumn = 1;
  s.lcolumn = 2;
  s.pcolumn = 3;
  const LoopResult r = runLoop(s);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.calls, "1=10@0.0001;2=20@0.0002;2=;3=30@0.0003");
  EXPECT_EQ(splitLines(readFile(dir.file("a.txt.out"))).size(), 3u);
  EXPECT_EQ(readFile(dir.file("b.txt.out")),
            kHeader + dir.file("b.txt") +
                "\t2\t0-0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\n");
  EXPECT_EQ(splitLines(readFile(dir.file("c.txt.out"))).size(), 2u);
  EXPECT_FALSE(fileExists(s.outname));

  // The list file is decoded like an input.
  std::string utf16 = "\xFE\xFF";
  for (char ch : dir.file("c.txt") + "\r\n" + dir.file("a.txt")) utf16 += std::string{'\0', ch};
  writeFile(dir.file("list"), utf16);
  EXPECT_EQ(runLoop(s).calls, "3=30@0.0003;1=10@0.0001;2=20@0.0002");
}

TEST(ListRuns, ListErrors) {
  TempDir dir;
  ReadSettings s;
  s.listrun = true;
  s.chrcolumn = 1;
  s.lcolumn = 2;
  s.pcolumn = 3;
  {
    SCOPED_TRACE("list file missing");
    s.listname = dir.file("nolist");
    const LoopResult r = runLoop(s);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "List file not found\n");
  }
  {
    SCOPED_TRACE("empty list: nothing to do");
    writeFile(dir.file("empty"), "");
    s.listname = dir.file("empty");
    const LoopResult r = runLoop(s);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.calls, "");
    EXPECT_EQ(r.out, "");
  }
  {
    SCOPED_TRACE("second input missing: first results complete");
    writeFile(dir.file("a.txt"), "1\t10\t0.0001\n");
    writeFile(dir.file("list"),
              dir.file("a.txt") + "\n" + dir.file("b.txt") + "\n" + dir.file("a.txt") + "\n");
    s.listname = dir.file("list");
    const LoopResult r = runLoop(s);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "Input file not found\n");
    EXPECT_EQ(r.calls, "1=10@0.0001");
    EXPECT_EQ(splitLines(readFile(dir.file("a.txt.out"))).size(), 2u);
    EXPECT_EQ(readFile(dir.file("b.txt.out")), kHeader);
  }
  {
    SCOPED_TRACE("an empty list line names no file, but its results file is made");
    writeFile(dir.file("list"), dir.file("a.txt") + "\n\n");
    s.listname = dir.file("list");
    // The results file of the empty name is ".out" in the working directory.
    const std::filesystem::path here = std::filesystem::current_path();
    std::filesystem::current_path(dir.path);
    const LoopResult r = runLoop(s);
    std::filesystem::current_path(here);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "Input file not found\n");
    EXPECT_EQ(readFile(dir.file(".out")), kHeader);
  }
}
