#include "peaks/finder.h"

#include <cmath>
#include <cstddef>

namespace {

int64_t diff(int32_t a, int32_t b) { return int64_t{a} - int64_t{b}; }

}  // namespace

void makeLevels(const IntSeries& Ltemp, PeakWorkingSet& ws) {
  ws.StartL.clear();
  ws.EndL.clear();
  ws.PvalL.clear();
  ws.StepL.clear();
  ws.GapL.clear();
  // The working set is always a run of consecutive markers: Ltemp[lo..hi].
  int lo = 0;
  int hi = static_cast<int>(Ltemp.size()) - 1;
  while (lo <= hi) {
    if (lo == hi) {
      ws.StartL.push_back(lo);
      ws.EndL.push_back(hi);
      break;
    }
    // The first of the widest gaps; only gaps above 0 count.
    int64_t widest = 0;
    int b = 0;
    for (int j = lo + 1; j <= hi; ++j) {
      const int64_t gap = diff(Ltemp[j], Ltemp[j - 1]);
      if (gap > widest) {
        widest = gap;
        b = j - lo;
      }
    }
    if (b == 0) break;  // no cut without a positive gap
    // The larger side; the left one when both are equally large.
    const int size = hi - lo + 1;
    if (2 * b >= size)
      hi = lo + b - 1;
    else
      lo = lo + b;
    ws.StartL.push_back(lo);
    ws.EndL.push_back(hi);
  }
}

void measureLevels(const IntSeries& Ltemp, const DoubleSeries& Ptemp, PeakWorkingSet& ws) {
  const size_t n = ws.StartL.size();
  ws.PvalL.assign(n, 0.0);
  ws.StepL.assign(n, 0);
  ws.GapL.assign(n, 0);
  for (size_t i = 0; i < n; ++i) {
    const int first = ws.StartL[i], last = ws.EndL[i];
    ws.PvalL[i] = minmax(subVector1(Ptemp, first, last, 0), 1);
    if (last == first) continue;
    ws.StepL[i] = diff(Ltemp[last], Ltemp[first]) / (last - first);  // truncating
    int64_t widest = 0;
    for (int k = first + 1; k <= last; ++k) {
      const int64_t gap = diff(Ltemp[k], Ltemp[k - 1]);
      if (gap > widest) widest = gap;
    }
    ws.GapL[i] = widest;
  }
}

bool isCandidate(int64_t gap, int64_t step, int64_t span, int64_t markers1, double h) {
  const int64_t spacing = markers1 == 0 ? 0 : span / markers1;  // truncating
  if (!(gap > 100) || !(step > 25) || !(spacing <= 49999)) return false;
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
    const int first = ws.StartL[j], last = ws.EndL[j];
    const int64_t span = diff(Lvec[last], Lvec[first]);
    if (!isCandidate(ws.GapL[j], ws.StepL[j], span, last - first, ws.PvalL[j])) continue;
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

int shoulderWalk(const ChromWork& w, const PeakWorkingSet& ws, int t, double minLeftShoulder,
                 const FinderSettings& s) {
  const int n = static_cast<int>(ws.StartL.size());
  const double floor = shoulderFloor(s.inlimit);
  const IntSeries& L = w.Ltemp;
  const DoubleSeries& P = w.Ptemp;
  int i = t;
  while (i < n - 1 && ws.PvalL[i] > s.PeakThreshold && i > 0) {
    const int first = ws.StartL[i], last = ws.EndL[i];
    const int d = last - first;
    // A single-marker level below level 0 came from a two-marker level that
    // kept its left marker, so first + 1 exists.
    const int64_t firstStep = diff(L[first + 1], L[first]);
    double leftMean, rightMean;
    int64_t meanStep;
    if (d == 0) {
      leftMean = rightMean = P[first];
      meanStep = 0;
    } else if (d == 1) {
      leftMean = rightMean = (P[first] + P[first + 1]) * 0.5;
      meanStep = diff(L[last], L[first]);
    } else {
      leftMean = (P[first] + P[first + 1] + P[first + 2]) / 3;
      rightMean = (P[last] + P[last - 1] + P[last - 2]) / 3;
      meanStep = diff(L[last], L[first]) / d;  // truncating
    }
    if (!shoulderRejects(leftMean, rightMean, meanStep, firstStep, floor, minLeftShoulder)) break;
    ++i;
  }
  return i;
}

int noCrossWalk(const ChromWork& w, const PeakWorkingSet& ws, int i) {
  while (i > 0) {
    const int32_t from = w.Lvec[ws.StartL[i]];
    const int32_t to = w.Lvec[ws.EndL[i]];
    bool spans = false;
    for (size_t k = 0; k < w.NoCrossL.size(); ++k)
      if (w.NoCrossL[k] >= from && w.NoCrossR[k] <= to) spans = true;
    if (!spans) break;
    --i;
  }
  return i;
}

int splitAll(const ChromWork& w, PeakWorkingSet& ws, double minLeftShoulder,
             const FinderSettings& s) {
  makeLevels(w.Ltemp, ws);
  measureLevels(w.Ltemp, w.Ptemp, ws);
  if (ws.StartL.empty()) return 0;
  const int t = startingLevel(ws, w.Lvec);
  const int i = shoulderWalk(w, ws, t, minLeftShoulder, s);
  return noCrossWalk(w, ws, i);
}
