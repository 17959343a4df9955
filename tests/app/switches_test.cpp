#include "app/switches.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "app/settings.h"

// The usage text tells every switch the same way: a yes/no switch's value as
// yes|no, and the default of every switch that has one.
TEST(SwitchTable, UsageTextNamesEveryValueAndDefaultAlike) {
  for (const Switch& sw : switchTable()) {
    SCOPED_TRACE(std::string(sw.name));
    if (sw.kind == SwitchKind::YesNo) {
      EXPECT_EQ(switchSynopsis(sw), std::string(sw.name) + " yes|no");
    }
    if (sw.defaultText) {
      EXPECT_NE(sw.usage.find("(default: "), std::string_view::npos);
    }
  }
}

namespace {

// Every setting the switches fill, as text; whether a switch was given at all
// (-delim, -missing, -log10p, -out) is left out.
std::string describe(const Settings& s) {
  std::ostringstream d;
  d << std::hexfloat;
  const ReadSettings& r = s.read;
  d << s.Filename << '|' << s.listname << '|' << s.listrun << '|' << s.outname << '|' << s.threads
    << '|' << s.keepGoing << '|' << s.outdir << '|' << s.plot << '|' << s.lead << '|' << s.bed
    << '|' << s.loci << '|' << s.qq << '|' << s.lociP << '|' << s.lociWindow << '|' << s.report
    << '|' << s.summary << '|' << s.genes << '|' << s.genesFile << '|' << s.geneTypes.text() << '|'
    << r.separator << '|' << r.whitespace << '|' << r.lcolumn << '|' << r.pcolumn << '|'
    << r.chrcolumn << '|' << r.idcolumn << '|' << r.lname << '|' << r.pname << '|' << r.chrname
    << '|' << r.idname << '|' << r.log10p << '|' << r.header << '|' << r.header_size << '|'
    << r.inlimit << '|' << r.format << '|' << r.test << '|' << r.sort << '|' << s.scan.PeakThreshold
    << '|' << s.scan.shrink << '|' << s.scan.dots << '|' << s.scan.inlimit;
  for (const std::string& m : r.missing) d << '|' << m;
  return d.str();
}

struct Fixed {
  int status;
  std::string out, warnings, settings;
};

Fixed fix(const std::vector<std::string>& Switches) {
  Settings settings;
  std::ostringstream out, warnings;
  Fixed f;
  f.status = fixSettings(Switches, settings, out, warnings);
  f.out = out.str();
  f.warnings = warnings.str();
  f.settings = describe(settings);
  return f;
}

}  // namespace

// The default the table gives is the value a switch has when it is not given:
// giving it changes no setting and no message (the loci and the genes on, for
// the switches that need them, unless the switch is one of those two).
TEST(SwitchTable, EveryDefaultIsTheValueOfASwitchNotGiven) {
  using V = std::vector<std::string>;
  const V base{"-file", "a",          "-out", "r",     "-lcolumn", "2",      "-pcolumn",
               "3",     "-chrcolumn", "1",    "-loci", "yes",      "-genes", "g.gtf"};
  size_t defaults = 0;
  for (const Switch& sw : switchTable()) {
    if (!sw.defaultText) continue;
    ++defaults;
    SCOPED_TRACE(std::string(sw.name) + " " + sw.defaultText());
    V without;
    for (size_t k = 0; k < base.size(); k += 2)
      if (base[k] != sw.name) without.insert(without.end(), {base[k], base[k + 1]});
    V given = without;
    given.insert(given.end(), {std::string(sw.name), sw.defaultText()});
    const Fixed a = fix(without), b = fix(given);
    ASSERT_EQ(a.status, 0);
    EXPECT_EQ(b.status, 0);
    EXPECT_EQ(b.out, a.out);
    EXPECT_EQ(b.warnings, a.warnings);
    EXPECT_EQ(b.settings, a.settings);
  }
  EXPECT_GE(defaults, 20u);
}

// A yes/no switch of the table takes nothing else, whichever list of checks
// it is in (but -header, which warns instead).
TEST(SwitchTable, EveryYesNoSwitchRefusesOtherValues) {
  for (const Switch& sw : switchTable()) {
    if (sw.kind != SwitchKind::YesNo || sw.anyValue) continue;
    SCOPED_TRACE(std::string(sw.name));
    const Fixed f = fix({"-file", "a", "-out", "r", "-lcolumn", "2", "-pcolumn", "3", "-chrcolumn",
                         "1", std::string(sw.name), "true"});
    EXPECT_EQ(f.status, 1);
    EXPECT_EQ(f.out, "inlimit = 0.001\nIncorrect " + std::string(sw.name.substr(1)) +
                         ": give yes or no\n");
    EXPECT_EQ(f.warnings, std::string(sw.name) + " must be yes or no\n");
  }
}
