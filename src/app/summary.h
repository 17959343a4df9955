// What a run tells about each input on standard error: the summary line and
// the warning for an input that gave no kept row.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/batch.h"
#include "base/peak_row.h"
#include "io/reader.h"

// The strongest kept marker that lies outside every reported peak's range
// (column 3) of its batch: a strong hit without a peak.
struct StrongestOutside {
  bool found = false;
  double strength = 0;
  std::string chrom, ptext;
  int32_t pos = 0;
  // Takes the batch's markers into account, given the rows of its peaks.
  // Ties keep the first marker in file order.
  void add(const ChromBatch& batch, const std::vector<PeakRow>& rows);
};

// One line of tab-separated key=value fields, without its line feed: the
// outputs of the input add their own fields after these.
// With log10p the p-value text is a -log10 p and its key says so.
std::string summaryLine(const std::string& input, const InputCounts& counts, int64_t peaks,
                        const StrongestOutside& outside, bool log10p = false);

// The warning for an input without any kept row, naming the likely cause;
// empty when rows were kept.
std::string noRowsWarning(const std::string& input, const InputCounts& counts,
                          const ReadSettings& settings);
