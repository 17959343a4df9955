#include "peaks/finder.h"

#include <cmath>
#include <cstddef>
#include <limits>

namespace {

void clearLevels(PeakWorkingSet& ws) {
  ws.StartL.clear();
  ws.EndL.clear();
  ws.CountL.clear();
  ws.PvalL.clear();
  ws.StepL.clear();
  ws.GapL.clear();
}

}  // namespace

int64_t stepOf(const IntSeries& Ltemp, int32_t first, int32_t last, int32_t count) {
  return count > 1
             ? positionDiff(Ltemp[static_cast<size_t>(last)], Ltemp[static_cast<size_t>(first)]) /
                   (count - 1)
             : 0;
}

void makeLevels(const IntSeries& Ltemp, const RemainingMarkers& rm, PeakWorkingSet& ws) {
  clearLevels(ws);
  // The working set is always a run of remaining markers: lo to hi, count of them.
  int32_t lo = rm.front(), hi = rm.back(), count = rm.size();
  while (count > 0) {
    if (count == 1) {
      ws.StartL.push_back(lo);
      ws.EndL.push_back(hi);
      ws.CountL.push_back(1);
      ws.GapL.push_back(0);
      ws.StepL.push_back(0);
      break;
    }
    // The first of the widest gaps; only gaps above 0 count. It is also the
    // widest gap of the level just made.
    const RemainingMarkers::Gap cut = rm.widestGap(lo, hi);
    if (!ws.GapL.empty()) ws.GapL.back() = cut.width;
    if (cut.width == 0) break;  // no cut without a positive gap
    const int32_t b = cut.before;
    // The larger side; the left one when both are equally large.
    if (2 * int64_t{b} >= count) {
      hi = rm.prev(cut.at);
      count = b;
    } else {
      lo = cut.at;
      count -= b;
    }
    ws.StartL.push_back(lo);
    ws.EndL.push_back(hi);
    ws.CountL.push_back(count);
    ws.GapL.push_back(0);
    ws.StepL.push_back(stepOf(Ltemp, lo, hi, count));
  }
}

void measureLevels(const IntSeries& Lvec, const RemainingMarkers& rm, PeakWorkingSet& ws) {
  const size_t n = ws.StartL.size();
  ws.PvalL.resize(n);
  for (size_t i = 0; i < n; ++i) {
    const int32_t first = ws.StartL[i], last = ws.EndL[i];
    const int64_t span =
        positionDiff(Lvec[static_cast<size_t>(last)], Lvec[static_cast<size_t>(first)]);
    ws.PvalL[i] = spacingCandidate(ws.GapL[i], ws.StepL[i], span, ws.CountL[i] - 1)
                      ? rm.top(first, last)
                      : std::numeric_limits<double>::quiet_NaN();
  }
}

double levelTop(const RemainingMarkers& rm, PeakWorkingSet& ws, int i) {
  double& h = ws.PvalL[static_cast<size_t>(i)];
  if (std::isnan(h)) h = rm.top(ws.StartL[i], ws.EndL[i]);
  return h;
}

bool spacingCandidate(int64_t gap, int64_t step, int64_t span, int64_t markers1) {
  const int64_t spacing = markers1 == 0 ? 0 : span / markers1;  // truncating
  return gap > 100 && step > 25 && spacing <= 49999;
}

bool isCandidate(int64_t gap, int64_t step, int64_t span, int64_t markers1, double h) {
  if (!spacingCandidate(gap, step, span, markers1)) return false;
  const int64_t spacing = markers1 == 0 ? 0 : span / markers1;  // truncating
  // Truncated to a 32-bit integer; a quotient that is not a number or does not
  // fit becomes the most negative int, which passes.
  const double perHeight = static_cast<double>(span) / h;
  if (perHeight > -2147483649.0 && perHeight < 2147483648.0 &&
      static_cast<int64_t>(perHeight) > 249999)
    return false;
  // IEEE division: a top of +0 gives +inf, which no spacing exceeds.
  if (!(static_cast<double>(spacing) > 1000.0 / h)) return false;
  return span <= 3499999;
}

int startingLevel(const PeakWorkingSet& ws, const IntSeries& Lvec) {
  const int n = static_cast<int>(ws.StartL.size());
  if (n == 0) return 0;
  int o = 0, m = 0;
  double bestDrop = 0.0;
  double bestRatio = 0.0;  // candidates have gap > 100 and step > 25: every ratio is positive
  // Downward with strict comparisons: among equal values the higher level wins.
  for (int j = n - 1; j >= 0; --j) {
    const int64_t span = positionDiff(Lvec[static_cast<size_t>(ws.EndL[j])],
                                      Lvec[static_cast<size_t>(ws.StartL[j])]);
    if (!isCandidate(ws.GapL[j], ws.StepL[j], span, ws.CountL[j] - 1, ws.PvalL[j])) continue;
    const double ratio = static_cast<double>(ws.GapL[j]) / static_cast<double>(ws.StepL[j]);
    if (j >= 1) {
      const int64_t outer = ws.GapL[j - 1];
      const double drop =
          outer <= 0 ? 0.0 : static_cast<double>(outer - ws.GapL[j]) / static_cast<double>(outer);
      if (drop > bestDrop) {
        bestDrop = drop;
        o = j;
      }
    }
    if (ratio > bestRatio) {
      bestRatio = ratio;
      m = j;
    }
  }
  int t = o == 0 ? n - 1 : (o + 2 < m ? o : m + 1);
  if (t > n - 1) t = n - 1;
  return t;
}

double shoulderFloor(double inlimit) { return 0.75 - std::log10(inlimit); }

bool shoulderRejects(double leftMean, double rightMean, int64_t meanStep, int64_t firstStep,
                     double floor, double minLeftShoulder) {
  // Strict throughout; a NaN mean rejects nothing. The products are exact in 64 bits.
  const int64_t step10 = 10 * meanStep;
  const int64_t step50 = 50 * meanStep;
  if (leftMean < floor && rightMean < floor) return true;
  if (minLeftShoulder > leftMean) return true;
  if (step10 < firstStep && leftMean > static_cast<double>(step10)) return true;
  if (step50 < firstStep) return true;
  return leftMean > static_cast<double>(step50);
}

int shoulderWalk(const FinderSeries& w, const RemainingMarkers& rm, PeakWorkingSet& ws, int t,
                 double minLeftShoulder, const FinderSettings& s) {
  const int n = static_cast<int>(ws.StartL.size());
  const double floor = shoulderFloor(s.inlimit);
  const auto L = [&w](int32_t i) { return w.Ltemp[static_cast<size_t>(i)]; };
  const auto P = [&w](int32_t i) { return w.Ptemp[static_cast<size_t>(i)]; };
  int i = t;
  while (i < n - 1 && levelTop(rm, ws, i) > s.PeakThreshold && i > 0) {
    const int32_t first = ws.StartL[i], last = ws.EndL[i];
    const int32_t d = ws.CountL[i] - 1;
    // A single-marker level below level 0 came from a two-marker level that
    // kept its left marker, so the marker after it remains.
    const int32_t first1 = rm.next(first);
    const int64_t firstStep = positionDiff(L(first1), L(first));
    double leftMean, rightMean;
    int64_t meanStep;
    if (d == 0) {
      leftMean = rightMean = P(first);
      meanStep = 0;
    } else if (d == 1) {
      leftMean = rightMean = (P(first) + P(first1)) * 0.5;
      meanStep = positionDiff(L(last), L(first));
    } else {
      const int32_t last1 = rm.prev(last);
      leftMean = (P(first) + P(first1) + P(rm.next(first1))) / 3;
      rightMean = (P(last) + P(last1) + P(rm.prev(last1))) / 3;
      meanStep = positionDiff(L(last), L(first)) / d;  // truncating
    }
    if (!shoulderRejects(leftMean, rightMean, meanStep, firstStep, floor, minLeftShoulder)) break;
    ++i;
  }
  return i;
}

int noCrossWalk(const FinderSeries& w, const ReportedPeaks& reported, const PeakWorkingSet& ws,
                int i) {
  while (i > 0 && reported.spanned(w.Lvec[static_cast<size_t>(ws.StartL[i])],
                                   w.Lvec[static_cast<size_t>(ws.EndL[i])]))
    --i;
  return i;
}

int splitAll(const FinderSeries& w, const RemainingMarkers& rm, const ReportedPeaks& reported,
             PeakWorkingSet& ws, double minLeftShoulder, const FinderSettings& s) {
  makeLevels(w.Ltemp, rm, ws);
  measureLevels(w.Lvec, rm, ws);
  if (ws.StartL.empty()) return 0;
  const int t = startingLevel(ws, w.Lvec);
  const int i = shoulderWalk(w, rm, ws, t, minLeftShoulder, s);
  const int r = noCrossWalk(w, reported, ws, i);
  levelTop(rm, ws, r);
  return r;
}
