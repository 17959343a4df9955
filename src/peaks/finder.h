// Peak finder: splits the remaining markers of a chromosome at their widest
// position gaps into nested levels, and picks one level as the next peak.
#pragma once

#include <cstdint>
#include <vector>

#include "base/series.h"
#include "peaks/remaining.h"
#include "peaks/reported.h"

// The series the finder reads; entry i of each describes one marker. The
// scan owns and changes them; the finder only reads them.
struct FinderSeries {
  const IntSeries& Lvec;      // base-pair positions as read
  const IntSeries& Ltemp;     // working positions, strictly increasing
  const DoubleSeries& Ptemp;  // working values
};

// The levels of one splitAll call, index-aligned; level i + 1 lies within level i.
struct PeakWorkingSet {
  // Index of the level's first and last marker in the chromosome series; the
  // markers removed by earlier passes lie between them but are not part of it.
  IntSeries StartL, EndL;
  IntSeries CountL;  // markers of the level
  // Highest Ptemp value of the level. Over remaining markers only measured
  // where read (see measureLevels): NaN until then, which no level has.
  DoubleSeries PvalL;
  // Live only during the call; 64-bit, as position differences may leave 32 bits.
  std::vector<int64_t> StepL;  // mean working spacing, truncated
  std::vector<int64_t> GapL;   // widest working gap, 0 for one marker
};

struct FinderSettings {
  double PeakThreshold = 5.0;
  double inlimit = 0.001;
};

// Mean working spacing of the level from marker first to last with count
// markers, truncated; 0 for one marker.
int64_t stepOf(const IntSeries& Ltemp, int32_t first, int32_t last, int32_t count);

// Step by step, each usable alone, over the markers rm still holds:
// The nested levels, with the count, widest gap and step of each (the cuts find them anyway).
void makeLevels(const IntSeries& Ltemp, const RemainingMarkers& rm, PeakWorkingSet& ws);
// PvalL of the levels whose spacing lets them be candidates; the others are
// measured by levelTop when the walk reaches them.
void measureLevels(const IntSeries& Lvec, const RemainingMarkers& rm, PeakWorkingSet& ws);
double levelTop(const RemainingMarkers& rm, PeakWorkingSet& ws, int i);
// Whether a level with these measures may start the inward walk.
// markers1 is the level's marker count minus one; span is in base pairs.
bool isCandidate(int64_t gap, int64_t step, int64_t span, int64_t markers1, double h);
// The conditions of isCandidate that do not need the height.
bool spacingCandidate(int64_t gap, int64_t step, int64_t span, int64_t markers1);
// The starting level, from the drop of the widest gap and the gap ratio.
int startingLevel(const PeakWorkingSet& ws, const IntSeries& Lvec);
double shoulderFloor(double inlimit);
// Whether the level with these shoulder means and steps is too low or too loose.
bool shoulderRejects(double leftMean, double rightMean, int64_t meanStep, int64_t firstStep,
                     double floor, double minLeftShoulder);
// Moves inward from t past rejected levels.
int shoulderWalk(const FinderSeries& w, const RemainingMarkers& rm, PeakWorkingSet& ws, int t,
                 double minLeftShoulder, const FinderSettings& s);
// Moves outward from i while the level spans a peak already reported.
int noCrossWalk(const FinderSeries& w, const ReportedPeaks& reported, const PeakWorkingSet& ws,
                int i);

// Fills ws with the levels of the remaining markers and returns the chosen
// level's index, whose PvalL is measured; 0 with no level when none remains
// (or no gap is above 0).
int splitAll(const FinderSeries& w, const RemainingMarkers& rm, const ReportedPeaks& reported,
             PeakWorkingSet& ws, double minLeftShoulder, const FinderSettings& s);
