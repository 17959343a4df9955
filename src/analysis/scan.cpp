#include "analysis/scan.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>

#include "analysis/features.h"
#include "analysis/scan_steps.h"
#include "peaks/slope.h"

int64_t backgroundRank(int64_t n, int32_t firstPos, int32_t lastPos) {
  const int64_t s = positionDiff(lastPos, firstPos) / n;  // truncating
  int64_t rank = 0;
  if (s < kBackgroundStretch) {
    // Extended precision between the operations, truncated toward zero.
    const long double x =
        static_cast<long double>(n) *
        (static_cast<long double>(s) / static_cast<long double>(kBackgroundStretch));
    rank = n - static_cast<int64_t>(x);
  }
  // A batch shorter than one stretch (x = 0) or running backwards (x < 0)
  // would point past the end: the largest background value is then the level.
  return std::clamp<int64_t>(rank, 0, n - 1);
}

namespace {

// The value at place rank of the ascending background (the n values below the
// ceiling). Only that value is needed, not the order: a strided sample
// brackets it, one pass counts the values below the bracket and picks those
// inside, and a selection among those finds it. When the bracket misses, the
// whole background is selected from. (Where 0.0 and -0.0 meet at the rank
// either may come out; the level is only ever compared with.)
double backgroundAt(const DoubleSeries& Ptemp, size_t n, size_t rank, BackgroundScratch& scratch) {
  DoubleSeries& sample = scratch.sample;
  DoubleSeries& pick = scratch.pick;
  const auto selectFrom = [](DoubleSeries& v, size_t k) {
    std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(k), v.end());
    return v[k];
  };
  const auto background = [](double v) { return v < kBackgroundCeiling; };
  constexpr size_t kSample = 1024;
  if (n > 8 * kSample) {
    sample.clear();
    for (size_t i = 0, stride = Ptemp.size() / kSample; i < Ptemp.size(); i += stride)
      if (background(Ptemp[i])) sample.push_back(Ptemp[i]);
    std::sort(sample.begin(), sample.end());
    const auto ns = static_cast<int64_t>(sample.size());
    const auto at = static_cast<int64_t>(static_cast<double>(rank) / static_cast<double>(n) *
                                         static_cast<double>(ns));
    const auto margin = static_cast<int64_t>(3 * std::sqrt(static_cast<double>(ns))) + 8;
    const double inf = std::numeric_limits<double>::infinity();
    const double lo = at - margin >= 0 ? sample[static_cast<size_t>(at - margin)] : -inf;
    const double hi = at + margin < ns ? sample[static_cast<size_t>(at + margin)] : inf;
    // Without branches: the comparisons go either way at random.
    size_t below = 0, picked = 0;
    pick.resize(n);
    for (double v : Ptemp) {
      const bool inBackground = background(v), under = v < lo;
      below += inBackground & under;
      pick[picked] = v;
      picked += inBackground & !under & !(v > hi);
      if (picked == n) break;  // the whole background is in: nothing later counts
    }
    pick.resize(picked);
    if (below <= rank && rank - below < picked) return selectFrom(pick, rank - below);
  }
  pick.clear();
  for (double v : Ptemp)
    if (background(v)) pick.push_back(v);
  return selectFrom(pick, rank);
}

}  // namespace

std::optional<double> backgroundLevel(const DoubleSeries& Ptemp, const IntSeries& Ltemp,
                                      BackgroundScratch& scratch) {
  size_t n = 0;
  for (double v : Ptemp) n += v < kBackgroundCeiling;
  if (n == 0) return std::nullopt;
  const int64_t rank = backgroundRank(static_cast<int64_t>(n), Ltemp.front(), Ltemp.back());
  return backgroundAt(Ptemp, n, static_cast<size_t>(rank), scratch);
}

void smoothValues(ChromWork& w) {
  const int m = static_cast<int>(w.Ptemp.size());
  constexpr int half = kSmoothWindow / 2;
  if (m < kSmoothWindow) return;
  // Windows read the unsmoothed Pvec, so each sees raw values only; the
  // first and last half windows keep their values.
  IntSeries pos(kSmoothWindow);
  DoubleSeries vals(kSmoothWindow);
  for (int j = half; j < m - half; ++j) {
    std::copy_n(w.Lvec.begin() + (j - half), kSmoothWindow, pos.begin());
    std::copy_n(w.Pvec.begin() + (j - half), kSmoothWindow, vals.begin());
    w.Ptemp[j] = linreg_val(pos, vals, half);
  }
}

void evenPositions(IntSeries& Ltemp) {
  const int m = static_cast<int>(Ltemp.size());
  const auto evenAt = [&Ltemp](int j) {
    if (positionDiff(Ltemp[j + 1], Ltemp[j - 1]) > 3)
      Ltemp[j] = static_cast<int32_t>((int64_t{Ltemp[j - 1]} + Ltemp[j + 1]) / 2);  // truncating
  };
  if (m > 2)
    for (int j = 1; j < m - 1; j += 2) evenAt(j);
  // Uses the odd positions just written.
  if (m > 3)
    for (int j = 2; j < m - 1; j += 2) evenAt(j);
}

void prepareChrom(ChromWork& w, const ChromBatch& batch, const ScanSettings& s,
                  BackgroundScratch& background, ShrinkGaps& gaps) {
  // The reader has transformed the p-values already. The working series
  // start as copies of the chromosome series, so the background is found
  // first and left out while copying: markers whose value is not below the
  // level stay (equal ones and NaN too), in order.
  const std::optional<double> found = backgroundLevel(batch.Svec, batch.Lvec, background);
  const double level = found ? *found : -std::numeric_limits<double>::infinity();
  w.background = found ? *found : std::numeric_limits<double>::quiet_NaN();
  const size_t m = batch.Svec.size();
  w.Pvec.resize(m);
  w.Lvec.resize(m);
  size_t kept = 0;
  for (size_t i = 0; i < m; ++i) {
    if (batch.Svec[i] < level) continue;
    w.Pvec[kept] = batch.Svec[i];
    w.Lvec[kept] = batch.Lvec[i];
    ++kept;
  }
  w.Pvec.resize(kept);
  w.Lvec.resize(kept);
  w.Ptemp = w.Pvec;
  w.Ltemp = w.Lvec;
  smoothValues(w);
  shrinkPositions(w.Ltemp, w.Ptemp, s.shrink, gaps);
  evenPositions(w.Ltemp);
}

int64_t peakLoop(
    const ChromWork& w, const ScanSettings& s, PeakLoopMemory& memory,
    const std::function<void(const RemainingMarkers& rm, int32_t start, int32_t end)>& report) {
  const FinderSettings fs{s.PeakThreshold, s.inlimit};
  RemainingMarkers& rm = memory.rm;
  PeakWorkingSet& ws = memory.ws;
  memory.reported.clear();
  rm.reset(w.Ltemp, w.Ptemp);
  const FinderSeries series = w.series();
  int64_t passes = 0;
  while (rm.size() > 0) {
    // A largest value equal to the threshold goes on.
    if (s.PeakThreshold > rm.top()) break;
    ++passes;
    const int k = splitAll(series, rm, memory.reported, ws, kMinLeftShoulder, fs);
    // No level only when the positions have piled up at the top of the 32-bit range.
    if (ws.empty()) break;
    const int32_t start = ws.start(rm, k), end = ws.end(k);
    // Levels 0 and 1 are never reported; the count stands for end - start + 1
    // over the remaining markers. splitAll measured the level's top.
    if (ws.count(k) - 1 > s.dots && levelTop(rm, ws, k) > s.PeakThreshold && k >= 2) {
      memory.reported.add(w.Lvec[static_cast<size_t>(start)], w.Lvec[static_cast<size_t>(end)]);
      report(rm, start, end);
    }
    rm.remove(start, end);
  }
  return passes;
}

struct ScanMemory {
  ChromWork work;
  BackgroundScratch background;
  ShrinkGaps gaps;
  PeakLoopMemory loop;
  FeatureScratch features;
};

Scanner::Scanner(const ScanSettings& settings, const RefTables& tables)
    : settings_(settings), tables_(tables), memory_(std::make_unique<ScanMemory>()) {}

Scanner::~Scanner() = default;

ScanSeries Scanner::series() const {
  const ChromWork& w = memory_->work;
  return {w.Pvec, w.Lvec, w.Ptemp, w.background};
}

const std::vector<PeakRow>& Scanner::scan(const ChromBatch& batch) {
  rows_.clear();
  marked_.clear();
  markedFrom_.assign(1, 0);
  ScanMemory& m = *memory_;
  prepareChrom(m.work, batch, settings_, m.background, m.gaps);
  passes_ = peakLoop(
      m.work, settings_, m.loop, [&](const RemainingMarkers& rm, int32_t start, int32_t end) {
        rows_.push_back(
            peakFeatures(m.work.Pvec, m.work.Lvec, rm, start, end, tables_, m.features));
        // The markers the row was measured on, for whoever shows the peak later:
        // which ones remained is known only now.
        int32_t from = start, to = end;
        for (int k = 0; k < kPeakMargin && rm.prev(from) >= 0; ++k) from = rm.prev(from);
        for (int k = 0; k < kPeakMargin && rm.next(to) >= 0; ++k) to = rm.next(to);
        for (int32_t i = from;; i = rm.next(i)) {
          marked_.push_back(i);
          if (i == to) break;
        }
        markedFrom_.push_back(marked_.size());
      });
  return rows_;
}
