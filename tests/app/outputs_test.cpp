// The outputs of one input: a file that cannot be put in place is reported
// with its own name and reason, and what a failed input leaves of each.
#include "app/outputs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>

#include "app/settings.h"
#include "support/run_binary.h"

namespace fs = std::filesystem;

namespace {

const char* const kSuffixes[] = {"", ".bed", ".loci.tsv", ".svg"};

Settings everyOutput() {
  Settings s;
  s.bed = s.loci = s.plot = true;
  return s;
}

}  // namespace

TEST(InputOutputs, AFileThatCannotBePutInPlaceIsReportedWithItsOwnNameAndReason) {
  for (const std::string failing : kSuffixes) {
    SCOPED_TRACE("results file" + failing);
    TempDir dir;
    const std::string results = dir.file("a.tsv.out");
    OutputList outputs(everyOutput(), "a.tsv", results);
    ASSERT_EQ(outputs.open(), nullptr);
    ASSERT_EQ(outputs.finish(), nullptr);
    // A folder that is not empty where the file is to go: renaming onto it fails.
    fs::create_directories(results + failing + "/keep");
    const Output* bad = outputs.commit(false, true);
    ASSERT_NE(bad, nullptr);
    std::ostringstream out, err;
    reportWriteFailure(*bad, out, err);
    EXPECT_EQ(out.str(), "Cannot write results file " + results + failing + "\n");
    EXPECT_EQ(err.str(), "Error: " + results + failing + ": Is a directory\n");
    for (const std::string suffix : kSuffixes) {
      if (suffix != failing) {
        EXPECT_TRUE(fs::is_regular_file(results + suffix)) << suffix;
      }
    }
  }
}

TEST(InputOutputs, WhatAFailedInputLeaves) {
  // The results table stays as far as it was written; the BED lines once the
  // input could be opened; the loci and the picture only when written whole.
  const struct {
    const char* name;
    bool inputOpened, finished;
    const char* kept;  // the suffixes put in place, "results" for the table
  } cases[] = {
      {"input not opened", false, false, "results"},
      {"failed while read", true, false, "results .bed"},
      {"failed at its end", true, true, "results .bed .loci.tsv .svg"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string results = dir.file("a.tsv.out");
    OutputList outputs(everyOutput(), "a.tsv", results);
    ASSERT_EQ(outputs.open(), nullptr);
    if (c.finished) {
      ASSERT_EQ(outputs.finish(), nullptr);
    }
    EXPECT_EQ(outputs.commit(true, c.inputOpened), nullptr);
    std::string kept;
    for (const std::string suffix : kSuffixes) {
      if (fs::exists(results + suffix))
        kept += (kept.empty() ? "" : " ") + (suffix.empty() ? std::string("results") : suffix);
    }
    EXPECT_EQ(kept, c.kept);
    // Nothing is left behind under a temporary name.
    size_t files = 0;
    for (const auto& e : fs::directory_iterator(dir.path)) files += e.exists();
    EXPECT_EQ(files, static_cast<size_t>(std::count(kept.begin(), kept.end(), ' ') + 1));
  }
}
