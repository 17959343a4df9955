/*
 * Builds the column plan of RowSplitter and implements its multi-character and blank-run splitting
 * paths, plus the header-line helpers. The constructor turns the needed columns into a sorted list
 * of the separator numbers that bound them, and the single-character path scans for that list.
 */
#include "io/row_fields.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "base/text.h"

RowSplitter::RowSplitter(std::string_view sep, const RowColumns& cols) : sep_(sep), cols_(cols) {
  const std::pair<int32_t, std::string_view RowFields::*> fields[] = {
      {cols.lcolumn, &RowFields::position},    {cols.pcolumn, &RowFields::pvalue},
      {cols.chrcolumn, &RowFields::label},     {cols.idcolumn, &RowFields::id},
      {cols.testcolumn, &RowFields::test},     {cols.formatcolumn, &RowFields::format},
      {cols.samplecolumn, &RowFields::sample},
  };
  // Column c lies between separator c-1 and separator c. Columns 2 and 5, for example, give
  // separators 1, 2, 4 and 5. Column 1 starts at the line start, so it adds no separator before
  // it.
  for (const auto& [col, field] : fields) {
    if (col < 1) continue;
    column_[nfields_] = col;
    field_[nfields_++] = field;
    last_ = std::max(last_, col);
    want_[nwant_++] = col;
    if (col > 1) want_[nwant_++] = col - 1;
  }
  // Removing duplicates lets adjacent columns that share a separator, such as 3 and 4 sharing
  // separator 3, find it once.
  std::sort(want_, want_ + nwant_);
  nwant_ = static_cast<int>(std::unique(want_, want_ + nwant_) - want_);
  for (int i = 0; i < nfields_; ++i) {
    const int32_t c = column_[i];
    // Storing the ends as indexes into want_ lets takeAt cut every field from the separator
    // offsets alone.
    endIdx_[i] = static_cast<int>(std::find(want_, want_ + nwant_, c) - want_);
    startIdx_[i] = c == 1 ? -1 : static_cast<int>(std::find(want_, want_ + nwant_, c - 1) - want_);
  }
}

RowSplitter RowSplitter::onWhitespace(const RowColumns& cols) {
  RowSplitter r(" ", cols);
  r.blanks_ = true;
  return r;
}

void RowSplitter::take(int32_t k, std::string_view field, RowFields& out) const {
  // Several needed fields may name the same column, so every match is filled.
  for (int i = 0; i < nfields_; ++i)
    if (column_[i] == k) out.*field_[i] = field;
}

bool RowSplitter::locateByText(std::string_view line, RowFields& out) const {
  const char* b = line.data();
  const char* const end = b + line.size();
  const size_t n = sep_.size();
  for (int32_t k = 1;; ++k) {
    const char* e = end;
    if (n > 0) {
      for (const char* s = b; s < end;) {
        const void* hit = std::memchr(s, sep_[0], static_cast<size_t>(end - s));
        if (!hit) break;
        const char* h = static_cast<const char*>(hit);
        // A hit on the first byte counts only if the whole separator fits before the line end and
        // its remaining bytes match. Otherwise the search resumes one byte later.
        if (static_cast<size_t>(end - h) >= n && std::memcmp(h + 1, sep_.data() + 1, n - 1) == 0) {
          e = h;
          break;
        }
        s = h + 1;
      }
    }
    take(k, std::string_view(b, static_cast<size_t>(e - b)), out);
    // A line that ends before the last needed column has too few fields.
    if (k == last_) return true;
    if (e == end) return false;
    b = e + n;
  }
}

bool RowSplitter::locateByBlanks(std::string_view line, RowFields& out) const {
  const char* p = line.data();
  const char* const end = p + line.size();
  for (int32_t k = 1; k <= last_; ++k) {
    while (p < end && isFieldBlank(*p)) ++p;
    if (p == end) return false;
    const char* b = p;
    while (p < end && !isFieldBlank(*p)) ++p;
    take(k, std::string_view(b, static_cast<size_t>(p - b)), out);
  }
  return true;
}

std::vector<std::string_view> splitFields(std::string_view line, std::string_view sep,
                                          bool whitespace) {
  std::vector<std::string_view> fields;
  if (whitespace) {
    size_t i = 0;
    while (i < line.size()) {
      while (i < line.size() && isFieldBlank(line[i])) ++i;
      if (i == line.size()) break;
      const size_t b = i;
      while (i < line.size() && !isFieldBlank(line[i])) ++i;
      fields.push_back(line.substr(b, i - b));
    }
    return fields;
  }
  // As in RowSplitter, an empty separator leaves the whole line as its only field.
  if (sep.empty()) return {line};
  size_t b = 0;
  for (;;) {
    const size_t e = line.find(sep, b);
    if (e == std::string_view::npos) {
      fields.push_back(line.substr(b));
      return fields;
    }
    fields.push_back(line.substr(b, e - b));
    b = e + sep.size();
  }
}

int32_t findColumn(std::string_view headerLine, std::string_view sep, bool whitespace,
                   std::string_view name) {
  // Dropping the '#' lets the first column name match exactly.
  if (!headerLine.empty() && headerLine.front() == '#') headerLine.remove_prefix(1);
  const std::vector<std::string_view> fields = splitFields(headerLine, sep, whitespace);
  for (size_t i = 0; i < fields.size(); ++i)
    if (fields[i] == name) return static_cast<int32_t>(i + 1);
  // Case is ignored only when no field matches exactly.
  int32_t found = 0;
  for (size_t i = 0; i < fields.size(); ++i) {
    if (!sameIgnoringCase(fields[i], name)) continue;
    // Two fields that differ only in case leave the name ambiguous.
    if (found) return 0;
    found = static_cast<int32_t>(i + 1);
  }
  return found;
}
