// Finding the needed fields of one row without splitting all of it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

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

  // With a one-character separator, when the line that starts at p has its
  // line feed within the 64 bytes at p (which must all be readable): sets
  // length to the line's length without the line feed and one carriage
  // return before it, next to the offset of the next line, and located to
  // what locate gives for the line; returns true. False when the line is to
  // be found and located the general way. One pass over the bytes finds the
  // line's end and its fields together.
  bool locateShortLine(const char* p, size_t& length, size_t& next, bool& located,
                       RowFields& out) const;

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
