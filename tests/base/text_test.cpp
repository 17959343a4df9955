#include "base/text.h"

#include <gtest/gtest.h>

// Names and words matched ignoring case fold the ASCII letters alone: no
// other byte is taken for another, neither the punctuation 32 apart from a
// letter's code nor the bytes of a UTF-8 letter (É and é differ by 32 in
// their last byte).
TEST(LetterCase, AsciiLettersAlone) {
  const struct {
    const char* a;
    const char* b;
    bool same;
  } cases[] = {
      {"yes", "YES", true},
      {"P_Value", "p_VALUE", true},
      {"chrX", "CHRx", true},
      {"", "", true},
      {"yes", "yes ", false},
      {"@", "`", false},
      {"[", "{", false},
      {"^", "~", false},
      {"_", "\x7F", false},
      {"P\xC3\x89", "p\xC3\xA9", false},  // PÉ, pé
      {"p\xC3\xA9", "P\xC3\xA9", true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(sameIgnoringCase(c.a, c.b), c.same) << c.a << " / " << c.b;
    EXPECT_EQ(sameIgnoringCase(c.b, c.a), c.same) << c.b << " / " << c.a;
  }
  EXPECT_TRUE(startsWithIgnoringCase("ChR1", "chr"));
  EXPECT_TRUE(startsWithIgnoringCase("chr", "CHR"));
  EXPECT_FALSE(startsWithIgnoringCase("ch", "chr"));
  EXPECT_FALSE(startsWithIgnoringCase("\xC3\x83hr1", "chr"));
}
