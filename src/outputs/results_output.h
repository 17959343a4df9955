// The results table and the BED file of its peaks.
#pragma once

#include <string>

#include "outputs/output.h"

// The results table: a header row, then one row per reported peak, with the
// lead marker's columns and the gene columns when asked for.
class ResultsOutput : public Output {
 public:
  // With keepText, what is written is kept as well (for the run's report,
  // which would otherwise read each table back).
  ResultsOutput(const std::string& path, const std::string& input, bool lead, bool log10p,
                bool genes, bool keepText)
      : Output(path),
        input_(input),
        lead_(lead),
        log10p_(log10p),
        genes_(genes),
        keepText_(keepText) {}

  // What was written, when kept.
  std::string takeText() { return std::move(kept_); }

  void addNeeds(RecordNeeds& needs) const override;
  void add(const BatchRecord& record) override;

 private:
  void writeHead() override;

  std::string input_;
  bool lead_, log10p_, genes_, keepText_;
  std::string text_, kept_;
};

// The peaks as BED lines, named by their place in the results table.
class BedOutput : public Output {
 public:
  explicit BedOutput(const std::string& path) : Output(path) {}
  void add(const BatchRecord& record) override;

 private:
  std::string lines_;
};
