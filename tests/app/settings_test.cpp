/*
 * Tests how command-line words become a list of switches and how fixSettings turns that list into
 * Settings, a status, lines on its out stream and lines on its warnings stream. The helpers build
 * an argv with a program name in front, run fixSettings with fresh string streams and return all
 * four results together. Most tests are tables of cases run in a loop. Each failure is labelled
 * with the case's arguments, so one bad row can be found among many. Several tests check the order
 * in which checks run, since only the first failing check is named.
 */
#include "app/settings.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

// The program name is put in front because collectSwitches takes argc and argv as main gets them.
// The c_str pointers stay valid because args is a copy that lives until the call returns.
std::vector<std::string> collect(std::vector<std::string> args) {
  std::vector<const char*> argv{"peakloom"};
  for (auto& a : args) argv.push_back(a.c_str());
  return collectSwitches(static_cast<int>(argv.size()), argv.data());
}

// Status, both stream texts and the filled Settings, so one fixSettings call can be checked on all
// of them.
struct Outcome {
  int status;
  std::string out, warnings;
  Settings settings;
};

// Each call gets new streams, so out and warnings hold only this call's text, and the Settings
// start default-constructed.
Outcome fix(const std::vector<std::string>& args) {
  Outcome o;
  std::ostringstream out, warnings;
  o.status = fixSettings(collect(args), o.settings, out, warnings);
  o.out = out.str();
  o.warnings = warnings.str();
  return o;
}

// Valid column numbers let a case reach the checks past the column checks. Without -out, the
// results show the line "output name = input name + '.out'" at the head of out.
std::vector<std::string> withColumns(std::vector<std::string> extra) {
  std::vector<std::string> a{"-file", "a.txt", "-lcolumn", "2", "-pcolumn", "3", "-chrcolumn", "1"};
  a.insert(a.end(), extra.begin(), extra.end());
  return a;
}

}  // namespace

// A word counts only with an exact, case-sensitive switch name followed by a value. So
// "-file=a.txt", "-FILE" and "-fil" drop out, as do unknown names with their values and a known
// name at the end. A value that is itself a switch name is kept twice: {"-out","-file","x.txt"}
// becomes "-out" with "-file", then "-file" with "x.txt".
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

// switchValue searches every position, not only even ones. In {"-out","-file","-file","x.txt"} the
// first "-file" is at index 1, so its value is the "-file" at index 2. A name found only as the
// last element has no value and gives nullopt.
TEST(SwitchLookup, FirstOccurrenceWinsAndLastElementHasNoValue) {
  std::vector<std::string> s{"-file", "a", "-out", "-dots"};
  EXPECT_EQ(switchValue(s, "-file"), "a");
  EXPECT_EQ(switchValue(s, "-out"), "-dots");
  EXPECT_EQ(switchValue(s, "-dots"), std::nullopt);
  EXPECT_EQ(switchValue(s, "-list"), std::nullopt);
  EXPECT_EQ(switchValue({"-out", "-file", "-file", "x.txt"}, "-file"), "-file");
  EXPECT_EQ(switchValue({"-dots", "3", "-dots", "7"}, "-dots"), "3");
}

// The cases fix the order of checks. A missing -file or -list comes first, followed by a blank
// line. Next comes the output-name line when -out is absent, then delim, lcolumn, pcolumn and
// chrcolumn. After those come shrink, dots and peak limit, and only then the inlimit line. An
// inlimit that is zero, negative or not a number prints the default 0.001, and 1e-5 prints as
// 1e-05.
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
  // The printed argument vector labels a failing case.
  for (const auto& c : cases) {
    Outcome o = fix(c.args);
    std::string where = ::testing::PrintToString(c.args);
    EXPECT_EQ(o.status, c.status) << where;
    EXPECT_EQ(o.out, c.out) << where;
  }
}

// One valid call with no optional switches shows every default, including the inlimit copied into
// both the scan and the read settings.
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

  // The named words map to their characters and are case-sensitive. Any other non-empty text, such
  // as "Comma" or "::", becomes the separator as it stands.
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

  // Only the exact word "yes" turns header on. header_size takes a whole number of at least 1,
  // even without header, and falls back to 1 otherwise.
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

  // Zero is a valid shrink. A shrink that is not a number still gives status 0, with shrink set to
  // 0.
  EXPECT_EQ(fix(withColumns({"-shrink", "0"})).settings.scan.shrink, 0.0);
  EXPECT_EQ(fix(withColumns({"-shrink", "abc"})).status, 0);
  EXPECT_EQ(fix(withColumns({"-shrink", "abc"})).settings.scan.shrink, 0.0);
  EXPECT_EQ(fix(withColumns({"-dots", "1"})).settings.scan.dots, 1);
  // The first -dots wins over a later one, as in switchValue.
  EXPECT_EQ(fix(withColumns({"-dots", "3", "-dots", "7"})).settings.scan.dots, 3);
  EXPECT_EQ(fix(withColumns({"-peak-limit", "0"})).settings.scan.PeakThreshold, 0.0);
  EXPECT_EQ(fix(withColumns({"-missing", "."})).settings.read.missing,
            std::vector<std::string>{"."});
  // "whitespace" is matched only in lower case, while -log10p takes yes in any case.
  EXPECT_TRUE(fix(withColumns({"-delim", "whitespace"})).settings.read.whitespace);
  EXPECT_FALSE(fix(withColumns({"-delim", "Whitespace"})).settings.read.whitespace);
  EXPECT_TRUE(fix(withColumns({"-log10p", "yes"})).settings.read.log10p);
  EXPECT_TRUE(fix(withColumns({"-log10p", "YES"})).settings.read.log10p);

  // With header lines a value that is not a number names a column.
  Outcome named = fix(
      {"-file", "a", "-header", "yes", "-lcolumn", "BP", "-pcolumn", "3", "-chrcolumn", "#CHROM"});
  // With -header yes, a value that is not a number is kept as a column name. A numeric -pcolumn
  // stays a number and leaves pname empty.
  EXPECT_EQ(named.status, 0);
  EXPECT_EQ(named.settings.read.lname, "BP");
  EXPECT_EQ(named.settings.read.chrname, "#CHROM");
  EXPECT_EQ(named.settings.read.pname, "");
  EXPECT_EQ(named.settings.read.pcolumn, 3);

  // The same column for all three is not refused.
  Outcome same = fix({"-file", "a", "-lcolumn", "2", "-pcolumn", "2", "-chrcolumn", "2"});
  EXPECT_EQ(same.status, 0);
  EXPECT_EQ(same.settings.read.lcolumn, same.settings.read.pcolumn);

  // When both are given the list wins: listrun is set and listname holds the list's value.
  Outcome both =
      fix({"-file", "a", "-list", "l.txt", "-lcolumn", "1", "-pcolumn", "1", "-chrcolumn", "1"});
  EXPECT_TRUE(both.settings.listrun);
  EXPECT_EQ(both.settings.listname, "l.txt");

  // Even an empty -list value makes a list run.
  Outcome emptyList =
      fix({"-list", "", "-file", "a", "-lcolumn", "1", "-pcolumn", "1", "-chrcolumn", "1"});
  EXPECT_TRUE(emptyList.settings.listrun);

  // Collected, these words are {"-out","-file","-file","x.txt"}. The first "-file" is the value of
  // "-out", so both Filename and outname become "-file".
  Outcome valueIsSwitch =
      fix({"-out", "-file", "x.txt", "-lcolumn", "1", "-pcolumn", "1", "-chrcolumn", "1"});
  EXPECT_EQ(valueIsSwitch.settings.Filename, "-file");
  EXPECT_EQ(valueIsSwitch.settings.outname, "-file");
}

// Every yes/no switch: yes and no in any letter case, anything else refused
// after the other checks.
TEST(RunSettings, YesNoSwitchesTakeYesOrNoInAnyCase) {
  // Each row pairs a switch name with a reader for the Settings field it sets. The size check and
  // the name check below keep this table in step with kYesNoSwitches, in the same order.
  const struct {
    const char* name;
    bool (*on)(const Settings&);
  } switches[] = {
      {"-log10p", [](const Settings& s) { return s.read.log10p; }},
      {"-plot", [](const Settings& s) { return s.plot; }},
      {"-bed", [](const Settings& s) { return s.bed; }},
      {"-loci", [](const Settings& s) { return s.loci; }},
      {"-lead", [](const Settings& s) { return s.lead; }},
      {"-sort", [](const Settings& s) { return s.read.sort; }},
      {"-keep-going", [](const Settings& s) { return s.keepGoing; }},
      {"-summary", [](const Settings& s) { return s.summary; }},
      {"-qq", [](const Settings& s) { return s.qq; }},
  };
  ASSERT_EQ(std::size(switches), std::size(kYesNoSwitches));
  const struct {
    const char* value;
    int status;
    bool on;
  } values[] = {
      {"yes", 0, true}, {"YES", 0, true},   {"Yes", 0, true},   {"no", 0, false},
      {"No", 0, false}, {"nO", 0, false},   {"true", 1, false}, {"1", 1, false},
      {"on", 1, false}, {"yes ", 1, false}, {"", 1, false},     {"y", 1, false},
  };
  for (size_t k = 0; k < std::size(switches); ++k) {
    const auto& sw = switches[k];
    EXPECT_STREQ(sw.name, kYesNoSwitches[k]);
    for (const auto& v : values) {
      SCOPED_TRACE(std::string(sw.name) + " '" + v.value + "'");
      // "-out r" removes the output-name line, so out starts with the inlimit line.
      Outcome o = fix(withColumns({"-out", "r", sw.name, v.value}));
      EXPECT_EQ(o.status, v.status);
      if (v.status == 0) {
        EXPECT_EQ(sw.on(o.settings), v.on);
        EXPECT_EQ(o.warnings, "");
      } else {
        // sw.name + 1 skips the leading dash, so "-plot" is named as "plot".
        EXPECT_EQ(o.out,
                  "inlimit = 0.001\nIncorrect " + std::string(sw.name + 1) + ": give yes or no\n");
        EXPECT_EQ(o.warnings, std::string(sw.name) + " must be yes or no\n");
      }
    }
  }
  // After the other checks, and in the table's order.
  EXPECT_EQ(fix(withColumns({"-out", "r", "-plot", "1", "-threads", "0"})).out,
            "inlimit = 0.001\nIncorrect threads\n");
  // Three bad values are given, but plot is named: the yes/no checks follow the table's order, not
  // the order of the arguments.
  EXPECT_EQ(fix(withColumns({"-out", "r", "-keep-going", "1", "-bed", "2", "-plot", "3"})).out,
            "inlimit = 0.001\nIncorrect plot: give yes or no\n");
  // parseYesNo gives an optional bool. Comparing it with true or false tests the contained value,
  // and text other than yes or no has no value.
  EXPECT_TRUE(parseYesNo("yEs") == true);
  EXPECT_TRUE(parseYesNo("NO") == false);
  EXPECT_FALSE(parseYesNo("yess").has_value());
}

// Unlike the other yes/no switches, -header turns on only with lower-case yes. Any other value is
// not refused; it gives status 0 and a warning.
TEST(RunSettings, HeaderTurnsOnOnlyWithYesAndNamesANearMiss) {
  const struct {
    const char* value;
    bool header;
    std::string warnings;
  } cases[] = {
      {"yes", true, ""},
      {"no", false, ""},
      {"Yes", false, "Warning: -header Yes is not yes: no header line is skipped\n"},
      {"NO", false, "Warning: -header NO is not yes: no header line is skipped\n"},
      {"1", false, "Warning: -header 1 is not yes: no header line is skipped\n"},
  };
  // Every case succeeds, and only the warning text tells a near miss from a plain no.
  for (const auto& c : cases) {
    Outcome o = fix(withColumns({"-out", "r", "-header", c.value}));
    EXPECT_EQ(o.status, 0) << c.value;
    EXPECT_EQ(o.settings.read.header, c.header) << c.value;
    EXPECT_EQ(o.warnings, c.warnings) << c.value;
  }
  // Column names without header lines: the warning says why they are refused.
  Outcome named = fix({"-file", "a", "-out", "r", "-header", "Yes", "-lcolumn", "BP"});
  // The header warning comes first, then the column warning that mentions -header yes.
  EXPECT_EQ(named.status, 1);
  EXPECT_EQ(named.out, "Incorrect lcolumn\n");
  EXPECT_EQ(named.warnings,
            "Warning: -header Yes is not yes: no header line is skipped\n"
            "-lcolumn must be a whole number of at least 1, or a column name with -header yes or "
            "-format\n");
}

// Each refused value puts one "Incorrect" line in out and one line in warnings saying what the
// switch takes. The last case shows that a replaced value's warning stays when a later check
// fails.
TEST(RunSettings, EveryIncorrectValueNamesWhatTheSwitchTakes) {
  const std::string kColumn =
      " must be a whole number of at least 1, or a column name with -header yes or -format\n";
  const struct {
    std::vector<std::string> args;
    std::string out, warnings;
  } cases[] = {
      {{"-file", "a", "-out", "r", "-delim", ""},
       "Incorrect delim\n",
       "-delim must be tab, space, comma, semicolon, colon, bslash, slash, dash, quote, squote, "
       "whitespace or the separator text itself (not empty)\n"},
      {{"-file", "a", "-out", "r"}, "Incorrect lcolumn\n", "-lcolumn" + kColumn},
      {{"-file", "a", "-out", "r", "-lcolumn", "1", "-pcolumn", "0"},
       "Incorrect pcolumn\n",
       "-pcolumn" + kColumn},
      {{"-file", "a", "-out", "r", "-lcolumn", "1", "-pcolumn", "1", "-chrcolumn", "x"},
       "Incorrect chrcolumn\n",
       "-chrcolumn" + kColumn},
      {withColumns({"-out", "r", "-shrink", "-1"}), "Incorrect shrink\n",
       "-shrink must be a number of at least 0\n"},
      {withColumns({"-out", "r", "-dots", "0"}), "Incorrect dots\n",
       "-dots must be a whole number of at least 1\n"},
      {withColumns({"-out", "r", "-peak-limit", "-2"}), "Incorrect peak_threshold\n",
       "-peak-limit must be a number of at least 0\n"},
      {withColumns({"-out", "r", "-threads", "0"}), "inlimit = 0.001\nIncorrect threads\n",
       "-threads must be a whole number of at least 1\n"},
      {withColumns({"-out", "r", "-idcolumn", "0"}), "inlimit = 0.001\nIncorrect idcolumn\n",
       "-idcolumn" + kColumn},
      {withColumns({"-out", "r", "-format", "plink3"}), "inlimit = 0.001\nUnknown format plink3\n",
       "-format must be one of regenie, plink2, plink1, saige, bolt, fastgwa, ssf, vcf, auto\n"},
      {withColumns({"-out", "r", "-loci", "yes", "-loci-p", "0.5"}),
       "inlimit = 0.001\nIncorrect loci-p\n",
       "-loci-p must be a number above 0 and at most -inlimit (0.001)\n"},
      {withColumns({"-out", "r", "-loci", "yes", "-loci-window", "-1"}),
       "inlimit = 0.001\nIncorrect loci-window\n",
       "-loci-window must be a whole number of at least 0\n"},
      // A value that is replaced keeps its warning and stops nothing.
      {withColumns({"-out", "r", "-peak-limit", "seven", "-threads", "0"}),
       "inlimit = 0.001\nIncorrect threads\n",
       "Warning: -peak-limit seven is not a number; 0 is used\n"
       "-threads must be a whole number of at least 1\n"},
  };
  // Every case here is expected to fail with status 1.
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    Outcome o = fix(c.args);
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.out, c.out);
    EXPECT_EQ(o.warnings, c.warnings);
  }
}

// Giving both switches is not an error. The warning names the list that is used.
TEST(RunSettings, FileAndListTogetherSayWhichIsUsed) {
  Outcome both =
      fix({"-file", "a", "-list", "l.txt", "-lcolumn", "1", "-pcolumn", "1", "-chrcolumn", "1"});
  EXPECT_EQ(both.status, 0);
  EXPECT_EQ(both.warnings,
            "Warning: both -file and -list given; -list l.txt is used, -file is ignored\n");
  EXPECT_EQ(fix({"-list", "l.txt", "-lcolumn", "1", "-pcolumn", "1", "-chrcolumn", "1"}).warnings,
            "");
}

// Nothing can be written beside a device, a FIFO or a socket.
TEST(RunSettings, SideFilesNeedAResultsFileInAFolder) {
  // With -out /dev/null, plot, bed or loci set to yes is refused, even when -outdir is also given.
  // Lead alone, or plot set to no, is accepted.
  const std::string kRefused =
      "inlimit = 0.001\n"
      "Side files need a results file in a folder: give -out FILE or -outdir DIR\n";
  const struct {
    std::vector<std::string> extra;
    int status;
  } cases[] = {
      {{"-out", "/dev/null", "-plot", "yes"}, 1},
      {{"-out", "/dev/null", "-bed", "YES"}, 1},
      {{"-out", "/dev/null", "-loci", "yes"}, 1},
      {{"-out", "/dev/null", "-plot", "yes", "-outdir", "d"}, 1},
      {{"-out", "/dev/null"}, 0},
      {{"-out", "/dev/null", "-lead", "yes", "-plot", "no"}, 0},
      {{"-out", "r.tsv", "-plot", "yes"}, 0},
      {{"-outdir", "d", "-plot", "yes"}, 0},
  };
  // Only refused cases have their out text checked.
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.extra));
    Outcome o = fix(withColumns(c.extra));
    EXPECT_EQ(o.status, c.status);
    if (c.status) {
      EXPECT_EQ(o.out, kRefused);
    }
  }
  // A list run writes INPUT.out whatever -out says.
  EXPECT_EQ(fix({"-list", "l.txt", "-out", "/dev/null", "-plot", "yes", "-lcolumn", "1", "-pcolumn",
                 "1", "-chrcolumn", "1"})
                .status,
            0);
}

// Of several faults the first check in order is the one named, and a warning
// comes only from the checks run before it.
TEST(RunSettings, TheFirstFailingCheckIsTheOneNamed) {
  // kOut appears only for standard input without -out. kInlimit shows the run got past the value
  // checks.
  const std::string kInlimit = "inlimit = 0.001\n";
  const std::string kOut = "output name = input name + '.out'\n";
  const std::vector<std::string> cols{"-lcolumn", "2", "-pcolumn", "3", "-chrcolumn", "1"};
  // The valid columns are appended last, so column checks pass unless a case names a column
  // itself.
  const auto with = [&](std::vector<std::string> args) {
    args.insert(args.end(), cols.begin(), cols.end());
    return args;
  };
  // With no -file or -list, the first message stops everything and no warning is written. For
  // standard input, the missing -out is reported after the format check and before the loci
  // checks.
  const struct {
    std::vector<std::string> args;
    int status;
    std::string out, warnings;
  } cases[] = {
      {{"-delim", "", "-dots", "0", "-plot", "1"},
       1,
       "You need to specify '-file' or '-list'.\n\n",
       ""},
      {{"-file", "a", "-out", "r", "-delim", "", "-header", "Yes"},
       1,
       "Incorrect delim\n",
       "-delim must be tab, space, comma, semicolon, colon, bslash, slash, dash, quote, squote, "
       "whitespace or the separator text itself (not empty)\n"},
      // Standard input's -out comes after the values and before the loci.
      {{"-file", "-", "-lcolumn", "x"},
       1,
       kOut + "Incorrect lcolumn\n",
       "-lcolumn must be a whole number of at least 1, or a column name with -header yes or "
       "-format\n"},
      {with({"-file", "-", "-format", "plink3"}), 1, kOut + kInlimit + "Unknown format plink3\n",
       "-format must be one of regenie, plink2, plink1, saige, bolt, fastgwa, ssf, vcf, auto\n"},
      {with({"-file", "-", "-loci", "yes", "-loci-p", "0.5", "-loci-window", "-1"}), 1,
       kOut + kInlimit + "Give -out when reading standard input\n", ""},
      {with({"-file", "a", "-out", "r", "-format", "plink3", "-idcolumn", "0", "-threads", "0"}), 1,
       kInlimit + "Incorrect threads\n", "-threads must be a whole number of at least 1\n"},
      {with({"-file", "a", "-out", "r", "-format", "plink3", "-idcolumn", "0"}), 1,
       kInlimit + "Incorrect idcolumn\n",
       "-idcolumn must be a whole number of at least 1, or a column name with -header yes or "
       "-format\n"},
      // The loci, then the yes/no values, then side files, then the gene types.
      {with({"-file", "a", "-out", "r", "-loci", "yes", "-loci-p", "0.5", "-plot", "1"}), 1,
       kInlimit + "Incorrect loci-p\n",
       "-loci-p must be a number above 0 and at most -inlimit (0.001)\n"},
      {with({"-file", "a", "-out", "/dev/null", "-bed", "yes", "-plot", "1"}), 1,
       kInlimit + "Incorrect plot: give yes or no\n", "-plot must be yes or no\n"},
      {with({"-file", "a", "-out", "/dev/null", "-bed", "yes", "-genes", "g", "-gene-types", ","}),
       1, kInlimit + "Side files need a results file in a folder: give -out FILE or -outdir DIR\n",
       ""},
      {with({"-file", "a", "-out", "r", "-qq", "1", "-genes", "g", "-gene-types", ""}), 1,
       kInlimit + "Incorrect qq: give yes or no\n", "-qq must be yes or no\n"},
      {with({"-file", "a", "-out", "r", "-gene-types", "all", "-summary", "x"}), 1,
       kInlimit + "Incorrect summary: give yes or no\n", "-summary must be yes or no\n"},
      {with({"-file", "a", "-out", "r", "-genes", "g", "-gene-types", ""}), 1,
       kInlimit + "Incorrect gene-types\n",
       "-gene-types must be gene types separated by commas (none empty), or all\n"},
      // Replaced values warn in the order of the table.
      {with({"-file", "a", "-out", "r", "-inlimit", "abc", "-gene-types", "all", "-shrink", "y",
             "-header-size", "x"}),
       0, kInlimit,
       "Warning: -header-size x is not a whole number; 1 is used\n"
       "Warning: -shrink y is not a number; 0 is used\n"
       "Warning: -inlimit abc is not a number; 0.001 is used\n"
       "Warning: -gene-types is ignored without -genes\n"},
  };
  // All three outputs are compared, so a warning from a check after the failing one would fail the
  // case.
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    Outcome o = fix(c.args);
    EXPECT_EQ(o.status, c.status);
    EXPECT_EQ(o.out, c.out);
    EXPECT_EQ(o.warnings, c.warnings);
  }
}
