/*
 * Checks the input reader, AssocReader, on files written to a temporary folder: readAll opens a
 * file, calls next() until it returns false, and renders every batch into one compact string,
 * together with the warnings and the final error. The batching cases cover separators, header
 * lines, missing markers, line endings, position and p-value parsing and the inclusive limit.
 * Other tests check that strengths come from the text, that four encodings give equal batches and
 * that unsorted input warns once per kind. Missing files, missing columns and damaged zstd input
 * must end with the expected ReadError at every buffer size.
 */
#include "io/reader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "base/numtext.h"
#include "support/run_binary.h"

namespace {

// Everything one read produces; calls makes a whole run comparable with a single string.
struct ReadResult {
  bool opened = false;
  bool header = false;  // header lines were skipped
  ReadError error = ReadError::None;
  std::string calls;  // "label=pos@p,pos@p;label=..." one entry per batch, p = 10^-strength
  std::string err;
  std::vector<double> strengths;
};

ReadResult readAll(const ReadSettings& s, const std::string& path) {
  ReadResult r;
  std::ostringstream warnings;
  AssocReader reader(s, warnings);
  // headerSkipped is read right after open, so header lines are taken during open. error is read
  // only after next has returned false.
  r.opened = reader.open(path);
  r.header = reader.headerSkipped();
  ChromBatch b;
  while (reader.next(b)) {
    // Each batch must carry one strength per position and must never be empty.
    EXPECT_EQ(b.Lvec.size(), b.Svec.size());
    EXPECT_FALSE(b.empty());
    if (!r.calls.empty()) r.calls += ';';
    r.calls += b.label + "=";
    for (size_t i = 0; i < b.size(); ++i) {
      if (i) r.calls += ',';
      // A strength is -log10(p), so 10 to the power of minus the strength gives p back: 0.0001 has
      // strength 4 and prints as 0.0001 again.
      r.calls += std::to_string(b.Lvec[i]) + "@" + formatReal(std::pow(10.0, -b.Svec[i]));
      r.strengths.push_back(b.Svec[i]);
    }
  }
  r.error = reader.error();
  r.err = warnings.str();
  return r;
}

// Chromosome, position and p-value in columns 1, 2 and 3; columns count from 1.
ReadSettings columns123() {
  ReadSettings s;
  s.chrcolumn = 1;
  s.lcolumn = 2;
  s.pcolumn = 3;
  return s;
}

ReadResult readText(const std::string& text, const ReadSettings& s = columns123()) {
  TempDir dir;
  writeFile(dir.file("in.txt"), text);
  ReadResult r = readAll(s, dir.file("in.txt"));
  // Warnings name the file: keep only what follows its name.
  const std::string name = dir.file("in.txt");
  for (size_t at; (at = r.err.find(name)) != std::string::npos;)
    r.err.replace(at, name.size(), "in");
  return r;
}

}  // namespace

TEST(ChromosomeBatching, RowsToBatches) {
  // Rows that are not kept still change the label: rows labelled 2 above the limit give no batch,
  // because batches are never empty, yet they separate 1 from 3. With separator " ", two blanks
  // make an empty field, so that row is refused. With "::", ":::" and "::::" leave stray or empty
  // fields. 5.1e2 is a whole position, 510, while 12.5, -7 and 3000000000 are refused.
  const struct {
    const char* name;
    std::string text;
    std::function<void(ReadSettings&)> tweak;
    std::string calls;
    bool header;
    std::string warning = "";  // expected in standard error; nothing when empty
  } cases[] = {
      {"labels 1,1,2,2,1 give three batches",
       "1\t10\t0.0001\n1\t20\t0.0002\n2\t30\t1e-05\n2\t40\t0.001\n1\t50\t0.0003\n", nullptr,
       "1=10@0.0001,20@0.0002;2=30@1e-05,40@0.001;1=50@0.0003", false,
       "line 5: chromosome 1 appears again"},
      {"label change on a row above the limit",
       "1\t10\t0.0001\n2\t20\t0.5\n2\t30\t0.6\n3\t40\t0.0005\n", nullptr, "1=10@0.0001;3=40@0.0005",
       false},
      {"empty lines change nothing", "\n1\t10\t0.0001\n\n1\t20\t0.0002\n\n\n", nullptr,
       "1=10@0.0001,20@0.0002", false},
      {"NA label is a label", "NA\t10\t0.0001\nNA\t20\t0.0002\n1\t30\t0.0003\n", nullptr,
       "NA=10@0.0001,20@0.0002;1=30@0.0003", false},
      {"missing p-value or position: not counted",
       "1\t10\t0.0001\n2\t20\tNA\n2\tNA\t0.0001\n1\t30\t0.0003\n", nullptr, "1=10@0.0001,30@0.0003",
       false},
      {"own missing marker", "1\t10\t-\n2\t20\t0.0002\n",
       [](ReadSettings& s) { s.missing = {"-"}; }, "2=20@0.0002", false},
      {"blank separator, two blanks", "1  10 0.0001\n1 20 0.0002\n",
       [](ReadSettings& s) { s.separator = " "; }, "1=20@0.0002", false},
      {"two header lines", "CHR\tBP\tP\n#\t0\t0\n1\t10\t0.0001\n",
       [](ReadSettings& s) {
         // header_size counts the lines skipped, so the "#" line is never parsed as a row.
         s.header = true;
         s.header_size = 2;
       },
       "1=10@0.0001", true},
      {"header longer than the input", "CHR\tBP\tP\n",
       [](ReadSettings& s) {
         // More header lines than the file has: headerSkipped is still true, and there are no
         // batches and no error.
         s.header = true;
         s.header_size = 3;
       },
       "", true},
      {"empty input with header on", "", [](ReadSettings& s) { s.header = true; }, "", false},
      {"no final line feed", "1\t10\t0.0001\n1\t20\t0.0002", nullptr, "1=10@0.0001,20@0.0002",
       false},
      {"carriage returns", "1\t10\t0.0001\r\n2\t20\t0.0002\r\n", nullptr, "1=10@0.0001;2=20@0.0002",
       false},
      {"only whole positions are kept",
       "1\t12.5\t0.0001\n1\tx\t0.0001\n1\t-7\t0.0001\n1\t3000000000\t1e-4\n1\t5.1e2\t1e-4\n",
       nullptr, "1=510@0.0001", false},
      {"several-character separator", "1::10::0.0001\n1:::20::0.0002\n1::::30::0.0003\n",
       [](ReadSettings& s) { s.separator = "::"; }, "1=10@0.0001", false},
      {"rows with too few fields are not counted", "1\t10\t0.0001\n2\t20\n1\t30\t0.0002\n3\n",
       nullptr, "1=10@0.0001,30@0.0002", false},
      {"columns in any order, one column twice", "0.0001,5,chrX\n0.5,6,chrX\n",
       [](ReadSettings& s) {
         // Position and p-value both come from column 2, so "5" is position 5 and p = 5, kept only
         // because inlimit is raised to 5; the row reading 6 is above it.
         s.separator = ",";
         s.chrcolumn = 3;
         s.lcolumn = 2;
         s.pcolumn = 2;
         s.inlimit = 5;
       },
       "chrX=5@5", false},
      {"inlimit is inclusive, NaN and negative p-values never kept",
       "1\t10\t0.05\n1\t20\t0.050000001\n1\t30\tnan\n1\t40\t-1\n",
       [](ReadSettings& s) { s.inlimit = 0.05; }, "1=10@0.05", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ReadSettings s = columns123();
    // Without a tweak, columns123 is used unchanged.
    if (c.tweak) c.tweak(s);
    const ReadResult r = readText(c.text, s);
    EXPECT_TRUE(r.opened);
    EXPECT_EQ(r.error, ReadError::None);
    EXPECT_EQ(r.calls, c.calls);
    EXPECT_EQ(r.header, c.header);
    // An empty expected warning demands nothing at all on the warning stream; otherwise only a
    // substring must appear.
    if (c.warning.empty()) {
      EXPECT_EQ(r.err, "");
    } else {
      EXPECT_NE(r.err.find(c.warning), std::string::npos) << r.err;
    }
  }
}

TEST(ChromosomeBatching, StrengthsFollowTheText) {
  const ReadResult r = readText(
      "1\t1\t1e-400\n1\t2\t2.5e-350\n1\t3\t0\n1\t4\t0e5\n1\t5\t1e-5\n"
      "1\t6\tna\n1\t7\t1.198e-323\n1\t8\t-0.5\n1\t9\t1e400\n");
  const std::vector<double>& strength = r.strengths;
  // Only four of nine rows are kept: 1e-400, 2.5e-350, 1e-5 and 1.198e-323. The others are
  // refused: 0 and 0e5 are not positive, na is not a number, -0.5 is negative and 1e400 is above
  // the limit.
  ASSERT_EQ(strength.size(), 4u);
  // 1e-400 underflows a double, yet it gives exactly 400, so the strength is taken from the
  // decimal text.
  EXPECT_EQ(strength[0], 400.0);
  // 350 - log10(2.5) = 350 - 0.39794 = 349.602 after formatting.
  EXPECT_EQ(formatReal(strength[1]), "349.602");
  // For an ordinary value the result equals the library's -log10 of the parsed double.
  EXPECT_EQ(strength[2], -std::log10(1e-5));
  // 323 - log10(1.198) = 323 - 0.0785, which prints as 322.922.
  EXPECT_EQ(formatReal(strength[3]), "322.922");  // from the text, not from the subnormal
}

TEST(ChromosomeBatching, EncodingsGiveTheSameBatches) {
  const std::u16string text =
      u"chr\u00C4\t10\t0.0001\r\nchr\u00C4\t20\t0.0002\r\n\U0001F600\t30\t1e-5\r\n";
  std::string utf8 =
      "chr\xC3\x84\t10\t0.0001\r\nchr\xC3\x84\t20\t0.0002\r\n\xF0\x9F\x98\x80\t30\t1e-5\r\n";
  // Starts with the byte order mark for the chosen order, then writes each 16-bit code unit low
  // byte first when le is set. Characters outside the basic plane are already two code units in a
  // u16string.
  auto utf16 = [&](bool le) {
    std::string out = le ? "\xFF\xFE" : "\xFE\xFF";
    for (char16_t u : text) {
      const char lo = static_cast<char>(u & 0xFF), hi = static_cast<char>(u >> 8);
      out += le ? std::string{lo, hi} : std::string{hi, lo};
    }
    return out;
  };
  // Labels come back as UTF-8 whatever the input encoding, with no carriage return left in them.
  const std::string want = "chr\xC3\x84=10@0.0001,20@0.0002;\xF0\x9F\x98\x80=30@1e-05";
  // Plain UTF-8, UTF-8 with a byte order mark, and UTF-16 in both byte orders.
  for (const std::string& bytes : {utf8, "\xEF\xBB\xBF" + utf8, utf16(true), utf16(false)})
    EXPECT_EQ(readText(bytes).calls, want);
}

TEST(ChromosomeBatching, UnsortedInputWarnsOncePerKind) {
  const ReadResult r = readText(
      "1\t10\t0.0001\n1\t5\t0.0001\n1\t4\t0.0001\n2\t10\t0.5\n"
      "1\t20\t0.5\n2\t30\t0.0001\n");
  EXPECT_EQ(r.calls, "1=10@0.0001,5@0.0001,4@0.0001;2=30@0.0001");
  EXPECT_EQ(r.err,
            "Warning: in line 2: positions decrease within chromosome 1; the input is not sorted "
            "by position (-sort yes orders it)\n"
            "Warning: in line 5: chromosome 1 appears again after other chromosomes; the input "
            "is not sorted by chromosome (-sort yes orders it)\n");
}

TEST(ReaderErrors, MissingInputAndColumn) {
  TempDir dir;
  ReadSettings s = columns123();
  const ReadResult missing = readAll(s, dir.file("none.txt"));
  EXPECT_FALSE(missing.opened);
  EXPECT_EQ(missing.error, ReadError::NotFound);
  // A path that names a folder counts as not found.
  EXPECT_EQ(readAll(s, dir.path).error, ReadError::NotFound);  // a folder is no input

  s.header = true;
  s.pname = "P";
  // The header holds "p" and pname is "P", so the name lookup ignores case.
  const ReadResult found = readText("CHR\tBP\tp\n1\t10\t0.0001\n", s);
  EXPECT_EQ(found.calls, "1=10@0.0001");
  s.pname = "PVAL";
  const ReadResult absent = readText("CHR\tBP\tp\n1\t10\t0.0001\n", s);
  // An absent name makes open fail after the header lines were already skipped.
  EXPECT_FALSE(absent.opened);
  EXPECT_TRUE(absent.header);
  EXPECT_EQ(absent.error, ReadError::ColumnNotFound);
}

// A damaged zstd input ends the same way however far the reading had gone
// ahead and however large the decoded buffers: a frame whose checksum is
// wrong gives none of its rows; a damaged later frame leaves the header line
// before it, so that a missing column is reported as such; the rows before
// the damage are the same at every buffer size.
TEST(ReaderErrors, DamagedInputEndsTheSameWhateverTheBuffers) {
  const std::string fixtures = std::string(PEAKLOOM_SOURCE_DIR) + "/tests/fixtures/source/";
  TempDir dir;
  const auto flipped = [&](const char* form, double where) {
    std::string bytes = readFile(fixtures + form);
    // at is the byte at fraction where of the file, capped at the last byte, so 1.0 picks the
    // final byte; that byte then gets some of its bits flipped.
    const size_t at = std::min(bytes.size() - 1, static_cast<size_t>(bytes.size() * where));
    bytes[at] = static_cast<char>(bytes[at] ^ 0x21);
    return bytes;
  };
  const struct {
    std::string bytes;
    ReadError absent;  // with a column name that is not in the header
  } cases[] = {{flipped("sim.tsv.zst", 1.0), ReadError::CannotRead},
               {flipped("sim_multi.tsv.zst", 0.75), ReadError::ColumnNotFound}};
  for (const auto& c : cases) {
    writeFile(dir.file("in"), c.bytes);
    for (const char* pname : {"ABSENT", "P"}) {
      ReadSettings s;
      s.header = true;
      s.chrcolumn = 1;
      s.lcolumn = 2;
      s.pname = pname;
      // A limit of 1.0 keeps every usable p-value up to 1.
      s.inlimit = 1.0;
      const ReadResult first = readAll(s, dir.file("in"));
      // With "P" the column exists, so both inputs end in CannotRead. With "ABSENT", the damage in
      // the first input comes before the header, while the second input still yields its header
      // and reports the column.
      EXPECT_EQ(first.error, std::string(pname) == "P" ? ReadError::CannotRead : c.absent);
      // Nine pairs of read-block and decoded-buffer sizes, down to one decoded byte, must
      // reproduce the error and the rows of the default read.
      for (size_t block : {size_t{64}, size_t{1000}, ReadSettings{}.blockBytes}) {
        for (size_t decoded : {size_t{1}, size_t{100}, ReadSettings{}.decodedBytes}) {
          s.blockBytes = block;
          s.decodedBytes = decoded;
          const ReadResult r = readAll(s, dir.file("in"));
          EXPECT_EQ(r.error, first.error) << pname << " " << block << " " << decoded;
          EXPECT_EQ(r.calls, first.calls) << pname << " " << block << " " << decoded;
        }
      }
    }
  }
}
