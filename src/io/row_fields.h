// Finding the needed fields of one row without splitting all of it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// The columns of the fields a row is read for, counted from 1; 0 for a field
// that is not needed (the first three always are).
struct RowColumns {
  int32_t lcolumn = 1, pcolumn = 1, chrcolumn = 1;
  int32_t idcolumn = 0;      // marker name
  int32_t testcolumn = 0;    // test of the row (association programs with several tests)
  int32_t formatcolumn = 0;  // keys of the sample fields (VCF)
  int32_t samplecolumn = 0;  // the first sample's fields (VCF)
};

struct RowFields {
  std::string_view position, pvalue, label, id, test, format, sample;
};

// Splits a row at every occurrence of the separator, left to right and without
// overlaps, keeping empty fields, and picks out the three columns. Scanning
// stops at the end of the last needed column. An empty separator leaves the
// whole line as its only field.
class RowSplitter {
 public:
  RowSplitter(std::string_view sep, const RowColumns& cols);
  // Fields separated by runs of blanks and tabs, leading and trailing ones ignored.
  static RowSplitter onWhitespace(const RowColumns& cols);

  // False when the row has fewer fields than the last needed column. The
  // bytes from the end of line up to readableEnd may be read (never used);
  // pass the line's end when nothing after it is readable.
  bool locate(std::string_view line, const char* readableEnd, RowFields& out) const;

  // With a one-character separator, for a line of length < 64 at p whose
  // first 64 bytes are all readable: what locate gives, in one look at those
  // bytes. Other separators: locate.
  bool locateShort(const char* p, size_t length, RowFields& out) const;

 private:
  bool locateByChar(std::string_view line, const char* readableEnd, RowFields& out) const;
  bool locateByText(std::string_view line, RowFields& out) const;
  bool locateByBlanks(std::string_view line, RowFields& out) const;
  // Field number k of the row is the needed fields of that column.
  void take(int32_t k, std::string_view field, RowFields& out) const;

  // Fields from the separators' offsets in the line: pos holds the offset of
  // each separator of want_ (the line's length for a missing last one).
  void takeAt(const char* line, const size_t* pos, RowFields& out) const;

  std::string_view sep_;
  bool blanks_ = false;
  RowColumns cols_;
  int32_t last_ = 0;
  static constexpr int kMaxFields = 7;
  // The needed fields: their column and where each goes.
  int nfields_ = 0;
  int32_t column_[kMaxFields] = {};
  std::string_view RowFields::*field_[kMaxFields] = {};
  // The separators (numbered from 1) that bound the needed fields, ascending,
  // and for each field the index in that list of its end and of its start
  // (-1: the line start).
  int32_t want_[2 * kMaxFields] = {};
  int nwant_ = 0;
  // Separators passed from one of want_ to the next (from the line start to the first).
  int32_t drop_[2 * kMaxFields] = {};
  bool byChar_ = false;  // a one-character separator
  int endIdx_[kMaxFields] = {}, startIdx_[kMaxFields] = {};
};

// All fields of a line, split the same way as RowSplitter does (for header lines).
std::vector<std::string_view> splitFields(std::string_view line, std::string_view sep,
                                          bool whitespace);

// The column (from 1) named name in a header line: the first field equal to
// it, failing that the only field equal to it ignoring letter case. A "#" at
// the start of the line is ignored. 0 when there is no such field.
int32_t findColumn(std::string_view headerLine, std::string_view sep, bool whitespace,
                   std::string_view name);

// Inline: called for every row.
[[gnu::always_inline]] inline void RowSplitter::takeAt(const char* line, const size_t* pos,
                                                       RowFields& out) const {
  for (int i = 0; i < nfields_; ++i) {
    const size_t start = startIdx_[i] < 0 ? 0 : pos[startIdx_[i]] + 1;
    out.*field_[i] = std::string_view(line + start, pos[endIdx_[i]] - start);
  }
}

[[gnu::always_inline]] inline bool RowSplitter::locateShort(const char* p, size_t len,
                                                            RowFields& out) const {
  if (!byChar_) return locate(std::string_view(p, len), p + 64, out);
  uint64_t m = 0;
#if defined(__SSE2__)
  const __m128i want = _mm_set1_epi8(sep_[0]);
  const auto bits = [&](int k) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * k));
    return uint64_t{static_cast<uint16_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, want)))}
           << (16 * k);
  };
  m = bits(0) | bits(1) | bits(2) | bits(3);
#else
  for (int i = 0; i < 64; ++i) m |= uint64_t{p[i] == sep_[0]} << i;
#endif
  m &= (uint64_t{1} << len) - 1;  // len < 64
  // m holds the separators after the last one taken: drop_[wi] more are
  // passed to reach separator want_[wi].
  size_t pos[2 * kMaxFields];
  int wi = 0;
  uint64_t before = 0;
  for (; wi < nwant_; ++wi) {
    before = m;
    for (int j = drop_[wi]; j > 0; --j) m &= m - 1;
    if (!m) break;
    pos[wi] = static_cast<size_t>(__builtin_ctzll(m));
  }
  if (wi < nwant_) {
    // Only the end of the last field may be missing: then the line holds
    // exactly the separators before it, and its end ends the field.
    if (wi != nwant_ - 1) return false;
    for (int j = drop_[wi] - 1; j > 0; --j) before &= before - 1;
    if (drop_[wi] == 0 ? before != 0 : before == 0 || (before & (before - 1)) != 0) return false;
    pos[wi] = len;
  }
  takeAt(p, pos, out);
  return true;
}
