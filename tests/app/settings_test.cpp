#include "app/settings.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

std::vector<std::string> collect(std::vector<std::string> args) {
  std::vector<const char*> argv{"peakloom"};
  for (auto& a : args) argv.push_back(a.c_str());
  return collectSwitches(static_cast<int>(argv.size()), argv.data());
}

struct Outcome {
  int status;
  std::string out, warnings;
  Settings settings;
};

Outcome fix(const std::vector<std::string>& args) {
  Outcome o;
  std::ostringstream out, warnings;
  o.status = fixSettings(collect(args), o.settings, out, warnings);
  o.out = out.str();
  o.warnings = warnings.str();
  return o;
}

std::vector<std::string> withColumns(std::vector<std::string> extra) {
  std::vector<std::string> a{"-file", "a.txt", "-lcolumn", "2", "-pcolumn", "3", "-chrcolumn", "1"};
  a.insert(a.end(), extra.begin(), extra.end());
  return a;
}

}  // namespace

TEST(SwitchCollection, PairsAndTheirOddCases) {
  using V = std::vector<std::string>;
  const struct {
    V args;
    V Switches;
  } cases[] = {
      {{}, {}},
      {{"-file", "a.txt", "-dots"}, {"-file", "a.txt"}},
      {{"-out", "-file", "x.txt"}, {"-out", "-file", "-file", "x.txt"}},
      {{"-x", "3", "-file", "a.txt"}, {"-file", "a.txt"}},
      {{"-dots", "3", "-dots", "7"}, {"-dots", "3", "-dots", "7"}},
      {{"-file=a.txt", "b", "-FILE", "c", "-fil", "d"}, {}},
      {{"-file", "a", "-out", "-dots"}, {"-file", "a", "-out", "-dots"}},
  };
  for (const auto& c : cases) EXPECT_EQ(collect(c.args), c.Switches);
}

TEST(SwitchLookup, FirstOccurrenceWinsAndLastElementHasNoValue) {
  std::vector<std::string> s{"-file", "a", "-out", "-dots"};
  EXPECT_EQ(switchValue(s, "-file"), "a");
  EXPECT_EQ(switchValue(s, "-out"), "-dots");
  EXPECT_EQ(switchValue(s, "-dots"), std::nullopt);
  EXPECT_EQ(switchValue(s, "-list"), std::nullopt);
  EXPECT_EQ(switchValue({"-out", "-file", "-file", "x.txt"}, "-file"), "-file");
  EXPECT_EQ(switchValue({"-dots", "3", "-dots", "7"}, "-dots"), "3");
}

TEST(RunSettings, MessagesAndTheOrderOfChecks) {
  const std::string kOut = "output name = input name + '.out'\n";
  const struct {
    std::vector<std::string> args;
    int status;
    std::string out;
  } cases[] = {
      {{}, 1, "You need to specify '-file' or '-list'.\n\n"},
      {{"-file", "a.txt"}, 1, "output name = input name + '.out'\nIncorrect lcolumn\n"},
      {{"-file", "a.txt", "-out", "r"}, 1, "Incorrect lcolumn\n"},
      {{"-file", "a", "-out", "r", "-lcolumn", "1"}, 1, "Incorrect pcolumn\n"},
      {{"-file", "a", "-out", "r", "-lcolumn", "1", "-pcolumn", "1"}, 1, "Incorrect chrcolumn\n"},
      {{"-file", "a", "-out", "r", "-lcolumn", "0", "-pcolumn", "1", "-chrcolumn", "1"},
       1,
       "Incorrect lcolumn\n"},
      {{"-file", "a", "-out", "r", "-lcolumn", "2.5", "-pcolumn", "1", "-chrcolumn", "1"},
       1,
       "Incorrect lcolumn\n"},
      {{"-file", "a", "-out", "r", "-lcolumn", "two", "-pcolumn", "1", "-chrcolumn", "1"},
       1,
       "Incorrect lcolumn\n"},
      {{"-file", "a", "-out", "r", "-delim", "", "-lcolumn", "x"}, 1, "Incorrect delim\n"},
      {withColumns({"-shrink", "-0.5"}), 1, kOut + "Incorrect shrink\n"},
      {withColumns({"-shrink", "nan"}), 1, kOut + "Incorrect shrink\n"},
      {withColumns({"-dots", "0"}), 1, kOut + "Incorrect dots\n"},
      {withColumns({"-dots", "2.5"}), 1, kOut + "Incorrect dots\n"},
      {withColumns({"-peak-limit", "-1"}), 1, kOut + "Incorrect peak_threshold\n"},
      {withColumns({"-shrink", "-1", "-dots", "0"}), 1, kOut + "Incorrect shrink\n"},
      {withColumns({}), 0, kOut + "inlimit = 0.001\n"},
      {withColumns({"-inlimit", "0"}), 0, kOut + "inlimit = 0.001\n"},
      {withColumns({"-inlimit", "-0.5"}), 0, kOut + "inlimit = 0.001\n"},
      {withColumns({"-inlimit", "abc"}), 0, kOut + "inlimit = 0.001\n"},
      {withColumns({"-inlimit", "0.05"}), 0, kOut + "inlimit = 0.05\n"},
      {withColumns({"-inlimit", "1e-5"}), 0, kOut + "inlimit = 1e-05\n"},
      {withColumns({"-out", "r"}), 0, "inlimit = 0.001\n"},
  };
  for (const auto& c : cases) {
    Outcome o = fix(c.args);
    std::string where = ::testing::PrintToString(c.args);
    EXPECT_EQ(o.status, c.status) << where;
    EXPECT_EQ(o.out, c.out) << where;
  }
}

TEST(RunSettings, ValuesAndDefaults) {
  Outcome d = fix(withColumns({}));
  ASSERT_EQ(d.status, 0);
  EXPECT_EQ(d.settings.Filename, "a.txt");
  EXPECT_EQ(d.settings.outname, "a.txt.out");
  EXPECT_EQ(d.settings.read.separator, "\t");
  EXPECT_EQ(d.settings.read.lcolumn, 2);
  EXPECT_EQ(d.settings.read.pcolumn, 3);
  EXPECT_EQ(d.settings.read.chrcolumn, 1);
  EXPECT_FALSE(d.settings.read.header);
  EXPECT_EQ(d.settings.read.header_size, 1);
  EXPECT_EQ(d.settings.read.missing, std::vector<std::string>{"NA"});
  EXPECT_FALSE(d.settings.listrun);
  EXPECT_EQ(d.settings.scan.shrink, 2.0);
  EXPECT_EQ(d.settings.scan.dots, 5);
  EXPECT_EQ(d.settings.scan.PeakThreshold, 5.0);
  EXPECT_EQ(d.settings.scan.inlimit, 0.001);
  EXPECT_EQ(d.settings.read.inlimit, 0.001);

  const struct {
    const char* delim;
    const char* separator;
  } delims[] = {
      {"tab", "\t"},      {"space", " "}, {"comma", ","}, {"semicolon", ";"}, {"colon", ":"},
      {"bslash", "\\"},   {"slash", "/"}, {"dash", "-"},  {"quote", "\""},    {"squote", "'"},
      {"Comma", "Comma"}, {";", ";"},     {"::", "::"},
  };
  for (const auto& c : delims)
    EXPECT_EQ(fix(withColumns({"-delim", c.delim})).settings.read.separator, c.separator);

  const struct {
    std::vector<std::string> extra;
    bool header;
    int32_t size;
  } headers[] = {
      {{"-header", "yes"}, true, 1},       {{"-header", "Yes"}, false, 1},
      {{"-header", "1"}, false, 1},        {{"-header", "yes", "-header-size", "3"}, true, 3},
      {{"-header-size", "0"}, false, 1},   {{"-header-size", "-2"}, false, 1},
      {{"-header-size", "abc"}, false, 1}, {{"-header-size", ""}, false, 1},
      {{"-header-size", "3"}, false, 3},
  };
  for (const auto& c : headers) {
    Outcome o = fix(withColumns(c.extra));
    EXPECT_EQ(o.settings.read.header, c.header);
    EXPECT_EQ(o.settings.read.header_size, c.size);
  }

  EXPECT_EQ(fix(withColumns({"-shrink", "0"})).settings.scan.shrink, 0.0);
  EXPECT_EQ(fix(withColumns({"-shrink", "abc"})).status, 0);
  EXPECT_EQ(fix(withColumns({"-shrink", "abc"})).settings.scan.shrink, 0.0);
  EXPECT_EQ(fix(withColumns({"-dots", "1"})).settings.scan.dots, 1);
  EXPECT_EQ(fix(withColumns({"-dots", "3", "-dots", "7"})).settings.scan.dots, 3);
  EXPECT_EQ(fix(withColumns({"-peak-limit", "0"})).settings.scan.PeakThreshold, 0.0);
  EXPECT_EQ(fix(withColumns({"-missing", "."})).settings.read.missing,
            std::vector<std::string>{"."});
  EXPECT_TRUE(fix(withColumns({"-delim", "whitespace"})).settings.read.whitespace);
  EXPECT_FALSE(fix(withColumns({"-delim", "Whitespace"})).settings.read.whitespace);
  EXPECT_TRUE(fix(withColumns({"-log10p", "yes"})).settings.read.log10p);
  EXPECT_FALSE(fix(withColumns({"-log10p", "YES"})).settings.read.log10p);

  // With header lines a value that is not a number names a column.
  Outcome named = fix(
      {"-file", "a", "-header", "yes", "-lcolumn", "BP", "-pcolumn", "3", "-chrcolumn", "#CHROM"});
  EXPECT_EQ(named.status, 0);
  EXPECT_EQ(named.settings.read.lname, "BP");
  EXPECT_EQ(named.settings.read.chrname, "#CHROM");
  EXPECT_EQ(named.settings.read.pname, "");
  EXPECT_EQ(named.settings.read.pcolumn, 3);

  Outcome same = fix({"-file", "a", "-lcolumn", "2", "-pcolumn", "2", "-chrcolumn", "2"});
  EXPECT_EQ(same.status, 0);
  EXPECT_EQ(same.settings.read.lcolumn, same.settings.read.pcolumn);

  Outcome both =
      fix({"-file", "a", "-list", "l.txt", "-lcolumn", "1", "-pcolumn", "1", "-chrcolumn", "1"});
  EXPECT_TRUE(both.settings.listrun);
  EXPECT_EQ(both.settings.listname, "l.txt");

  Outcome emptyList =
      fix({"-list", "", "-file", "a", "-lcolumn", "1", "-pcolumn", "1", "-chrcolumn", "1"});
  EXPECT_TRUE(emptyList.settings.listrun);

  Outcome valueIsSwitch =
      fix({"-out", "-file", "x.txt", "-lcolumn", "1", "-pcolumn", "1", "-chrcolumn", "1"});
  EXPECT_EQ(valueIsSwitch.settings.Filename, "-file");
  EXPECT_EQ(valueIsSwitch.settings.outname, "-file");
}
