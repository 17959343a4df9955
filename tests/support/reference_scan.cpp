/*
 * Runs one chromosome batch through the scan the plain way. prepareChrom copies the batch into
 * four aligned series (original Pvec/Lvec and working Ptemp/Ltemp), drops background markers,
 * smooths the working values and shrinks the working positions. peakLoop then calls splitAll once
 * per pass: it rebuilds the nested levels from the markers left, picks one, reports it when it
 * qualifies and erases its markers. Work is the shared state: NoCrossL/NoCrossR collect each
 * reported span in original positions, and noCrossWalk reads them. Levels is rebuilt from scratch
 * every pass, and makeLevels must run before measureLevels.
 */
#include "support/reference_scan.h"

#include <algorithm>
#include <cstddef>
#include <limits>
#include <optional>

#include "analysis/features.h"
#include "analysis/scan_steps.h"
#include "peaks/finder.h"
#include "peaks/slope.h"

// The per-element formulas (background rank, shrink amount, candidate and
// shoulder tests, evening, the row itself) are the product's own; what is
// straightforward here is how the series are walked and changed.
namespace reference {

namespace {

// Positions are int32 but can sit at both ends of the range, where kTop minus kBottom would
// overflow 32 bits, so differences are taken in 64 bits.
int64_t diff(int32_t a, int32_t b) { return int64_t{a} - int64_t{b}; }

}  // namespace

// Sorts the values under kBackgroundCeiling in ascending order and returns the one at
// backgroundRank's index, which depends on their count and on the first and last positions; when
// no value qualifies, the result is nullopt and every marker stays.
std::optional<double> backgroundLevel(const DoubleSeries& Ptemp, const IntSeries& Ltemp) {
  DoubleSeries background;
  for (double v : Ptemp)
    if (v < kBackgroundCeiling) background.push_back(v);
  if (background.empty()) return std::nullopt;
  std::sort(background.begin(), background.end());
  const int64_t n = static_cast<int64_t>(background.size());
  return background[static_cast<size_t>(backgroundRank(n, Ltemp.front(), Ltemp.back()))];
}

// Erases the inclusive range first..last from all four series at once, so entry i still describes
// one marker; first=2, last=4 removes three entries.
void removeMarkers(Work& w, size_t first, size_t last) {
  const auto from = static_cast<std::ptrdiff_t>(first);
  const auto to = static_cast<std::ptrdiff_t>(last) + 1;
  w.Pvec.erase(w.Pvec.begin() + from, w.Pvec.begin() + to);
  w.Lvec.erase(w.Lvec.begin() + from, w.Lvec.begin() + to);
  w.Ptemp.erase(w.Ptemp.begin() + from, w.Ptemp.begin() + to);
  w.Ltemp.erase(w.Ltemp.begin() + from, w.Ltemp.begin() + to);
}

// Drops every marker whose working value is strictly below level; i does not advance after an
// erase because the next marker slides into slot i.
void removeBackground(Work& w, double level) {
  size_t i = 0;
  while (i < w.Ptemp.size()) {
    if (w.Ptemp[i] < level)
      removeMarkers(w, i, i);
    else
      ++i;
  }
}

void smoothValues(Work& w) {
  // Each inner value becomes a linreg_val over the five markers j-2..j+2, read from the unsmoothed
  // Pvec so one smoothed value never feeds the next; the two markers at each end keep their
  // values, and with exactly five markers only the middle one changes.
  const int m = static_cast<int>(w.Ptemp.size());
  if (m <= 4) return;
  for (int j = 2; j <= m - 3; ++j)
    w.Ptemp[j] =
        linreg_val(subVector2(w.Lvec, j - 2, j + 2, 0), subVector1(w.Pvec, j - 2, j + 2, 0), 2);
}

void shrinkPositions(IntSeries& Ltemp, const DoubleSeries& Ptemp, double shrink) {
  const size_t m = Ltemp.size();
  if (m < 2) return;
  // lo and hi are taken from the values before any shift and stay fixed for every gap.
  const double lo = minmax(Ptemp, -1);
  const double hi = minmax(Ptemp, 1);
  const double hiMinusLo = hi - lo;
  constexpr int32_t kTop = std::numeric_limits<int32_t>::max();
  // Each gap is shrunk in turn by moving the whole tail i..m-1, so later gaps are measured on
  // positions that have already moved.
  for (size_t i = 1; i < m; ++i) {
    const int64_t gap = diff(Ltemp[i], Ltemp[i - 1]);
    const int64_t X = shrinkAmount(gap, Ptemp[i], Ptemp[i - 1], lo, hiMinusLo, shrink);
    for (size_t k = i; k < m; ++k) {
      int64_t v = 0;
      const bool overflow = __builtin_sub_overflow(int64_t{Ltemp[k]}, X, &v);
      // A shifted position is kept only if it stays strictly after its left neighbour and within
      // int32, otherwise it becomes the neighbour plus one (kTop at the ceiling); with positions
      // 100, 150, 250 and X=150 at i=2, 100 is not after 150, so the result is 151.
      if (!overflow && v > Ltemp[k - 1] && v <= kTop)
        Ltemp[k] = static_cast<int32_t>(v);
      else
        Ltemp[k] = Ltemp[k - 1] < kTop ? Ltemp[k - 1] + 1 : kTop;
    }
  }
}

void prepareChrom(Work& w, const ChromBatch& batch, const ScanSettings& s) {
  w.NoCrossL.clear();
  w.NoCrossR.clear();
  w.Pvec = batch.Svec;
  w.Lvec = batch.Lvec;
  w.Ltemp = w.Lvec;
  w.Ptemp = w.Pvec;
  // Background removal comes first so smoothing windows see only kept markers; smoothing precedes
  // the shrink because shrinkAmount reads the smoothed values; evenPositions runs last, on the
  // shrunk positions.
  if (const std::optional<double> level = reference::backgroundLevel(w.Ptemp, w.Ltemp))
    removeBackground(w, *level);
  smoothValues(w);
  shrinkPositions(w.Ltemp, w.Ptemp, s.shrink);
  evenPositions(w.Ltemp);
}

// Builds the levels from the top down: in lo..hi it finds the widest gap (the first one on ties)
// and keeps the side with more markers, the left side on equal halves; for 0,10,20,1000,1010 the
// gap of 980 leaves b=3 of 5, so 0..2 is kept, then the first gap of 10 gives b=1 of 3, so 1..2.
void makeLevels(const IntSeries& Ltemp, Levels& ws) {
  ws.StartL.clear();
  ws.EndL.clear();
  ws.PvalL.clear();
  ws.StepL.clear();
  ws.GapL.clear();
  ws.CountL.clear();
  int lo = 0;
  int hi = static_cast<int>(Ltemp.size()) - 1;
  while (lo <= hi) {
    if (lo == hi) {
      ws.StartL.push_back(lo);
      ws.EndL.push_back(hi);
      break;
    }
    int64_t widest = 0;
    int b = 0;
    for (int j = lo + 1; j <= hi; ++j) {
      const int64_t gap = diff(Ltemp[j], Ltemp[j - 1]);
      if (gap > widest) {
        widest = gap;
        b = j - lo;
      }
    }
    // b stays 0 only when no gap in lo..hi is positive, and that range is not recorded; an empty
    // Ltemp records nothing, since hi starts at -1.
    if (b == 0) break;
    const int size = hi - lo + 1;
    if (2 * b >= size)
      hi = lo + b - 1;
    else
      lo = lo + b;
    ws.StartL.push_back(lo);
    ws.EndL.push_back(hi);
  }
}

void measureLevels(const IntSeries& Ltemp, const DoubleSeries& Ptemp, Levels& ws) {
  const size_t n = ws.StartL.size();
  ws.PvalL.assign(n, 0.0);
  ws.StepL.assign(n, 0);
  ws.GapL.assign(n, 0);
  ws.CountL.assign(n, 0);
  for (size_t i = 0; i < n; ++i) {
    const int first = ws.StartL[i], last = ws.EndL[i];
    // StepL is the mean gap, rounded toward zero, and GapL is the widest gap; for positions 0, 10,
    // 40 they are 20 and 30, and a single-marker level keeps 0 for both.
    ws.CountL[i] = last - first + 1;
    ws.PvalL[i] = minmax(subVector1(Ptemp, first, last, 0), 1);
    if (last == first) continue;
    ws.StepL[i] = diff(Ltemp[last], Ltemp[first]) / (last - first);
    int64_t widest = 0;
    for (int k = first + 1; k <= last; ++k) {
      const int64_t gap = diff(Ltemp[k], Ltemp[k - 1]);
      if (gap > widest) widest = gap;
    }
    ws.GapL[i] = widest;
  }
}

// Every level looked at, the deepest first; strict comparisons, so among
// equal values the deeper level wins.
int startingLevel(const Levels& ws, const IntSeries& Lvec) {
  const int n = static_cast<int>(ws.StartL.size());
  if (n == 0) return 0;
  int o = 0, m = 0;
  double bestDrop = 0.0;
  double bestRatio = 0.0;
  for (int j = n - 1; j >= 0; --j) {
    const int64_t span = diff(Lvec[ws.EndL[j]], Lvec[ws.StartL[j]]);
    // o tracks the level whose widest gap fell most relative to its outer neighbour's, and m the
    // level with the largest ratio of widest gap to mean step.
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
  // o stays 0 when no drop was positive, since level 0 has no outer neighbour, and then the
  // deepest level is taken; otherwise o is used only when it is more than two levels shallower
  // than m, else m+1 is used; o=3, m=7 gives 3, and o=3, m=4 gives 5, clamped to n-1.
  int t = o == 0 ? n - 1 : (o + 2 < m ? o : m + 1);
  if (t > n - 1) t = n - 1;
  return t;
}

int shoulderWalk(const Work& w, const Levels& ws, int t, double minLeftShoulder,
                 const ScanSettings& s) {
  const int n = static_cast<int>(ws.StartL.size());
  const double floor = shoulderFloor(s.inlimit);
  const IntSeries& L = w.Ltemp;
  const DoubleSeries& P = w.Ptemp;
  int i = t;
  // Goes one level deeper while the level is neither the outermost nor the deepest, its PvalL
  // exceeds PeakThreshold and shoulderRejects holds; the shoulder means use three markers at each
  // end, or every marker of a shorter level.
  while (i < n - 1 && ws.PvalL[i] > s.PeakThreshold && i > 0) {
    const int first = ws.StartL[i], last = ws.EndL[i];
    const int d = last - first;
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
      meanStep = diff(L[last], L[first]) / d;
    }
    if (!shoulderRejects(leftMean, rightMean, meanStep, firstStep, floor, minLeftShoulder)) break;
    ++i;
  }
  return i;
}

int noCrossWalk(const Work& w, const Levels& ws, int i) {
  // Moves outward while the level's span in original positions encloses a reported peak, so a new
  // level never contains an earlier one; this stops at level 0.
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

int splitAll(const Work& w, Levels& ws, double minLeftShoulder, const ScanSettings& s) {
  reference::makeLevels(w.Ltemp, ws);
  reference::measureLevels(w.Ltemp, w.Ptemp, ws);
  if (ws.StartL.empty()) return 0;
  const int t = reference::startingLevel(ws, w.Lvec);
  const int i = shoulderWalk(w, ws, t, minLeftShoulder, s);
  return noCrossWalk(w, ws, i);
}

int64_t peakLoop(Work& w, const ScanSettings& s,
                 const std::function<void(const Work&, int start, int end)>& report) {
  Levels ws;
  int64_t passes = 0;
  while (!w.Ptemp.empty()) {
    // Every pass removes the chosen level whether or not it is reported, so the series shrink and
    // the loop ends once they are empty, no level is found, or PeakThreshold exceeds minmax of the
    // working values.
    if (s.PeakThreshold > minmax(w.Ptemp, 1)) break;
    ++passes;
    const int k = splitAll(w, ws, -9.99, s);
    if (ws.StartL.empty()) break;
    const int start = ws.StartL[k], end = ws.EndL[k];
    // Only a level with more than s.dots gaps, a value above PeakThreshold and an index of at
    // least 2 is reported, and its original-position span is stored before report runs.
    if (end - start > s.dots && ws.PvalL[k] > s.PeakThreshold && k >= 2) {
      w.NoCrossL.push_back(w.Lvec[start]);
      w.NoCrossR.push_back(w.Lvec[end]);
      report(w, start, end);
    }
    removeMarkers(w, static_cast<size_t>(start), static_cast<size_t>(end));
  }
  return passes;
}

}  // namespace reference

void referenceAnalyze(const ChromBatch& batch, const ScanSettings& settings,
                      const RefTables& tables, const std::function<void(const PeakRow&)>& emit) {
  reference::Work w;
  reference::prepareChrom(w, batch, settings);
  // report runs before the removal, so start and end still index the level's markers; rows use the
  // original values and positions, not the smoothed or shrunk ones.
  reference::peakLoop(w, settings, [&](const reference::Work& cw, int start, int end) {
    emit(peakFeatures(cw.Pvec, cw.Lvec, start, end, tables));
  });
}
