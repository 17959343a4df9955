// The files one input gives: the results table and the files beside it
// (-bed, -loci, -plot, -summary, -qq), each an Output, in one list made from
// the outputs' settings.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/batch_record.h"
#include "base/counted_strengths.h"
#include "base/label_table.h"
#include "io/temp_files.h"
#include "outputs/output.h"

// What the outputs of one input are, as plain settings (the run fills them
// from its switches).
struct OutputSettings {
  bool lead = false;     // the lead marker's columns in the results table
  bool bed = false;      // RESULTS.bed
  bool loci = false;     // RESULTS.loci.tsv
  bool plot = false;     // RESULTS.svg
  bool summary = false;  // RESULTS.summary.tsv
  bool qq = false;       // lambda GC and RESULTS.qq.svg
  bool genes = false;    // the gene columns and the picture's genes: an annotation is given
  bool log10p = false;   // p-value texts are -log10 p
  // The results table kept as written, for the run's report.
  bool keepResultsText = false;
  // The picture's y axis starts at this strength (-log10 of the inclusion
  // limit); the peak threshold is drawn at peakLimit.
  double plotMinStrength = 0;
  double plotPeakLimit = 0;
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
std::vector<PlannedOutput> plannedOutputs(const OutputSettings& settings,
                                          const std::string& results);

class QqOutput;
class ResultsOutput;

// Every output of one input, in the order they are fed: results table,
// BED, loci, picture (it marks the loci, so it takes each after the loci
// table), summary, QQ plot.
class OutputList {
 public:
  // The outputs the settings ask for, beside the results file; their
  // temporary files are listed in temps when given.
  OutputList(const OutputSettings& settings, const std::string& input, const std::string& results,
             TempFiles* temps = nullptr);

  // What the outputs ask to be told of each batch and of the input.
  RecordNeeds needs() const;
  // The chromosome labels, held once for the outputs that need them all (the
  // loci and the picture): the loci number their labels in it as the
  // picture does. Null when no output needs it.
  LabelTable* labels() const { return labels_.get(); }

  // Each returns the output that failed, or nullptr.
  Output* open();
  Output* add(const BatchRecord& record);
  // Every output takes the locus; the failures show when they finish.
  void addLocus(const LocusRecord& locus);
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
  // Whether an output takes the strengths of the counted rows (-qq), and
  // then how many of the first must come in file order.
  std::optional<uint64_t> strengthsInOrder() const;
  // Those the reader has handed out since it was last asked.
  void count(const CountedStrengths& strengths);
  // The results table as written (header and rows), kept when the run makes
  // a report; empty otherwise.
  std::string takeResultsText();

 private:
  // Made before the outputs, let go after them.
  std::unique_ptr<LabelTable> labels_;
  std::vector<std::unique_ptr<Output>> outputs_;
  TempFiles* temps_;
  ResultsOutput* results_ = nullptr;
  QqOutput* qq_ = nullptr;
};
