/*
 * Runs the product's level building and walks on a WholeSeries so tests can compare them with the
 * plain scan. Each call rebuilds RemainingMarkers from Ltemp and Ptemp and starts a fresh
 * PeakWorkingSet, so nothing carries over between calls. writtenOut turns the levels into the same
 * per-field series the plain scan writes out.
 */
#include "support/whole_series.h"

#include <cmath>

#include "peaks/remaining.h"
#include "peaks/reported.h"

namespace {

// The reported spans are rebuilt from the NoCross pairs, in order.
ReportedPeaks reportedOf(const WholeSeries& w) {
  ReportedPeaks reported;
  for (size_t k = 0; k < w.NoCrossL.size(); ++k) reported.add(w.NoCrossL[k], w.NoCrossR[k]);
  return reported;
}

}  // namespace

WholeLevels writtenOut(const RemainingMarkers& rm, const PeakWorkingSet& ws) {
  WholeLevels out;
  for (int i = 0; i < ws.size(); ++i) {
    const PeakWorkingSet::Level l = ws.level(rm, i);
    out.StartL.push_back(l.start);
    out.EndL.push_back(l.end);
    out.CountL.push_back(l.count);
    out.GapL.push_back(l.gap);
    out.StepL.push_back(l.step);
    out.PvalL.push_back(l.top);
  }
  return out;
}

WholeLevels measuredLevels(const IntSeries& Ltemp, const DoubleSeries& Ptemp) {
  RemainingMarkers rm;
  rm.reset(Ltemp, Ptemp);
  PeakWorkingSet ws;
  makeLevels(Ltemp, rm, ws);
  WholeLevels out = writtenOut(rm, ws);
  // measureLevels is not run here, so PvalL is replaced with rm.top over each level's index range.
  for (size_t i = 0; i < out.PvalL.size(); ++i) out.PvalL[i] = rm.top(out.StartL[i], out.EndL[i]);
  return out;
}

int shoulderWalk(const WholeSeries& w, int t, double minLeftShoulder, const FinderSettings& s) {
  RemainingMarkers rm;
  rm.reset(w.Ltemp, w.Ptemp);
  PeakWorkingSet ws;
  makeLevels(w.Ltemp, rm, ws);
  // measureLevels gets the original positions Lvec, while the levels were built on the shrunk
  // Ltemp.
  measureLevels(w.Lvec, rm, ws);
  return shoulderWalk(w.series(), rm, ws, t, minLeftShoulder, s);
}

int noCrossWalk(const WholeSeries& w, int i) {
  RemainingMarkers rm;
  rm.reset(w.Ltemp, w.Ptemp);
  PeakWorkingSet ws;
  makeLevels(w.Ltemp, rm, ws);
  return noCrossWalk(w.series(), rm, reportedOf(w), ws, i);
}

int splitAll(const WholeSeries& w, WholeLevels& levels, double minLeftShoulder,
             const FinderSettings& s) {
  RemainingMarkers rm;
  rm.reset(w.Ltemp, w.Ptemp);
  PeakWorkingSet ws;
  const int r = splitAll(w.series(), rm, reportedOf(w), ws, minLeftShoulder, s);
  levels = writtenOut(rm, ws);
  return r;
}
