// Loci as users count them: the kept markers below a p-value threshold
// (genome-wide significance), merged per chromosome label while the gap to
// the previous one is less than a window, each tied to the reported peaks
// whose range overlaps it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "base/batch.h"
#include "base/label_table.h"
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

// Each batch's significant markers are folded into the loci of its label as
// soon as it comes, so that only the loci are held, not the markers: a locus
// is a run of markers with gaps under the window, and a label seen again
// (unsorted input) has its new markers merged into its loci by position.
class LociFinder {
 public:
  // Markers whose strength is above minStrength (p below the threshold) count;
  // a gap of window base pairs or more starts a new locus.
  LociFinder(double minStrength, int64_t window) : minStrength_(minStrength), window_(window) {}

  // A batch with the rows of its reported peaks, the first of them being row
  // firstRow of the results table.
  void add(const ChromBatch& batch, const std::vector<PeakRow>& rows, int64_t firstRow);

  // How many loci there are so far.
  size_t size() const { return spans_.size() - dead_; }
  // Every locus, chromosomes in order of first appearance, by position.
  void forEach(const std::function<void(const Locus&)>& visit) const;
  std::vector<Locus> loci() const;
  // Lets every locus go, with the room they took.
  void clear() { *this = LociFinder(minStrength_, window_); }

 private:
  // A locus; its lead's p text followed by its name is text in texts_.
  struct Span {
    int32_t start, end, leadPos;
    uint32_t pLength;
    int64_t markers;
    double leadStrength;
    size_t leadOrder;  // file order
    uint64_t text;
  };
  struct Peak {
    uint32_t label;
    int32_t lo, hi;
    int64_t row;
    double max;
  };
  struct Range {
    uint32_t first = 0;  // far more loci than memory could hold
    uint32_t count = 0;
  };
  void mergeInto(Range& range, const ChromBatch& batch, size_t firstOrder);
  void compact();

  double minStrength_;
  int64_t window_;
  size_t seen_ = 0;
  LabelTable labels_;
  std::vector<Range> ranges_;  // by label
  // Each label's loci together, by position; in blocks, so that growing
  // never holds two copies of them.
  std::deque<Span> spans_;
  TextStore texts_;
  size_t dead_ = 0;  // spans left behind by a label seen again
  std::vector<Peak> peaks_;
  std::vector<uint32_t> sig_;  // working: the batch's significant markers
};
