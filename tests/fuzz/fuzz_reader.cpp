// The association reader on arbitrary bytes, under argument sets taken from
// the first bytes of the input: each set is read with tiny buffers (every
// block boundary crossed) and with the default ones, which must agree, and
// plain text is also read the straightforward way (split lines, split
// fields, convert) which must agree with both.
//
// Input: three 4-byte argument sets, then the file's bytes.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numeric>
#include <sstream>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "base/batch.h"
#include "base/numtext.h"
#include "fuzz/fuzz_support.h"
#include "io/decompress.h"
#include "io/pvalue.h"
#include "io/reader.h"
#include "io/row_fields.h"

namespace {

constexpr size_t kWholeBlock = size_t{1} << 14;  // above -max_len

ReadSettings settingsFrom(uint32_t w) {
  static const char* const kSep[] = {"\t", " ", ",", "::", " ", ";", "ab", ""};
  static const char* const kNames[] = {"POS", "P", "CHR", "ABSENT"};
  static const char* const kMissing[] = {"NA", "", ".", "-"};
  static constexpr double kInlimit[] = {0.001, 1.0, 1e-8, 0.05, 1e-300, 2.0, 0.5, 1e-5};
  static constexpr size_t kBlock[] = {64,  65,  100,  127,  128,  200,  256,  333,
                                      512, 999, 1024, 2048, 4096, 4095, 3000, 64};
  static constexpr size_t kMaxLine[] = {1, 8, 40, 100, 300, 1000, 4096, LineReader::kMaxLine};
  ReadSettings s;
  const uint32_t sep = w & 7;
  s.separator = kSep[sep];
  s.whitespace = sep == 4;
  s.header = (w >> 3) & 1;
  s.header_size = static_cast<int32_t>((1 + ((w >> 4) & 3)) % 4);  // 1, 2, 3, 0
  s.log10p = (w >> 6) & 1;
  s.lcolumn = static_cast<int32_t>(1 + ((w >> 7) & 3));
  s.pcolumn = static_cast<int32_t>(1 + ((w >> 9) & 3));
  s.chrcolumn = static_cast<int32_t>(1 + ((w >> 11) & 3));
  if ((w >> 13) & 1) {
    s.lname = kNames[(w >> 14) & 3];
    s.pname = kNames[(w >> 16) & 3];
    s.chrname = kNames[(w >> 18) & 3];
  }
  s.missing = {kMissing[(w >> 20) & 3]};
  s.inlimit = kInlimit[(w >> 22) & 7];
  s.blockBytes = kBlock[(w >> 25) & 15];
  s.maxLineBytes = kMaxLine[(w >> 29) & 7];
  // Reading threads and chunk sizes from a mix of the same bits, so that the
  // lines of a plain file are also parsed in small chunks side by side.
  static constexpr size_t kChunk[] = {1, 7, 64, 100, 333, 1024, 4096, size_t{1} << 20};
  const uint32_t h = w * 2654435761u;
  s.readThreads = static_cast<int>(1 + (h >> 30) % 3);
  s.chunkBytes = kChunk[(h >> 26) & 7];
  // Buffers of one BGZF member each: every member boundary is a buffer's.
  if ((h >> 20) & 1) s.decodedBytes = 1;
  return s;
}

std::string describe(const ReadSettings& s) {
  std::string d = "separator " + shown(s.separator) + (s.whitespace ? " whitespace" : "") +
                  (s.header ? " header " + std::to_string(s.header_size) : "") +
                  (s.log10p ? " -log10p" : "") + " columns " + std::to_string(s.lcolumn) + "," +
                  std::to_string(s.pcolumn) + "," + std::to_string(s.chrcolumn);
  if (!s.lname.empty()) d += " names " + s.lname + "," + s.pname + "," + s.chrname;
  return d + " missing " + shown(s.missing.front()) + " inlimit " + bitsOf(s.inlimit) + " block " +
         std::to_string(s.blockBytes) + " max line " + std::to_string(s.maxLineBytes) +
         " threads " + std::to_string(s.readThreads) + " chunk " + std::to_string(s.chunkBytes) +
         " decoded " + std::to_string(s.decodedBytes);
}

struct Batch {
  std::string label;
  std::vector<int32_t> pos;
  std::vector<double> strength;
  std::vector<std::string> ptext;
  bool operator==(const Batch& o) const {
    if (label != o.label || pos != o.pos || ptext != o.ptext) return false;
    for (size_t i = 0; i < strength.size(); ++i)
      if (!sameBits(strength[i], o.strength[i])) return false;
    return strength.size() == o.strength.size();
  }
};

struct Outcome {
  std::vector<Batch> batches;
  InputCounts counts;
  ReadError error = ReadError::None;
  bool headerSkipped = false;
  std::string missingColumn;
};

bool sameCounts(const InputCounts& a, const InputCounts& b) {
  return a.rows == b.rows && a.kept == b.kept &&
         std::equal(a.notKept, a.notKept + kNotKeptReasons, b.notKept) &&
         std::equal(a.firstLine, a.firstLine + kNotKeptReasons, b.firstLine) &&
         a.labels == b.labels && a.labelsCapped == b.labelsCapped;
}

std::string countsText(const InputCounts& c) {
  std::string t = "rows " + std::to_string(c.rows) + " kept " + std::to_string(c.kept) + " not";
  for (int k = 0; k < kNotKeptReasons; ++k)
    t += " " + std::to_string(c.notKept[k]) + "@" + std::to_string(c.firstLine[k]);
  return t + " labels " + std::to_string(c.labels);
}

std::string outcomeText(const Outcome& o) {
  std::string t = "error " + std::to_string(static_cast<int>(o.error)) + " " +
                  countsText(o.counts) + " batches " + std::to_string(o.batches.size()) + "\n";
  for (const Batch& b : o.batches) {
    t += "  " + shown(b.label) + ":";
    for (size_t i = 0; i < b.pos.size() && i < 20; ++i)
      t += " " + std::to_string(b.pos[i]) + "/" + shown(b.ptext[i]);
    t += "\n";
  }
  return t;
}

// Reads one input to its end, checking every batch on the way.
Outcome readAll(const std::string& path, const ReadSettings& s) {
  Outcome out;
  std::ostringstream warnings;
  AssocReader reader(s, warnings);
  const PValueReader pvalues(s.inlimit, s.log10p);
  if (reader.open(path)) {
    ChromBatch b;
    int64_t kept = 0;
    while (reader.next(b)) {
      const auto where = [&] {
        return describe(s) + " batch " + std::to_string(out.batches.size());
      };
      FUZZ_CHECK(!b.empty(), where());
      FUZZ_CHECK(b.Lvec.size() == b.Svec.size() && b.Svec.size() == b.ptext.size(), where());
      Batch copy{b.label, b.Lvec, b.Svec, {}};
      for (size_t i = 0; i < b.size(); ++i) {
        const std::string text(b.ptext.at(i));
        FUZZ_CHECK(b.Lvec[i] >= 0, where() + " position " + std::to_string(b.Lvec[i]));
        FUZZ_CHECK(std::isfinite(b.Svec[i]), where() + " strength " + bitsOf(b.Svec[i]));
        FUZZ_CHECK(s.inlimit > 1 || b.Svec[i] >= 0, where() + " strength " + bitsOf(b.Svec[i]));
        FUZZ_CHECK(text != s.missing.front(), where() + " a missing value kept");
        // The kept text, read again on its own, gives the same strength.
        const std::string padded = text + std::string(16, '\0');
        double again = 0.0;
        FUZZ_CHECK(pvalues.read(std::string_view(padded.data(), text.size()),
                                padded.data() + padded.size(), again) == PValueFate::Kept &&
                       sameBits(again, b.Svec[i]),
                   where() + " p-value " + shown(text) + " kept as " + bitsOf(b.Svec[i]));
        copy.ptext.push_back(text);
      }
      kept += static_cast<int64_t>(b.size());
      out.batches.push_back(std::move(copy));
    }
    const InputCounts& c = reader.counts();
    if (reader.error() == ReadError::None) {
      const int64_t notKept = std::accumulate(c.notKept, c.notKept + kNotKeptReasons, int64_t{0});
      FUZZ_CHECK(c.kept + notKept == c.rows, describe(s) + " " + countsText(c));
      FUZZ_CHECK(c.kept == kept, describe(s) + " " + countsText(c));
    }
    FUZZ_CHECK(!reader.next(b), describe(s) + " a batch after the end");
  }
  out.counts = reader.counts();
  out.error = reader.error();
  out.headerSkipped = reader.headerSkipped();
  out.missingColumn = reader.missingColumn();
  return out;
}

bool isPrefix(const std::vector<Batch>& shorter, const std::vector<Batch>& longer) {
  return shorter.size() <= longer.size() &&
         std::equal(shorter.begin(), shorter.end(), longer.begin());
}

// The straightforward reading of plain text: all lines, all fields.
Outcome referenceRead(std::string_view text, const ReadSettings& s) {
  Outcome out;
  if (text.substr(0, 3) == "\xef\xbb\xbf") text.remove_prefix(3);
  std::vector<std::string_view> lines;
  for (size_t b = 0; b < text.size();) {
    const size_t e = text.find('\n', b);
    if (e == std::string_view::npos) {
      lines.push_back(text.substr(b));
      break;
    }
    std::string_view line = text.substr(b, e - b);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    b = e + 1;
  }
  size_t first = 0;
  RowColumns cols{s.lcolumn, s.pcolumn, s.chrcolumn};
  if (s.header && !lines.empty()) {
    out.headerSkipped = true;
    first = std::min<size_t>(static_cast<size_t>(std::max(1, s.header_size)), lines.size());
    const std::string_view header = lines[first - 1];
    const std::pair<const std::string*, int32_t*> named[] = {
        {&s.lname, &cols.lcolumn}, {&s.pname, &cols.pcolumn}, {&s.chrname, &cols.chrcolumn}};
    for (const auto& [name, column] : named) {
      if (name->empty()) continue;
      *column = findColumn(header, s.separator, s.whitespace, *name);
      if (*column == 0) {
        out.error = ReadError::ColumnNotFound;
        out.missingColumn = *name;
        return out;
      }
    }
  }
  const size_t need = static_cast<size_t>(std::max({cols.lcolumn, cols.pcolumn, cols.chrcolumn}));
  InputCounts& c = out.counts;
  std::unordered_set<std::string> labels;
  Batch pending;
  bool any = false;
  for (size_t i = first; i < lines.size(); ++i) {
    const std::string_view line = lines[i];
    if (line.empty()) continue;
    ++c.rows;
    const auto notKept = [&](NotKept why) {
      const int k = static_cast<int>(why);
      if (c.notKept[k]++ == 0) c.firstLine[k] = static_cast<int64_t>(i + 1);
    };
    const std::vector<std::string_view> fields = splitFields(line, s.separator, s.whitespace);
    if (fields.size() < need) {
      notKept(NotKept::TooFewFields);
      continue;
    }
    const std::string_view ptext = fields[static_cast<size_t>(cols.pcolumn - 1)];
    const std::string_view ltext = fields[static_cast<size_t>(cols.lcolumn - 1)];
    const std::string_view label = fields[static_cast<size_t>(cols.chrcolumn - 1)];
    if (ptext == s.missing.front() || ltext == s.missing.front()) {
      notKept(NotKept::MissingValue);
      continue;
    }
    double strength = 0.0;
    const PValueFate fate = expectedPValueFate(ptext, s.inlimit, s.log10p, strength);
    int32_t pos = 0;
    const bool positionOk = parsePosition(ltext, pos);
    if (!any || label != pending.label) {
      if (!pending.pos.empty()) out.batches.push_back(pending);
      pending = Batch{std::string(label), {}, {}, {}};
      labels.insert(pending.label);
      any = true;
    }
    if (fate == PValueFate::Unusable) {
      notKept(NotKept::PValue);
    } else if (!positionOk) {
      notKept(NotKept::Position);
    } else if (fate == PValueFate::AboveLimit) {
      notKept(NotKept::AboveLimit);
    } else {
      ++c.kept;
      pending.pos.push_back(pos);
      pending.strength.push_back(strength);
      pending.ptext.emplace_back(ptext);
    }
  }
  if (!pending.pos.empty()) out.batches.push_back(pending);
  c.labels = static_cast<int64_t>(labels.size());
  return out;
}

// Text the line reader passes through unchanged: not compressed, not UTF-16.
bool plainText(std::string_view bytes) {
  // Compressed as the reader tells it (a zstd file may start with a
  // skippable frame), or UTF-16, which the line reader decodes.
  const auto* head = reinterpret_cast<const unsigned char*>(bytes.data());
  if (detectFormat(head, std::min(bytes.size(), kFormatProbeBytes)) != InputFormat::Plain)
    return false;
  const std::string_view bom = bytes.substr(0, 2);
  return bom != "\xff\xfe" && bom != "\xfe\xff";
}

void checkSettings(const MemFile& file, std::string_view bytes, const ReadSettings& small) {
  // A block larger than any fuzz input reads it at once, as the default
  // block reads any ordinary file, without clearing megabytes per run.
  ReadSettings large = small;
  large.blockBytes = kWholeBlock;
  large.maxLineBytes = LineReader::kMaxLine;
  large.readThreads = 1;
  large.chunkBytes = ReadSettings{}.chunkBytes;
  large.decodedBytes = ReadSettings{}.decodedBytes;
  const Outcome a = readAll(file.path(), small);
  const Outcome b = readAll(file.path(), large);
  // Messages are made only for a finding.
  const auto what = [&] {
    return describe(small) + "\nsmall buffers: " + outcomeText(a) +
           "default buffers: " + outcomeText(b);
  };
  FUZZ_CHECK(b.error != ReadError::LineTooLong, what());
  if (a.error == ReadError::LineTooLong) {
    // Stopped early: what it handed out so far is the same.
    FUZZ_CHECK(isPrefix(a.batches, b.batches), what());
  } else {
    // Errors included: a damaged compressed input gives the same bytes
    // before its error whatever the block size, so the same rows.
    FUZZ_CHECK(a.error == b.error && a.headerSkipped == b.headerSkipped &&
                   a.missingColumn == b.missingColumn && a.batches == b.batches &&
                   sameCounts(a.counts, b.counts),
               what());
  }
  if (plainText(bytes)) {
    const Outcome r = referenceRead(bytes, small);
    const auto why = [&] {
      return describe(small) + "\nreader: " + outcomeText(b) + "straightforward: " + outcomeText(r);
    };
    FUZZ_CHECK(b.error == r.error && b.headerSkipped == r.headerSkipped &&
                   b.missingColumn == r.missingColumn,
               why());
    if (r.error == ReadError::None)
      FUZZ_CHECK(b.batches == r.batches && sameCounts(b.counts, r.counts), why());
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > kWholeBlock / 2) return -1;  // not added to the corpus
  ByteCursor in(data, size);
  const uint32_t sets[3] = {in.u32(), in.u32(), in.u32()};
  const std::string_view bytes = in.rest();
  const MemFile file(bytes);
  // A compressed input costs megabytes of decoding buffers per read, and the
  // decoding has a target of its own: one argument set is enough.
  const auto* head = reinterpret_cast<const unsigned char*>(bytes.data());
  const bool compressed =
      detectFormat(head, std::min(bytes.size(), kFormatProbeBytes)) != InputFormat::Plain;
  for (uint32_t w : sets) {
    checkSettings(file, bytes, settingsFrom(w));
    if (compressed) break;
  }
  return 0;
}
