#include "peaks/finder.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>

void PeakWorkingSet::clear() {
  entries_.clear();
  size_ = 0;
}

void PeakWorkingSet::add(const Level& level) {
  Entry e;
  e.first = size_;
  e.level = level;
  entries_.push_back(e);
  ++size_;
}

void PeakWorkingSet::addChain(int32_t start, int32_t rank, int32_t end, int32_t count,
                              int64_t width, int64_t span, int32_t run) {
  Entry e;
  e.first = size_;
  e.run = run;
  e.level = {start, end, count, 0, 0};
  e.rank = rank;
  e.width = width;
  e.span = span;
  entries_.push_back(e);
  size_ += run;
}

void PeakWorkingSet::setLastGap(int64_t gap) {
  if (!entries_.empty()) entries_.back().level.gap = gap;
}

size_t PeakWorkingSet::entryOf(int i) const {
  // The last entry whose first level is not after i.
  size_t lo = 0, hi = entries_.size();
  while (hi - lo > 1) {
    const size_t mid = (lo + hi) / 2;
    if (entries_[mid].first <= i)
      lo = mid;
    else
      hi = mid;
  }
  return lo;
}

PeakWorkingSet::Level PeakWorkingSet::level(const RemainingMarkers& rm, int i) const {
  const Entry& e = entries_[entryOf(i)];
  if (e.run == 1) return e.level;
  // The k-th level of a chain starts k remaining markers later, each k * width
  // further along, and keeps the end.
  const int32_t k = i - e.first;
  Level l;
  l.start = rm.atRank(e.rank + k);
  l.end = e.level.end;
  l.count = e.level.count - k;
  l.gap = k + 1 < e.run ? e.width : e.level.gap;
  // Truncating; every level of a chain has two markers or more.
  l.step = (e.span - k * e.width) / (l.count - 1);
  return l;
}

int32_t PeakWorkingSet::start(const RemainingMarkers& rm, int i) const {
  const Entry& e = entries_[entryOf(i)];
  return e.run == 1 ? e.level.start : rm.atRank(e.rank + (i - e.first));
}

int32_t PeakWorkingSet::count(int i) const {
  const Entry& e = entries_[entryOf(i)];
  return e.level.count - (i - e.first);
}

int64_t stepOf(const IntSeries& Ltemp, int32_t first, int32_t last, int32_t count) {
  return count > 1
             ? positionDiff(Ltemp[static_cast<size_t>(last)], Ltemp[static_cast<size_t>(first)]) /
                   (count - 1)
             : 0;
}

void makeLevels(const IntSeries& Ltemp, const RemainingMarkers& rm, PeakWorkingSet& ws) {
  ws.clear();
  // The working set is always a run of remaining markers: lo to hi, count of them.
  int32_t lo = rm.front(), hi = rm.back(), count = rm.size();
  while (count > 0) {
    if (count == 1) {
      ws.add({lo, hi, 1, 0, 0});
      break;
    }
    // The first of the widest gaps; only gaps above 0 count. It is also the
    // widest gap of the level just made.
    const RemainingMarkers::Gap cut = rm.widestGap(lo, hi);
    ws.setLastGap(cut.width);
    if (cut.width == 0) break;  // no cut without a positive gap
    const int32_t b = cut.before;
    // The larger side; the left one when both are equally large.
    if (2 * int64_t{b} >= count) {
      hi = rm.prev(cut.at);
      count = b;
    } else {
      lo = cut.at;
      count -= b;
      if (b == 1 && count >= 3) {
        // While the gap after lo is as wide as the cut (and so the widest),
        // the next level peels lo off again, down to two markers.
        const int32_t run = std::min(rm.runOfGap(lo, hi, cut.width), count - 1);
        if (run > 1) {
          const int32_t rank = rm.countIn(0, lo) - 1;
          ws.addChain(lo, rank, hi, count, cut.width,
                      positionDiff(Ltemp[static_cast<size_t>(hi)], Ltemp[static_cast<size_t>(lo)]),
                      run);
          lo = rm.atRank(rank + run - 1);
          count -= run - 1;
          continue;
        }
      }
    }
    ws.add({lo, hi, count, 0, stepOf(Ltemp, lo, hi, count)});
  }
}

void measureLevels(const IntSeries& Lvec, const RemainingMarkers& rm, PeakWorkingSet& ws) {
  // The levels of a chain are measured where read: by levelTop, or by the
  // candidate search of startingLevel.
  for (size_t e = 0; e < ws.entries().size(); ++e) {
    PeakWorkingSet::Level& l = ws.entry(e).level;
    if (ws.entries()[e].run != 1) continue;
    const int64_t span =
        positionDiff(Lvec[static_cast<size_t>(l.end)], Lvec[static_cast<size_t>(l.start)]);
    l.top = spacingCandidate(l.gap, l.step, span, l.count - 1)
                ? rm.top(l.start, l.end)
                : std::numeric_limits<double>::quiet_NaN();
  }
}

double levelTop(const RemainingMarkers& rm, PeakWorkingSet& ws, int i) {
  const size_t e = ws.entryOf(i);
  if (ws.entries()[e].run != 1) return rm.top(ws.start(rm, i), ws.end(i));
  double& h = ws.entry(e).level.top;
  if (std::isnan(h)) h = rm.top(ws.entries()[e].level.start, ws.entries()[e].level.end);
  return h;
}

bool spacingCandidate(int64_t gap, int64_t step, int64_t span, int64_t markers1) {
  const int64_t spacing = markers1 == 0 ? 0 : span / markers1;  // truncating
  return gap > kCandidateGapFloor && step > kCandidateStepFloor &&
         spacing <= kCandidateSpacingCeiling;
}

bool isCandidate(int64_t gap, int64_t step, int64_t span, int64_t markers1, double h) {
  if (!spacingCandidate(gap, step, span, markers1)) return false;
  const int64_t spacing = markers1 == 0 ? 0 : span / markers1;  // truncating
  // Truncated to a 32-bit integer; a quotient that is not a number or does not
  // fit becomes the most negative int, which passes.
  const double perHeight = static_cast<double>(span) / h;
  if (perHeight > -2147483649.0 && perHeight < 2147483648.0 &&
      static_cast<int64_t>(perHeight) > kCandidateSpanPerHeightCeiling)
    return false;
  // IEEE division: a top of +0 gives +inf, which no spacing exceeds.
  if (!(static_cast<double>(spacing) > kCandidateSpacingTimesHeightFloor / h)) return false;
  return span <= kCandidateSpanCeiling;
}

namespace {

// The deepest level of the chain but its last that is a candidate, by its
// place in the chain; -1 when none. The chain's width is above
// kCandidateGapFloor. Its steps do not grow inward (every gap of a level is at
// most the width it loses), so the levels with a step above kCandidateStepFloor come first.
int chainCandidate(const PeakWorkingSet::Entry& c, const RemainingMarkers& rm,
                   const IntSeries& Lvec) {
  const int64_t w = c.width;
  const int32_t c0 = c.level.count, end = c.level.end;
  const auto stepAt = [&](int32_t k) { return (c.span - k * w) / (c0 - 1 - k); };
  if (!(stepAt(0) > kCandidateStepFloor)) return -1;
  int32_t lo = 0,
          hi = c.run - 2;  // stepAt(lo) > kCandidateStepFloor; the last with it lies in lo..hi
  while (lo < hi) {
    const int32_t mid = lo + (hi - lo + 1) / 2;
    if (stepAt(mid) > kCandidateStepFloor)
      lo = mid;
    else
      hi = mid - 1;
  }
  int32_t s = rm.atRank(c.rank + lo);
  // The tops do not grow inward either. While all of them are above 0, a
  // level's spacing must exceed kCandidateSpacingTimesHeightFloor over its
  // top, which that floor over the outermost top bounds from below.
  const double outerTop = rm.top(c.level.start, end);
  const bool positive = rm.top(s, end) > 0;
  const double least = kCandidateSpacingTimesHeightFloor / outerTop;
  for (int32_t k = lo; k >= 0; --k, s = rm.prev(s)) {
    const int64_t span = positionDiff(Lvec[static_cast<size_t>(end)], Lvec[static_cast<size_t>(s)]);
    const int64_t markers1 = c0 - 1 - k, step = stepAt(k);
    if (!spacingCandidate(w, step, span, markers1) || span > kCandidateSpanCeiling) continue;
    if (positive && !(static_cast<double>(span / markers1) > least)) continue;
    if (isCandidate(w, step, span, markers1, rm.top(s, end))) return k;
  }
  return -1;
}

}  // namespace

int startingLevel(const PeakWorkingSet& ws, const RemainingMarkers& rm, const IntSeries& Lvec) {
  const int n = ws.size();
  if (n == 0) return 0;
  const std::vector<PeakWorkingSet::Entry>& entries = ws.entries();
  int o = 0, m = 0;
  double bestDrop = 0.0;
  double bestRatio = 0.0;  // candidates have a gap and a step above 0: every ratio is positive
  // Level j with these measures, whose enclosing level has the widest gap outer.
  const auto consider = [&](int j, int64_t gap, int64_t step, int64_t outer) {
    const double ratio = static_cast<double>(gap) / static_cast<double>(step);
    if (j >= 1) {
      const double drop =
          outer <= 0 ? 0.0 : static_cast<double>(outer - gap) / static_cast<double>(outer);
      if (drop > bestDrop) {
        bestDrop = drop;
        o = j;
      }
    }
    if (ratio > bestRatio) {
      bestRatio = ratio;
      m = j;
    }
  };
  const auto spanOf = [&Lvec](const PeakWorkingSet::Level& l) {
    return positionDiff(Lvec[static_cast<size_t>(l.end)], Lvec[static_cast<size_t>(l.start)]);
  };
  // Downward with strict comparisons: among equal values the higher level wins.
  for (size_t e = entries.size(); e-- > 0;) {
    const PeakWorkingSet::Entry& en = entries[e];
    if (en.run == 1) {
      const PeakWorkingSet::Level& l = en.level;
      if (isCandidate(l.gap, l.step, spanOf(l), l.count - 1, l.top))
        consider(en.first, l.gap, l.step, en.first >= 1 ? entries[e - 1].level.gap : 0);
      continue;
    }
    // No level of a chain this narrow is a candidate (the last one's gap is
    // narrower still).
    if (en.width <= kCandidateGapFloor) continue;
    const int last = en.first + en.run - 1;
    const PeakWorkingSet::Level l = ws.level(rm, last);
    const int64_t span = spanOf(l);
    if (spacingCandidate(l.gap, l.step, span, l.count - 1) &&
        isCandidate(l.gap, l.step, span, l.count - 1, rm.top(l.start, l.end)))
      consider(last, l.gap, l.step, en.width);
    // The other levels have the width as their gap and as the enclosing one's:
    // no drop. Their ratio does not shrink inward, so only the deepest
    // candidate among them can count.
    const int k = chainCandidate(en, rm, Lvec);
    if (k >= 0) consider(en.first + k, en.width, ws.level(rm, en.first + k).step, en.width);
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
  const int n = ws.size();
  const double floor = shoulderFloor(s.inlimit);
  const auto L = [&w](int32_t i) { return w.Ltemp[static_cast<size_t>(i)]; };
  const auto P = [&w](int32_t i) { return w.Ptemp[static_cast<size_t>(i)]; };
  int i = t;
  while (i < n - 1 && levelTop(rm, ws, i) > s.PeakThreshold && i > 0) {
    const int32_t first = ws.start(rm, i), last = ws.end(i);
    const int32_t d = ws.count(i) - 1;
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

int noCrossWalk(const FinderSeries& w, const RemainingMarkers& rm, const ReportedPeaks& reported,
                const PeakWorkingSet& ws, int i) {
  while (i > 0 && reported.spanned(w.Lvec[static_cast<size_t>(ws.start(rm, i))],
                                   w.Lvec[static_cast<size_t>(ws.end(i))]))
    --i;
  return i;
}

int splitAll(const FinderSeries& w, const RemainingMarkers& rm, const ReportedPeaks& reported,
             PeakWorkingSet& ws, double minLeftShoulder, const FinderSettings& s) {
  makeLevels(w.Ltemp, rm, ws);
  measureLevels(w.Lvec, rm, ws);
  if (ws.empty()) return 0;
  const int t = startingLevel(ws, rm, w.Lvec);
  const int i = shoulderWalk(w, rm, ws, t, minLeftShoulder, s);
  const int r = noCrossWalk(w, rm, reported, ws, i);
  levelTop(rm, ws, r);
  return r;
}
