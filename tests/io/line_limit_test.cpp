// A line longer than the limit ends the input with a message: memory stays
// bounded whatever an input holds.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "io/reader.h"
#include "support/run_binary.h"

namespace {

const std::string kFixtures = std::string(PEAKLOOM_SOURCE_DIR) + "/tests/fixtures/source/";

}  // namespace

TEST(LineLimit, LongerLineEndsTheInputAtItsNumber) {
  const struct {
    std::string text;
    int64_t longLine;  // 0: read to the end
    size_t batches;
  } cases[] = {
      {"1\t10\t1e-5\n" + std::string(100, 'x') + "\n1\t20\t1e-5\n", 0, 1},  // at the limit
      {"1\t10\t1e-5\n" + std::string(101, 'x') + "\n1\t20\t1e-5\n", 2, 0},
      {"1\t10\t1e-5\n2\t10\t1e-5\n" + std::string(5000, 'x'), 3, 1},  // no final line feed
      {std::string(101, 'x'), 1, 0},
  };
  for (const auto& c : cases) {
    TempDir dir;
    writeFile(dir.file("in.txt"), c.text);
    ReadSettings s;
    s.chrcolumn = 1;
    s.lcolumn = 2;
    s.pcolumn = 3;
    s.blockBytes = 64;
    s.maxLineBytes = 100;
    std::ostringstream warnings;
    AssocReader reader(s, warnings);
    ASSERT_TRUE(reader.open(dir.file("in.txt")));
    size_t batches = 0;
    for (ChromBatch b; reader.next(b);) ++batches;
    EXPECT_EQ(batches, c.batches) << c.longLine;
    EXPECT_EQ(reader.error(), c.longLine ? ReadError::LineTooLong : ReadError::None);
    EXPECT_EQ(reader.longLine(), c.longLine);
  }
}

TEST(LineLimit, SixtyFourMebibytesAtMost) {
  TempDir dir;
  // A few kilobytes of zstd that hold a line of 64 MiB + 1 byte, and one of exactly 64 MiB.
  const RunResult tooLong =
      runPeakloom({"-file", kFixtures + "long_line.tsv.zst", "-out", dir.file("a.out"), "-header",
                   "yes", "-chrcolumn", "1", "-lcolumn", "2", "-pcolumn", "3"});
  EXPECT_EQ(tooLong.status, 1);
  EXPECT_NE(
      tooLong.out.find("Line 4 of " + kFixtures + "long_line.tsv.zst is longer than 64 MiB\n"),
      std::string::npos)
      << tooLong.out;
  EXPECT_EQ(tooLong.out.find("END TIME"), std::string::npos);
  const RunResult longest =
      runPeakloom({"-file", kFixtures + "longest_line.tsv.zst", "-out", dir.file("b.out"),
                   "-header", "yes", "-chrcolumn", "1", "-lcolumn", "2", "-pcolumn", "3"});
  EXPECT_EQ(longest.status, 0);
#if !defined(PEAKLOOM_SANITIZED)
  EXPECT_LT(tooLong.maxRssKib, 160 * 1024);
  EXPECT_LT(longest.maxRssKib, 160 * 1024);
#endif
}
