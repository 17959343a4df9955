// Nothing of an earlier run is lost and nothing that looks like results is
// left by a run that fails: failed inputs, files that would overwrite an
// input, files not written whole, signals.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "app/signals.h"
#include "io/temp_files.h"
#include "support/limited_threads.h"
#include "support/run_binary.h"

namespace fs = std::filesystem;

namespace {

// Fixtures kept as files, such as the compressed input with an overlong line.
const std::string kFixtures = std::string(PEAKLOOM_SOURCE_DIR) + "/tests/fixtures/source/";
// The results file itself and the side files that -bed, -loci and -plot add to its name; tests
// that compare them turn those three switches on.
const char* const kSideSuffixes[] = {"", ".bed", ".loci.tsv", ".svg"};

// Every entry of a folder with its bytes (hidden ones included).
std::map<std::string, std::string> snapshot(const std::string& dir) {
  std::map<std::string, std::string> files;
  // Entries that are not regular files, such as the FIFO of the signal test, are only marked
  // <other>, so they still count in a comparison but are never read, which on a FIFO would block.
  for (const auto& e : fs::directory_iterator(dir))
    files[e.path().filename().string()] = e.is_regular_file() ? readFile(e.path()) : "<other>";
  return files;
}

// The header line goes with -header yes in every run that reads this text.
std::string goodInput(const std::string& label) { return "CHR\tBP\tP\n" + towerRows(label, 1000); }

std::string gzipped(const std::string& text) {
  // compressBound allows for the zlib wrapper only; 64 bytes more leave room for the larger gzip
  // header and trailer, so one deflate call with Z_FINISH can end the stream.
  uLongf size = compressBound(text.size()) + 64;
  std::string out(size, '\0');
  z_stream z{};
  // Window bits of 31, 15 plus 16, ask for a gzip wrapper rather than the zlib one.
  deflateInit2(&z, 6, Z_DEFLATED, 31, 8, Z_DEFAULT_STRATEGY);
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
  z.avail_in = static_cast<uInt>(text.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  deflate(&z, Z_FINISH);
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

// Takes args by value and returns it with more appended, so a call can extend a list step by step.
std::vector<std::string> withArgs(std::vector<std::string> args,
                                  const std::vector<std::string>& more) {
  args.insert(args.end(), more.begin(), more.end());
  return args;
}

}  // namespace

TEST(FailedInputs, LeaveNoFileAndChangeNoEarlierFile) {
  // Forty more chromosomes make the compressed input long, so cutting it at 600 bytes leaves a
  // stream that ends partway.
  std::string manyRows;
  for (int k = 0; k < 40; ++k) manyRows += towerRows(std::to_string(k + 1), 1000);
  const struct {
    const char* name;
    std::string bytes;  // of the failing input; none written when empty
    std::vector<std::string> args;
    const char* message;
    std::string good = "";  // the inputs that succeed, when not goodInput()
  } kinds[] = {
      {"not found", "", {}, "Input file not found\n"},
      {"column not found",
       "CHR\tBP\tPVAL\n" + towerRows("1", 1000),
       {"-pcolumn", "P"},
       "Column P not found in bad.tsv\n"},
      {"columns not recognised",
       "a\tb\tc\n" + towerRows("1", 1000),
       {"-format", "auto"},
       "Cannot recognise the columns of bad.tsv",
       readFile(std::string(PEAKLOOM_SOURCE_DIR) + "/tests/fixtures/formats/plink1.assoc")},
      {"cut compressed file",
       gzipped(goodInput("1") + manyRows).substr(0, 600),
       {},
       "Cannot read input file bad.tsv\n"},
      {"line over the limit", readFile(kFixtures + "long_line.tsv.zst"), {}, "Line 4 of bad.tsv"},
  };
  // Each kind runs in four modes; in the list modes bad.tsv is the middle of three inputs, so
  // good.tsv comes before the failure and later.tsv after it.
  const struct {
    const char* name;
    bool list, keepGoing, earlier;
  } modes[] = {
      {"single run", false, false, false},
      {"single run over earlier results", false, false, true},
      {"list over earlier results", true, false, true},
      {"list with -keep-going over earlier results", true, true, true},
  };
  for (const auto& kind : kinds) {
    for (const auto& mode : modes) {
      SCOPED_TRACE(std::string(kind.name) + ", " + mode.name);
      TempDir dir;
      // For the unrecognised layout both good inputs take the plink1.assoc fixture, so -format
      // auto can read them and only bad.tsv fails.
      writeFile(dir.file("good.tsv"), kind.good.empty() ? goodInput("1") : kind.good);
      writeFile(dir.file("later.tsv"), kind.good.empty() ? goodInput("2") : kind.good);
      // The not found kind has no bytes, so bad.tsv is never made.
      if (!kind.bytes.empty()) writeFile(dir.file("bad.tsv"), kind.bytes);
      writeFile(dir.file("list"), "good.tsv\nbad.tsv\nlater.tsv\n");
      // Each earlier file holds its own text, so a swapped or rewritten one shows in the
      // comparison.
      if (mode.earlier)
        for (const std::string suffix : kSideSuffixes)
          writeFile(dir.file("bad.tsv.out" + suffix), "an earlier run" + suffix + "\n");
      const auto before = snapshot(dir.path);
      std::vector<std::string> args{"-header", "yes", "-bed",  "yes",
                                    "-loci",   "yes", "-plot", "yes"};
      // Column switches fill the roles -format auto leaves open, so a layout
      // that is not recognised is tried without them.
      const bool autoFormat = !kind.args.empty() && kind.args.front() == "-format";
      if (!autoFormat) args = withArgs(args, {"-chrcolumn", "1", "-lcolumn", "2", "-pcolumn", "3"});
      // Given first: the first value of a switch counts.
      args.insert(args.begin(), kind.args.begin(), kind.args.end());
      if (mode.list)
        args = withArgs(args, {"-list", "list"});
      else
        args = withArgs(args, {"-file", "bad.tsv"});
      if (mode.keepGoing) args = withArgs(args, {"-keep-going", "yes"});
      const RunResult r = runPeakloom(args, dir.path);
      // Any failed input makes the status 1, with -keep-going as well.
      EXPECT_EQ(r.status, 1);
      // Two of the messages are given without their end, so every message is matched as a
      // substring.
      EXPECT_NE(r.out.find(kind.message), std::string::npos) << r.out;
      auto after = snapshot(dir.path);
      // The inputs before the failing one keep their results, and with
      // -keep-going those after it too; nothing else is new or changed.
      for (const std::string suffix : kSideSuffixes) {
        // erase returns how many entries it removed, 1 when the file was made: a single run never
        // reads good.tsv, and only -keep-going runs later.tsv after the failure.
        EXPECT_EQ(after.erase("good.tsv.out" + suffix), mode.list ? 1u : 0u) << suffix;
        EXPECT_EQ(after.erase("later.tsv.out" + suffix), mode.keepGoing ? 1u : 0u) << suffix;
      }
      // What is left must equal the first snapshot, so bad.tsv.out and its side files keep the
      // earlier text or stay absent.
      EXPECT_EQ(after, before);
    }
  }
}

// For each results or side file, three ways its name can match an input: a single run's input
// named like the side file, a listed input named like another's, and the list file itself; each
// must stop the run before anything is written.
TEST(OverwriteRefusal, NoFileBesideTheResultsReplacesAnInput) {
  const struct {
    const char* suffix;
    const char* switchName;
  } sides[] = {{"", nullptr}, {".bed", "-bed"}, {".loci.tsv", "-loci"}, {".svg", "-plot"}};
  const char* const ways[] = {"single run", "list", "list file"};
  for (const auto& side : sides) {
    for (const std::string way : ways) {
      SCOPED_TRACE(std::string(side.suffix) + " in a " + way);
      if (way == "single run" && !*side.suffix) continue;  // -out names the input: tested apart
      TempDir dir;
      const std::string input = goodInput("1");
      std::vector<std::string> args{"-header",  "yes", "-chrcolumn", "1",
                                    "-lcolumn", "2",   "-pcolumn",   "3"};
      if (side.switchName) args = withArgs(args, {side.switchName, "yes"});
      std::string victim;
      if (way == "single run") {
        // The input is named as the file written beside the results.
        victim = std::string("in.tsv.out") + side.suffix;
        writeFile(dir.file(victim), input);
        args = withArgs(args, {"-file", victim, "-out", "in.tsv.out"});
      } else if (way == "list") {
        // The second input is the first one's side file (made or not yet).
        victim = std::string("x.tsv.out") + side.suffix;
        writeFile(dir.file("x.tsv"), input);
        writeFile(dir.file(victim), input);
        // x.tsv comes first, yet the unchanged snapshot below allows no file of it, so the clash
        // must be found before x.tsv is run.
        writeFile(dir.file("l"), "x.tsv\n" + victim + "\n");
        args = withArgs(args, {"-list", "l"});
      } else {
        victim = std::string("a.tsv.out") + side.suffix;
        writeFile(dir.file("a.tsv"), input);
        // The list file itself bears the name a.tsv's side file would take.
        writeFile(dir.file(victim), "a.tsv\n");
        args = withArgs(args, {"-list", victim});
      }
      const auto before = snapshot(dir.path);
      const RunResult r = runPeakloom(args, dir.path);
      EXPECT_EQ(r.status, 1);
      EXPECT_EQ(loopOutput(r.out), "Results file " + victim + " would overwrite an input file\n");
      EXPECT_EQ(snapshot(dir.path), before);
    }
  }
  // A listed input not made yet that another input's side file would be.
  TempDir dir;
  writeFile(dir.file("x.tsv"), goodInput("1"));
  writeFile(dir.file("l"), "x.tsv\nx.tsv.out.svg\n");
  const RunResult r = runPeakloom(withColumns({"-list", "l", "-plot", "yes"}), dir.path);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(loopOutput(r.out), "Results file x.tsv.out.svg would overwrite an input file\n");
  // Only x.tsv and l remain: the refusal comes before x.tsv.out is written.
  EXPECT_EQ(snapshot(dir.path).size(), 2u);
}

TEST(IncompleteFiles, AFileNotWrittenWholeIsNeverPutInPlace) {
  // A file size limit makes writing fail partway, as a full disk does.
  std::string rows = "CHR\tBP\tP\n";
  // Sixty chromosomes make the results of big.tsv larger than the size limit, while the results of
  // small.tsv still fit.
  for (int k = 0; k < 60; ++k) rows += towerRows(std::to_string(k + 1), 1000);
  const struct {
    const char* name;
    bool list;
  } cases[] = {{"single run", false}, {"second input of a list", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    writeFile(dir.file("small.tsv"), goodInput("1"));
    writeFile(dir.file("big.tsv"), rows);
    writeFile(dir.file("big.tsv.out"), "an earlier run\n");
    writeFile(dir.file("list"), "small.tsv\nbig.tsv\n");
    // bash ignores SIGXFSZ, so passing the limit makes a write fail instead of killing the
    // process; the ignored signal and the limit of 4 blocks of 1024 bytes carry over exec, where
    // $0 and $@ take the program and the switches after it.
    std::vector<std::string> args{"-c",         "trap '' XFSZ; ulimit -f 4 && exec \"$0\" \"$@\"",
                                  PEAKLOOM_BIN, "-header",
                                  "yes",        "-chrcolumn",
                                  "1",          "-lcolumn",
                                  "2",          "-pcolumn",
                                  "3"};
    args = withArgs(args, c.list ? std::vector<std::string>{"-list", "list"}
                                 : std::vector<std::string>{"-file", "big.tsv"});
    const RunResult r = runBinary("/bin/bash", args, dir.path);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("Cannot write results file big.tsv.out\n"), std::string::npos) << r.out;
    auto after = snapshot(dir.path);
    // The earlier results stay as they were; no partly written file takes their place.
    EXPECT_EQ(after["big.tsv.out"], "an earlier run\n");
    EXPECT_EQ(after.count("small.tsv.out"), c.list ? 1u : 0u);
    for (const auto& [name, bytes] : after) EXPECT_EQ(name.find(".part"), std::string::npos);
  }
}

TEST(Signals, UnfinishedOutputsAreRemovedAndTheStatusTellsTheSignal) {
  for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(sig);
    TempDir dir;
    writeFile(dir.file("done.tsv"), goodInput("1"));
    // slow.tsv is a FIFO, so the run's read on it blocks until this test writes.
    ASSERT_EQ(::mkfifo(dir.file("slow.tsv").c_str(), 0600), 0);
    writeFile(dir.file("list"), "done.tsv\nslow.tsv\n");
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    // In the child: standard streams to /dev/null, the temporary folder as working directory, and
    // status 127 if chdir or exec fails.
    if (pid == 0) {
      const int null = ::open("/dev/null", O_RDWR);
      ::dup2(null, 0);
      ::dup2(null, 1);
      ::dup2(null, 2);
      if (::chdir(dir.path.c_str()) != 0) ::_exit(127);
      ::execl(PEAKLOOM_BIN, PEAKLOOM_BIN, "-list", "list", "-header", "yes", "-chrcolumn", "1",
              "-lcolumn", "2", "-pcolumn", "3", "-bed", "yes", "-loci", "yes", "-plot", "yes",
              "-threads", "1", nullptr);
      ::_exit(127);
    }
    // The slow input gives some rows and then nothing: the run waits on it.
    const int fifo = ::open(dir.file("slow.tsv").c_str(), O_WRONLY);
    ASSERT_GE(fifo, 0);
    const std::string head = goodInput("1");
    // The FIFO stays open after these rows, so the run sees no end of input and keeps waiting.
    ASSERT_EQ(::write(fifo, head.data(), head.size()), static_cast<ssize_t>(head.size()));
    const auto parts = [&] {
      size_t n = 0;
      for (const auto& e : fs::directory_iterator(dir.path))
        n += e.path().filename().string().find(".part") != std::string::npos;
      return n;
    };
    // Waits at most 500 times 10 ms, five seconds, for four .part files: the unfinished results
    // and the three side files of slow.tsv.
    for (int wait = 0; wait < 500 && parts() < 4; ++wait)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(parts(), 4u);
    ::kill(pid, sig);
    int st = 0;
    ASSERT_EQ(::waitpid(pid, &st, 0), pid);
    ::close(fifo);
    ASSERT_TRUE(WIFEXITED(st));
    // The run exits by itself with 128 plus the signal, 143 for SIGTERM (15), rather than being
    // killed by it.
    EXPECT_EQ(WEXITSTATUS(st), 128 + sig);
    EXPECT_EQ(parts(), 0u);
    // The finished input's files stay; the unfinished one leaves none.
    for (const std::string suffix : kSideSuffixes) {
      EXPECT_TRUE(fileExists(dir.file("done.tsv.out" + suffix))) << suffix;
      EXPECT_FALSE(fileExists(dir.file("slow.tsv.out" + suffix))) << suffix;
    }
  }
}

// Without a thread for the signals, they end the run as they always would:
// none of them stays blocked, and a warning says what that means.
TEST(Signals, NoWaitingThreadLeavesTheSignalsAsTheyWere) {
  // The mask of this thread before SignalCleanup, to compare with the mask while it is alive.
  sigset_t before, after;
  pthread_sigmask(SIG_SETMASK, nullptr, &before);
  TempFiles temps;
  // Built with 0; the test expects SignalCleanup to ask it exactly once, as asked() shows at the
  // end.
  const LimitedThreads none(0);
  testing::internal::CaptureStderr();
  {
    // The inner scope ends SignalCleanup before the captured standard error is read.
    const SignalCleanup cleanup(temps, &none);
    pthread_sigmask(SIG_SETMASK, nullptr, &after);
    // Each of the three signals is blocked during SignalCleanup's life exactly when it was blocked
    // before.
    for (int sig : {SIGTERM, SIGINT, SIGHUP})
      EXPECT_EQ(sigismember(&after, sig), sigismember(&before, sig)) << sig;
  }
  EXPECT_NE(
      testing::internal::GetCapturedStderr().find("no thread for the signals could be started"),
      std::string::npos);
  EXPECT_EQ(none.asked(), 1u);
}
