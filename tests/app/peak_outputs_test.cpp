// The outputs beside the results table: the lead marker's columns, the BED
// file of the peaks and the picture, checked against the table they go with.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "io/results.h"
#include "support/run_binary.h"
#include "support/xml_check.h"

namespace {

// The first test runs the binary with this folder as its working directory, so
// "examples/dense_p001.tsv" is found relative to it.
const std::string kSource = PEAKLOOM_SOURCE_DIR;

// A tower of strong markers on chromosome 3 between weak ones; the centre's
// p-value text is given, and so is the marker before it.
std::string tower(const std::string& centre, const std::string& before) {
  // 81 rows on chromosome 3 at 10000 + 500 * i, so positions run from 10000 to 50000 and row i =
  // 40 sits at 30000 with name rs140.
  std::string text = "CHR\tBP\tSNP\tP\n";
  for (int i = 0; i < 81; ++i) {
    const int d = std::abs(i - 40);
    // Within 19 rows of the centre p is 1e-(30 - d): row 39 would be 1e-29 and rows 21 and 59 give
    // 1e-11; farther rows get 0.0009.
    std::string p = d < 20 ? "1e-" + std::to_string(30 - d) : "0.0009";
    if (i == 40) p = centre;
    if (i == 39) p = before;
    text += "3\t" + std::to_string(10000 + 500 * i) + "\trs" + std::to_string(100 + i) + "\t" + p +
            "\n";
  }
  return text;
}

}  // namespace

TEST(PeakOutputs, LeadBedAndPictureAgreeWithTheTable) {
  TempDir dir;
  const std::string out = dir.file("dense.out");
  const RunResult r = runPeakloom({"-file",      "examples/dense_p001.tsv",
                                   "-out",       out,
                                   "-header",    "yes",
                                   "-chrcolumn", "1",
                                   "-lcolumn",   "2",
                                   "-pcolumn",   "8",
                                   "-plot",      "yes",
                                   "-lead",      "yes",
                                   "-bed",       "yes",
                                   "-idcolumn",  "SNP"},
                                  kSource);
  ASSERT_EQ(r.status, 0) << r.out;
  // The twenty columns are today's; three more follow.
  const std::vector<std::string> table = splitLines(readFile(out));
  const std::vector<std::string> golden =
      splitLines(readFile(kSource + "/tests/fixtures/golden/dense_p001.tsv.out"));
  ASSERT_EQ(table.size(), golden.size());
  ASSERT_GE(table.size(), 2u);
  // The golden header is kept whole and the three lead columns are appended after it.
  EXPECT_EQ(table[0], golden[0].substr(0, golden[0].size()) + "\tlead_pos\tlead_p\tlead_id");

  // The input's rows by position, for the lead marker's p-value and name.
  std::map<std::string, std::vector<std::string>> input;
  // Rows are keyed "chromosome:position" so that a table row's chromosome and lead_pos find the
  // lead marker's input row.
  for (const std::string& line : splitLines(readFile(kSource + "/examples/dense_p001.tsv"))) {
    const std::vector<std::string> f = tabFields(line);
    input[f[0] + ":" + f[1]] = f;
  }
  const std::vector<std::string> bed = splitLines(readFile(out + ".bed"));
  // One BED line per table row; the BED file has no header.
  ASSERT_EQ(bed.size(), table.size() - 1);
  for (size_t k = 1; k < table.size(); ++k) {
    std::vector<std::string> row = tabFields(table[k]);
    ASSERT_EQ(row.size(), 23u);
    const std::vector<std::string> twenty(row.begin(), row.begin() + 20);
    EXPECT_EQ(twenty, tabFields(golden[k]));
    // Field 2 is the range "from-to", e.g. "100-250" gives from 100 and to 250.
    const int64_t from = std::stoll(row[2].substr(0, row[2].find('-')));
    const int64_t to = std::stoll(row[2].substr(row[2].find('-') + 1));
    const int64_t lead = std::stoll(row[20]);
    EXPECT_GE(lead, from);
    EXPECT_LE(lead, to);
    const std::vector<std::string>& marker = input.at(row[1] + ":" + row[20]);
    // lead_p must be the input's eighth field (-pcolumn 8) as written, and lead_id its third
    // field.
    EXPECT_EQ(row[21], marker[7]);
    EXPECT_EQ(row[22], marker[2]);
    // BED: start - 1, end, name by table place, score the rounded max.
    const std::vector<std::string> b = tabFields(bed[k - 1]);
    ASSERT_EQ(b.size(), 6u);
    EXPECT_EQ(b[0], row[1]);
    // BED starts count from zero and ends are exclusive, so the range 100-250 becomes 99 and 250.
    EXPECT_EQ(b[1], std::to_string(from - 1));
    EXPECT_EQ(b[2], std::to_string(to));
    EXPECT_EQ(b[3], "peak_" + std::to_string(k));
    // Field 3 is rounded half away from zero and capped at 1000: 12.5 gives 13, 1234.6 gives 1000.
    EXPECT_EQ(b[4], std::to_string(std::min<long long>(std::llround(std::stod(row[3])), 1000)));
    EXPECT_EQ(b[5], ".");
  }

  // The picture: well-formed, one shaded range, one number and one panel per peak.
  const XmlDoc svg = parseXml(readFile(out + ".svg"));
  ASSERT_TRUE(svg.ok) << svg.error;
  const size_t peaks = table.size() - 1;
  EXPECT_EQ(svg.count("rect", "peak-band"), peaks);
  EXPECT_EQ(svg.count("g", "panel"), peaks);
  std::vector<std::string> numbers;
  for (const XmlElement* e : svg.find("text", "peak-label")) numbers.push_back(e->text);
  // Both lists are sorted as strings, so their order in the picture does not matter and "10" sorts
  // before "2" on both sides alike.
  std::sort(numbers.begin(), numbers.end());
  std::vector<std::string> want;
  for (size_t k = 1; k <= peaks; ++k) want.push_back(std::to_string(k));
  std::sort(want.begin(), want.end());
  EXPECT_EQ(numbers, want);
  // The tooltips name each peak's range.
  std::string titles;
  for (const XmlElement* e : svg.find("title")) titles += e->text + "\n";
  for (size_t k = 1; k <= peaks; ++k)
    EXPECT_NE(titles.find(tabFields(table[k])[2]), std::string::npos) << k;
  EXPECT_EQ(svg.count("script"), 0u);
}

// Each case builds a tower whose centre (row 40, 30000, rs140) and the row before it (29500,
// rs139) take the given p texts.
TEST(PeakOutputs, LeadMarkerByHand) {
  const struct {
    const char* name;
    std::string centre, before;
    std::vector<std::string> extra;
    std::string header, lead;  // lead_p (or lead_log10p) header and the three values
  } cases[] = {
      {"text below the double range kept as written",
       "1e-400",
       "1e-29",
       {},
       "lead_p",
       "30000\t1e-400\trs140"},
      {"ties: the first in file order", "1e-35", "1.0e-35", {}, "lead_p", "29500\t1.0e-35\trs139"},
      {"no name column", "1e-35", "1e-29", {}, "lead_p", "30000\t1e-35\trs140"},
  };
  // 1e-400 cannot be held as a double yet still beats 1e-29 and is written back unchanged; 1.0e-35
  // and 1e-35 are equal, so the earlier row, 29500, wins.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    writeFile(dir.file("t.tsv"), tower(c.centre, c.before));
    std::vector<std::string> args = {"-file",    "t.tsv", "-header",  "yes", "-chrcolumn", "1",
                                     "-lcolumn", "2",     "-pcolumn", "4",   "-lead",      "yes"};
    const bool named = std::string(c.name) != "no name column";
    // Column 3 of the tower holds the rs names.
    if (named) args.insert(args.end(), {"-idcolumn", "3"});
    const RunResult r = runPeakloom(args, dir.path);
    ASSERT_EQ(r.status, 0) << r.out;
    // The first peak holds the centre of the tower.
    const std::vector<std::string> table = splitLines(readFile(dir.file("t.tsv.out")));
    ASSERT_GE(table.size(), 2u);
    EXPECT_NE(table[0].find("\tlead_pos\t" + c.header + "\tlead_id"), std::string::npos);
    // Without an id column the last of the three values is written as ".".
    const std::string want = named ? c.lead : c.lead.substr(0, c.lead.rfind('\t')) + "\t.";
    // The three lead values end the first row.
    EXPECT_EQ(table[1].substr(table[1].size() - want.size()), want);
  }
  // With -log10p yes the column holds -log10 p, as written.
  TempDir dir;
  std::string text = "CHR\tBP\tLOG10P\n";
  for (int i = 0; i < 81; ++i) {
    const int d = std::abs(i - 40);
    // Here larger means stronger: the centre is 30.50 and its neighbours 30 - d.
    text += "3\t" + std::to_string(10000 + 500 * i) + "\t" +
            (i == 40 ? std::string("30.50") : std::to_string(d < 20 ? 30 - d : 3)) + "\n";
  }
  writeFile(dir.file("l.tsv"), text);
  const RunResult r =
      runPeakloom({"-file", "l.tsv", "-header", "yes", "-chrcolumn", "1", "-lcolumn", "2",
                   "-pcolumn", "3", "-log10p", "yes", "-lead", "yes"},
                  dir.path);
  ASSERT_EQ(r.status, 0);
  const std::vector<std::string> table = splitLines(readFile(dir.file("l.tsv.out")));
  ASSERT_GE(table.size(), 2u);
  EXPECT_NE(table[0].find("\tlead_pos\tlead_log10p\tlead_id"), std::string::npos);
  // "30000\t30.50\t." is 13 characters: the value stays as written, not reformatted as 30.5, and
  // with no id column the last field is ".".
  EXPECT_EQ(table[1].substr(table[1].size() - 13), "30000\t30.50\t.");
}

TEST(PeakOutputs, IdColumnChecks) {
  TempDir dir;
  writeFile(dir.file("t.tsv"), tower("1e-35", "1e-29"));
  const struct {
    std::vector<std::string> id;
    bool header;
    std::string message;
  } cases[] = {
      {{"-idcolumn", "0"}, true, "Incorrect idcolumn\n"},
      {{"-idcolumn", "SNP"}, false, "Incorrect idcolumn\n"},
      {{"-idcolumn", "RSID"}, true, "Column RSID not found in t.tsv\n"},
  };
  // Each case must exit with status 1 and print its message: column 0 is rejected, a column name
  // needs -header yes, and an unknown name is reported with the input file.
  for (const auto& c : cases) {
    std::vector<std::string> args = {"-file", "t.tsv",    "-chrcolumn", "1",     "-lcolumn",
                                     "2",     "-pcolumn", "4",          "-lead", "yes"};
    if (c.header) args.insert(args.end(), {"-header", "yes"});
    args.insert(args.end(), c.id.begin(), c.id.end());
    const RunResult r = runPeakloom(args, dir.path);
    EXPECT_EQ(r.status, 1) << c.message;
    EXPECT_NE(r.out.find(c.message), std::string::npos) << r.out;
  }
}
