// Regression guard: the bundled examples keep giving exactly the rows they give today.
#include <gtest/gtest.h>

#include "support/run_binary.h"

TEST(GoldenOutput, BundledExamples) {
  const std::string src = PEAKLOOM_SOURCE_DIR;
  for (const char* name : {"example.tsv", "dense_p001.tsv"}) {
    TempDir dir;
    const std::string out = dir.file(std::string(name) + ".out");
    RunResult r = runPeakloom({"-file", std::string("examples/") + name, "-out", out, "-header",
                               "yes", "-chrcolumn", "1", "-lcolumn", "2", "-pcolumn", "8"},
                              src);
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(withoutSummaries(r.err), "");
    EXPECT_EQ(readFile(out), readFile(src + "/tests/fixtures/golden/" + name + ".out")) << name;
  }
}
