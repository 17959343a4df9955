// Every reader of lines cuts a file alike: an input read by one thread, in
// chunks of a plain file or in BGZF members side by side, and a gene
// annotation read plain or where its decoder leaves it give the same lines,
// whatever the line ends, byte-order marks and encodings.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "io/genes_file.h"
#include "io/reader.h"
#include "support/bgzf_writer.h"
#include "support/run_binary.h"

namespace {

enum class Start { Plain, Utf8Mark, Utf16Le, Utf16Be };

std::string encoded(const std::string& text, Start start) {
  if (start == Start::Plain) return text;
  if (start == Start::Utf8Mark) return "\xEF\xBB\xBF" + text;
  const bool le = start == Start::Utf16Le;
  std::string out = le ? "\xFF\xFE" : "\xFE\xFF";
  for (char c : text) out += le ? std::string{c, '\0'} : std::string{'\0', c};
  return out;
}

// The last field of each line: the marker's name, the gene's.
struct Line {
  std::string name, end;
};

std::string assocText(const std::vector<Line>& lines) {
  std::string text;
  int pos = 100;
  for (const Line& l : lines) text += "1\t" + std::to_string(pos++) + "\t1e-5\t" + l.name + l.end;
  return text;
}

std::string bedText(const std::vector<Line>& lines) {
  std::string text;
  int pos = 100;
  for (const Line& l : lines) {
    text +=
        "chr1\t" + std::to_string(pos) + "\t" + std::to_string(pos + 50) + "\t" + l.name + l.end;
    ++pos;
  }
  return text;
}

ReadSettings assocSettings() {
  ReadSettings s;
  s.chrcolumn = 1;
  s.lcolumn = 2;
  s.pcolumn = 3;
  s.idcolumn = 4;
  s.blockBytes = 64;
  return s;
}

struct Read {
  std::vector<std::string> names;
  ReadError error = ReadError::None;
  int64_t longLine = 0;
  bool operator==(const Read&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Read& r) {
  os << "error " << static_cast<int>(r.error) << " line " << r.longLine << ":";
  for (const std::string& n : r.names) os << " [" << n << "]";
  return os;
}

Read readAssoc(const std::string& path, const ReadSettings& s) {
  std::ostringstream warnings;
  AssocReader reader(s, warnings);
  Read out;
  EXPECT_TRUE(reader.open(path)) << path;
  for (ChromBatch b; reader.next(b);) {
    // Every row's label is 1: a mark left in the first would show here.
    if (b.label != "1") out.names.push_back("label " + b.label);
    for (size_t i = 0; i < b.ids.size(); ++i) out.names.emplace_back(b.ids.at(i));
  }
  out.error = reader.error();
  out.longLine = reader.longLine();
  return out;
}

// An input as one thread reads it and as three read it in chunks of every
// size and in BGZF members of several sizes; each read must be want.
void expectEveryInputReading(const std::string& bytes, ReadSettings s, const Read& want,
                             const std::string& what) {
  TempDir dir;
  const std::string plain = dir.file("in.tsv"), packed = dir.file("in.tsv.gz");
  writeFile(plain, bytes);
  s.readThreads = 1;
  EXPECT_EQ(readAssoc(plain, s), want) << what << ": one thread";
  s.readThreads = 3;
  for (size_t chunk = 1; chunk <= bytes.size() + 1; ++chunk) {
    s.chunkBytes = chunk;
    EXPECT_EQ(readAssoc(plain, s), want) << what << ": chunks of " << chunk;
  }
  for (size_t member : {size_t{1}, size_t{2}, size_t{5}, size_t{13}, bytes.size() + 1}) {
    writeFile(packed, bgzfOf(bytes, member));
    for (size_t decoded : {size_t{1}, size_t{256} << 10}) {
      s.decodedBytes = decoded;
      EXPECT_EQ(readAssoc(packed, s), want) << what << ": members of " << member;
    }
  }
}

}  // namespace

TEST(LineRules, EveryReaderCutsLinesAlike) {
  const struct {
    const char* what;
    Start start;
    std::vector<Line> lines;
    std::vector<std::string> names;
  } cases[] = {
      {"line feeds", Start::Plain, {{"a", "\n"}, {"b", "\n"}}, {"a", "b"}},
      {"carriage returns", Start::Plain, {{"a", "\r\n"}, {"b", "\r\n"}}, {"a", "b"}},
      {"one carriage return is the line end's",
       Start::Plain,
       {{"a", "\r\r\n"}, {"b", "\n"}},
       {"a\r", "b"}},
      {"a carriage return inside", Start::Plain, {{"a\rb", "\n"}}, {"a\rb"}},
      {"no last line feed", Start::Plain, {{"a", "\r\n"}, {"b", ""}}, {"a", "b"}},
      {"the last line's own carriage return",
       Start::Plain,
       {{"a", "\r\n"}, {"b", "\r"}},
       {"a", "b\r"}},
      {"UTF-8 mark", Start::Utf8Mark, {{"a", "\r\n"}, {"b", "\n"}}, {"a", "b"}},
      {"a mark after the start is text",
       Start::Plain,
       {{"y", "\n"}, {"\xEF\xBB\xBFz", "\n"}},
       {"y", "\xEF\xBB\xBFz"}},
      {"UTF-16 little-endian", Start::Utf16Le, {{"a", "\r\n"}, {"b", "\r"}}, {"a", "b\r"}},
      {"UTF-16 big-endian", Start::Utf16Be, {{"a", "\r\r\n"}, {"b", ""}}, {"a\r", "b"}},
  };
  TempDir dir;
  for (const auto& c : cases) {
    expectEveryInputReading(encoded(assocText(c.lines), c.start), assocSettings(),
                            Read{c.names, ReadError::None, 0}, c.what);

    // The annotation: read plain through the line reader, and compressed
    // where the decoder leaves it.
    const std::string bed = encoded(bedText(c.lines), c.start);
    writeFile(dir.file("genes.bed"), bed);
    writeFile(dir.file("genes.bed.gz"), gzipMemberOf(bed));
    for (const char* file : {"genes.bed", "genes.bed.gz"}) {
      GeneTypes all;
      all.all = true;
      const GenesFile genes = readGenesFile(dir.file(file), file, all);
      EXPECT_EQ(genes.error, "") << c.what << ": " << file;
      std::vector<std::string> names;
      for (const GeneView g : genes.genes) {
        if (g.chrom != "chr1") names.push_back("chromosome " + std::string(g.chrom));
        names.emplace_back(g.name);
      }
      EXPECT_EQ(names, c.names) << c.what << ": " << file;
    }
  }
}

// The limit is on the bytes before the line feed, a carriage return counted:
// the same line is within it or over it for every way of reading an input
// (and the batch it cuts short is not handed out).
TEST(LineRules, TheLimitCountsTheCarriageReturn) {
  const std::string name(20, 'x');
  const size_t longest = assocText({{name, ""}}).size() + 1;  // with its carriage return
  const struct {
    const char* what;
    std::vector<Line> lines;
    size_t limit;
    Read want;
  } cases[] = {
      {"at the limit",
       {{"a", "\n"}, {name, "\r\n"}, {"b", "\n"}},
       longest,
       {{"a", name, "b"}, ReadError::None, 0}},
      {"over it",
       {{"a", "\n"}, {name, "\r\n"}, {"b", "\n"}},
       longest - 1,
       {{}, ReadError::LineTooLong, 2}},
      {"the last line at the limit",
       {{"a", "\n"}, {name, "\r"}},
       longest,
       {{"a", name + "\r"}, ReadError::None, 0}},
      {"the last line over it",
       {{"a", "\n"}, {name, "\r"}},
       longest - 1,
       {{}, ReadError::LineTooLong, 2}},
  };
  for (const auto& c : cases) {
    ReadSettings s = assocSettings();
    s.maxLineBytes = c.limit;
    expectEveryInputReading(assocText(c.lines), s, c.want, c.what);
  }
}
