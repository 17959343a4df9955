// The marker name of kept rows, whether its column comes before the last of
// the other columns (then looked up only in kept rows) or after it (then a
// row without it has too few fields).
#include "io/row_parser.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Parsed {
  std::vector<std::string> ids;
  int64_t kept = 0, tooFew = 0, aboveLimit = 0;
};

Parsed parse(int32_t idcolumn, bool whitespace, const std::vector<std::string>& lines) {
  InputLayout layout;
  layout.whitespace = whitespace;
  layout.separator = whitespace ? " " : "\t";
  layout.cols = RowColumns{2, 4, 1};
  layout.cols.idcolumn = idcolumn;
  layout.keepIds = true;
  layout.missing = {"NA"};
  const RowParser parser(layout, 0.001);
  Stretch s;
  int64_t lineNo = 0;
  for (std::string line : lines) {
    line.append(64, '\0');  // readable bytes after the line
    parser.add(std::string_view(line.data(), line.size() - 64), ++lineNo, line.data() + line.size(),
               s);
  }
  Parsed p;
  for (size_t r = 0; r < s.used; ++r)
    for (size_t i = s.runs[r].keptBegin; i < s.runs[r].keptEnd; ++i)
      p.ids.emplace_back(s.kept.ids.at(i));
  p.kept = s.counts.kept;
  p.tooFew = s.counts.notKept[static_cast<int>(NotKept::TooFewFields)];
  p.aboveLimit = s.counts.notKept[static_cast<int>(NotKept::AboveLimit)];
  return p;
}

}  // namespace

TEST(RowParserIds, BeforeOrAfterTheOtherColumns) {
  const std::vector<std::string> tabs = {"1\t100\trs1\t1e-5\tx", "1\t200\trs2\t0.5\tx",
                                         "1\t300\trs3\t1e-9\ty", "1\t400\trs4", "1\t500\t\t1e-6\t"};
  // Column 3, before the p-value: found in kept rows only, empty names kept.
  Parsed before = parse(3, false, tabs);
  EXPECT_EQ(before.ids, (std::vector<std::string>{"rs1", "rs3", ""}));
  EXPECT_EQ(before.kept, 3);
  EXPECT_EQ(before.tooFew, 1);
  EXPECT_EQ(before.aboveLimit, 1);
  // Column 5, after the p-value: a row without it has too few fields.
  Parsed after = parse(5, false, tabs);
  EXPECT_EQ(after.ids, (std::vector<std::string>{"x", "y", ""}));
  EXPECT_EQ(after.tooFew, 1);
  // The same column as the position's.
  EXPECT_EQ(parse(2, false, tabs).ids, (std::vector<std::string>{"100", "300", "500"}));
  // Runs of blanks.
  const std::vector<std::string> blanks = {"  1   100 rs1  1e-5 ", "1 300   rs3 1e-9"};
  EXPECT_EQ(parse(3, true, blanks).ids, (std::vector<std::string>{"rs1", "rs3"}));
}
