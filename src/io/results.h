// The results table: one tab-separated text file per input, a header row and
// one row of twenty values per reported peak. All formatting of the table
// lives here.
#pragma once

#include <string>
#include <string_view>

#include "base/peak_row.h"
#include "io/output_file.h"

// The header row, line feed included. "range" is there twice (columns 3 and 12).
inline constexpr std::string_view kResultsHeader =
    "filename\tchrom\trange\tmax\tbestslope0\tbestslope\tmonot\tmultip\treps\tratio\tkolmo\t"
    "range\tcount\tspacing\tbalance\tskew\tvbal1\tvbal2\tmaxbyMean\tGQS\n";

// Appends one peak row, line feed included. File name and label are written
// byte for byte, without quoting.
void appendPeakRow(std::string& out, std::string_view filename, std::string_view label,
                   const PeakRow& row);

// A results file being written (under a temporary name until commit()).
// Rows are buffered; a write error is kept and reported by flush() and
// commit(), so a full disk is never silent.
class ResultsFile {
 public:
  // False when the file cannot be opened (errorReason() tells why).
  bool open(const std::string& path) { return file_.open(path); }
  void writeHeader() { file_.write(kResultsHeader); }
  void writeRow(std::string_view filename, std::string_view label, const PeakRow& row);
  // False once any write has failed.
  bool flush() { return file_.flush(); }
  // Writes everything and puts the file in place; false when anything was
  // not written completely.
  bool commit() { return file_.commit(); }
  // Removes the file being written.
  void discard() { file_.discard(); }
  bool failed() const { return file_.failed(); }
  const std::string& errorReason() const { return file_.errorReason(); }

 private:
  OutputFile file_;
  std::string row_;
};
