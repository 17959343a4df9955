// The files one input gives: the results table and the files beside it
// (-bed, -loci, -plot). Each is an Output, and the run feeds every one the
// same way: open, one batch after another, finish, then commit or discard.
#pragma once

#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "analysis/scan.h"
#include "base/batch.h"
#include "base/peak_row.h"
#include "io/output_file.h"
#include "io/reader.h"

struct Settings;

// One batch as the scan left it, read-only: its kept rows, the rows of its
// reported peaks, the scan's working series, and the place of the first row
// in the results table (from 1).
struct ScannedBatch {
  const ChromBatch& batch;
  const std::vector<PeakRow>& rows;
  const Scanner& scan;
  int64_t firstRow;
};

// What a failed input leaves of an output (a failed input keeps the
// results table it was writing).
enum class KeptOnFailure {
  AsWritten,         // put in place as far as it was written
  OnceInputOpened,   // the same, when the input could be opened
  OnlyWhenFinished,  // put in place only when written whole
};

class Output {
 public:
  Output(std::string path, KeptOnFailure kept) : path_(std::move(path)), kept_(kept) {}
  virtual ~Output() = default;
  Output(const Output&) = delete;
  Output& operator=(const Output&) = delete;

  // Starts the file (under a temporary name) with what comes before the
  // rows. False when it cannot be opened or written.
  bool open();
  // Takes one batch.
  virtual void add(const ScannedBatch& scanned) = 0;
  // False once a write has failed.
  bool flush() { return file_.flush(); }
  // Writes what needs the whole input; false when that could not be written.
  bool finish();
  // Puts the file in place; false when it could not be (reason() tells why).
  bool commit() { return file_.commit(); }
  // Removes the file being written.
  void discard() { file_.discard(); }
  // Whether a failed input puts this file in place.
  bool keptOnFailure(bool inputOpened) const;

  const std::string& path() const { return path_; }
  const std::string& reason() const { return file_.errorReason(); }
  // Adds the output's own fields to the input's summary line.
  virtual void addSummary(std::string& /*line*/) const {}

 protected:
  virtual void writeHead() {}
  virtual void writeEnd() {}
  OutputFile file_;

 private:
  std::string path_;
  KeptOnFailure kept_;
  bool finished_ = false;
};

// "Cannot write results file PATH" on out and the reason on err.
void reportWriteFailure(const Output& output, std::ostream& out, std::ostream& err);

class QqOutput;

// Every output of one input, in the order they are fed: results table,
// BED, loci, picture (the picture marks the loci, so it finishes after them),
// QQ plot.
class OutputList {
 public:
  // The outputs the settings ask for, beside the results file.
  OutputList(const Settings& settings, const std::string& input, const std::string& results);

  // Each returns the output that failed, or nullptr.
  Output* open();
  Output* add(const ScannedBatch& scanned);
  Output* finish();
  // Puts every file in place (for a failed input only those it keeps, the
  // others are removed); the first that could not be, or nullptr.
  Output* commit(bool failed, bool inputOpened);
  void discard();

  const std::vector<std::unique_ptr<Output>>& all() const { return outputs_; }
  // Adds the outputs' fields to the input's summary line.
  void addSummary(std::string& line) const;
  // What takes the strengths of the counted rows from the reader (-qq);
  // null when no output needs them.
  StrengthSink* strengthSink() const;

 private:
  std::vector<std::unique_ptr<Output>> outputs_;
  QqOutput* qq_ = nullptr;
};
