// Loci as users count them: the kept markers below a p-value threshold
// (genome-wide significance), merged per chromosome label while the gap to
// the previous one is less than a window, each tied to the reported peaks
// whose range overlaps it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/batch.h"
#include "base/peak_row.h"

struct Locus {
  std::string chrom;
  int32_t start = 0, end = 0;  // first and last significant position
  int64_t markers = 0;         // significant markers in it
  // The strongest of them, the first in file order on ties.
  int32_t leadPos = 0;
  double leadStrength = 0;
  std::string leadP, leadId;   // texts as read; leadId empty without a name column
  std::vector<int64_t> peaks;  // places in the results table (from 1) of the overlapping peaks
  double maxPeak = 0;          // the largest max among them
};

class LociFinder {
 public:
  // Markers whose strength is above minStrength (p below the threshold) count;
  // a gap of window base pairs or more starts a new locus.
  LociFinder(double minStrength, int64_t window) : minStrength_(minStrength), window_(window) {}

  // A batch with the rows of its reported peaks, the first of them being row
  // firstRow of the results table.
  void add(const ChromBatch& batch, const std::vector<PeakRow>& rows, int64_t firstRow);

  // Every locus, chromosomes in order of first appearance, by position.
  std::vector<Locus> loci() const;

 private:
  struct Marker {
    int32_t pos;
    double strength;
    size_t order;  // file order
    std::string ptext, id;
  };
  struct Peak {
    int32_t lo, hi;
    int64_t row;
    double max;
  };
  struct Chrom {
    std::string label;
    std::vector<Marker> markers;
    std::vector<Peak> peaks;
  };

  double minStrength_;
  int64_t window_;
  size_t seen_ = 0;
  std::vector<Chrom> chroms_;
  std::unordered_map<std::string, size_t> index_;
};
