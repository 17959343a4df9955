// The results table: one tab-separated text file per input, a header row and
// one row of twenty values per reported peak. All formatting of the table
// lives here.
#pragma once

#include <string>
#include <string_view>

#include "base/peak_row.h"

// The header row, line feed included. "range" is there twice (columns 3 and 12).
inline constexpr std::string_view kResultsHeader =
    "filename\tchrom\trange\tmax\tbestslope0\tbestslope\tmonot\tmultip\treps\tratio\tkolmo\t"
    "range\tcount\tspacing\tbalance\tskew\tvbal1\tvbal2\tmaxbyMean\tGQS\n";

// Appends one peak row, line feed included. File name and label are written
// byte for byte, without quoting.
void appendPeakRow(std::string& out, std::string_view filename, std::string_view label,
                   const PeakRow& row);

// A results file being written. Rows are buffered; a write error is kept and
// reported by flush() and close(), so a full disk is never silent.
class ResultsFile {
 public:
  ResultsFile() = default;
  ~ResultsFile();
  ResultsFile(const ResultsFile&) = delete;
  ResultsFile& operator=(const ResultsFile&) = delete;

  // Creates the file or empties an existing one. False when it cannot be
  // opened (errno tells why).
  bool open(const std::string& path);
  void writeHeader();
  void writeRow(std::string_view filename, std::string_view label, const PeakRow& row);
  // False once any write has failed.
  bool flush();
  // Flushes and closes; false when anything was not written completely.
  bool close();
  bool failed() const { return failed_; }
  // The system's reason for the first failed write.
  const std::string& errorReason() const { return reason_; }

 private:
  void drain();
  int fd_ = -1;
  bool failed_ = false;
  std::string reason_;
  std::string buf_;
};
