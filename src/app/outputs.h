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
#include "base/label_table.h"
#include "base/peak_row.h"
#include "io/output_file.h"
#include "io/reader.h"
#include "io/temp_files.h"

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

// The kinds of file an input gives, in the order they are fed.
enum class OutputKind { Results, Bed, Loci, Picture, Summary, Qq };

// One file an input will write: its kind and its path.
struct PlannedOutput {
  OutputKind kind;
  std::string path;
};

// Every file one input writes with these settings, results table first. The
// one place where an output declares its path: the run checks each of them
// against the files it reads before any work, and OutputList makes one
// Output of each.
std::vector<PlannedOutput> plannedOutputs(const Settings& settings, const std::string& results);
// The files the run writes once, for all its inputs (none yet); checked as
// the files of each input are.
std::vector<std::string> plannedRunOutputs(const Settings& settings);

class Output {
 public:
  explicit Output(std::string path) : path_(std::move(path)) {}
  virtual ~Output() = default;
  Output(const Output&) = delete;
  Output& operator=(const Output&) = delete;

  // Starts the file (under a temporary name, listed in temps when given)
  // with what comes before the rows. False when it cannot be opened or
  // written.
  bool open(TempFiles* temps);
  // Takes one batch.
  virtual void add(const ScannedBatch& scanned) = 0;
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

class QqOutput;
class ResultsOutput;

// Every output of one input, in the order they are fed: results table,
// BED, loci, picture (the picture marks the loci, so it finishes after them),
// QQ plot.
class OutputList {
 public:
  // The outputs the settings ask for, beside the results file; their
  // temporary files are listed in temps when given.
  OutputList(const Settings& settings, const std::string& input, const std::string& results,
             TempFiles* temps = nullptr);

  // Each returns the output that failed, or nullptr.
  Output* open();
  Output* add(const ScannedBatch& scanned);
  Output* finish();
  // Puts every file in place, together, once all of them are written whole;
  // else, and for a failed input, removes them all, so that earlier files of
  // those names stay. The first that could not be written or put in place,
  // or nullptr.
  Output* commit(bool failed);
  void discard();

  const std::vector<std::unique_ptr<Output>>& all() const { return outputs_; }
  // Adds the outputs' fields to the input's summary line.
  void addSummary(std::string& line) const;
  // Hands every output the finished summary line; the output that could not
  // write it, or nullptr.
  Output* takeSummary(const std::string& line);
  // What takes the strengths of the counted rows from the reader (-qq);
  // null when no output needs them.
  StrengthSink* strengthSink() const;
  // The results table as written (header and rows), kept when the run makes
  // a report; empty otherwise.
  std::string takeResultsText();

 private:
  // The chromosome labels, held once for the outputs that need them all (the
  // loci and the picture); made before them, let go after them.
  std::unique_ptr<LabelTable> labels_;
  std::vector<std::unique_ptr<Output>> outputs_;
  TempFiles* temps_;
  ResultsOutput* results_ = nullptr;
  QqOutput* qq_ = nullptr;
};
