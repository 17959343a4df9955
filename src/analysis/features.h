// Description of one reported level by the twenty values of its results row.
#pragma once

#include "base/peak_row.h"
#include "base/series.h"
#include "peaks/remaining.h"
#include "stats/tables.h"

// The measures use the level widened by this many markers on each side (the
// slopes) and then clipped by as many again (everything else).
inline constexpr int kPeakMargin = 2;
// Slopes are least-squares fits over this many neighbouring markers.
inline constexpr int kSlopeWindow = 5;

// The series a level is measured on.
struct PeakSeries {
  DoubleSeries extVals;  // the level widened by up to kPeakMargin markers on each side
  IntSeries extPos;
  DoubleSeries peakVals;  // extVals without kPeakMargin elements at each end
  IntSeries peakPos;
};

// Near the ends of the series the clipped peak loses some of the level's own
// markers; when it would lose them all, the level's own markers are used.
PeakSeries peakSeries(const DoubleSeries& Pvec, const IntSeries& Lvec, int start, int end);

// The row of the level start..end (inclusive) of the transformed values Pvec
// at positions Lvec.
PeakRow peakFeatures(const DoubleSeries& Pvec, const IntSeries& Lvec, int start, int end,
                     const RefTables& tables);

// Memory for the level's series, reused from level to level.
struct FeatureScratch {
  DoubleSeries vals;
  IntSeries pos;
};

// The same over the markers rm still holds: the level from the remaining
// marker start to the remaining marker end, widened by up to kPeakMargin
// remaining markers on each side. Reads only those markers of the series.
PeakRow peakFeatures(const DoubleSeries& Pvec, const IntSeries& Lvec, const RemainingMarkers& rm,
                     int32_t start, int32_t end, const RefTables& tables, FeatureScratch& scratch);
