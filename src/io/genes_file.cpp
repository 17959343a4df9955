#include "io/genes_file.h"

#include <bit>
#include <cerrno>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "base/defaults.h"
#include "io/line_reader.h"
#include "io/line_rules.h"
#include "io/row_fields.h"
#include "io/source.h"
#include "io/source_sizes.h"

namespace {

// Whole numbers as positions: digits only, short enough for int64_t.
bool wholeNumber(std::string_view s, int64_t& value) {
  if (s.empty() || s.size() > 18) return false;
  int64_t v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + (c - '0');
  }
  value = v;
  return true;
}

bool wholeNumber(std::string_view s) {
  int64_t v;
  return wholeNumber(s, v);
}

// A line that starts with the word (then a blank or nothing).
bool startsWithWord(std::string_view line, std::string_view word) {
  if (line.substr(0, word.size()) != word) return false;
  return line.size() == word.size() || line[word.size()] == ' ' || line[word.size()] == '\t';
}

void splitTabs(std::string_view line, std::vector<std::string_view>& out) {
  out.clear();
  size_t start = 0;
  for (;;) {
    const size_t tab = line.find('\t', start);
    if (tab == std::string_view::npos) {
      out.push_back(line.substr(start));
      return;
    }
    out.push_back(line.substr(start, tab - start));
    start = tab + 1;
  }
}

// Fields separated by runs of blanks (spaces or tabs).
void splitSpaces(std::string_view line, std::vector<std::string_view>& out) {
  out.clear();
  size_t i = 0;
  const auto blank = [&line](size_t k) { return line[k] == ' ' || line[k] == '\t'; };
  while (i < line.size()) {
    while (i < line.size() && blank(i)) ++i;
    const size_t start = i;
    while (i < line.size() && !blank(i)) ++i;
    if (i > start) out.push_back(line.substr(start, i - start));
  }
}

std::string_view trimSpaces(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

bool keyChar(char c) { return c != ' ' && c != '\t' && c != ';' && c != '=' && c != '"'; }

// Field 9 of GTF: `key "value";` pairs.
bool looksLikeGtfAttributes(std::string_view s) {
  s = trimSpaces(s);
  size_t i = 0;
  while (i < s.size() && keyChar(s[i])) ++i;
  if (i == 0 || i >= s.size() || s[i] != ' ') return false;
  while (i < s.size() && s[i] == ' ') ++i;
  return i < s.size() && s[i] == '"' && s.find('"', i + 1) != std::string_view::npos;
}

// Field 9 of GFF3: `key=value` pairs.
bool looksLikeGff3Attributes(std::string_view s) {
  size_t i = 0;
  while (i < s.size() && keyChar(s[i])) ++i;
  return i > 0 && i < s.size() && s[i] == '=';
}

// What a gene line's GTF attributes name it: the first value of each key,
// without its quotes; a key is absent when it does not come before a value
// whose quote is not closed. Read in one pass, which ends once gene_name and
// gene_type are found (nothing later changes what is taken).
struct GtfGeneAttributes {
  std::string_view name, id, type, biotype;
  bool hasName = false, hasId = false, hasType = false, hasBiotype = false;
};

GtfGeneAttributes gtfGeneAttributes(std::string_view attrs) {
  GtfGeneAttributes a;
  const auto take = [](std::string_view v, std::string_view& value, bool& has) {
    if (!has) {
      value = v;
      has = true;
    }
  };
  size_t i = 0;
  while (i < attrs.size() && !(a.hasName && a.hasType)) {
    while (i < attrs.size() && (attrs[i] == ' ' || attrs[i] == ';')) ++i;
    const size_t keyStart = i;
    while (i < attrs.size() && attrs[i] != ' ' && attrs[i] != ';') ++i;
    const std::string_view k = attrs.substr(keyStart, i - keyStart);
    while (i < attrs.size() && attrs[i] == ' ') ++i;
    std::string_view v;
    if (i < attrs.size() && attrs[i] == '"') {
      const size_t close = attrs.find('"', i + 1);
      if (close == std::string_view::npos) break;
      v = attrs.substr(i + 1, close - i - 1);
      i = close + 1;
    } else {
      const size_t vs = i;
      while (i < attrs.size() && attrs[i] != ';') ++i;
      v = trimSpaces(attrs.substr(vs, i - vs));
    }
    if (k == "gene_name")
      take(v, a.name, a.hasName);
    else if (k == "gene_id")
      take(v, a.id, a.hasId);
    else if (k == "gene_type")
      take(v, a.type, a.hasType);
    else if (k == "gene_biotype")
      take(v, a.biotype, a.hasBiotype);
  }
  return a;
}

// The value of a GFF3 attribute, its %XX escapes decoded; false when absent.
bool gff3Attribute(std::string_view attrs, std::string_view key, std::string& value) {
  size_t i = 0;
  while (i < attrs.size()) {
    size_t end = attrs.find(';', i);
    if (end == std::string_view::npos) end = attrs.size();
    std::string_view pair = attrs.substr(i, end - i);
    i = end + 1;
    while (!pair.empty() && pair.front() == ' ') pair.remove_prefix(1);
    const size_t eq = pair.find('=');
    if (eq == std::string_view::npos || pair.substr(0, eq) != key) continue;
    const std::string_view v = pair.substr(eq + 1);
    value.clear();
    for (size_t j = 0; j < v.size(); ++j) {
      auto hex = [](char c) {
        return c >= '0' && c <= '9'   ? c - '0'
               : c >= 'a' && c <= 'f' ? c - 'a' + 10
               : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                      : -1;
      };
      if (v[j] == '%' && j + 2 < v.size() && hex(v[j + 1]) >= 0 && hex(v[j + 2]) >= 0) {
        value.push_back(static_cast<char>(hex(v[j + 1]) * 16 + hex(v[j + 2])));
        j += 2;
      } else {
        value.push_back(v[j]);
      }
    }
    return true;
  }
  return false;
}

// The feature field (third) of a line, found without splitting the rest;
// false when the line has fewer than three fields. The first two fields are
// short: a plain loop beats a library call per field on millions of lines.
bool featureField(std::string_view line, std::string_view& feature) {
  const char* p = line.data();
  const char* const end = p + line.size();
  for (int tabs = 0; tabs < 2; ++p) {
    if (p == end) return false;
    tabs += *p == '\t';
  }
  const char* f = p;
  while (p != end && *p != '\t') ++p;
  feature = std::string_view(f, static_cast<size_t>(p - f));
  return true;
}

// Compared with a length known here, so that no call is made for each of the
// millions of other lines.
template <size_t N>
bool isFeature(std::string_view f, const char (&name)[N]) {
  return f.size() == N - 1 && std::memcmp(f.data(), name, N - 1) == 0;
}

bool gff3GeneFeature(std::string_view f) {
  return isFeature(f, "gene") || isFeature(f, "ncRNA_gene") || isFeature(f, "pseudogene");
}

// Where a gene lies: its chromosome, first and last base (from 1), strand.
struct GenePlace {
  std::string_view chrom;
  int64_t start = 0, end = 0;
  char strand = '+';
};

// Fields 1, 4, 5 and 7 of a GTF or GFF3 line into gene; false when they do
// not fit.
bool readCommonFields(const std::vector<std::string_view>& f, GenePlace& gene) {
  if (f.size() != 9 || f[0].empty()) return false;
  if (!wholeNumber(f[3], gene.start) || !wholeNumber(f[4], gene.end)) return false;
  if (gene.start < 1 || gene.end < gene.start) return false;
  if (f[6] == "+" || f[6] == "-" || f[6] == ".")
    gene.strand = f[6][0];
  else if (f[6] == "?")
    gene.strand = '.';
  else
    return false;
  gene.chrom = f[0];
  return true;
}

}  // namespace

const char* geneLayoutName(GeneLayout layout) {
  switch (layout) {
    case GeneLayout::Gtf:
      return "GTF";
    case GeneLayout::Gff3:
      return "GFF3";
    case GeneLayout::Bed:
      return "BED";
    case GeneLayout::Unknown:
      break;
  }
  return "unknown";
}

bool GeneTypes::keeps(std::string_view type) const {
  if (all) return true;
  for (const std::string& n : names)
    if (n == type) return true;
  return false;
}

std::string GeneTypes::text() const {
  if (all) return "all";
  std::string s;
  for (const std::string& n : names) {
    if (!s.empty()) s += ',';
    s += n;
  }
  return s;
}

GeneTypes defaultGeneTypes() {
  GeneTypes t;
  parseGeneTypes(kDefaultGeneTypes, t);
  return t;
}

bool parseGeneTypes(std::string_view text, GeneTypes& types) {
  GeneTypes t;
  if (trimSpaces(text) == "all") {
    t.all = true;
    types = t;
    return true;
  }
  size_t start = 0;
  for (;;) {
    const size_t comma = text.find(',', start);
    const std::string_view item = trimSpaces(text.substr(
        start, comma == std::string_view::npos ? std::string_view::npos : comma - start));
    if (item.empty()) return false;
    t.names.emplace_back(item);
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  types = t;
  return true;
}

void GenesParser::line(std::string_view text) {
  if (done_) return;
  ++lines_;
  if (text.empty()) return;
  if (text[0] == '#') {
    if (out_.layout == GeneLayout::Gff3 && text.substr(0, 7) == "##FASTA") done_ = true;
    return;
  }
  if ((text[0] == 't' && startsWithWord(text, "track")) ||
      (text[0] == 'b' && startsWithWord(text, "browser")))
    return;
  if (out_.layout == GeneLayout::Unknown) {
    recognise(text);
    if (done_) return;
  }
  bool fits = true;
  switch (out_.layout) {
    case GeneLayout::Gtf:
      fits = readGtf(text);
      break;
    case GeneLayout::Gff3:
      fits = readGff3(text);
      break;
    case GeneLayout::Bed:
      fits = readBed(text);
      break;
    case GeneLayout::Unknown:
      break;
  }
  if (!fits) skip(text);
}

void GenesParser::recognise(std::string_view text) {
  splitTabs(text, fields_);
  if (fields_.size() == 9 && wholeNumber(fields_[3]) && wholeNumber(fields_[4])) {
    if (looksLikeGtfAttributes(fields_[8])) {
      out_.layout = GeneLayout::Gtf;
      return;
    }
    if (looksLikeGff3Attributes(fields_[8])) {
      out_.layout = GeneLayout::Gff3;
      return;
    }
  }
  if (fields_.size() < 3 && text.find('\t') == std::string_view::npos) {
    splitSpaces(text, fields_);
    bedOnSpaces_ = true;
  }
  if (fields_.size() >= 3 && wholeNumber(fields_[1]) && wholeNumber(fields_[2])) {
    out_.layout = GeneLayout::Bed;
    return;
  }
  unrecognised_ = done_ = true;
}

bool GenesParser::readGtf(std::string_view text) {
  std::string_view feature;
  if (!featureField(text, feature)) return false;
  if (!isFeature(feature, "gene")) return true;
  ++typed_;
  splitTabs(text, fields_);
  GenePlace gene;
  if (!readCommonFields(fields_, gene)) return false;
  const GtfGeneAttributes a = gtfGeneAttributes(fields_[8]);
  if (!a.hasName && !a.hasId) return false;
  const std::string_view name = a.hasName ? a.name : a.id;
  if (name.empty()) return false;
  const std::string_view type = a.hasType ? a.type : a.biotype;
  if (!types_.keeps(type)) return true;
  out_.genes.add(gene.chrom, gene.start, gene.end, gene.strand, name, type);
  return true;
}

bool GenesParser::readGff3(std::string_view text) {
  std::string_view feature;
  if (!featureField(text, feature)) return false;
  if (!gff3GeneFeature(feature)) return true;
  ++typed_;
  splitTabs(text, fields_);
  GenePlace gene;
  if (!readCommonFields(fields_, gene)) return false;
  const std::string_view attrs = fields_[8];
  name_.clear();
  type_.clear();
  if (!gff3Attribute(attrs, "Name", name_) && !gff3Attribute(attrs, "gene_name", name_)) {
    if (!gff3Attribute(attrs, "ID", name_)) return false;
    if (name_.compare(0, 5, "gene:") == 0) name_.erase(0, 5);
  }
  if (name_.empty()) return false;
  if (!gff3Attribute(attrs, "biotype", type_) && !gff3Attribute(attrs, "gene_type", type_))
    gff3Attribute(attrs, "gene_biotype", type_);
  if (!types_.keeps(type_)) return true;
  out_.genes.add(gene.chrom, gene.start, gene.end, gene.strand, name_, type_);
  return true;
}

bool GenesParser::readBed(std::string_view text) {
  if (bedOnSpaces_)
    splitSpaces(text, fields_);
  else
    splitTabs(text, fields_);
  if (fields_.size() < 3 || fields_.size() > 12 || fields_[0].empty()) return false;
  ++typed_;
  GenePlace gene;
  int64_t start, end;
  if (!wholeNumber(fields_[1], start) || !wholeNumber(fields_[2], end) || end < start) return false;
  gene.chrom = fields_[0];
  gene.start = start + 1;
  // An empty interval marks the place between two bases: the base after it.
  gene.end = end > start ? end : start + 1;
  gene.strand = '+';
  if (fields_.size() >= 6) {
    const std::string_view s = fields_[5];
    if (s != "+" && s != "-" && s != ".") return false;
    gene.strand = s[0];
  }
  std::string_view name = fields_.size() >= 4 ? fields_[3] : std::string_view();
  if (name.empty()) {
    name_.assign(gene.chrom);
    name_ += ':' + std::to_string(gene.start) + '-' + std::to_string(gene.end);
    name = name_;
  }
  out_.genes.add(gene.chrom, gene.start, gene.end, gene.strand, name, {});
  return true;
}

void GenesParser::skip(std::string_view text) {
  if (out_.skippedLines++ == 0) {
    out_.firstSkippedLine = lines_;
    out_.firstSkipped.assign(text.substr(0, GenesFile::kSkippedTextMax));
  }
}

GenesFile GenesParser::finish(const std::string& name) {
  GenesFile out = std::move(out_);
  out_ = GenesFile();
  if (unrecognised_ || out.layout == GeneLayout::Unknown) {
    out.error = "Cannot recognise the genes in " + name + " (expected GTF, GFF3 or BED)";
  } else if (out.genes.empty()) {
    if (out.layout == GeneLayout::Bed || types_.all || typed_ == 0)
      out.error = "No genes in " + name;
    else
      out.error = "No genes of type " + types_.text() + " in " + name + " (give -gene-types all)";
  }
  return out;
}

namespace {

enum class Fed { Whole, Failed, NeedsDecoding };

std::string longLineReason(int64_t line) {
  return "line " + std::to_string(line) + " is " + longerThanText();
}

// Why a source ended in an error: never empty, so that a failure is never
// taken for a file read whole.
std::string readReason(const ByteSource& src) {
  return src.error().empty() ? "the file cannot be read to its end" : src.error();
}

// The line ends and field tabs of an annotation's bytes, found many bytes at
// a time: with the project's 16-byte masks everywhere, with 32- or 64-byte
// ones where the processor has them (a gigabyte of lines goes through here).
struct MasksSse2 {
  // Bit i set when p[i] is a line feed, for the 64 bytes at p.
  static uint64_t lineEnds(const char* p) { return byteMask(p, 64, p + 64, '\n'); }
  // The same for tabs, in the first 32 bytes of a line of len bytes.
  static uint32_t headTabs(const char* p, size_t len, const char* readableEnd) {
    return static_cast<uint32_t>(byteMask(p, std::min<size_t>(32, len), readableEnd, '\t'));
  }
};

#if defined(__x86_64__)
struct MasksAvx2 {
  [[gnu::target("avx2")]] static uint32_t mask32(const char* p, char c) {
    const __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    return static_cast<uint32_t>(
        _mm256_movemask_epi8(_mm256_cmpeq_epi8(bytes, _mm256_set1_epi8(c))));
  }
  [[gnu::target("avx2")]] static uint64_t lineEnds(const char* p) {
    return uint64_t{mask32(p, '\n')} | uint64_t{mask32(p + 32, '\n')} << 32;
  }
  [[gnu::target("avx2")]] static uint32_t headTabs(const char* p, size_t len,
                                                   const char* readableEnd) {
    if (len < 32 || readableEnd - p < 32) return MasksSse2::headTabs(p, len, readableEnd);
    return mask32(p, '\t');
  }
};

struct MasksAvx512 {
  [[gnu::target("avx512bw")]] static uint64_t lineEnds(const char* p) {
    return _mm512_cmpeq_epi8_mask(_mm512_loadu_si512(p), _mm512_set1_epi8('\n'));
  }
  [[gnu::target("avx512bw")]] static uint32_t headTabs(const char* p, size_t len,
                                                       const char* readableEnd) {
    return MasksAvx2::headTabs(p, len, readableEnd);
  }
};

#endif

// Hands the lines of one buffer to the parser, each cut by the rules of
// io/line_rules.h; false for a line longer than any line may be.
class LineFeed {
 public:
  LineFeed(GenesParser& parser, size_t vectorBytes) : parser_(parser) {
#if defined(__x86_64__)
    avx2_ = vectorBytes >= 32 && __builtin_cpu_supports("avx2");
    avx512_ = vectorBytes >= 64 && __builtin_cpu_supports("avx512bw");
#else
    (void)vectorBytes;
#endif
  }

  // Kept out of line: the screens below are flattened for their target, and
  // the parser behind this call would otherwise be compiled into each of them.
  [[gnu::noinline]] bool line(const char* b, const char* e) {
    if (lineTooLong(static_cast<size_t>(e - b))) return false;
    parser_.line(std::string_view(b, static_cast<size_t>(withoutCarriageReturn(b, e) - b)));
    return true;
  }

  // The whole lines of [b, e), which ends with a line feed; the bytes up to
  // readableEnd may be read. Most lines of an annotation are not genes: in
  // GTF and GFF3 the line ends are found 64 bytes at a time, and a line
  // whose feature field starts with a letter no gene feature starts with
  // (exon, transcript, CDS, UTR, ...) is only counted.
  bool lines(const char* b, const char* e, const char* readableEnd) {
    if (!parser_.passesOtherFeatures()) {
      while (b < e && !parser_.done()) {
        const char* nl = static_cast<const char*>(std::memchr(b, '\n', static_cast<size_t>(e - b)));
        if (!line(b, nl)) return false;
        b = nl + 1;
      }
      return true;
    }
#if defined(__x86_64__)
    if (avx512_) return linesAvx512(b, e, readableEnd);
    if (avx2_) return linesAvx2(b, e, readableEnd);
#endif
    return screen<MasksSse2>(b, e, readableEnd);
  }

 private:
#if defined(__x86_64__)
  [[gnu::target("avx2"), gnu::flatten]] bool linesAvx2(const char* b, const char* e,
                                                       const char* readableEnd) {
    return screen<MasksAvx2>(b, e, readableEnd);
  }
  [[gnu::target("avx512bw"), gnu::flatten]] bool linesAvx512(const char* b, const char* e,
                                                             const char* readableEnd) {
    return screen<MasksAvx512>(b, e, readableEnd);
  }
#endif

  // A stretch of 64 blocks of 64 bytes: first the line ends of every block
  // (one comparison and one store each), then a bit for each block that
  // has any; the lines are then taken from those blocks alone. Most blocks
  // of an annotation hold no line end, and no loop turns on which ones do
  // but the one over the blocks that do.
  template <class Masks>
  bool screen(const char* b, const char* e, const char* readableEnd) {
    constexpr size_t kBlocks = 64;
    constexpr size_t kStretch = 64 * kBlocks;
    uint64_t ends[kBlocks];
    const char* start = b;
    for (const char* s = b; s < e; s += kStretch) {
      const size_t size = std::min(kStretch, static_cast<size_t>(e - s));
      const size_t full = size / 64;
      for (size_t k = 0; k < full; ++k) ends[k] = Masks::lineEnds(s + 64 * k);
      size_t blocks = full;
      if (full * 64 < size)
        ends[blocks++] = byteMask(s + 64 * full, size - 64 * full, readableEnd, '\n');
      uint64_t withEnds = 0;
      for (size_t k = 0; k < blocks; ++k) withEnds |= uint64_t{ends[k] != 0} << k;
      int64_t passed = 0;
      for (; withEnds != 0; withEnds &= withEnds - 1) {
        const size_t k = static_cast<size_t>(std::countr_zero(withEnds));
        for (uint64_t m = ends[k]; m != 0; m &= m - 1) {
          const char* end = s + 64 * k + static_cast<size_t>(std::countr_zero(m));
          if (passedBy<Masks>(start, end, readableEnd)) {
            ++passed;
          } else {
            parser_.otherLines(passed);
            passed = 0;
            if (!line(start, end)) return false;
            if (!parser_.passesOtherFeatures()) return lines(end + 1, e, readableEnd);
          }
          start = end + 1;
        }
      }
      parser_.otherLines(passed);
    }
    return true;
  }

  // A line of another feature than a gene's, told from its first 32 bytes:
  // not a comment, track or browser line, two tabs, and a third field that
  // does not start as gene, ncRNA_gene or pseudogene do.
  template <class Masks>
  [[gnu::always_inline]] static bool passedBy(const char* b, const char* e,
                                              const char* readableEnd) {
    const size_t len = static_cast<size_t>(e - b);
    if (len < 4 || lineTooLong(len) || b[0] == '#' || b[0] == 't' || b[0] == 'b') return false;
    uint32_t tabs = Masks::headTabs(b, len, readableEnd);
    if (len < 32) tabs &= (uint32_t{1} << len) - 1;
    tabs &= tabs - 1;
    if (tabs == 0) return false;
    // The byte after the second tab: the feature's first, or the line end.
    const char f = b[std::countr_zero(tabs) + 1];
    return f != 'g' && f != 'n' && f != 'p';
  }

  GenesParser& parser_;
  bool avx2_ = false;
  bool avx512_ = false;
};

// The lines of a source that decodes into buffers of its own, read where
// they lie: a line that goes on into the next buffer is put together in
// carry. Lines are cut by the rules LineReader follows (io/line_rules.h),
// and one cut short by an error is not handed out. A file in UTF-16, or one
// whose first bytes come too few to tell, is left to LineReader, which
// decodes it. Where it fails, why says why.
Fed feedInPlace(ByteSource& src, GenesParser& parser, size_t vectorBytes, std::string& why) {
  LineFeed feed(parser, vectorBytes);
  // The lines before it were all handed to the parser.
  const auto tooLong = [&] {
    why = longLineReason(parser.lines() + 1);
    return Fed::Failed;
  };
  std::string carry;
  bool first = true;
  while (!parser.done()) {
    const char* data = nullptr;
    const long n = src.readInPlace(data);
    if (n < 0) {
      why = readReason(src);
      return Fed::Failed;
    }
    if (n == 0) break;
    const char* p = data;
    const char* const end = data + n;
    if (first) {
      first = false;
      const ByteOrderMark mark = byteOrderMark({p, static_cast<size_t>(n)});
      if (static_cast<size_t>(n) < kByteOrderMarkMax || mark.encoding != TextEncoding::Bytes)
        return Fed::NeedsDecoding;
      p += mark.bytes;
    }
    if (!carry.empty()) {
      const void* nl = std::memchr(p, '\n', static_cast<size_t>(end - p));
      if (!nl) {
        carry.append(p, end);
        if (lineTooLong(carry.size())) return tooLong();
        continue;
      }
      carry.append(p, static_cast<const char*>(nl));
      if (!feed.line(carry.data(), carry.data() + carry.size())) return tooLong();
      carry.clear();
      p = static_cast<const char*>(nl) + 1;
    }
    if (p == end || parser.done()) continue;
    const char* lastEnd = static_cast<const char*>(memrchr(p, '\n', static_cast<size_t>(end - p)));
    const char* rest = lastEnd ? lastEnd + 1 : p;
    if (lastEnd && !feed.lines(p, rest, end + kReadPadding)) return tooLong();
    carry.assign(rest, end);
  }
  if (!carry.empty() && !parser.done()) {
    if (lineTooLong(carry.size())) return tooLong();
    parser.line(carry);
  }
  return Fed::Whole;
}

// Feeds the decoded lines of the file to the parser; the reason when the
// file cannot be opened or read to its end, empty when it was read.
std::string feedLines(const std::string& path, GenesParser& parser, size_t vectorBytes) {
  // Most lines are only screened: a compressed file is decoded by this
  // thread as it reads, in a buffer that stays in the processor's cache.
  SourceSizes sizes;
  sizes.decodeInCaller = true;
  sizes.slotBytes = size_t{256} << 10;
  sizes.readBlock = size_t{256} << 10;
  sizes.slots = 1;
  ByteSourcePtr src = openSourceSized(path, sizes);
  if (!src) return std::strerror(errno);
  if (src->inPlace()) {
    std::string why;
    const Fed fed = feedInPlace(*src, parser, vectorBytes, why);
    if (fed == Fed::Whole) return {};
    if (fed == Fed::Failed) return why;
    src = openSource(path);  // from the start, through LineReader
    if (!src) return std::strerror(errno);
  }
  LineReader lines(*src);
  std::string_view text;
  while (!parser.done() && lines.next(text)) parser.line(text);
  if (lines.tooLong()) return longLineReason(lines.lineNumber() + 1);
  return lines.failed() ? readReason(*src) : std::string();
}

}  // namespace

GenesFile readGenesFile(const std::string& path, const std::string& name, const GeneTypes& types,
                        size_t vectorBytes) {
  GenesParser parser(types);
  std::string why = feedLines(path, parser, vectorBytes);
  if (!why.empty()) {
    GenesFile out;
    out.error = "Cannot read genes file " + name;
    out.reason = std::move(why);
    return out;
  }
  return parser.finish(name);
}

std::string genesSummaryLine(const GenesFile& file, const std::string& name) {
  return "genes_file=" + name + "\tgenes=" + std::to_string(file.genes.size()) +
         "\tskipped_lines=" + std::to_string(file.skippedLines);
}

std::string skippedLinesWarning(const GenesFile& file, const std::string& name) {
  if (file.skippedLines == 0) return {};
  const bool one = file.skippedLines == 1;
  return "Warning: " + std::to_string(file.skippedLines) + (one ? " line" : " lines") + " of " +
         name + (one ? " does" : " do") + " not fit the " + geneLayoutName(file.layout) +
         " layout and " + (one ? "was" : "were") + " skipped; the first is line " +
         std::to_string(file.firstSkippedLine) + ": " + file.firstSkipped;
}
