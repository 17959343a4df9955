#include "io/row_parser.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "base/numtext.h"
#include "io/formats.h"
#include "io/line_rules.h"

namespace {

inline bool sameText(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  // Chromosome labels are short: a call to memcmp would cost more than the bytes.
  if (a.size() <= 4) {
    for (size_t i = 0; i < a.size(); ++i)
      if (a[i] != b[i]) return false;
    return true;
  }
  return std::memcmp(a.data(), b.data(), a.size()) == 0;
}

// Positions are mostly short runs of digits; anything else takes the general way.
inline bool readPosition(std::string_view text, int32_t& value) {
  if (text.size() - 1 < 9) {  // 1 to 9 characters
    int32_t v = 0;
    for (char c : text) {
      const unsigned d = static_cast<unsigned char>(c) - unsigned{'0'};
      if (d > 9) return parsePosition(text, value);
      v = v * 10 + static_cast<int32_t>(d);
    }
    value = v;
    return true;
  }
  return parsePosition(text, value);
}

// Whether a position text is usable, without its value: rows above the
// inclusion limit only need to know which reason they count under. The bytes
// up to readableEnd may be read.
inline bool positionUsable(std::string_view text, const char* readableEnd) {
#if defined(__SSE2__)
  const size_t n = text.size();
  if (n - 1 < 9 && readableEnd - text.data() >= 16) {
    // 1 to 9 digits: always a whole number in range.
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data()));
    const __m128i offset = _mm_sub_epi8(bytes, _mm_set1_epi8('0'));
    const __m128i digit = _mm_cmpeq_epi8(_mm_min_epu8(offset, _mm_set1_epi8(9)), offset);
    const auto live = static_cast<unsigned>((1u << n) - 1);
    if ((static_cast<unsigned>(_mm_movemask_epi8(digit)) & live) == live) return true;
  }
#else
  (void)readableEnd;
#endif
  int32_t v = 0;
  return parsePosition(text, v);
}

RowSplitter splitterFor(const InputLayout& layout, const RowColumns& cols) {
  return layout.whitespace ? RowSplitter::onWhitespace(cols) : RowSplitter(layout.separator, cols);
}

// Whether the marker-name column comes before the last of the other columns.
bool idBeforeLast(const RowColumns& c) {
  const int32_t last =
      std::max({c.lcolumn, c.pcolumn, c.chrcolumn, c.testcolumn, c.formatcolumn, c.samplecolumn});
  return c.idcolumn > 0 && c.idcolumn < last;
}

RowColumns withoutId(RowColumns c) {
  c.idcolumn = 0;
  return c;
}

RowColumns idOnly(const RowColumns& c) {
  RowColumns id{0, 0, 0};
  id.idcolumn = c.idcolumn;
  return id;
}

}  // namespace

void InputCounts::addOtherTest(std::string_view test) {
  if (std::find(otherTests.begin(), otherTests.end(), test) != otherTests.end()) return;
  if (otherTests.size() < kMaxOtherTests)
    otherTests.emplace_back(test);
  else
    otherTestsCapped = true;
}

void Stretch::clear() {
  used = 0;
  kept.clear();
  counts = InputCounts{};
  counted.clear();
  shortAbove.clear();
  lines = 0;
  tooLong = 0;
  failed = false;
  why.clear();
}

RowParser::RowParser(const InputLayout& layout, double inlimit)
    : layout_(layout),
      idLater_(layout.keepIds && idBeforeLast(layout.cols)),
      split_(splitterFor(layout, idLater_ ? withoutId(layout.cols) : layout.cols)),
      idSplit_(splitterFor(layout, idOnly(layout.cols))),
      pvalues_(inlimit, layout.log10p, layout.countStrengths),
      missingOne_(layout.missing.size() == 1),
      missing_(missingOne_ ? std::string_view(layout.missing.front()) : std::string_view()),
      counting_(layout.countStrengths) {}

// Inline: the body of the loop over every row.
[[gnu::always_inline]] inline void RowParser::judge(std::string_view line, bool located,
                                                    int64_t lineNo, const char* readableEnd,
                                                    Stretch& s) const {
  InputCounts& counts = s.counts;
  ++counts.rows;
  RowFields& f = s.fields;
  NotKept why;
  if (!located) {
    why = NotKept::TooFewFields;
  } else if (!layout_.vcfKey.empty() && !vcfValue(f)) {
    why = NotKept::MissingValue;
  } else if (layout_.cols.testcolumn > 0 && !sameText(f.test, layout_.test)) {
    // Rows of another test (covariates, other models) are not the marker's.
    why = NotKept::OtherTest;
    counts.addOtherTest(f.test);
  } else if (isMissing(f.pvalue) || isMissing(f.position)) {
    why = NotKept::MissingValue;
  } else {
    double strength = 0.0;
    int32_t shortText = -1;
    const PValueFate fate = counting_
                                ? pvalues_.readIndexed(f.pvalue, readableEnd, strength, shortText)
                                : pvalues_.read(f.pvalue, readableEnd, strength);
    int32_t pos = 0;
    const bool positionOk = fate == PValueFate::Kept ? readPosition(f.position, pos)
                                                     : positionUsable(f.position, readableEnd);
    // Every counted row takes part in the batching, kept or not: a row that
    // is not kept still ends the batch when its label changes.
    RowRun* run = s.used ? &s.runs[s.used - 1] : nullptr;
    if (!run || !sameText(f.label, run->label)) run = &startRun(f.label, lineNo, s);
    if (fate == PValueFate::Unusable) {
      why = NotKept::PValue;
    } else if (!positionOk) {
      why = NotKept::Position;
    } else if (fate == PValueFate::AboveLimit) {
      why = NotKept::AboveLimit;
      if (counting_) {
        if (shortText >= 0 && shortsApart_.load(std::memory_order_relaxed)) {
          s.shortAbove.push(shortText);
        } else {
          if (shortText >= 0) strength = PValueReader::shortStrength(shortText);
          if (strength == strength) s.counted.push_back(strength);  // not NaN
        }
      }
    } else {
      if (idLater_) idSplit_.locate(line, readableEnd, f);
      keep(*run, pos, strength, f, lineNo, s.kept);
      ++counts.kept;
      if (counting_) s.counted.push_back(strength);
      return;
    }
  }
  const int k = static_cast<int>(why);
  if (counts.notKept[k]++ == 0) counts.firstLine[k] = lineNo;
}

void RowParser::add(std::string_view line, int64_t lineNo, const char* readableEnd,
                    Stretch& s) const {
  if (line.empty()) return;
  judge(line, split_.locate(line, readableEnd, s.fields), lineNo, readableEnd, s);
}

// Inline: the loop over a buffer's lines runs it for every row.
[[gnu::always_inline]] inline bool RowParser::takeLine(const char* b, const char* e, bool lineFeed,
                                                       int64_t lineNo, size_t maxLine,
                                                       const char* readableEnd, Stretch& s) const {
  if (lineTooLong(static_cast<size_t>(e - b), maxLine)) {
    s.tooLong = lineNo;
    s.lines = lineNo - 1;
    return false;
  }
  if (lineFeed) e = withoutCarriageReturn(b, e);
  const size_t length = static_cast<size_t>(e - b);
  if (length > 0) {
    const std::string_view line(b, length);
    judge(line, split_.locate(line, readableEnd, s.fields), lineNo, readableEnd, s);
  }
  return true;
}

bool RowParser::addLine(const char* b, const char* e, bool lineFeed, int64_t lineNo, size_t maxLine,
                        const char* readableEnd, Stretch& s) const {
  return takeLine(b, e, lineFeed, lineNo, maxLine, readableEnd, s);
}

// Line feeds are looked for 64 bytes at a time, ahead of the lines: where the
// next line starts never waits for the work on this one.
const char* RowParser::addLines(const char* p, const char* end, const char* startEnd,
                                const char* readableEnd, size_t maxLine, int64_t& lineNo,
                                Stretch& s) const {
  const char* block = p;  // the next bytes to look for line feeds in
  uint64_t feeds = 0;     // line feeds of the 64 bytes before block not taken yet
  while (p < startEnd) {
    if (!feeds) {
      if (block >= end) return p;
      feeds = byteMask(block, std::min<size_t>(end - block, 64), readableEnd, '\n');
      block += 64;
      continue;
    }
    const char* e = block - 64 + __builtin_ctzll(feeds);
    feeds &= feeds - 1;
    if (!takeLine(p, e, true, ++lineNo, maxLine, readableEnd, s)) return nullptr;
    p = e + 1;
  }
  return p;
}

bool RowParser::isMissingAny(std::string_view field) const {
  for (const std::string& m : layout_.missing)
    if (sameText(field, m)) return true;
  return false;
}

// A VCF row's p-value is one of its sample's values, found by key.
bool RowParser::vcfValue(RowFields& f) const {
  const std::optional<std::string_view> v = formatValue(f.format, f.sample, layout_.vcfKey);
  if (!v) return false;
  f.pvalue = *v;
  return true;
}

RowRun& RowParser::startRun(std::string_view label, int64_t lineNo, Stretch& s) const {
  if (s.used == s.runs.size()) s.runs.emplace_back();
  RowRun& run = s.runs[s.used++];
  run.label.assign(label);
  run.firstLine = lineNo;
  run.firstKeptLine = run.firstDecrease = 0;
  run.keptBegin = run.keptEnd = s.kept.size();
  return run;
}

// The run is the stretch's last: its kept rows end the stretch's.
void RowParser::keep(RowRun& run, int32_t pos, double strength, const RowFields& f, int64_t lineNo,
                     ChromBatch& kept) const {
  if (run.keptEnd == run.keptBegin) {
    run.firstKeptLine = lineNo;
  } else if (run.firstDecrease == 0 && pos < kept.Lvec.back()) {
    run.firstDecrease = lineNo;
  }
  kept.Lvec.push_back(pos);
  kept.Svec.push_back(strength);
  kept.ptext.push(f.pvalue);
  if (layout_.keepIds) kept.ids.push(f.id);
  run.keptEnd = kept.size();
}

void appendRows(ChromBatch& to, const ChromBatch& from, size_t begin, size_t end) {
  to.Lvec.insert(to.Lvec.end(), from.Lvec.begin() + begin, from.Lvec.begin() + end);
  to.Svec.insert(to.Svec.end(), from.Svec.begin() + begin, from.Svec.begin() + end);
  to.ptext.append(from.ptext, begin, end);
  if (from.ids.size()) to.ids.append(from.ids, begin, end);
}
