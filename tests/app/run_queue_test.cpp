// A list run whose threads the system refuses, some or all: its list
// workers, the threads that read its inputs in pieces and the threads that
// decode them. The inputs are read all the same, by the threads started or
// by the ones that asked; a warning says so.
#include "app/run_queue.h"

#include <gtest/gtest.h>

#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "app/settings.h"
#include "io/temp_files.h"
#include "support/bgzf_writer.h"
#include "support/limited_threads.h"
#include "support/ref_tables.h"
#include "support/run_binary.h"

namespace {

const std::string kFixtures = std::string(PEAKLOOM_SOURCE_DIR) + "/tests/fixtures/source/";

struct QueueRun {
  int status = -1;
  std::string out, err;  // err without the warnings about refused threads
  int refusals = 0;
  std::map<std::string, std::string> results;
};

// The list of dir (its inputs named in inputs) run with threads threads
// started by starter, in chunks and members of 4 KiB.
QueueRun runQueue(const std::string& dir, const std::vector<std::string>& inputs, int threads,
                  const ThreadStarter& starter) {
  std::vector<const char*> argv{"peakloom"};
  const std::vector<std::string> args{
      "-list",    dir + "/list", "-threads",   std::to_string(threads),
      "-header",  "yes",         "-chrcolumn", "1",
      "-lcolumn", "2",           "-pcolumn",   "8"};
  for (const std::string& a : args) argv.push_back(a.c_str());
  Settings settings;
  std::ostringstream ignored;
  EXPECT_EQ(fixSettings(collectSwitches(static_cast<int>(argv.size()), argv.data()), settings,
                        ignored, ignored),
            0);
  settings.read.chunkBytes = 4096;
  settings.read.blockBytes = 64;
  settings.read.decodedBytes = 4096;
  settings.threadStarter = &starter;
  std::vector<Job> jobs;
  for (const std::string& input : inputs)
    jobs.push_back({dir + "/" + input, dir + "/" + input + ".out"});
  TempFiles temps;
  QueueRun run;
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  {
    RunQueue queue(settings, tables(), jobs, temps);
    run.status = queue.run().status;
  }
  std::cout.flush();
  std::cerr.flush();
  run.out = testing::internal::GetCapturedStdout();
  for (const std::string& line : splitLines(testing::internal::GetCapturedStderr())) {
    if (line.find(" threads could be started") != std::string::npos)
      ++run.refusals;
    else
      run.err += line + "\n";
  }
  for (const std::string& input : inputs) {
    run.results[input] = readFile(dir + "/" + input + ".out");
    ::remove((dir + "/" + input + ".out").c_str());
  }
  return run;
}

}  // namespace

TEST(RunQueueThreads, RefusedThreadsLeaveTheSameFilesAndMessages) {
  TempDir dir;
  const std::string text = readFile(kFixtures + "sim.tsv");
  const std::vector<std::string> inputs{"a.tsv", "b.bgz", "c.gz", "d.zst"};
  writeFile(dir.file("a.tsv"), text);
  writeFile(dir.file("b.bgz"), bgzfOf(text, 4096));
  writeFile(dir.file("c.gz"), readFile(kFixtures + "sim.tsv.gz"));
  writeFile(dir.file("d.zst"), readFile(kFixtures + "sim.tsv.zst"));
  std::string list;
  for (const std::string& input : inputs) list += input + "\n";
  writeFile(dir.file("list"), list);

  const LimitedThreads all(100000);
  const QueueRun one = runQueue(dir.path, inputs, 1, all);
  ASSERT_EQ(one.status, 0) << one.out << one.err;
  ASSERT_EQ(one.refusals, 0);
  for (const std::string& input : inputs) ASSERT_FALSE(one.results.at(input).empty()) << input;
  // Two threads: two workers, each input read by one (the compressed ones
  // with a decoding thread); eight: the last inputs read in pieces too.
  for (int threads : {2, 8}) {
    for (size_t limit : {0, 1, 2, 3, 6}) {
      SCOPED_TRACE("threads " + std::to_string(threads) + " started " + std::to_string(limit));
      const LimitedThreads starter(limit);
      const QueueRun r = runQueue(dir.path, inputs, threads, starter);
      EXPECT_EQ(r.status, 0);
      EXPECT_EQ(r.out, one.out);
      EXPECT_EQ(r.err, one.err);
      EXPECT_TRUE(r.results == one.results);
      const bool refused = starter.asked() > starter.started();
      EXPECT_EQ(r.refusals > 0, refused) << r.refusals;
      EXPECT_TRUE(refused || limit > 0);
    }
  }
}
