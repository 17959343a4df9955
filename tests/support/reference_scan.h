// The chromosome scan in its straightforward form, kept as the yardstick for
// the product's scan: every removal erases from four plain series, the shrink
// moves the whole tail for every gap, and every peak pass re-splits all
// remaining markers from scratch. Quadratic or worse, so for tests only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "analysis/scan.h"
#include "base/batch.h"
#include "base/peak_row.h"
#include "base/series.h"
#include "peaks/finder.h"
#include "stats/tables.h"

namespace reference {

// Entry i of the four series describes one marker; removals erase from all four.
struct Work {
  DoubleSeries Pvec, Ptemp;
  IntSeries Lvec, Ltemp;
  IntSeries NoCrossL, NoCrossR;
};

// The nested levels, each written out, with StartL/EndL as indices into the
// remaining markers.
struct Levels {
  IntSeries StartL, EndL, CountL;
  DoubleSeries PvalL;
  std::vector<int64_t> StepL, GapL;
};

// The background level from the whole background, sorted.
std::optional<double> backgroundLevel(const DoubleSeries& Ptemp, const IntSeries& Ltemp);
void removeMarkers(Work& w, size_t first, size_t last);
void removeBackground(Work& w, double level);
void smoothValues(Work& w);
void shrinkPositions(IntSeries& Ltemp, const DoubleSeries& Ptemp, double shrink);
void prepareChrom(Work& w, const ChromBatch& batch, const ScanSettings& s);

void makeLevels(const IntSeries& Ltemp, Levels& ws);
void measureLevels(const IntSeries& Ltemp, const DoubleSeries& Ptemp, Levels& ws);
int startingLevel(const Levels& ws, const IntSeries& Lvec);
int shoulderWalk(const Work& w, const Levels& ws, int t, double minLeftShoulder,
                 const ScanSettings& s);
int noCrossWalk(const Work& w, const Levels& ws, int i);
int splitAll(const Work& w, Levels& ws, double minLeftShoulder, const ScanSettings& s);

// report(w, start, end) for every reported level, before its removal.
// Returns the number of peak passes.
int64_t peakLoop(Work& w, const ScanSettings& s,
                 const std::function<void(const Work&, int start, int end)>& report);

}  // namespace reference

// The same rows as Analyze, the straightforward way.
void referenceAnalyze(const ChromBatch& batch, const ScanSettings& settings,
                      const RefTables& tables, const std::function<void(const PeakRow&)>& emit);
