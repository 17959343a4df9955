/*
 * Checks the results writer: the header row, the layout and number forms of a peak row, and the
 * escaping of tabs and line ends in names, labels, BED and locus rows. OutputFile, which
 * ResultsFile writes through, must write beside the target and replace it only on commit, keep
 * write errors until flush or commit, and write devices, pipes and linked files in place.
 */
#include "io/results.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <string>
#include <thread>

#include "support/run_binary.h"

TEST(ResultsTable, HeaderRow) {
  // 20 tab-separated columns ending in a line feed; "range" appears twice, once as the from-to
  // span and once as the width.
  EXPECT_EQ(
      kResultsHeader,
      "filename\tchrom\trange\tmax\tbestslope0\tbestslope\tmonot\tmultip\treps\tratio\tkolmo\t"
      "range\tcount\tspacing\tbalance\tskew\tvbal1\tvbal2\tmaxbyMean\tGQS\n");
}

TEST(ResultsTable, PeakRowLayout) {
  PeakRow row;
  row.from = 1000;
  row.to = 1999;
  // 12.3456789 prints as 12.3457: real columns keep six significant digits.
  row.max = 12.3456789;
  row.bestslope0 = 0.00001;
  row.bestslope = 1234567.0;
  row.monot = 0.5;
  row.multip = 199.0;
  row.reps = 0.0001;
  row.ratio = std::nan("");
  row.kolmo = 1;
  row.range = 999;
  row.count = 7;
  row.spacing = 142;
  row.balance = -0.25;
  row.skew = 1.5e6;
  row.vbal1 = 0.4;
  row.vbal2 = 8000;
  row.maxbyMean = std::numeric_limits<double>::infinity();
  row.GQS = -std::numeric_limits<double>::infinity();
  std::string line;
  // The span prints as "1000-1999", and the name keeps its blank unchanged.
  appendPeakRow(line, "dir/a b.txt", "chr1", row);
  EXPECT_EQ(
      line,
      "dir/a "
      "b.txt\tchr1\t1000-1999\t12.3457\t1e-05\t1.23457e+06\t0.5\t199\t0.0001\tnan\t1\t999\t7\t"
      "142\t-0.25\t1.5e+06\t0.4\t8000\tinf\t-inf\n");

  PeakRow neg;
  neg.from = -5;
  neg.to = -1;
  neg.range = -4;
  // A negative NaN still prints as "nan" without a sign. Fields left unset print 0, and the span
  // joins -5 and -1 into "-5--1".
  neg.max = -std::nan("");
  neg.vbal1 = std::nan("");
  neg.vbal2 = -std::numeric_limits<double>::infinity();
  line.clear();
  appendPeakRow(line, "f", "X", neg);
  EXPECT_EQ(line, "f\tX\t-5--1\tnan\t0\t0\t0\t0\t0\t0\t0\t-4\t0\t0\t0\t0\tnan\t-inf\t0\t0\n");
}

TEST(ResultsTable, RealColumnForms) {
  const struct {
    double x;
    const char* text;
  } cases[] = {
      {1234567.0, "1.23457e+06"},
      {0.5, "0.5"},
      {199.0, "199"},
      {0.0001, "0.0001"},
      {0.00001, "1e-05"},
      {0.000125, "0.000125"},
      {999999.5, "1e+06"},
      {100000.0, "100000"},
      {std::nan(""), "nan"},
      {std::numeric_limits<double>::infinity(), "inf"},
      {-std::numeric_limits<double>::infinity(), "-inf"},
  };
  for (const auto& c : cases) {
    PeakRow row;
    row.GQS = c.x;
    std::string line;
    appendPeakRow(line, "f", "1", row);
    const size_t lastTab = line.rfind('\t');
    EXPECT_EQ(line.substr(lastTab + 1), std::string(c.text) + "\n") << c.x;
  }
}

TEST(ResultsTable, WriteErrorsAreKept) {
  ResultsFile full;
  // /dev/full opens but refuses every write. The failure shows at flush and is still reported by
  // the later commit.
  ASSERT_TRUE(full.open("/dev/full"));
  full.writeHeader();
  EXPECT_FALSE(full.flush());
  EXPECT_FALSE(full.commit());

  TempDir dir;
  ResultsFile out;
  ASSERT_TRUE(out.open(dir.file("r.out")));
  out.writeHeader();
  PeakRow row;
  std::string want(kResultsHeader);
  // 5000 rows overflow the write buffer, so the contents must survive several buffer flushes in
  // order.
  for (int i = 0; i < 5000; ++i) {  // more than one buffer's worth
    row.from = i;
    out.writeRow("in", "1", row);
    appendPeakRow(want, "in", "1", row);
  }
  EXPECT_TRUE(out.commit());
  EXPECT_EQ(readFile(dir.file("r.out")), want);
  // A directory cannot be opened as a results file.
  EXPECT_FALSE(out.open(dir.path));
}

TEST(OutputFiles, WrittenAsideAndPutInPlaceWhenComplete) {
  TempDir dir;
  const std::string path = dir.file("r.out");
  writeFile(path, "old results\n");
  const auto entries = [&] {
    size_t n = 0;
    for (const auto& e : std::filesystem::directory_iterator(dir.path)) n += e.exists();
    return n;
  };
  {
    OutputFile f;
    ASSERT_TRUE(f.open(path));
    f.write(std::string(200000, 'x'));  // more than one buffer's worth reaches the disk
    ASSERT_TRUE(f.flush());
    // Until it is complete, the old file stays and the new one is hidden beside it.
    EXPECT_EQ(readFile(path), "old results\n");
    // Two entries: the old file and the temporary file written beside it.
    EXPECT_EQ(entries(), 2u);
    ASSERT_TRUE(f.commit());
    EXPECT_EQ(readFile(path), std::string(200000, 'x'));
    // Commit moves the temporary file over the old one, so one entry remains.
    EXPECT_EQ(entries(), 1u);
  }
  {
    // Dropped before it is complete: nothing changes.
    OutputFile f;
    ASSERT_TRUE(f.open(path));
    f.write("half");
    ASSERT_TRUE(f.flush());
  }
  EXPECT_EQ(readFile(path), std::string(200000, 'x'));
  EXPECT_EQ(entries(), 1u);
  {
    OutputFile f;
    ASSERT_TRUE(f.open(path));
    // discard also removes the temporary file.
    f.discard();
  }
  EXPECT_EQ(entries(), 1u);
}

TEST(OutputFiles, DevicesPipesAndLinksAreWrittenDirectly) {
  TempDir dir;
  {
    OutputFile f;
    ASSERT_TRUE(f.open("/dev/null"));
    f.write("rows\n");
    EXPECT_TRUE(f.commit());
  }
  // A symbolic link keeps pointing at the file it names, which gets the rows.
  writeFile(dir.file("target"), "old\n");
  // The link target is relative, so it resolves inside the folder.
  ASSERT_EQ(::symlink("target", dir.file("link").c_str()), 0);
  {
    OutputFile f;
    ASSERT_TRUE(f.open(dir.file("link")));
    f.write("new\n");
    EXPECT_TRUE(f.commit());
  }
  EXPECT_TRUE(std::filesystem::is_symlink(dir.file("link")));
  // The link itself survives, and its target holds the new rows.
  EXPECT_EQ(readFile(dir.file("target")), "new\n");
  // A FIFO is written as it is, while a reader takes the bytes.
  ASSERT_EQ(::mkfifo(dir.file("fifo").c_str(), 0600), 0);
  std::string got;
  // The reader runs on its own thread, because a FIFO passes bytes only while a reader has it
  // open.
  std::thread reader([&] { got = readFile(dir.file("fifo")); });
  {
    OutputFile f;
    ASSERT_TRUE(f.open(dir.file("fifo")));
    f.write("through the pipe\n");
    EXPECT_TRUE(f.commit());
  }
  reader.join();
  EXPECT_EQ(got, "through the pipe\n");
}

TEST(ResultsTable, NamesAndLabelsNeverSplitARow) {
  const struct {
    std::string raw, written;
  } cases[] = {
      {"plain", "plain"},
      {"a\tb", "a\\tb"},
      {"line\nfeed", "line\\nfeed"},
      {"cr\r", "cr\\r"},
      {"\t\n\r", "\\t\\n\\r"},
      {"back\\slash", "back\\slash"},  // a backslash stays
  };
  PeakRow row;
  row.from = 10;
  row.to = 20;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.written);
    std::string plain, escaped;
    appendPeakRow(plain, "in", "1", row);
    // LeadColumns adds three trailing columns holding 5, 1e-9 and the raw text.
    const LeadColumns lead{5, "1e-9", c.raw};
    appendPeakRow(escaped, c.raw, c.raw, row, &lead);
    // plain.substr(4, size - 5) drops "in\t1" from the front and the line feed from the end, which
    // leaves the shared middle columns.
    EXPECT_EQ(escaped, c.written + "\t" + c.written + plain.substr(4, plain.size() - 5) +
                           "\t5\t1e-9\t" + c.written + "\n");
    std::string bed;
    appendBedLine(bed, c.raw, row, 1);
    // The BED start is from minus one (10 gives 9), the end is to (20), and the name comes from
    // the index 1.
    EXPECT_EQ(bed, c.written + "\t9\t20\tpeak_1\t0\t.\n");
    std::string locus;
    appendLocusRow(locus, LocusColumns{c.raw, 1, 2, 3, 1, "1e-9", c.raw, nullptr, 0});
    // The null pointer and zero at the end print as "-" and "-".
    EXPECT_EQ(locus, c.written + "\t1\t2\t3\t1\t1e-9\t" + c.written + "\t-\t-\n");
  }
}

TEST(OutputFiles, ALinkedFileIsReplacedWholeOrNotAtAll) {
  TempDir dir;
  writeFile(dir.file("target"), "earlier\n");
  ASSERT_EQ(::symlink("target", dir.file("link").c_str()), 0);
  {
    // Dropped unfinished: the file the link names is untouched.
    OutputFile f;
    ASSERT_TRUE(f.open(dir.file("link")));
    f.write("half");
    ASSERT_TRUE(f.flush());
    // A flush alone leaves the linked file untouched.
    EXPECT_EQ(readFile(dir.file("target")), "earlier\n");
  }
  EXPECT_EQ(readFile(dir.file("target")), "earlier\n");
  {
    OutputFile f;
    ASSERT_TRUE(f.open(dir.file("link")));
    f.write("whole\n");
    EXPECT_TRUE(f.commit());
  }
  EXPECT_TRUE(std::filesystem::is_symlink(dir.file("link")));
  EXPECT_EQ(readFile(dir.file("target")), "whole\n");
  size_t entries = 0;
  // Only the link and its target remain, so no temporary file is left behind.
  for (const auto& e : std::filesystem::directory_iterator(dir.path)) entries += !e.path().empty();
  EXPECT_EQ(entries, 2u);
}
