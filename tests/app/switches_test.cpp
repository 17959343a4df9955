#include "app/switches.h"

#include <gtest/gtest.h>

#include <string>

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
