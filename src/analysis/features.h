// Description of one reported level by the twenty values of its results row.
#pragma once

#include "analysis/series.h"
#include "io/peak_row.h"
#include "peaks/remaining.h"
#include "stats/tables.h"

// The series a level is measured on.
struct PeakSeries {
  DoubleSeries extVals;  // the level widened by up to two markers on each side
  IntSeries extPos;
  DoubleSeries peakVals;  // extVals without two elements at each end
  IntSeries peakPos;
};

// Near the ends of the series the clipped peak loses some of the level's own
// markers; when it would lose them all, the level's own markers are used.
PeakSeries peakSeries(const DoubleSeries& Pvec, const IntSeries& Lvec, int start, int end);

// The row of the level start..end (inclusive) of the transformed values Pvec
// at positions Lvec.
PeakRow peakFeatures(const DoubleSeries& Pvec, const IntSeries& Lvec, int start, int end,
                     const RefTables& tables);

// The same over the markers rm still holds: the level from the remaining
// marker start to the remaining marker end, widened by up to two remaining
// markers on each side. Reads only those markers of the series.
PeakRow peakFeatures(const DoubleSeries& Pvec, const IntSeries& Lvec, const RemainingMarkers& rm,
                     int32_t start, int32_t end, const RefTables& tables);
