// The outputs of one input: a file that cannot be put in place is reported
// with its own name and reason, and what a failed input leaves of each.
#include "app/outputs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>

#include "app/settings.h"
#include "io/temp_files.h"
#include "support/run_binary.h"

namespace fs = std::filesystem;

namespace {

// The paths the tests expect for the four outputs everyOutput turns on: the results table itself
// (no suffix), the BED file, the loci table and the picture.
const char* const kSuffixes[] = {"", ".bed", ".loci.tsv", ".svg"};

Settings everyOutput() {
  Settings s;
  s.bed = s.loci = s.plot = true;
  return s;
}

}  // namespace

TEST(InputOutputs, AFileThatCannotBePutInPlaceIsReportedWithItsOwnNameAndReason) {
  // Each of the four files is made to fail in turn, with and without an earlier run's files
  // present, giving eight cases.
  for (const bool earlier : {false, true}) {
    for (const std::string failing : kSuffixes) {
      SCOPED_TRACE("results file" + failing + (earlier ? ", earlier files there" : ""));
      TempDir dir;
      const std::string results = dir.file("a.tsv.out");
      if (earlier)
        for (const std::string suffix : kSuffixes)
          if (suffix != failing) writeFile(results + suffix, "earlier" + suffix);
      // open and finish must both succeed first, so the failure is met only when commit moves the
      // files into place.
      OutputList outputs(outputSettings(everyOutput()), "a.tsv", results);
      ASSERT_EQ(outputs.open(), nullptr);
      ASSERT_EQ(outputs.finish(), nullptr);
      // A folder that is not empty where the file is to go: renaming onto it fails.
      fs::create_directories(results + failing + "/keep");
      // false here, where the second test passes true for a failed input; the result points at the
      // output that could not be put in place, and null would mean every file was.
      const Output* bad = outputs.commit(false);
      ASSERT_NE(bad, nullptr);
      std::ostringstream out, err;
      reportWriteFailure(*bad, out, err);
      // The file's path goes to standard output and the system's reason to standard error, here
      // the text for EISDIR.
      EXPECT_EQ(out.str(), "Cannot write results file " + results + failing + "\n");
      EXPECT_EQ(err.str(), "Error: " + results + failing + ": Is a directory\n");
      // None of the input's files is put in place: each earlier one stays,
      // those renamed before the failing one too, and nothing is left beside.
      size_t entries = 0;
      for (const auto& e : fs::directory_iterator(dir.path)) entries += e.exists();
      // Without earlier files only the blocking folder is there (1); with them, the three earlier
      // files plus the folder make 4, the size of kSuffixes.
      EXPECT_EQ(entries, earlier ? std::size(kSuffixes) : 1u);
      for (const std::string suffix : kSuffixes) {
        if (suffix == failing) continue;
        if (earlier) {
          EXPECT_EQ(readFile(results + suffix), "earlier" + suffix) << suffix;
        } else {
          EXPECT_FALSE(fs::exists(results + suffix)) << suffix;
        }
      }
    }
  }
}

TEST(InputOutputs, AFailedInputLeavesNothingAndEarlierFilesStay) {
  const struct {
    const char* name;
    bool earlier, finished;
  } cases[] = {
      {"failed while read", false, false},
      {"failed at its end", false, true},
      {"failed while read, earlier files there", true, false},
      {"failed at its end, earlier files there", true, true},
  };
  // The four cases cross earlier files present or not with an input that failed before or after
  // finish.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string results = dir.file("a.tsv.out");
    if (c.earlier)
      for (const std::string suffix : kSuffixes) writeFile(results + suffix, "earlier" + suffix);
    OutputList outputs(outputSettings(everyOutput()), "a.tsv", results);
    ASSERT_EQ(outputs.open(), nullptr);
    if (c.finished) {
      ASSERT_EQ(outputs.finish(), nullptr);
    }
    // Dropping a failed input's files is not a write failure, so commit(true) returns null.
    EXPECT_EQ(outputs.commit(true), nullptr);
    // Nothing new, nothing left under a temporary name.
    size_t files = 0;
    for (const auto& e : fs::directory_iterator(dir.path)) files += e.exists();
    // Either no files at all or exactly the four earlier ones, each with its earlier bytes.
    EXPECT_EQ(files, c.earlier ? std::size(kSuffixes) : 0u);
    for (const std::string suffix : kSuffixes) {
      if (c.earlier) {
        EXPECT_EQ(readFile(results + suffix), "earlier" + suffix);
      }
    }
  }
}

// Passing temps makes the list register its temporary files there; removeAll stands for the
// cleanup a signal triggers, run before open or after finish.
TEST(InputOutputs, AfterTheSignalCleanupEveryEarlierFileStays) {
  Settings s = everyOutput();
  s.summary = s.qq = true;
  const char* const suffixes[] = {"", ".bed", ".loci.tsv", ".svg", ".summary.tsv", ".qq.svg"};
  for (const bool opened : {false, true}) {
    SCOPED_TRACE(opened ? "cleaned up before the files are put in place"
                        : "cleaned up before the files are opened");
    TempDir dir;
    const std::string results = dir.file("a.tsv.out");
    for (const std::string suffix : suffixes) writeFile(results + suffix, "earlier" + suffix);
    TempFiles temps;
    OutputList outputs(outputSettings(s), "a.tsv", results, &temps);
    if (opened) {
      ASSERT_EQ(outputs.open(), nullptr);
      ASSERT_EQ(outputs.finish(), nullptr);
      temps.removeAll();
    } else {
      temps.removeAll();
      const Output* bad = outputs.open();
      ASSERT_NE(bad, nullptr);
      EXPECT_EQ(bad->path(), results);
      EXPECT_EQ(bad->reason(), "Interrupted system call");
    }
    // In both orders commit cannot put the files in place and reports a failing output.
    EXPECT_NE(outputs.commit(false), nullptr);
    size_t entries = 0;
    for (const auto& e : fs::directory_iterator(dir.path)) entries += e.exists();
    // The six earlier files and nothing else: no temporary file is left and no earlier file is
    // replaced.
    EXPECT_EQ(entries, std::size(suffixes));
    for (const std::string suffix : suffixes)
      EXPECT_EQ(readFile(results + suffix), "earlier" + suffix) << suffix;
  }
}
