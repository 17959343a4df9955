// Finding the needed fields of one row without splitting all of it.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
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

// Bit i set when p[i] is c, for the n <= 64 bytes at p; the bytes up to
// readableEnd may be read (64 at once when there are that many).
inline uint64_t byteMask(const char* p, size_t n, const char* readableEnd, char c) {
  alignas(16) char copy[64];
  if (readableEnd - p < 64) {
    // Never read past what may be read: the bytes can end the buffer.
    std::memset(copy, 0, sizeof copy);
    std::memcpy(copy, p, n);
    p = copy;
  }
#if defined(__SSE2__)
  // Broadcast from a register: a byte stored and reloaded wider would stall.
  const __m128i want = _mm_set1_epi8(c);
  const auto bits = [&](int k) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * k));
    return uint64_t{static_cast<uint16_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, want)))}
           << (16 * k);
  };
  const uint64_t m = bits(0) | bits(1) | bits(2) | bits(3);
#else
  uint64_t m = 0;
  for (size_t i = 0; i < 64; ++i) m |= uint64_t{p[i] == c} << i;
#endif
  return n == 64 ? m : m & ((uint64_t{1} << n) - 1);
}

// Inline: called for every row.
[[gnu::always_inline]] inline void RowSplitter::takeAt(const char* line, const size_t* pos,
                                                       RowFields& out) const {
  for (int i = 0; i < nfields_; ++i) {
    const size_t start = startIdx_[i] < 0 ? 0 : pos[startIdx_[i]] + 1;
    out.*field_[i] = std::string_view(line + start, pos[endIdx_[i]] - start);
  }
}

[[gnu::always_inline]] inline bool RowSplitter::locate(std::string_view line,
                                                       const char* readableEnd,
                                                       RowFields& out) const {
  if (blanks_) return locateByBlanks(line, out);
  if (sep_.size() == 1) return locateByChar(line, readableEnd, out);
  return locateByText(line, out);
}

// Looks at 64 bytes at a time. The loops run a fixed number of times for
// given columns, so they cost no mispredicted branches from row to row.
[[gnu::always_inline]] inline bool RowSplitter::locateByChar(std::string_view line,
                                                             const char* readableEnd,
                                                             RowFields& out) const {
  const char* b = line.data();
  const size_t len = line.size();
  const char sepChar = sep_[0];
  size_t pos[2 * kMaxFields];
  int wi = 0;
  int32_t taken = 0;  // separators before the lowest bit of m
  for (size_t w = 0; w < len && wi < nwant_; w += 64) {
    uint64_t m = byteMask(b + w, std::min<size_t>(64, len - w), readableEnd, sepChar);
    while (wi < nwant_) {
      while (m && taken + 1 < want_[wi]) {
        m &= m - 1;
        ++taken;
      }
      if (!m) break;
      pos[wi++] = w + static_cast<size_t>(__builtin_ctzll(m));
    }
  }
  if (wi < nwant_) {
    // Only the end of the last field may be missing: it is the line end.
    if (wi != nwant_ - 1 || want_[wi] != taken + 1) return false;
    pos[wi] = len;
  }
  takeAt(b, pos, out);
  return true;
}
