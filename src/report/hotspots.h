// Places where several inputs peak together: the peak ranges of every input,
// chained per chromosome (the one its label names, base/chromosome.h: chr1
// and 1 are one) while consecutive ranges share a base pair.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/chromosome.h"

// One peak as the report sees it: its input (place in the list), its
// chromosome label as written, its range (both ends inclusive) and height.
struct ReportPeak {
  size_t input = 0;
  std::string chrom;
  int64_t start = 0, end = 0;
  double max = 0;
  std::string maxText;  // column 4 as written
};

// The chromosomes the peaks' labels name, as the hotspots and the report's
// map group them: the labels in order of first appearance (views of the
// peaks' texts), their chromosomes, and each peak's chromosome.
struct PeakChromosomes {
  std::vector<std::string_view> labels;
  LabelChromosomes named;  // of labels
  std::vector<size_t> of;  // by peak: its chromosome, numbered as in named
};
PeakChromosomes peakChromosomes(const std::vector<ReportPeak>& peaks);

struct Hotspot {
  std::string chrom;  // the label of its first peak, as written
  int64_t start = 0, end = 0;
  std::vector<size_t> inputs;  // distinct, in list order
  int64_t peaks = 0;
  size_t strongestInput = 0;
  std::string strongestMax;
};

// The chains that hold peaks of two or more distinct inputs, by number of
// inputs (most first), then genome order of the chromosome, then start. The
// strongest peak of a chain is the highest max, the first in list order on
// ties.
std::vector<Hotspot> findHotspots(const std::vector<ReportPeak>& peaks);

// The hotspots table, header included:
// chrom start end inputs peaks input_names strongest_input strongest_max.
// Names and labels are cells as the results table writes them.
std::string hotspotsTable(const std::vector<Hotspot>& hotspots,
                          const std::vector<std::string>& inputNames);
