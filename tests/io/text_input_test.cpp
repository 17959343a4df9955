#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "base/numtext.h"
#include "io/line_reader.h"
#include "io/pvalue.h"
#include "io/row_fields.h"
#include "io/source.h"
#include "support/run_binary.h"

namespace {

// Reads every line with the given block size into owned strings, then checks that the reader did
// not fail and that its line count equals the number of lines returned; if the open fails it
// returns an empty list after recording the failure.
std::vector<std::string> readLines(const std::string& path, size_t block) {
  ByteSourcePtr src = openSource(path);
  EXPECT_TRUE(src);
  std::vector<std::string> lines;
  if (!src) return lines;
  LineReader reader(*src, block);
  std::string_view line;
  while (reader.next(line)) lines.emplace_back(line);
  EXPECT_FALSE(reader.failed());
  EXPECT_EQ(reader.lineNumber(), static_cast<int64_t>(lines.size()));
  return lines;
}

// Writes the byte-order mark and then each 16-bit unit in the chosen byte order, so u"a"
// little-endian becomes the mark followed by "a\0"; characters beyond 16 bits are already
// surrogate pairs in the u16string.
std::string utf16(const std::u16string& text, bool littleEndian) {
  std::string out = littleEndian ? "\xFF\xFE" : "\xFE\xFF";
  for (char16_t u : text) {
    const char lo = static_cast<char>(u & 0xFF), hi = static_cast<char>(u >> 8);
    out += littleEndian ? std::string{lo, hi} : std::string{hi, lo};
  }
  return out;
}

using Lines = std::vector<std::string>;

}  // namespace

TEST(LineReading, LineEndsAndByteOrderMarks) {
  const std::string longLine(300, 'x');
  // A last line without a newline still counts, while a final newline adds no empty line:
  // "\n\na\n\n" gives "", "", "a", "".
  const struct {
    std::string bytes;
    Lines lines;
  } cases[] = {
      {"", {}},
      {"\n", {""}},
      {"a\nb\n", {"a", "b"}},
      {"a\nb", {"a", "b"}},
      {"a\r\nb\r\n", {"a", "b"}},
      {"a\r\r\nb", {"a\r", "b"}},  // only one carriage return belongs to the line end
      {"a\rb\n", {"a\rb"}},
      {"\n\na\n\n", {"", "", "a", ""}},
      {"\xEF\xBB\xBF"
       "1\t2\n",
       {"1\t2"}},
      {"\xEF\xBB\xBF", {}},
      {"\xEF\xBB", {"\xEF\xBB"}},                                  // too short to be a mark
      {"caf\xC3\xA9\n\xE9t\xE9\n", {"caf\xC3\xA9", "\xE9t\xE9"}},  // bytes pass through
      {longLine + "\n" + longLine, {longLine, longLine}},
      {utf16(u"a\tb\r\nc", true), {"a\tb", "c"}},
      {utf16(u"a\tb\r\nc", false), {"a\tb", "c"}},
      {utf16(u"chr\u00C4\n\u20AC\U0001F600\n", true),
       {"chr\xC3\x84", "\xE2\x82\xAC\xF0\x9F\x98\x80"}},
      {utf16(u"chr\u00C4\n\u20AC\U0001F600\n", false),
       {"chr\xC3\x84", "\xE2\x82\xAC\xF0\x9F\x98\x80"}},
      {utf16(u"", true), {}},
      {utf16(u"x\xD800y", true), {"x\xEF\xBF\xBDy"}},  // unpaired surrogate
      {utf16(u"x", true) + "z", {"x\xEF\xBF\xBD"}},    // odd final byte
  };
  TempDir dir;
  const std::string path = dir.file("lines.txt");
  for (const auto& c : cases) {
    writeFile(path, c.bytes);
    // Small blocks put line ends, marks and surrogate pairs across reads.
    for (size_t block : {64, 67, 4096}) EXPECT_EQ(readLines(path, block), c.lines) << c.bytes;
  }
}

// A missing path gives no source; a directory may or may not open, and when it does, the first
// read must end with failed() set.
TEST(LineReading, MissingFileAndReadError) {
  EXPECT_FALSE(openSource("/nonexistent/peakloom/input.txt"));
  TempDir dir;
  ByteSourcePtr src = openSource(dir.path);  // a directory opens but cannot be read
  if (src) {
    LineReader reader(*src);
    std::string_view line;
    EXPECT_FALSE(reader.next(line));
    EXPECT_TRUE(reader.failed());
  }
}

TEST(RowSplitting, FieldsAtEverySeparator) {
  // Columns are 1-based and listed as position, p-value, label. With separator " ", "1  100 0.5"
  // splits into "1", "", "100", "0.5", so column 2 is empty; with "::", "a::b:::c" gives "a", "b",
  // ":c"; an empty separator leaves the whole line as column 1, so asking for column 2 fails.
  const struct {
    std::string line, sep;
    RowColumns cols;  // position, p-value, label
    bool ok;
    std::string position, pvalue, label;
  } cases[] = {
      {"1\t100\t0.5", "\t", {2, 3, 1}, true, "100", "0.5", "1"},
      {"1\t100\t0.5\textra\tmore", "\t", {2, 3, 1}, true, "100", "0.5", "1"},
      {"1\t100", "\t", {2, 3, 1}, false, "", "", ""},
      {"1\t100\t", "\t", {2, 3, 1}, true, "100", "", "1"},
      {"\t1\t100", "\t", {3, 2, 1}, true, "100", "1", ""},
      {"1  100 0.5", " ", {2, 3, 1}, true, "", "100", "1"},  // two blanks: an empty field
      {"1  100 0.5", " ", {3, 4, 1}, true, "100", "0.5", "1"},
      {"a::b:::c", "::", {2, 3, 1}, true, "b", ":c", "a"},
      {"a,.b,.,.c", ",.", {2, 3, 4}, true, "b", "", "c"},
      {"x5", "x", {2, 2, 1}, true, "5", "5", ""},
      {"7\t8", "\t", {1, 1, 1}, true, "7", "7", "7"},
      {"7\t8", "", {1, 1, 1}, true, "7\t8", "7\t8", "7\t8"},
      {"7\t8", "", {2, 1, 1}, false, "", "", ""},
  };
  for (const auto& c : cases) {
    RowSplitter split(c.sep, c.cols);
    RowFields f;
    // The second argument marks the end of the readable bytes, here exactly the end of the line.
    ASSERT_EQ(split.locate(c.line, c.line.data() + c.line.size(), f), c.ok) << c.line;
    if (!c.ok) continue;
    EXPECT_EQ(f.position, c.position) << c.line;
    EXPECT_EQ(f.pvalue, c.pvalue) << c.line;
    EXPECT_EQ(f.label, c.label) << c.line;
  }
}

namespace {

// A row of maxFields fields at most, each of up to maxLength - 1 letters
// (some empty), joined by tabs; three columns drawn among the first
// maxFields, and whether the row has all of them.
struct RandomRow {
  std::vector<std::string> fields;
  std::string line;
  RowColumns cols;
  bool ok = false;
};

// Field i repeats the letter 'a' + i % 26 up to maxLength - 1 times, so the fields differ visibly;
// columns are drawn independently and may repeat or lie beyond the row.
RandomRow randomRow(std::mt19937& rng, int maxFields, int maxLength) {
  RandomRow r;
  r.fields.resize(1 + rng() % maxFields);
  for (size_t i = 0; i < r.fields.size(); ++i) {
    r.fields[i] = std::string(rng() % maxLength, static_cast<char>('a' + i % 26));
    if (i) r.line += '\t';
    r.line += r.fields[i];
  }
  const auto column = [&] { return static_cast<int32_t>(1 + rng() % maxFields); };
  r.cols = RowColumns{column(), column(), column()};
  // The row is usable only if the largest requested column falls within its field count.
  r.ok = static_cast<size_t>(std::max({r.cols.lcolumn, r.cols.pcolumn, r.cols.chrcolumn})) <=
         r.fields.size();
  return r;
}

void expectFields(const RandomRow& r, const RowFields& f) {
  EXPECT_EQ(f.position, r.fields[r.cols.lcolumn - 1]) << r.line;
  EXPECT_EQ(f.pvalue, r.fields[r.cols.pcolumn - 1]) << r.line;
  EXPECT_EQ(f.label, r.fields[r.cols.chrcolumn - 1]) << r.line;
}

}  // namespace

// Long rows cross the 64-byte steps of the scanner; with bytes readable after
// the row (as in the reader's buffer) the result must not change.
TEST(RowSplitting, LongRowsAgainstPlainSplit) {
  // With a fixed seed, 400 rows of up to 40 fields each, so many rows run past 64 bytes.
  std::mt19937 rng(7);
  for (int trial = 0; trial < 400; ++trial) {
    const RandomRow r = randomRow(rng, 40, 12);
    // The padding is all tabs, which are separators, so any read past the row would find extra
    // fields and change the result.
    const std::string padded = r.line + std::string(64, '\t');
    RowSplitter split("\t", r.cols);
    for (bool pad : {false, true}) {
      const std::string& bytes = pad ? padded : r.line;
      // The view always ends where the row ends; only the end pointer differs between the two
      // passes.
      const std::string_view view(bytes.data(), r.line.size());
      RowFields f;
      ASSERT_EQ(split.locate(view, bytes.data() + bytes.size(), f), r.ok) << r.line;
      if (r.ok) expectFields(r, f);
    }
  }
}

// Fixed edge cases cover signs, blanks, exponent overflow and underflow, missing digits, hex, a
// comma and values near the limits of double precision.
TEST(PValueText, FastPathMatchesGeneralConversion) {
  std::vector<std::string> texts = {"0.5609",
                                    "0.001",
                                    "0.0010",
                                    "1e-3",
                                    "1E-3",
                                    "6.437e-05",
                                    "1",
                                    "0",
                                    "0.0",
                                    "0e5",
                                    ".5",
                                    "5.",
                                    "123456789012345",
                                    "1234567890123456",
                                    "0.1234567890123456",
                                    "9e22",
                                    "9e23",
                                    "1e-22",
                                    "1e-23",
                                    "1.5e+10",
                                    "1e",
                                    "1e-",
                                    "1e-1000",
                                    "1e400",
                                    "+0.5",
                                    "-0.5",
                                    " 0.5",
                                    "0.5 ",
                                    "na",
                                    "NA",
                                    "nan",
                                    "inf",
                                    "-inf",
                                    "0x1p3",
                                    "1,5",
                                    "",
                                    ".",
                                    "0.000123",
                                    "3.0000000000000004",
                                    "0.30000000000000004",
                                    "9007199254740993",
                                    "2.2250738585072014e-308"};
  std::mt19937_64 rng(11);
  for (int i = 0; i < 20000; ++i) {
    // Up to 15 digits with a point put anywhere, ends included (".123", "123."), and in half the
    // cases an exponent from -40 to 19.
    std::string t = std::to_string(rng() % 1000000000000000ULL);
    const size_t point = rng() % (t.size() + 1);
    t.insert(point, ".");
    if (rng() % 2) t += "e" + std::to_string(static_cast<int>(rng() % 60) - 40);
    texts.push_back(t);
  }
  for (const auto& t : texts) {
    const double fast = readPValue(t), general = toDouble(t);
    // NaN never equals itself, so NaN results are matched by kind; every other result must match
    // bit for bit, which also tells signed zeros apart.
    if (std::isnan(general)) {
      EXPECT_TRUE(std::isnan(fast)) << t;
    } else {
      EXPECT_EQ(std::memcmp(&fast, &general, sizeof fast), 0) << t << " " << fast << " " << general;
    }
  }
}

// Texts whose value is positive but smaller than any normal double must give their strength,
// -log10 of the value; zero, negatives, overflow, normal values and malformed text give false.
TEST(PValueText, StrengthBelowTheDoubleRange) {
  const struct {
    const char* text;
    bool below;
    double strength;
  } cases[] = {
      {"1e-400", true, 400.0},
      {"1E-400", true, 400.0},
      {"+1e-400", true, 400.0},
      {" 1e-400 ", true, 400.0},
      {"2.5e-350", true, 350.0 - std::log10(2.5)},
      {"25e-351", true, 350.0 - std::log10(2.5)},
      {"0.00025e-346", true, 350.0 - std::log10(2.5)},
      {"1.e-400", true, 400.0},
      {"1e-99999999999999", true, 1e9},                 // the exponent saturates
      {"1.198e-323", true, 323.0 - std::log10(1.198)},  // a subnormal: few bits left
      {"0", false, 0},
      {"0.0", false, 0},
      {"0e5", false, 0},
      {"0e-400", false, 0},
      {"-1e-400", false, 0},
      {"1e400", false, 0},
      {"0.5", false, 0},
      {"1e-300", false, 0},
      // Normal doubles, however small, are not below the range.
      {"9e-301", false, 0},
      {"01e-301", false, 0},
      {"1e-307", false, 0},
      {"2.2250738585072014e-308", false, 0},  // the smallest normal double
      {"2.2250738585072012e-308", false, 0},  // rounds up to it
      {"2.225073858507201e-308", true, 308.0 - std::log10(2.225073858507201)},  // subnormal
      {"na", false, 0},
      {"1e-400x", false, 0},
      {"1e", false, 0},
      {".e-400", false, 0},
      {"1e-4e00", false, 0},
      {"", false, 0},
  };
  for (const auto& c : cases) {
    double s = -1;
    EXPECT_EQ(strengthBelowRange(c.text, s), c.below) << c.text;
    if (c.below) {
      // Relative tolerance, since strengths reach 1e9 for the saturated exponent.
      EXPECT_NEAR(s, c.strength, 1e-12 * c.strength) << c.text;
    }
  }
  double s = 0;
  ASSERT_TRUE(strengthBelowRange("2.5e-350", s));
  // 2.5e-350 gives 350 - log10(2.5) = 349.60206..., which formatReal shows as "349.602".
  EXPECT_EQ(formatReal(s), "349.602");
  ASSERT_TRUE(strengthBelowRange("1e-400", s));
  EXPECT_EQ(s, 400.0);
}

// The screen may only turn away values that really lie above the limit.
TEST(PValueText, ScreenNeverDropsAKeptValue) {
  std::vector<std::string> texts = {"0.5609",
                                    "0.001",
                                    "0.0010",
                                    "0.00100001",
                                    "0.0011",
                                    "0.01",
                                    "0.0999",
                                    "0.1",
                                    "1",
                                    "12",
                                    "1.5",
                                    "5.",
                                    "0",
                                    "0.",
                                    "0.0",
                                    "0.000",
                                    ".5",
                                    "00.5",
                                    "0.5.1",
                                    "0.5e-9",
                                    "5e-9",
                                    "1E-9",
                                    "-0.5",
                                    "+0.5",
                                    " 0.5",
                                    "0.5 ",
                                    "0x5",
                                    "nan",
                                    "inf",
                                    "0.1234567890123",
                                    "10.5e-20",
                                    "0.09999999999999999",
                                    "0.1000000000000000055511151231257827"};
  std::mt19937 rng(5);
  // Seven zeros weight the draws toward small values; the dots, signs, blank and x produce
  // malformed texts as well.
  const char alphabet[] = "0000000123456789..e-+ x";
  for (int i = 0; i < 20000; ++i) {
    std::string t;
    for (size_t len = 1 + rng() % 10; t.size() < len;) t += alphabet[rng() % (sizeof alphabet - 1)];
    texts.push_back(t);
  }
  // Only one direction is tested: whenever the screen reports a value above the limit, the full
  // conversion must agree; the screen may decline any value.
  for (double inlimit : {0.001, 0.05, 0.1, 1e-8, 0.5, 1.0, 2.0, 0.011}) {
    PValueScreen screen(inlimit);
    for (const auto& t : texts) {
      // The bytes after the field are a separator, a digit or an exponent letter, and none of them
      // may change the answer.
      for (char after : {'\t', '5', 'e'}) {  // what follows the field must not matter
        const std::string buf = t + std::string(16, after);
        const bool above =
            screen.surelyAbove(std::string_view(buf.data(), t.size()), buf.data() + buf.size());
        if (above) {
          EXPECT_GT(readPValue(t), inlimit) << t << " limit " << inlimit;
        }
      }
    }
    // Typical values are screened out, or the screen would be useless.
    const std::string typical = "0.5609" + std::string(16, '\t');
    // 0.5609 must be flagged exactly when the limit is below 0.1; for example, it is not flagged
    // at a limit of 0.5 even though it lies above it.
    EXPECT_EQ(
        screen.surelyAbove(std::string_view(typical.data(), 6), typical.data() + typical.size()),
        inlimit < 0.1);
  }
}

// With the strengths of rows above the limit asked for (-qq), short texts
// "0.d" .. "0.ddddd" above the limit are told from their digits, once the
// order of the rows no longer matters: each must have its own place, the
// fate the general conversion gives it, and at its place the strength that
// conversion gives; texts that only look short (a sign, another character,
// a sixth digit) must not take a short text's place.
TEST(PValueText, ShortTextsAboveTheLimitAsConverted) {
  for (const double inlimit : {0.001, 0.05, 0.5, 1e-9}) {
    // The two readers differ only in their third argument; the counted one is the one that hands
    // out short-text places.
    const PValueReader counted(inlimit, false, true);
    const PValueReader plain(inlimit, false, false);
    std::string buf;
    // Places run through all texts in order of length: "0.0" to "0.9" take 0 to 9, "0.00" to
    // "0.99" take 10 to 109, and so on to 111109 for "0.99999".
    int32_t place = 0;
    for (int digits = 1; digits <= 5; ++digits) {
      int tens = 1;
      for (int k = 0; k < digits; ++k) tens *= 10;
      for (int v = 0; v < tens; ++v, ++place) {
        char text[16];
        // The * width pads v with zeros to the digit count, so 3 digits and v = 7 give "0.007".
        std::snprintf(text, sizeof text, "0.%0*d", digits, v);
        const std::string_view t(text);
        // Padded, as the reader's buffers are, and unpadded at a buffer's end.
        for (const bool padded : {true, false}) {
          buf.assign(t);
          // The padding is digits, so a reader that looked past the field would see a sixth digit.
          if (padded) buf.append(16, '7');
          const std::string_view in(buf.data(), t.size());
          const char* end = buf.data() + buf.size();
          ASSERT_EQ(PValueReader::shortTextIndex(in, end), place) << text;
          double want = -1, converted = -1, indexed = -1;
          const PValueFate fate = plain.read(in, end, want);
          const PValueFate f1 = counted.read(in, end, converted);
          int32_t shortText = -2;
          const PValueFate f2 = counted.readIndexed(in, end, indexed, shortText);
          double value = 0;
          ASSERT_TRUE(parseDouble(t, value));
          // The general parse decides whether the text lies above the limit and so which branch
          // applies.
          if (value > inlimit) {
            ASSERT_EQ(f1, PValueFate::AboveLimit) << text;
            ASSERT_EQ(f2, PValueFate::AboveLimit) << text << " " << inlimit;
            ASSERT_EQ(shortText, place) << text << " " << inlimit;
            const double atPlace = counted.shortStrength(shortText);
            EXPECT_EQ(std::memcmp(&atPlace, &converted, sizeof atPlace), 0) << text;
            // The strength must be exactly -log10 of the parsed value, not just close to it.
            EXPECT_EQ(converted, -std::log10(value)) << text;
          } else {
            // Values not above the limit get no place, and both readers must give them the fate
            // and value of the plain reader.
            ASSERT_EQ(shortText, -1) << text << " " << inlimit;
            EXPECT_EQ(f1, fate) << text;
            EXPECT_EQ(f2, fate) << text;
            if (fate == PValueFate::Kept) {
              EXPECT_EQ(converted, want) << text;
              EXPECT_EQ(indexed, want) << text;
            }
          }
        }
      }
    }
  }
  // Each of these differs from a short text in one way (no digits, six digits, a leading zero, a
  // comma, a trailing character, a sign, an exponent or a leading 1), and none may get a place.
  for (const char* other : {"0.", "0.123456", "00.12", "0,123", "0.1a", "0.1/", "0.1:", "0.-1",
                            "0.1 ", "-0.12", "0.1e1", "1.234"}) {
    const std::string padded = std::string(other) + std::string(16, '5');
    EXPECT_EQ(PValueReader::shortTextIndex(std::string_view(padded.data(), std::strlen(other)),
                                           padded.data() + padded.size()),
              -1)
        << other;
  }
}
