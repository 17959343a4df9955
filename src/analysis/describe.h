// The step after the scan: each scanned batch told as one record (its rows,
// each peak's lead marker, genes and working series), and the input's loci
// once it is read. Each piece is computed once, and only when some output of
// the run asks for it; the outputs take the records and only format them.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "analysis/loci.h"
#include "analysis/scan.h"
#include "base/batch_record.h"
#include "base/label_table.h"

class GeneIndex;

struct DescribeSettings {
  RecordNeeds needs;
  // The annotation (-genes); null for none, and then no genes are told.
  const GeneIndex* genes = nullptr;
  // Markers stronger than this make the loci (-log10 of -loci-p); a gap of
  // lociWindow base pairs or more starts a new locus.
  double lociMinStrength = 0;
  int64_t lociWindow = 0;
  // The table the loci number their labels in, when given (shared with the
  // picture, which must see the same numbers).
  LabelTable* labels = nullptr;
};

class PeakDescriber {
 public:
  explicit PeakDescriber(const DescribeSettings& settings);
  ~PeakDescriber();
  PeakDescriber(const PeakDescriber&) = delete;
  PeakDescriber& operator=(const PeakDescriber&) = delete;

  // The record of a batch and of the rows the scanner reported on it (its
  // last scan), the first of them being row firstRow of the results table.
  // Valid, with the batch and the rows, until the next call.
  const BatchRecord& describe(const ChromBatch& batch, const std::vector<PeakRow>& rows,
                              const Scanner& scanner, int64_t firstRow);

  // Once every batch is told, the input's loci one at a time (chromosomes in
  // order of first appearance, by position) into l; false after the last,
  // when the room the loci took is given back.
  bool nextLocus(LocusRecord& l);

 private:
  class WindowGenes;

  DescribeSettings s_;
  BatchRecord record_;
  std::unique_ptr<WindowGenes> window_;
  std::unique_ptr<LociFinder> loci_;
  std::optional<LociFinder::Walk> walk_;
  std::vector<size_t> leads_;  // working: the lead marker of each row
};
