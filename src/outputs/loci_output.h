// The loci table (-loci yes) and what the summary line tells of the loci.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "outputs/output.h"

// What the summary tells of the loci, gathered as they are written: their
// count and the strongest locus without any peak, the first in table order
// on ties.
struct LociSummary {
  int64_t count = 0;
  bool found = false;
  double strength = 0;
  std::string where, leadP;  // "chrom:start-end" and its lead's p text
  void add(const Locus& l);
};
void appendLociFields(std::string& line, const LociSummary& loci, bool log10p = false);

// The genome-wide significant loci: they come once the input is read, and the
// table goes out a piece at a time.
class LociOutput : public Output {
 public:
  LociOutput(const std::string& path, bool log10p, bool genes)
      : Output(path), log10p_(log10p), genes_(genes) {}

  void addNeeds(RecordNeeds& needs) const override;
  void addLocus(const LocusRecord& l) override;
  void addSummary(std::string& line) const override { appendLociFields(line, summary_, log10p_); }

 private:
  void writeHead() override;
  void writeEnd() override;

  static constexpr size_t kPiece = size_t{1} << 20;
  bool log10p_, genes_;
  LociSummary summary_;
  std::string text_;
};
