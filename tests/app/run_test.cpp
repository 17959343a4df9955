// The run driver through the binary: results files and list runs.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "io/results.h"
#include "support/run_binary.h"

TEST(RunResults, ExistingResultsFileIsReplaced) {
  TempDir dir;
  writeFile(dir.file("a.tsv"), towerRows("1", 10000));
  writeFile(dir.file("a.tsv.out"), std::string(100000, 'x'));
  const RunResult r = runPeakloom(withColumns({"-file", "a.tsv"}), dir.path);
  ASSERT_EQ(r.status, 0);
  const std::vector<std::string> lines = splitLines(readFile(dir.file("a.tsv.out")));
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0] + "\n", kResultsHeader);
  EXPECT_EQ(lines[1].rfind("a.tsv\t1\t", 0), 0u);
}

TEST(RunLists, ListFilesAreDecodedLikeInputs) {
  TempDir dir;
  writeFile(dir.file("a.txt"), towerRows("1", 10000) + towerRows("2", 10000));
  writeFile(dir.file("b.txt"), "\n");  // no row: the header row alone
  // A UTF-16 list file with CRLF line ends names the same files.
  std::string utf16 = "\xFE\xFF";
  for (char ch : std::string("b.txt\r\na.txt")) utf16 += std::string{'\0', ch};
  writeFile(dir.file("list"), utf16);
  const RunResult r = runPeakloom(withColumns({"-list", "list"}), dir.path);
  ASSERT_EQ(r.status, 0);
  EXPECT_EQ(readFile(dir.file("b.txt.out")), kResultsHeader);
  const std::vector<std::string> a = splitLines(readFile(dir.file("a.txt.out")));
  ASSERT_EQ(a.size(), 3u);
  EXPECT_EQ(a[1].rfind("a.txt\t1\t", 0), 0u);
  EXPECT_EQ(a[2].rfind("a.txt\t2\t", 0), 0u);

  writeFile(dir.file("empty"), "");
  const RunResult empty = runPeakloom(withColumns({"-list", "empty"}), dir.path);
  EXPECT_EQ(empty.status, 0);
  EXPECT_NE(empty.out.find("END TIME: "), std::string::npos);
}

// A list file that cannot be read to its end stops the run before any input
// is read: no results file is left behind for the names it did give.
TEST(RunLists, UnreadableListFileStopsBeforeAnyInput) {
  TempDir dir;
  writeFile(dir.file("a.txt"), towerRows("1", 10000));
  const std::string names = "a.txt\n" + std::string(5000, 'b') + "\n";
  writeFile(dir.file("plain"), names);
  const std::string gzip = "gzip -c '" + dir.file("plain") + "' > '" + dir.file("list.gz") + "'";
  ASSERT_EQ(std::system(gzip.c_str()), 0);
  std::string gz = readFile(dir.file("list.gz"));
  gz.resize(gz.size() - 12);  // cut in its trailer
  writeFile(dir.file("list.gz"), gz);
  const RunResult r = runPeakloom(withColumns({"-list", "list.gz"}), dir.path);
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find("Cannot read list file list.gz\n"), std::string::npos) << r.out;
  EXPECT_FALSE(fileExists(dir.file("a.txt.out")));
}
