// The peak finder's steps on a series from which nothing was removed, with
// the reported peaks given as two plain lists of bounds: the form the finder's
// rules are stated in. Each call builds the index it needs.
#pragma once

#include <cstdint>
#include <vector>

#include "base/series.h"
#include "peaks/finder.h"

struct WholeSeries {
  DoubleSeries Pvec;             // transformed values
  IntSeries Lvec;                // base-pair positions
  DoubleSeries Ptemp;            // working values
  IntSeries Ltemp;               // working positions, strictly increasing
  IntSeries NoCrossL, NoCrossR;  // Lvec bounds of the peaks reported so far
  FinderSeries series() const { return {Lvec, Ltemp, Ptemp}; }
};

// The finder's levels, every level written out (chains too).
struct WholeLevels {
  IntSeries StartL, EndL, CountL;
  DoubleSeries PvalL;
  std::vector<int64_t> StepL, GapL;
};

// The levels as makeLevels gives them, with the top of every level.
WholeLevels measuredLevels(const IntSeries& Ltemp, const DoubleSeries& Ptemp);
// The levels and their tops as a working set holds them (NaN where not measured).
WholeLevels writtenOut(const RemainingMarkers& rm, const PeakWorkingSet& ws);
int shoulderWalk(const WholeSeries& w, int t, double minLeftShoulder, const FinderSettings& s);
int noCrossWalk(const WholeSeries& w, int i);
// splitAll's choice, and its levels as it leaves them.
int splitAll(const WholeSeries& w, WholeLevels& levels, double minLeftShoulder,
             const FinderSettings& s);
