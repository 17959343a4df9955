// Finding the three needed fields of one row without splitting all of it.
#pragma once

#include <cstdint>
#include <string_view>

struct RowColumns {
  int32_t lcolumn = 1, pcolumn = 1, chrcolumn = 1;  // counted from 1
};

struct RowFields {
  std::string_view position, pvalue, label;
};

// Splits a row at every occurrence of the separator, left to right and without
// overlaps, keeping empty fields, and picks out the three columns. Scanning
// stops at the end of the last needed column. An empty separator leaves the
// whole line as its only field.
class RowSplitter {
 public:
  RowSplitter(std::string_view sep, const RowColumns& cols);

  // False when the row has fewer fields than the last needed column. The
  // bytes from the end of line up to readableEnd may be read (never used);
  // pass the line's end when nothing after it is readable.
  bool locate(std::string_view line, const char* readableEnd, RowFields& out) const;

 private:
  bool locateByChar(std::string_view line, const char* readableEnd, RowFields& out) const;
  bool locateByText(std::string_view line, RowFields& out) const;

  std::string_view sep_;
  RowColumns cols_;
  int32_t last_ = 1;
  // The separators (numbered from 1) that bound the needed fields, ascending,
  // and for each column the index in that list of its end and of its start
  // (-1: the line start).
  int32_t want_[6] = {};
  int nwant_ = 0;
  int endIdx_[3] = {}, startIdx_[3] = {};
};
