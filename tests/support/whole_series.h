// The peak finder's steps on a series from which nothing was removed, with
// the reported peaks given as two plain lists of bounds: the form the finder's
// rules are stated in. Each call builds the index it needs.
#pragma once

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

void makeLevels(const IntSeries& Ltemp, PeakWorkingSet& ws);
// All measures of the levels given by StartL and EndL.
void measureLevels(const IntSeries& Ltemp, const DoubleSeries& Ptemp, PeakWorkingSet& ws);
int shoulderWalk(const WholeSeries& w, const PeakWorkingSet& ws, int t, double minLeftShoulder,
                 const FinderSettings& s);
int noCrossWalk(const WholeSeries& w, const PeakWorkingSet& ws, int i);
int splitAll(const WholeSeries& w, PeakWorkingSet& ws, double minLeftShoulder,
             const FinderSettings& s);
