// The markers of a chromosome that no peak pass has removed yet, by their
// index in the chromosome series. Removing a run of markers masks them instead
// of shifting the series, and the questions the peak finder asks of a run of
// remaining markers (its widest gap, its largest value, its size) take
// logarithmic time whatever was removed before.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/series.h"

class RemainingMarkers {
 public:
  // Every marker of the series remains. Ltemp must not decrease for the gaps to
  // mean anything; gaps below 1 never count as a cut.
  void reset(const IntSeries& Ltemp, const DoubleSeries& Ptemp);

  int32_t size() const { return size_; }
  // First and last remaining marker, -1 when none.
  int32_t front() const { return front_; }
  int32_t back() const { return back_; }
  // The remaining marker after / before the remaining marker i, -1 when none.
  int32_t next(int32_t i) const { return next_[static_cast<size_t>(i)]; }
  int32_t prev(int32_t i) const { return prev_[static_cast<size_t>(i)]; }

  // Remaining markers with an index in first..last.
  int32_t countIn(int32_t first, int32_t last) const;
  // The remaining marker with rank remaining markers before it (0 <= rank < size()).
  int32_t atRank(int32_t rank) const;

  // How many remaining markers in a row, from the remaining marker first on
  // and up to last, lie exactly width after the remaining marker before them
  // (a gap below 1 counts as 0).
  int32_t runOfGap(int32_t first, int32_t last, int64_t width) const;

  struct Gap {
    int64_t width = 0;   // 0 when no gap of the run is above 0
    int32_t at = -1;     // the marker after the gap
    int32_t before = 0;  // remaining markers of the run before it
  };
  // The widest gap between neighbouring remaining markers of the run from the
  // remaining marker first to last: the first of the widest, counting only
  // gaps above 0.
  Gap widestGap(int32_t first, int32_t last) const;

  // The largest working value of the remaining markers in first..last, as
  // minmax gives it: from the sentinel, the first of equal values, NaN never.
  double top(int32_t first, int32_t last) const;
  double top() const;

  // Removes the run of remaining markers from first to last.
  void remove(int32_t first, int32_t last);

 private:
  void pull(size_t node);
  void update();

  const IntSeries* Ltemp_ = nullptr;
  size_t leaves_ = 0;  // a power of two; leaf i is node leaves_ + i
  // Per node over its markers: the widest gap to the previous remaining marker
  // (0 for removed ones and the first), the number remaining, and the largest
  // working value (NaN when none). Together, as the queries read them together.
  struct Node {
    uint32_t gap;
    int32_t count;
    double top;
  };
  std::vector<Node> node_;
  // Per node: the narrowest gap of its remaining markers (the largest value
  // when none remain). Apart from node_, as only runOfGap reads it.
  std::vector<uint32_t> low_;
  std::vector<int32_t> next_, prev_;
  int32_t size_ = 0, front_ = -1, back_ = -1;
  std::vector<size_t> touched_;  // leaves changed by the current removal
};
