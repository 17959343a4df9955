// Mistaken switch values stop a run before any work and say what is valid;
// what a run says about its values on standard error.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "support/run_binary.h"

TEST(SwitchValues, AMistypedYesNoStopsTheRunBeforeAnyWork) {
  TempDir dir;
  writeFile(dir.file("a.tsv"), towerRows("1", 1000));
  for (const char* value : {"true", "1", "on"}) {
    SCOPED_TRACE(value);
    const RunResult r =
        runPeakloom(withColumns({"-file", "a.tsv", "-out", "r.tsv", "-plot", value}), dir.path);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(loopOutput(r.out), "Incorrect plot: give yes or no\n");
    EXPECT_EQ(r.err, "-plot must be yes or no\n");
    EXPECT_FALSE(fileExists(dir.file("r.tsv")));
  }
  const RunResult yes =
      runPeakloom(withColumns({"-file", "a.tsv", "-out", "r.tsv", "-bed", "Yes"}), dir.path);
  EXPECT_EQ(yes.status, 0) << yes.out;
  EXPECT_TRUE(fileExists(dir.file("r.tsv.bed")));
}

// /dev/null.svg would be a new regular file among the devices.
TEST(SwitchValues, SideFilesAreNotPutBesideADeviceFifoOrSocket) {
  TempDir dir;
  writeFile(dir.file("a.tsv"), towerRows("1", 1000));
  ASSERT_EQ(::mkfifo(dir.file("fifo").c_str(), 0600), 0);
  const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(sock, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  const std::string sockPath = dir.file("sock");
  ASSERT_LT(sockPath.size(), sizeof addr.sun_path);
  std::strcpy(addr.sun_path, sockPath.c_str());
  ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  const struct {
    std::string out;
    const char* sideFile;
  } cases[] = {
      {"/dev/null", "-plot"},     {"/dev/null", "-bed"}, {"/dev/null", "-loci"},
      {dir.file("fifo"), "-bed"}, {sockPath, "-plot"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.out + " " + c.sideFile);
    const RunResult r =
        runPeakloom(withColumns({"-file", "a.tsv", "-out", c.out, c.sideFile, "yes"}), dir.path);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(loopOutput(r.out),
              "Side files need a results file in a folder: give -out FILE or -outdir DIR\n");
  }
  EXPECT_FALSE(fileExists(dir.file("fifo.bed")));
  EXPECT_FALSE(fileExists(sockPath + ".svg"));
  ::close(sock);
  // -outdir places the results and the files beside them.
  ::mkdir(dir.file("res").c_str(), 0755);
  const RunResult placed =
      runPeakloom(withColumns({"-file", "a.tsv", "-outdir", "res", "-bed", "yes"}), dir.path);
  EXPECT_EQ(placed.status, 0) << placed.out;
  EXPECT_TRUE(fileExists(dir.file("res/a.tsv.out.bed")));
  // The results table alone may go to a device.
  EXPECT_EQ(runPeakloom(withColumns({"-file", "a.tsv", "-out", "/dev/null"}), dir.path).status, 0);
}

TEST(SwitchValues, AMissingOutdirIsMadeAndOneThatCannotBeStopsTheRunFirst) {
  const struct {
    std::vector<std::string> args;
    const char* results;  // made by the run; none when the run is refused
    const char* made;     // the folder the run makes; none when empty
  } cases[] = {
      {{"-file", "a.tsv", "-outdir", "res/sub"}, "res/sub/a.tsv.out", "res/sub"},
      {{"-list", "list", "-outdir", "res/sub", "-bed", "yes"}, "res/sub/a.tsv.out.bed", "res/sub"},
      // A single run's -out decides; its -outdir is not used, nor made.
      {{"-file", "a.tsv", "-out", "r.out", "-outdir", "res"}, "r.out", ""},
      {{"-file", "a.tsv", "-outdir", "a.tsv/sub"}, nullptr, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    TempDir dir;
    writeFile(dir.file("a.tsv"), towerRows("1", 1000));
    writeFile(dir.file("list"), "a.tsv\n");
    const RunResult r = runPeakloom(withColumns(c.args), dir.path);
    if (c.results) {
      EXPECT_EQ(r.status, 0) << r.out;
      EXPECT_TRUE(fileExists(dir.file(c.results)));
    } else {
      EXPECT_EQ(r.status, 1);
      EXPECT_EQ(loopOutput(r.out), "Cannot write results folder a.tsv/sub\n");
      EXPECT_EQ(r.err, "Error: a.tsv/sub: Not a directory\n");
      EXPECT_EQ(readFile(dir.file("a.tsv")), towerRows("1", 1000));
    }
    if (*c.made) {
      EXPECT_TRUE(std::filesystem::is_directory(dir.file(c.made)));
    } else {
      EXPECT_FALSE(std::filesystem::exists(dir.file("res")));
    }
  }
}

TEST(SwitchValues, AMissingListFileIsNamedWithItsReason) {
  TempDir dir;
  const RunResult r = runPeakloom(withColumns({"-list", "nolist.txt"}), dir.path);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(loopOutput(r.out), "List file not found\n");
  EXPECT_EQ(r.err, "Error: nolist.txt: No such file or directory\n");
}

TEST(SwitchValues, FileAndListTogetherWarn) {
  TempDir dir;
  writeFile(dir.file("a.tsv"), towerRows("1", 1000));
  writeFile(dir.file("list"), "a.tsv\n");
  const RunResult r = runPeakloom(withColumns({"-file", "b.tsv", "-list", "list"}), dir.path);
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(withoutSummaries(r.err),
            "Warning: both -file and -list given; -list list is used, -file is ignored\n");
  EXPECT_TRUE(fileExists(dir.file("a.tsv.out")));
}

// With -log10p yes the p-value texts of the summary are -log10 p, and their
// keys say so.
TEST(SwitchValues, SummaryKeysOfLog10Values) {
  TempDir dir;
  // A lone strong marker with no peak, and a locus without a peak.
  writeFile(dir.file("a.tsv"), "1\t1000\t12.5\n1\t2000\t0.5\n");
  for (const char* log10 : {"no", "yes"}) {
    SCOPED_TRACE(log10);
    const RunResult r = runPeakloom(
        withColumns({"-file", "a.tsv", "-out", "r", "-log10p", log10, "-loci", "yes"}), dir.path);
    ASSERT_EQ(r.status, 0) << r.out;
    ASSERT_EQ(summaryLines(r.err).size(), 1u);
    const std::string s = summaryLines(r.err)[0];
    const bool isLog10 = std::string(log10) == "yes";
    EXPECT_EQ(summaryField(s, "strongest_outside_peaks_log10p"), isLog10 ? "12.5" : "");
    EXPECT_EQ(summaryField(s, "strongest_outside_peaks_p"), isLog10 ? "" : ".");
    EXPECT_EQ(summaryField(s, "strongest_locus_without_peak_log10p"), isLog10 ? "12.5" : "");
    EXPECT_EQ(summaryField(s, "strongest_locus_without_peak_p"), isLog10 ? "" : ".");
  }
}
