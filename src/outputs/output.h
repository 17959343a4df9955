// One file an input writes: the results table or a file beside it. The run
// feeds every output the same way: open, one record after another, the loci,
// finish, then commit or discard. An output only formats what it is handed.
#pragma once

#include <ostream>
#include <string>

#include "base/batch_record.h"
#include "io/output_file.h"
#include "io/temp_files.h"

class Output {
 public:
  explicit Output(std::string path) : path_(std::move(path)) {}
  virtual ~Output() = default;
  Output(const Output&) = delete;
  Output& operator=(const Output&) = delete;

  // What the output asks to be told of each batch and of the input.
  virtual void addNeeds(RecordNeeds& /*needs*/) const {}
  // Starts the file (under a temporary name, listed in temps when given)
  // with what comes before the rows. False when it cannot be opened or
  // written.
  bool open(TempFiles* temps);
  // Takes one batch.
  virtual void add(const BatchRecord& /*record*/) {}
  // Takes one locus, once every batch is in.
  virtual void addLocus(const LocusRecord& /*locus*/) {}
  // False once a write has failed.
  bool flush() { return file_.flush(); }
  // Writes what needs the whole input; false when that could not be written.
  bool finish();
  // The file being written, which OutputList puts in place with the others
  // of the input (OutputFile::commitAll).
  OutputFile& file() { return file_; }
  // Removes the file being written.
  void discard() { file_.discard(); }

  const std::string& path() const { return path_; }
  const std::string& reason() const { return file_.errorReason(); }
  // Adds the output's own fields to the input's summary line.
  virtual void addSummary(std::string& /*line*/) const {}
  // Takes the input's finished summary line.
  virtual void takeSummary(const std::string& /*line*/) {}

 protected:
  virtual void writeHead() {}
  virtual void writeEnd() {}
  OutputFile file_;

 private:
  std::string path_;
};

// "Cannot write results file PATH" on out and the reason on err.
void reportWriteFailure(const Output& output, std::ostream& out, std::ostream& err);
