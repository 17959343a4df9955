// The steps of the chromosome scan, each on the series it changes, so that
// each can be used and checked alone. The scanner runs them in this order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "analysis/scan.h"
#include "base/series.h"
#include "peaks/finder.h"
#include "peaks/remaining.h"
#include "peaks/reported.h"

// Background cut-off: working values strictly below it are weak background.
inline constexpr double kBackgroundCeiling = 7.3;
// The background step keeps about one background marker per this many
// positions of the batch's span: a batch whose background markers lie this far
// apart on average keeps all of them.
inline constexpr int64_t kBackgroundStretch = 25000;
// Smoothing fits a line through this many markers centred on each value.
inline constexpr int kSmoothWindow = 5;
// The finder's lowest accepted left shoulder mean: any real shoulder passes.
inline constexpr double kMinLeftShoulder = -9.99;

// The chromosome series. Entry i of Pvec, Lvec, Ptemp and Ltemp describes one
// marker.
struct ChromWork {
  DoubleSeries Pvec;      // transformed values
  IntSeries Lvec;         // base-pair positions as read
  DoubleSeries Ptemp;     // working values (smoothed)
  IntSeries Ltemp;        // working positions (shrunk, evened), strictly increasing
  double background = 0;  // the level the background was thinned at; NaN when none
  FinderSeries series() const { return {Lvec, Ltemp, Ptemp}; }
};

// Memory the background step reuses from batch to batch.
struct BackgroundScratch {
  DoubleSeries sample, pick;
};

// Index into the ascending background of n values (n >= 1) whose value is the
// background level, from the first and last working position; clamped to 0 .. n-1.
int64_t backgroundRank(int64_t n, int32_t firstPos, int32_t lastPos);
// The background level, or none when no working value lies below the ceiling.
std::optional<double> backgroundLevel(const DoubleSeries& Ptemp, const IntSeries& Ltemp,
                                      BackgroundScratch& scratch);
// Replaces each working value with two markers on both sides by the
// least-squares line through its five-marker window.
void smoothValues(ChromWork& w);

// Working positions held as gaps during the shrink step, reused from batch to
// batch. After one tail shift the positions strictly increase, except for a
// run at the top of the range (gaps of 0) that can only be at the end. A shift
// by X > 0 then narrows the first gap to max(g - X, 1) and hands the excess
// max(0, X + 1 - g) on to the following gaps, each of which absorbs it down to
// a gap of 1. Gaps of 1 never change again, so they are skipped.
class ShrinkGaps {
 public:
  int64_t gap(size_t i) const { return int64_t{gap_[i]}; }
  // The tail shift from marker i by X > 0, for a gap of marker i above 0.
  void shift(size_t i, int64_t X);
  void store(IntSeries& L) const;
  void load(const IntSeries& L);

 private:
  int64_t absorb(size_t k, int64_t e);
  void setGap(size_t k, int64_t g);
  size_t next(size_t k);

  int32_t first_ = 0;
  std::vector<uint32_t> gap_;  // gap_[k] = L[k] - L[k - 1]
  std::vector<uint32_t> skip_;
  size_t pileStart_ = 0;  // the first of the trailing gaps of 0
};

// The amount one gap shrinks by, truncated toward zero and clamped to 64 bits;
// 0 when all working values are equal (hiMinusLo == 0).
int64_t shrinkAmount(int64_t gap, double p, double pPrev, double lo, double hiMinusLo,
                     double shrink);
// Narrows each gap by its shrink amount; leaves Ltemp strictly increasing.
void shrinkPositions(IntSeries& Ltemp, const DoubleSeries& Ptemp, double shrink, ShrinkGaps& gaps);
// Moves odd, then even interior positions to the middle of their neighbours.
void evenPositions(IntSeries& Ltemp);

// Everything before the peak loop: thin, smooth, shrink, even. The batch's
// strengths are the transformed values.
void prepareChrom(ChromWork& w, const ChromBatch& batch, const ScanSettings& s,
                  BackgroundScratch& background, ShrinkGaps& gaps);

// The peak finder's memory, reused from batch to batch.
struct PeakLoopMemory {
  RemainingMarkers rm;
  PeakWorkingSet ws;
  ReportedPeaks reported;
};

// The peak loop: takes out levels until no working value reaches the
// threshold. The series keep every marker, the removed ones masked in
// memory.rm; report(rm, start, end) is called for every reported level, by
// the series index of its first and last marker, before its markers are
// removed and after its bounds went into memory.reported. Returns the number
// of passes.
int64_t peakLoop(
    const ChromWork& w, const ScanSettings& s, PeakLoopMemory& memory,
    const std::function<void(const RemainingMarkers& rm, int32_t start, int32_t end)>& report);
