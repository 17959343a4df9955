// The input loop: reads each association file (one, or every line of a list
// file), writes each results file's header row, batches the kept rows by
// chromosome label and hands each batch to the scan.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "io/batch.h"
#include "io/peak_row.h"

struct ReadSettings {
  std::string Filename;  // input of a single run
  std::string listname;  // list file; used when listrun
  bool listrun = false;
  std::string outname;  // results file of a single run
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
  int32_t header_size = 1;
  std::string missing = "NA";
  double inlimit = 0.001;
};

// Writes one peak row to the results file of the current input.
using RowWriter = std::function<void(const PeakRow&)>;

// Called at every label change and once at the end of each input, with the
// batch collected since the previous call (possibly empty) and a writer for
// the rows of this batch.
using AnalyzeFn = std::function<void(const std::string& label, const ChromBatch& batch,
                                     const RowWriter& write)>;

// Runs the whole loop. Messages go to standard output. Returns the exit status:
// 0 after all inputs, 1 after a fatal file error.
int runInputLoop(const ReadSettings& settings, const AnalyzeFn& analyze);
