// The association file reader: opens one input, skips its header lines,
// finds the three needed fields of every row, keeps the rows whose p-value
// passes the inclusion limit and hands them out one chromosome batch at a
// time: a batch is a run of consecutive rows with the same label.
#pragma once

#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <unordered_set>

#include "base/batch.h"
#include "base/defaults.h"

struct ReadSettings {
  std::string separator = "\t";
  // Fields are separated by runs of blanks and tabs; leading and trailing ones
  // are ignored (the separator text is then unused).
  bool whitespace = false;
  int32_t lcolumn = 0, pcolumn = 0, chrcolumn = 0;  // counted from 1
  // Column names, looked up in the last header line of every input; a
  // non-empty name replaces the column number.
  std::string lname, pname, chrname;
  // The p-value column holds -log10 p.
  bool log10p = false;
  bool header = false;
  int32_t header_size = kDefaultHeaderSize;
  std::string missing = kDefaultMissing;
  double inlimit = kDefaultInlimit;
};

enum class ReadError {
  None,
  NotFound,        // the input cannot be opened
  ColumnNotFound,  // a column name is not in the header line (missingColumn())
  CannotRead,      // a read or decode error
};

struct InputState;

class AssocReader {
 public:
  // Warnings about the order of the rows go to warnings.
  AssocReader(const ReadSettings& settings, std::ostream& warnings);
  ~AssocReader();
  AssocReader(const AssocReader&) = delete;
  AssocReader& operator=(const AssocReader&) = delete;

  // Opens the input, skips its header lines and finds named columns. False
  // on an error (error()); headerSkipped() tells whether header lines were
  // read, also when a column name is then missing.
  bool open(const std::string& filename);
  bool headerSkipped() const { return headerSkipped_; }

  // The next batch with at least one kept row; false at the end of the input
  // or after an error.
  bool next(ChromBatch& batch);

  ReadError error() const { return error_; }
  const std::string& missingColumn() const { return missingColumn_; }

 private:
  bool fail(ReadError e);

  const ReadSettings& s_;
  std::ostream& warnings_;
  std::unique_ptr<InputState> in_;
  std::string filename_;
  bool headerSkipped_ = false;
  ReadError error_ = ReadError::None;
  std::string missingColumn_;
};
