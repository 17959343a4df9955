/*
 * Measures one peak level into a PeakRow. peakSeries cuts the level from start to end out of the
 * series, widened by kPeakMargin markers on each side for the slopes and clipped back for every
 * other measure. The RemainingMarkers overload first gathers the level and its margins through the
 * markers still present into reused scratch, then calls the array overload with the level's bounds
 * in that copy.
 */
#include "analysis/features.h"

#include <utility>

#include "peaks/slope.h"
#include "stats/normality.h"
#include "stats/shape.h"

PeakSeries peakSeries(const DoubleSeries& Pvec, const IntSeries& Lvec, int start, int end) {
  PeakSeries s;
  s.extVals = subVector1(Pvec, start, end, kPeakMargin);
  s.extPos = subVector2(Lvec, start, end, kPeakMargin);
  s.peakVals = clipEnds1(s.extVals, kPeakMargin, kPeakMargin);
  s.peakPos = clipEnds2(s.extPos, kPeakMargin, kPeakMargin);
  // A level of three or four markers that is the whole series (small dots)
  // would leave nothing to measure.
  if (s.peakVals.empty()) {
    s.peakVals = subVector1(Pvec, start, end, 0);
    s.peakPos = subVector2(Lvec, start, end, 0);
  }
  return s;
}

PeakRow peakFeatures(const DoubleSeries& Pvec, const IntSeries& Lvec, int start, int end,
                     const RefTables& tables) {
  const PeakSeries s = peakSeries(Pvec, Lvec, start, end);
  PeakRow row;
  // The row's ends are the level's own markers, not the widened ones.
  row.from = Lvec[start];
  row.to = Lvec[end];

  // Slopes over the widened level, as magnitudes.
  DoubleSeries z = newDoubleVector(static_cast<int>(s.extVals.size()), 0.0);
  const DoubleSeries slopes =
      samesign(derivative(kSlopeWindow, s.extPos, s.extVals, std::move(z)), 1);
  row.bestslope0 = minmax(slopes, 1);
  row.bestslope = minmax(twoArrays(slopes, s.extVals, 4), 1);

  // Everything else over the clipped peak.
  const DoubleSeries& vals = s.peakVals;
  const IntSeries& pos = s.peakPos;
  const int imax = minmaxloc(vals, 1);
  const double top = vals[static_cast<size_t>(imax)];
  row.max = top;
  row.monot = monotony(vals, imax);
  row.multip = peakmultiplicity(vals, top);
  row.reps = repetitions(vals);
  row.ratio = heighttowidth(pos, top);
  row.kolmo = doKolmogorov(tables, pos);
  row.range = int64_t{pos.back()} - int64_t{pos.front()};
  row.count = static_cast<int64_t>(pos.size());
  // The integer division happens before the cast: a range of 10 over a count of 4 gives 2.0, not
  // 2.5.
  row.spacing = static_cast<double>(row.range / row.count);  // truncating
  const TwoNumbers sk = skew(vals, imax);
  row.balance = sk.first;
  row.skew = sk.second;
  const TwoNumbers vb = verticalBalance(vals);
  row.vbal1 = vb.first;
  row.vbal2 = vb.second;
  row.maxbyMean = maxByMean(vals, imax);
  row.GQS = GQS(top, row.bestslope);
  return row;
}

PeakRow peakFeatures(const DoubleSeries& Pvec, const IntSeries& Lvec, const RemainingMarkers& rm,
                     int32_t start, int32_t end, const RefTables& tables, FeatureScratch& scratch) {
  int32_t from = start, to = end, before = 0;
  // Steps back over up to kPeakMargin markers still present; before counts how many were found and
  // becomes the level's first index in the copy.
  for (; before < kPeakMargin && rm.prev(from) >= 0; ++before) from = rm.prev(from);
  for (int after = 0; after < kPeakMargin && rm.next(to) >= 0; ++after) to = rm.next(to);
  // The series of one level are copied out once.
  DoubleSeries& vals = scratch.vals;
  IntSeries& pos = scratch.pos;
  vals.clear();
  pos.clear();
  int32_t count = 0;
  for (int32_t i = from;; i = rm.next(i)) {
    vals.push_back(Pvec[static_cast<size_t>(i)]);
    pos.push_back(Lvec[static_cast<size_t>(i)]);
    // Only markers inside start..end are counted, so the level sits at before..before + count - 1
    // in the copy: two markers found before start and a level of five give 2..6.
    if (i >= start && i <= end) ++count;
    if (i == to) break;
  }
  return peakFeatures(vals, pos, before, before + count - 1, tables);
}
