#include "support/whole_series.h"

#include "peaks/remaining.h"
#include "peaks/reported.h"

namespace {

RemainingMarkers wholeSeries(const IntSeries& Ltemp, const DoubleSeries& Ptemp) {
  RemainingMarkers rm;
  rm.reset(Ltemp, Ptemp);
  return rm;
}

ReportedPeaks reportedOf(const WholeSeries& w) {
  ReportedPeaks reported;
  for (size_t k = 0; k < w.NoCrossL.size(); ++k) reported.add(w.NoCrossL[k], w.NoCrossR[k]);
  return reported;
}

}  // namespace

void makeLevels(const IntSeries& Ltemp, PeakWorkingSet& ws) {
  makeLevels(Ltemp, wholeSeries(Ltemp, DoubleSeries(Ltemp.size(), 0.0)), ws);
}

void measureLevels(const IntSeries& Ltemp, const DoubleSeries& Ptemp, PeakWorkingSet& ws) {
  const RemainingMarkers rm = wholeSeries(Ltemp, Ptemp);
  const size_t n = ws.StartL.size();
  ws.CountL.resize(n);
  ws.PvalL.resize(n);
  ws.StepL.resize(n);
  ws.GapL.resize(n);
  for (size_t i = 0; i < n; ++i) {
    const int32_t first = ws.StartL[i], last = ws.EndL[i];
    ws.CountL[i] = rm.countIn(first, last);
    ws.StepL[i] = stepOf(Ltemp, first, last, ws.CountL[i]);
    ws.GapL[i] = rm.widestGap(first, last).width;
    ws.PvalL[i] = rm.top(first, last);
  }
}

int shoulderWalk(const WholeSeries& w, const PeakWorkingSet& ws, int t, double minLeftShoulder,
                 const FinderSettings& s) {
  PeakWorkingSet measured = ws;
  return shoulderWalk(w.series(), wholeSeries(w.Ltemp, w.Ptemp), measured, t, minLeftShoulder, s);
}

int noCrossWalk(const WholeSeries& w, const PeakWorkingSet& ws, int i) {
  return noCrossWalk(w.series(), reportedOf(w), ws, i);
}

int splitAll(const WholeSeries& w, PeakWorkingSet& ws, double minLeftShoulder,
             const FinderSettings& s) {
  return splitAll(w.series(), wholeSeries(w.Ltemp, w.Ptemp), reportedOf(w), ws, minLeftShoulder, s);
}
