#include "analysis/scan.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>

#include "analysis/features.h"
#include "analysis/scan_steps.h"
#include "peaks/slope.h"

namespace {

int64_t diff(int32_t a, int32_t b) { return int64_t{a} - int64_t{b}; }

}  // namespace

int64_t backgroundRank(int64_t n, int32_t firstPos, int32_t lastPos) {
  const int64_t s = diff(lastPos, firstPos) / n;  // truncating
  int64_t rank = 0;
  if (s < 25000) {
    // Extended precision between the operations, truncated toward zero.
    const long double x = static_cast<long double>(n) * (static_cast<long double>(s) / 25000.0L);
    rank = n - static_cast<int64_t>(x);
  }
  // A batch under 25000 positions (x = 0) or running backwards (x < 0) would
  // point past the end: the largest background value is then the level.
  return std::clamp<int64_t>(rank, 0, n - 1);
}

std::optional<double> backgroundLevel(const DoubleSeries& Ptemp, const IntSeries& Ltemp) {
  DoubleSeries background;
  for (double v : Ptemp)
    if (v < kBackgroundCeiling) background.push_back(v);
  if (background.empty()) return std::nullopt;
  std::sort(background.begin(), background.end());
  const int64_t n = static_cast<int64_t>(background.size());
  return background[static_cast<size_t>(backgroundRank(n, Ltemp.front(), Ltemp.back()))];
}

void removeMarkers(ChromWork& w, size_t first, size_t last) {
  const auto from = static_cast<std::ptrdiff_t>(first);
  const auto to = static_cast<std::ptrdiff_t>(last) + 1;
  w.Pvec.erase(w.Pvec.begin() + from, w.Pvec.begin() + to);
  w.Lvec.erase(w.Lvec.begin() + from, w.Lvec.begin() + to);
  w.Ptemp.erase(w.Ptemp.begin() + from, w.Ptemp.begin() + to);
  w.Ltemp.erase(w.Ltemp.begin() + from, w.Ltemp.begin() + to);
}

void removeBackground(ChromWork& w, double level) {
  // Values equal to the level stay.
  size_t i = 0;
  while (i < w.Ptemp.size()) {
    if (w.Ptemp[i] < level)
      removeMarkers(w, i, i);
    else
      ++i;
  }
}

void smoothValues(ChromWork& w) {
  const int m = static_cast<int>(w.Ptemp.size());
  if (m <= 4) return;
  // Windows read the unsmoothed Pvec, so each sees raw values only.
  for (int j = 2; j <= m - 3; ++j)
    w.Ptemp[j] = linreg_val(subVector2(w.Lvec, j - 2, j + 2, 0),
                            subVector1(w.Pvec, j - 2, j + 2, 0), 2);
}

int64_t shrinkAmount(int64_t gap, double p, double pPrev, double lo, double hiMinusLo,
                     double shrink) {
  if (hiMinusLo == 0) return 0;  // all values equal: no height to shrink by
  // Extended precision between the operations, in the written order.
  const long double height =
      ((static_cast<long double>(p) + pPrev) * 0.5L - lo) / hiMinusLo;
  const long double x = static_cast<long double>(gap) * height * shrink;
  if (std::isnan(x)) return 0;
  if (x >= 0x1p63L) return std::numeric_limits<int64_t>::max();
  if (x < -0x1p63L) return std::numeric_limits<int64_t>::min();
  return static_cast<int64_t>(x);  // truncating
}

void shrinkPositions(IntSeries& Ltemp, const DoubleSeries& Ptemp, double shrink) {
  const size_t m = Ltemp.size();
  if (m < 2) return;
  const double lo = minmax(Ptemp, -1);
  const double hi = minmax(Ptemp, 1);
  const double hiMinusLo = hi - lo;
  constexpr int32_t kTop = std::numeric_limits<int32_t>::max();
  for (size_t i = 1; i < m; ++i) {
    // Read after the earlier iterations moved both ends.
    const int64_t gap = diff(Ltemp[i], Ltemp[i - 1]);
    const int64_t X = shrinkAmount(gap, Ptemp[i], Ptemp[i - 1], lo, hiMinusLo, shrink);
    for (size_t k = i; k < m; ++k) {
      // A value that is not above its left neighbour, or that would leave the
      // 32-bit range, becomes the neighbour + 1 (which stops at the top).
      int64_t v = 0;
      const bool overflow = __builtin_sub_overflow(int64_t{Ltemp[k]}, X, &v);
      if (!overflow && v > Ltemp[k - 1] && v <= kTop)
        Ltemp[k] = static_cast<int32_t>(v);
      else
        Ltemp[k] = Ltemp[k - 1] < kTop ? Ltemp[k - 1] + 1 : kTop;
    }
  }
}

void evenPositions(IntSeries& Ltemp) {
  const int m = static_cast<int>(Ltemp.size());
  const auto evenAt = [&Ltemp](int j) {
    if (diff(Ltemp[j + 1], Ltemp[j - 1]) > 3)
      Ltemp[j] = static_cast<int32_t>((int64_t{Ltemp[j - 1]} + Ltemp[j + 1]) / 2);  // truncating
  };
  if (m > 2)
    for (int j = 1; j < m - 1; j += 2) evenAt(j);
  // Uses the odd positions just written.
  if (m > 3)
    for (int j = 2; j < m - 1; j += 2) evenAt(j);
}

void prepareChrom(ChromWork& w, const ChromBatch& batch, const ScanSettings& s) {
  w.NoCrossL.clear();
  w.NoCrossR.clear();
  // The reader has transformed the p-values already.
  w.Pvec = batch.Svec;
  w.Lvec = batch.Lvec;
  w.Ltemp = w.Lvec;
  w.Ptemp = w.Pvec;
  if (const std::optional<double> level = backgroundLevel(w.Ptemp, w.Ltemp))
    removeBackground(w, *level);
  smoothValues(w);
  shrinkPositions(w.Ltemp, w.Ptemp, s.shrink);
  evenPositions(w.Ltemp);
}

void peakLoop(ChromWork& w, const ScanSettings& s,
              const std::function<void(const ChromWork&, int start, int end)>& report) {
  const FinderSettings fs{s.PeakThreshold, s.inlimit};
  PeakWorkingSet ws;
  while (!w.Ptemp.empty()) {
    // A largest value equal to the threshold goes on.
    if (s.PeakThreshold > minmax(w.Ptemp, 1)) break;
    const int k = splitAll(w, ws, -9.99, fs);
    // No level only when the positions have piled up at the top of the 32-bit range.
    if (ws.StartL.empty()) break;
    const int start = ws.StartL[k], end = ws.EndL[k];
    // Levels 0 and 1 are never reported.
    if (end - start > s.dots && ws.PvalL[k] > s.PeakThreshold && k >= 2) {
      w.NoCrossL.push_back(w.Lvec[start]);
      w.NoCrossR.push_back(w.Lvec[end]);
      report(w, start, end);
    }
    removeMarkers(w, static_cast<size_t>(start), static_cast<size_t>(end));
  }
}

void Analyze(const ChromBatch& batch, const ScanSettings& settings, const RefTables& tables,
             const std::function<void(const PeakRow&)>& emit) {
  ChromWork w;
  prepareChrom(w, batch, settings);
  peakLoop(w, settings, [&](const ChromWork& cw, int start, int end) {
    emit(peakFeatures(cw.Pvec, cw.Lvec, start, end, tables));
  });
}
