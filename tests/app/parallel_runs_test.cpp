// Lists on several threads: the same files, the same standard output and
// error and the same exit status as one input after the other; -keep-going,
// -outdir and the -threads check.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "support/bgzf_writer.h"
#include "support/run_binary.h"

namespace fs = std::filesystem;

namespace {

const std::string kFixtures = std::string(PEAKLOOM_SOURCE_DIR) + "/tests/fixtures/source/";

std::vector<std::string> withSimColumns(std::vector<std::string> args) {
  for (const char* a : {"-header", "yes", "-chrcolumn", "1", "-lcolumn", "2", "-pcolumn", "8"})
    args.push_back(a);
  return args;
}

// Every file of a folder tree with its bytes.
std::map<std::string, std::string> snapshot(const std::string& dir) {
  std::map<std::string, std::string> files;
  for (const auto& e : fs::recursive_directory_iterator(dir))
    if (e.is_regular_file()) files[fs::relative(e.path(), dir).string()] = readFile(e.path());
  return files;
}

// Standard output without what differs from run to run: the clock lines and
// the echoed -threads value.
std::string comparable(const std::string& out) {
  std::string kept;
  bool threadsValue = false;
  for (const std::string& line : splitLines(out)) {
    const bool clock = line.find("START TIME: ") != std::string::npos ||
                       line.rfind("END TIME: ", 0) == 0 || line.rfind("DONE in ", 0) == 0;
    if (!clock && !threadsValue) kept += line + "\n";
    threadsValue = line.size() > 8 && line.compare(line.size() - 8, 8, "-threads") == 0;
  }
  return kept;
}

// Eight inputs of a list, the fourth damaged in the given way (or not).
void makeInputs(const std::string& dir, const std::string& fourth) {
  const std::string plain = readFile(kFixtures + "sim.tsv");
  const std::string gz = readFile(kFixtures + "sim.tsv.gz");
  std::string list;
  for (int k = 0; k < 8; ++k) {
    const std::string name = "in" + std::to_string(k) + ".tsv";
    list += name + "\n";
    if (k == 3 && fourth == "missing") continue;
    if (k == 3 && fourth == "truncated")
      writeFile(dir + "/" + name, gz.substr(0, gz.size() / 2));
    else
      writeFile(dir + "/" + name, k % 2 ? gz : plain);
  }
  writeFile(dir + "/list", list);
}

struct ListRun {
  RunResult r;
  std::map<std::string, std::string> files;
};

ListRun runList(const std::string& fourth, const std::string& threads,
                std::vector<std::string> extra = {}) {
  TempDir dir;
  makeInputs(dir.path, fourth);
  std::vector<std::string> args = withSimColumns({"-list", "list", "-threads", threads});
  args.insert(args.end(), extra.begin(), extra.end());
  ListRun run{runPeakloom(args, dir.path), {}};
  run.files = snapshot(dir.path);
  return run;
}

}  // namespace

TEST(ParallelLists, SameFilesMessagesAndStatusAsOneAfterTheOther) {
  for (const char* fourth : {"intact", "truncated", "missing"}) {
    const ListRun one = runList(fourth, "1");
    EXPECT_EQ(one.r.status, std::string(fourth) == "intact" ? 0 : 1) << fourth;
    for (int round = 0; round < 3; ++round) {
      for (const char* threads : {"2", "3", "8"}) {
        const ListRun many = runList(fourth, threads);
        SCOPED_TRACE(std::string(fourth) + " with -threads " + threads);
        EXPECT_EQ(many.r.status, one.r.status);
        // The echo differs by the -threads value only.
        EXPECT_EQ(comparable(many.r.out), comparable(one.r.out));
        EXPECT_EQ(many.r.err, one.r.err);
        EXPECT_EQ(many.files, one.files);
      }
    }
    if (std::string(fourth) != "intact") {
      // Earlier inputs keep their results; the failing input and later
      // ones leave no results file; nothing hidden stays behind.
      EXPECT_EQ(one.files.count("in2.tsv.out"), 1u);
      EXPECT_EQ(one.files.count("in3.tsv.out"), 0u);
      EXPECT_EQ(one.files.count("in4.tsv.out"), 0u);
    }
    for (const auto& [name, bytes] : one.files) EXPECT_EQ(name.find(".part"), std::string::npos);
  }
}

TEST(ParallelLists, KeepGoingReportsFailuresAndGoesOn) {
  for (const char* threads : {"1", "3"}) {
    SCOPED_TRACE(threads);
    TempDir dir;
    makeInputs(dir.path, "truncated");
    writeFile(dir.file("in3.tsv.out"), "results of an earlier run\n");
    const RunResult r = runPeakloom(
        withSimColumns({"-list", "list", "-threads", threads, "-keep-going", "yes"}), dir.path);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("Cannot read input file in3.tsv\n"), std::string::npos);
    EXPECT_NE(r.out.find("Failed inputs: 1 of 8\nEND TIME: "), std::string::npos) << r.out;
    EXPECT_NE(r.err.find("Failed: in3.tsv\n"), std::string::npos);
    // An earlier run's results of the failing input stay as they were.
    EXPECT_EQ(readFile(dir.file("in3.tsv.out")), "results of an earlier run\n");
    for (int k : {0, 1, 2, 4, 5, 6, 7})
      EXPECT_TRUE(fileExists(dir.file("in" + std::to_string(k) + ".tsv.out"))) << k;
    EXPECT_EQ(summaryLines(r.err).size(), 7u);
  }
}

TEST(ParallelLists, OutdirCollectsTheResults) {
  TempDir dir;
  const std::string plain = readFile(kFixtures + "sim.tsv");
  for (const char* sub : {"a", "b", "res"}) fs::create_directory(dir.file(sub));
  writeFile(dir.file("a/x.tsv"), plain);
  writeFile(dir.file("b/y.tsv"), plain);
  writeFile(dir.file("list"), "a/x.tsv\nb/y.tsv\n");
  const RunResult r =
      runPeakloom(withSimColumns({"-list", "list", "-outdir", "res", "-threads", "2"}), dir.path);
  ASSERT_EQ(r.status, 0) << r.out;
  const std::vector<std::string> x = splitLines(readFile(dir.file("res/x.tsv.out")));
  ASSERT_GE(x.size(), 2u);
  EXPECT_EQ(x[1].rfind("a/x.tsv\t", 0), 0u);  // column 1 names the input as listed
  EXPECT_TRUE(fileExists(dir.file("res/y.tsv.out")));
  EXPECT_FALSE(fileExists(dir.file("a/x.tsv.out")));

  writeFile(dir.file("b/x.tsv"), plain);
  writeFile(dir.file("list"), "a/x.tsv\nb/y.tsv\nb/x.tsv\n");
  fs::remove(dir.file("res/x.tsv.out"));
  const RunResult clash =
      runPeakloom(withSimColumns({"-list", "list", "-outdir", "res"}), dir.path);
  EXPECT_EQ(clash.status, 1);
  EXPECT_NE(clash.out.find("Results files collide: res/x.tsv.out\n"), std::string::npos);
  EXPECT_FALSE(fileExists(dir.file("res/x.tsv.out")));  // before any work
}

TEST(ParallelLists, ThreadsMustBeAWholeNumberOfAtLeastOne) {
  TempDir dir;
  writeFile(dir.file("a.tsv"), readFile(kFixtures + "sim.tsv"));
  for (const char* bad : {"0", "-2", "x", "2.5", ""}) {
    const RunResult r = runPeakloom(withSimColumns({"-file", "a.tsv", "-threads", bad}), dir.path);
    EXPECT_EQ(r.status, 1) << bad;
    EXPECT_NE(r.out.find("inlimit = 0.001\nIncorrect threads\n"), std::string::npos) << bad;
  }
  EXPECT_EQ(runPeakloom(withSimColumns({"-file", "a.tsv", "-threads", "4"}), dir.path).status, 0);
}

TEST(ParallelLists, ThreadsTheSystemCannotStartAreDoneWithout) {
#if defined(PEAKLOOM_SANITIZED)
  GTEST_SKIP() << "the sanitizers need more address space than the limit leaves";
#endif
  // Each thread's stack takes a gibibyte of an address space of three or
  // four: only a few of the eight workers can be started. Plain inputs, which
  // need no decoding thread of their own.
  const auto run = [](const std::string& dir, const std::string& threads, const char* space) {
    std::string list;
    for (int k = 0; k < 8; ++k) {
      writeFile(dir + "/in" + std::to_string(k) + ".tsv", readFile(kFixtures + "sim.tsv"));
      list += "in" + std::to_string(k) + ".tsv\n";
    }
    writeFile(dir + "/list", list);
    std::vector<std::string> args{
        "-c", std::string("ulimit -s 1000000 && ulimit -v ") + space + " && exec \"$0\" \"$@\"",
        PEAKLOOM_BIN};
    for (const std::string& a : withSimColumns({"-list", "list", "-threads", threads}))
      args.push_back(a);
    return runBinary("/bin/bash", args, dir);
  };
  TempDir oneDir;
  const RunResult one = run(oneDir.path, "1", "unlimited");
  ASSERT_EQ(one.status, 0);
  for (const char* space : {"3000000", "4500000"}) {
    SCOPED_TRACE(space);
    TempDir dir;
    const RunResult r = run(dir.path, "8", space);
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_NE(r.err.find(" of 8 threads could be started; the run goes on with "),
              std::string::npos)
        << r.err;
    EXPECT_EQ(summaryLines(r.err), summaryLines(one.err));
    EXPECT_EQ(snapshot(dir.path), snapshot(oneDir.path));
  }
}

namespace {

// A run of args in a fresh folder holding the named files: the files it
// wrote, and standard error without the warnings about refused threads,
// which come in refusals.
struct FolderRun {
  RunResult r;
  std::map<std::string, std::string> files;
  int refusals = 0;
};

FolderRun runInFolder(const std::map<std::string, std::string>& inputs,
                      const std::vector<std::string>& args, const std::string& limits = "") {
  TempDir dir;
  for (const auto& [name, bytes] : inputs) writeFile(dir.file(name), bytes);
  FolderRun run;
  if (limits.empty()) {
    run.r = runPeakloom(args, dir.path);
  } else {
    std::vector<std::string> shell{"-c", limits + " && exec \"$0\" \"$@\"", PEAKLOOM_BIN};
    shell.insert(shell.end(), args.begin(), args.end());
    run.r = runBinary("/bin/bash", shell, dir.path);
  }
  std::string err;
  for (const std::string& line : splitLines(run.r.err)) {
    if (line.find(" threads could be started to read ") != std::string::npos)
      ++run.refusals;
    else
      err += line + "\n";
  }
  run.r.err = err;
  run.files = snapshot(dir.path);
  for (const auto& input : inputs) run.files.erase(input.first);
  return run;
}

// Rows of the generator: a file of several 1 MiB chunks, and its BGZF form.
std::string generatedRows(int rows) {
  TempDir dir;
  const RunResult g = runBinary(PEAKLOOM_GEN_BIN, {"--rows", std::to_string(rows), "--loci", "4",
                                                   "--out", dir.file("gen.tsv")});
  EXPECT_EQ(g.status, 0) << g.err;
  return readFile(dir.file("gen.tsv"));
}

}  // namespace

// Far more threads than a small file has pieces: a thread for each piece,
// the same files and messages as one thread (single inputs and a list).
TEST(ParallelLists, ThreadsBeyondTheWorkOfSmallFiles) {
  const std::string text = readFile(kFixtures + "sim.tsv");
  const std::map<std::string, std::string> inputs{{"a.tsv", text},
                                                  {"b.bgz", bgzfOf(text, 4096)},
                                                  {"c.gz", readFile(kFixtures + "sim.tsv.gz")},
                                                  {"list", "a.tsv\nb.bgz\nc.gz\n"}};
  for (const char* input : {"a.tsv", "b.bgz", "c.gz"}) {
    SCOPED_TRACE(input);
    const FolderRun one = runInFolder(inputs, withSimColumns({"-file", input, "-threads", "1"}));
    ASSERT_EQ(one.r.status, 0) << one.r.out << one.r.err;
    const FolderRun many =
        runInFolder(inputs, withSimColumns({"-file", input, "-threads", "50000"}));
    EXPECT_EQ(many.r.status, 0) << many.r.out << many.r.err;
    EXPECT_EQ(many.r.err, one.r.err);
    EXPECT_EQ(many.refusals, 0);
    EXPECT_TRUE(many.files == one.files);
  }
  const FolderRun one = runInFolder(inputs, withSimColumns({"-list", "list", "-threads", "1"}));
  ASSERT_EQ(one.r.status, 0) << one.r.out << one.r.err;
  const FolderRun many =
      runInFolder(inputs, withSimColumns({"-list", "list", "-threads", "50000"}));
  EXPECT_EQ(many.r.status, 0) << many.r.out << many.r.err;
  EXPECT_EQ(many.r.err, one.r.err);
  EXPECT_TRUE(many.files == one.files);
}

// Reading threads the system cannot start: the input is read by those it
// started, or by the reader alone, with a warning; the same files. A BGZF
// file whose buffers for a thousand threads do not fit the address space
// is read by fewer.
TEST(ParallelLists, ReadingThreadsTheSystemCannotStartAreDoneWithout) {
#if defined(PEAKLOOM_SANITIZED)
  GTEST_SKIP() << "the sanitizers need more address space than the limit leaves";
#endif
  const std::string text = generatedRows(100000);
  ASSERT_GT(text.size(), size_t{4} << 20);
  const std::map<std::string, std::string> inputs{{"a.tsv", text}, {"b.bgz", bgzfOf(text, 65280)}};
  struct Case {
    const char* threads;
    // Each thread's stack takes a gibibyte of an address space of three:
    // only a few threads can be started.
    const char* limits;
    bool refused;
  };
  const Case cases[] = {
      {"8", "ulimit -s 1000000 && ulimit -v 3000000", true},
      {"1000", "ulimit -v 4000000", false},
  };
  for (const char* input : {"a.tsv", "b.bgz"}) {
    const FolderRun one = runInFolder(inputs, withSimColumns({"-file", input, "-threads", "1"}));
    ASSERT_EQ(one.r.status, 0) << one.r.out << one.r.err;
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(input) + " " + c.threads + " " + c.limits);
      const FolderRun r =
          runInFolder(inputs, withSimColumns({"-file", input, "-threads", c.threads}), c.limits);
      EXPECT_EQ(r.r.status, 0) << r.r.out << r.r.err;
      EXPECT_EQ(r.r.err, one.r.err);
      EXPECT_EQ(r.refusals, c.refused ? 1 : 0);
      EXPECT_TRUE(r.files == one.files);
    }
  }
}
