#include "peaks/finder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include "support/reference_scan.h"
#include "support/whole_series.h"

namespace {

struct Level {
  int start, end;
  bool operator==(const Level&) const = default;
};

std::vector<Level> levelsOf(const WholeLevels& ws) {
  std::vector<Level> out;
  for (size_t i = 0; i < ws.StartL.size(); ++i) out.push_back({ws.StartL[i], ws.EndL[i]});
  return out;
}

std::string show(const std::vector<Level>& v) {
  std::string s;
  for (const Level& l : v) s += std::to_string(l.start) + "-" + std::to_string(l.end) + " ";
  return s;
}

// Working series whose base-pair positions equal the working positions.
WholeSeries work(const IntSeries& pos, const DoubleSeries& vals) {
  WholeSeries w;
  w.Ltemp = w.Lvec = pos;
  w.Ptemp = w.Pvec = vals;
  return w;
}

}  // namespace

TEST(FinderLevels, NestedSplitsAtTheFirstWidestGap) {
  const struct {
    IntSeries Ltemp;
    std::vector<Level> levels;
  } cases[] = {
      {{}, {}},
      {{5}, {{0, 0}}},
      // A pair keeps its left marker, recorded twice.
      {{0, 100}, {{0, 0}, {0, 0}}},
      // Equal sides: the left one.
      {{0, 10, 60, 70}, {{0, 1}, {0, 0}, {0, 0}}},
      // The first of two widest gaps, then the larger right side.
      {{0, 50, 60, 110}, {{1, 3}, {1, 2}, {1, 1}, {1, 1}}},
      {{0, 1, 2, 100, 101}, {{0, 2}, {1, 2}, {1, 1}, {1, 1}}},
      // Gaps of 0 are no cut; without any positive gap the splitting stops.
      {{7, 7}, {}},
      {{0, 10, 10, 10}, {{1, 3}}},
      {{5, 3, 4}, {{0, 1}}},
      // Differences beyond 32 bits.
      {{INT32_MIN, 0, INT32_MAX}, {{1, 2}, {1, 1}, {1, 1}}},
  };
  for (const auto& c : cases) {
    const WholeLevels ws = measuredLevels(c.Ltemp, DoubleSeries(c.Ltemp.size(), 0.0));
    EXPECT_EQ(levelsOf(ws), c.levels) << show(levelsOf(ws));
  }
}

TEST(FinderLevels, MeasuresPerLevel) {
  // Levels 1-3, 1-2, 1, 1.
  const IntSeries L = {0, 50, 60, 110};
  const DoubleSeries P = {9, 2, std::nan(""), 4};
  WholeLevels ws = measuredLevels(L, P);
  EXPECT_EQ(ws.PvalL, (DoubleSeries{4, 2, 2, 2}));            // a NaN never is the largest
  EXPECT_EQ(ws.StepL, (std::vector<int64_t>{30, 10, 0, 0}));  // 60 / 2, truncated
  EXPECT_EQ(ws.GapL, (std::vector<int64_t>{50, 10, 0, 0}));

  // A level wider than 32 bits: 3147483647 over three steps.
  const IntSeries wide = {INT32_MIN, -1000000000, 0, 1000000000, INT32_MAX};
  ws = measuredLevels(wide, DoubleSeries(5, 1.0));
  ASSERT_EQ(levelsOf(ws)[0], (Level{1, 4}));
  EXPECT_EQ(ws.StepL[0], 1049161215);
  EXPECT_EQ(ws.GapL[0], 1147483647);
}

TEST(FinderCandidates, EachConditionAtItsBoundary) {
  const double inf = std::numeric_limits<double>::infinity();
  const struct {
    int64_t gap, step, span, markers1;
    double h;
    bool candidate;
  } cases[] = {
      {101, 26, 100000, 10, 10, true},
      {100, 26, 100000, 10, 10, false},   // gap > 100
      {101, 25, 100000, 10, 10, false},   // step > 25
      {101, 26, 499990, 10, 10, true},    // spacing 49999
      {101, 26, 500000, 10, 10, false},   // spacing 50000
      {101, 26, 2499999, 100, 10, true},  // span / h = 249999.9, truncated
      {101, 26, 2500000, 100, 10, false},
      {101, 26, 1000, 10, 10, false},  // spacing 100 is not above 1000 / 10
      {101, 26, 1010, 10, 10, true},
      {101, 26, 3499999, 100, 20, true},
      {101, 26, 3500000, 100, 20, false},
      {101, 26, 0, 0, 10, false},  // one marker: spacing 0
      // A top of +0: infinite bound. A top of -0: span / h is -inf or NaN,
      // which does not fit 32 bits and passes, and the bound is -inf.
      {101, 26, 100000, 10, 0.0, false},
      {101, 26, 100000, 10, -0.0, true},
      {101, 26, 0, 5, -0.0, true},
      {101, 26, 100000, 10, std::nan(""), false},
      {101, 26, 100000, 10, inf, true},
  };
  for (const auto& c : cases)
    EXPECT_EQ(isCandidate(c.gap, c.step, c.span, c.markers1, c.h), c.candidate)
        << c.gap << " " << c.step << " " << c.span << " " << c.markers1 << " " << c.h;
}

TEST(FinderStartingLevel, DropAndRatioChoices) {
  // Level j spans markers 0 .. n + 2 - j at base-pair spacing 1000 with top 10:
  // the gap and step decide the candidates. A gap of 0 is no candidate.
  const struct {
    std::vector<int64_t> gap, step;
    int start;
  } cases[] = {
      {{0, 0, 0, 0}, {0, 0, 0, 0}, 3},  // no candidate: the last level
      {{1000, 0, 0}, {100, 0, 0}, 2},   // only level 0: no drop choice
      // Drops 0.5 at 1, 0.2 at 2; ratio 10 at 0: m + 1.
      {{1000, 500, 400, 0, 0}, {100, 100, 100, 0, 0}, 1},
      // Drop 0.8 at 1, largest ratio at 4: o + 2 < m gives o.
      {{1000, 200, 190, 180, 170, 160}, {500, 100, 100, 100, 30, 10}, 1},
      // Equal drops 0.5 at 1 and 2: the higher level wins.
      {{800, 400, 200, 150, 150, 150, 0}, {400, 200, 100, 100, 100, 30, 0}, 2},
      // The ratio choice is the last level: m + 1 is lowered to n - 1.
      {{1000, 500, 400}, {100, 100, 26}, 2},
      // A wider gap than the enclosing level's is no drop; neither is one
      // below an enclosing gap of 0.
      {{200, 400, 0, 300}, {100, 100, 0, 100}, 3},
  };
  for (const auto& c : cases) {
    const int n = static_cast<int>(c.gap.size());
    PeakWorkingSet ws;
    IntSeries Lvec;
    for (int k = 0; k < n + 3; ++k) Lvec.push_back(1000 * k);
    for (int j = 0; j < n; ++j) ws.add({0, n + 2 - j, n + 3 - j, c.gap[j], c.step[j], 10});
    const RemainingMarkers none;  // plain levels only: the index is not read
    EXPECT_EQ(startingLevel(ws, none, Lvec), c.start) << "levels " << n;
  }
}

TEST(FinderShoulders, RejectionRulesAreStrict) {
  const double nan = std::nan("");
  const double floor = 3.75, minLeft = -9.99;
  const struct {
    double left, right;
    int64_t meanStep, firstStep;
    bool rejected;
  } cases[] = {
      {5, 5, 100, 100, false},
      {3.7, 3.7, 100, 100, true},  // both shoulders below the floor
      {3.75, 3.7, 100, 100, false},
      {3.7, 3.75, 100, 100, false},
      {-10, 5, 100, 100, true},  // left shoulder below the bound
      {-9.99, 5, 100, 100, false},
      // A first gap over ten mean steps with a high left shoulder.
      {10, 10, 1, 11, false},
      {10.5, 10, 1, 11, true},
      {10.5, 10, 1, 10, false},
      // A first gap over fifty mean steps.
      {5, 5, 2, 101, true},
      {5, 5, 2, 100, false},
      // A left shoulder over fifty mean steps (a single marker has 0).
      {5, 5, 0, 0, true},
      {50, 5, 1, 1, false},
      {50.5, 5, 1, 1, true},
      // Fifty steps of 50000000 do not wrap around.
      {8, 8, 50000000, 50000000, false},
      {nan, nan, 100, 100, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(shoulderRejects(c.left, c.right, c.meanStep, c.firstStep, floor, minLeft), c.rejected)
        << c.left << " " << c.right << " " << c.meanStep << " " << c.firstStep;
}

TEST(FinderShoulders, FloorFollowsTheInclusionLimit) {
  EXPECT_DOUBLE_EQ(shoulderFloor(0.001), 3.75);
  EXPECT_DOUBLE_EQ(shoulderFloor(1.0), 0.75);
}

TEST(FinderShoulders, WalkInward) {
  // Levels: 1-3, then 1-2 (two markers 50000000 apart), 1, 1.
  const IntSeries L = {0, 1000000000, 1050000000, 1250000000};
  struct Case {
    double value;  // every working value
    int t;
    double threshold, inlimit, minLeft;
    int result;
  };
  const Case cases[] = {
      // The pair passes every spacing test.
      {8, 1, 5, 0.001, -9.99, 1},
      // Shoulders below the floor 3.75: on to the last level, never beyond.
      {3, 1, 1, 0.001, -9.99, 3},
      {3, 2, 1, 0.001, -9.99, 3},
      {3, 1, 1, 1.0, -9.99, 1},  // floor 0.75
      {3, 1, 1, 1.0, 5, 3},      // left shoulder below the bound
      // A top at the threshold stops the walk; level 0 never walks.
      {3, 1, 3, 0.001, -9.99, 1},
      {3, 0, 1, 0.001, -9.99, 0},
  };
  for (const Case& c : cases) {
    const WholeSeries w = work(L, DoubleSeries(4, c.value));
    ASSERT_EQ(levelsOf(measuredLevels(w.Ltemp, w.Ptemp)),
              (std::vector<Level>{{1, 3}, {1, 2}, {1, 1}, {1, 1}}));
    EXPECT_EQ(shoulderWalk(w, c.t, c.minLeft, {c.threshold, c.inlimit}), c.result)
        << c.value << " from " << c.t << " threshold " << c.threshold;
  }
}

TEST(FinderReportedPeaks, WalkOutwardPastEarlierPeaks) {
  // Levels 1-3, 1-2, 1, 1 over positions 0, 50, 60, 110.
  const struct {
    IntSeries left, right;
    int from, result;
  } cases[] = {
      {{}, {}, 3, 3},
      {{50}, {50}, 3, 0},  // every enclosing level spans it
      {{50}, {60}, 3, 3},  // ends after the level
      {{50}, {60}, 1, 0},
      {{40}, {50}, 3, 3},            // starts before the level
      {{200, 60}, {300, 60}, 1, 0},  // any entry counts
      {{50}, {50}, 0, 0},
  };
  WholeSeries w = work({0, 50, 60, 110}, {1, 1, 1, 1});
  for (const auto& c : cases) {
    w.NoCrossL = c.left;
    w.NoCrossR = c.right;
    EXPECT_EQ(noCrossWalk(w, c.from), c.result) << c.from;
  }
  // Base-pair positions out of order: the walk stops where no entry is spanned.
  w.Lvec = {0, 50, 30, 110};
  w.NoCrossL = {50};
  w.NoCrossR = {40};
  EXPECT_EQ(noCrossWalk(w, 3), 1);
}

TEST(FinderSplitAll, SmallSeries) {
  WholeLevels ws;
  const FinderSettings s;
  EXPECT_EQ(splitAll(work({}, {}), ws, -9.99, s), 0);
  EXPECT_TRUE(ws.StartL.empty());

  EXPECT_EQ(splitAll(work({500}, {6.5}), ws, -9.99, s), 0);
  EXPECT_EQ(levelsOf(ws), (std::vector<Level>{{0, 0}}));
  EXPECT_EQ(ws.PvalL, (DoubleSeries{6.5}));

  EXPECT_EQ(splitAll(work({500, 900}, {6.5, 9}), ws, -9.99, s), 1);
  EXPECT_EQ(levelsOf(ws), (std::vector<Level>{{0, 0}, {0, 0}}));

  EXPECT_EQ(splitAll(work({7, 7, 7}, {6, 6, 6}), ws, -9.99, s), 0);
  EXPECT_TRUE(ws.StartL.empty());
}

// A peak of seven markers 1000 apart inside a wider structure:
//   0 | 100000 120000 140000 | 165000 .. 171000 | 195000 196000
// Levels: 1-12, 4-12 (largest gap ratio 24000 / 3875), 4-10 (the peak, largest
// drop 23000 / 24000), then inward one marker at a time. The start is the
// ratio choice + 1 = 2.
TEST(FinderSplitAll, PicksThePeakBelowTheRatioChoice) {
  IntSeries pos = {0, 100000, 120000, 140000};
  for (int k = 0; k < 7; ++k) pos.push_back(165000 + 1000 * k);
  pos.push_back(195000);
  pos.push_back(196000);
  const DoubleSeries vals = {1, 1, 1, 1, 6, 7, 8, 10, 8, 7, 6, 1, 1};
  WholeSeries w = work(pos, vals);
  WholeLevels ws;
  EXPECT_EQ(splitAll(w, ws, -9.99, {}), 2);
  ASSERT_EQ(ws.StartL.size(), 10u);
  EXPECT_EQ(levelsOf(ws)[0], (Level{1, 12}));
  EXPECT_EQ(levelsOf(ws)[1], (Level{4, 12}));
  EXPECT_EQ(levelsOf(ws)[2], (Level{4, 10}));
  EXPECT_EQ(ws.PvalL[2], 10);

  // A peak reported earlier inside the level: back out to level 0.
  w.NoCrossL = {167000};
  w.NoCrossR = {168000};
  EXPECT_EQ(splitAll(w, ws, -9.99, {}), 0);

  // Low left shoulders and a high right one: the peak is not rejected by the
  // floor, but a left shoulder below the bound moves one level inward.
  w.NoCrossL.clear();
  w.NoCrossR.clear();
  w.Ptemp = {1, 1, 1, 1, 0.5, 0.5, 0.5, 10, 8, 7, 6, 1, 1};
  EXPECT_EQ(splitAll(w, ws, -9.99, {}), 2);
  EXPECT_EQ(splitAll(w, ws, 1.0, {}), 3);
}

namespace {

// The markers rm still holds, as a series of their own, and each marker's
// place in it (-1 for removed ones).
struct Compacted {
  reference::Work w;
  std::vector<int32_t> rankOf;
};

Compacted compacted(const IntSeries& L, const IntSeries& Lvec, const DoubleSeries& P,
                    const RemainingMarkers& rm) {
  Compacted c;
  c.rankOf.assign(L.size(), -1);
  for (int32_t i = rm.front(); i >= 0; i = rm.next(i)) {
    const auto k = static_cast<size_t>(i);
    c.rankOf[k] = static_cast<int32_t>(c.w.Ltemp.size());
    c.w.Ltemp.push_back(L[k]);
    c.w.Lvec.push_back(Lvec[k]);
    c.w.Ptemp.push_back(P[k]);
    c.w.Pvec.push_back(P[k]);
  }
  return c;
}

// The finder's levels over the markers rm holds against the straightforward
// levels of the compacted series: bounds, count, gap and step of every level
// (chains written out), and its top where measured and where read.
void expectSameLevels(const IntSeries& L, const IntSeries& Lvec, const RemainingMarkers& rm,
                      const Compacted& c, PeakWorkingSet& fast, reference::Levels& plain,
                      int round) {
  makeLevels(L, rm, fast);
  measureLevels(Lvec, rm, fast);
  reference::makeLevels(c.w.Ltemp, plain);
  reference::measureLevels(c.w.Ltemp, c.w.Ptemp, plain);
  ASSERT_EQ(static_cast<size_t>(fast.size()), plain.StartL.size()) << "round " << round;
  for (int j = 0; j < fast.size(); ++j) {
    const auto k = static_cast<size_t>(j);
    const PeakWorkingSet::Level l = fast.level(rm, j);
    ASSERT_EQ(c.rankOf[static_cast<size_t>(l.start)], plain.StartL[k]) << round << " level " << j;
    ASSERT_EQ(c.rankOf[static_cast<size_t>(l.end)], plain.EndL[k]) << round << " level " << j;
    ASSERT_EQ(l.count, plain.CountL[k]) << round << " level " << j;
    ASSERT_EQ(l.gap, plain.GapL[k]) << round << " level " << j;
    ASSERT_EQ(l.step, plain.StepL[k]) << round << " level " << j;
    if (!std::isnan(l.top)) {
      ASSERT_EQ(l.top, plain.PvalL[k]) << round << " level " << j;
    }
    ASSERT_EQ(levelTop(rm, fast, j), plain.PvalL[k]) << round << " level " << j;
  }
}

}  // namespace

// Levels over the markers an index still holds are the levels of the series
// with the removed markers taken out; heights are measured where the finder
// reads them and agree with the full measure there.
TEST(FinderLevels, OverRemainingMarkersAsOverTheCompactedSeries) {
  std::mt19937 rng(17);
  for (int round = 0; round < 300; ++round) {
    const int m = 1 + static_cast<int>(rng() % 60);
    IntSeries L, Lvec;
    DoubleSeries P;
    int32_t at = 0;
    for (int i = 0; i < m; ++i) {
      at += 1 + static_cast<int32_t>(rng() % (rng() % 4 == 0 ? 5000 : 200));
      L.push_back(at);
      Lvec.push_back(at * 10);
      P.push_back(static_cast<double>(rng() % 120) / 10.0);
    }
    RemainingMarkers rm;
    rm.reset(L, P);
    for (int cut = static_cast<int>(rng() % 5); cut > 0 && rm.size() > 1; --cut) {
      const auto i = static_cast<int32_t>(rng() % m);
      if (rm.countIn(i, i) == 1) rm.remove(i, rm.next(i) >= 0 && rng() % 2 ? rm.next(i) : i);
    }
    PeakWorkingSet fast;
    reference::Levels plain;
    expectSameLevels(L, Lvec, rm, compacted(L, Lvec, P, rm), fast, plain, round);
  }
}

namespace {

// Working positions in runs of equal gaps, narrow and wide, sometimes apart:
// the long chains of one-marker levels that unsorted or repeated positions
// leave, and evenly spaced markers.
IntSeries runsOfEqualGaps(std::mt19937& rng, int m) {
  const int64_t widths[] = {1, 2, 7, 100, 101, 128, 1000, 25000};
  IntSeries L;
  int64_t at = rng() % 1000;
  while (static_cast<int>(L.size()) < m) {
    const int64_t w = widths[rng() % 8];
    if (rng() % 3 == 0) at += 1 + rng() % 300000;
    for (int k = 1 + static_cast<int>(rng() % 80); k > 0 && static_cast<int>(L.size()) < m; --k) {
      L.push_back(static_cast<int32_t>(at));
      at += w;
    }
  }
  return L;
}

// Base-pair positions for working positions L: the same, spread out, in a
// random order, backwards, or repeated.
IntSeries basePairs(std::mt19937& rng, const IntSeries& L) {
  IntSeries Lvec = L;
  switch (rng() % 5) {
    case 0:
      break;
    case 1:
      for (int32_t& v : Lvec) v = v / 4 * 13;
      break;
    case 2:
      for (int32_t& v : Lvec) v = static_cast<int32_t>(rng() % 4000000);
      break;
    case 3:
      std::reverse(Lvec.begin(), Lvec.end());
      break;
    default:
      for (size_t i = 0; i < Lvec.size(); ++i) Lvec[i] = L[i - i % 7] * 3;
      break;
  }
  return Lvec;
}

// Working values: towers on noise, with zeros and values below 0 at times
// (a top of 0 or below changes the candidate bounds), all at most 0, or at
// most 0 only from some marker on.
DoubleSeries workingValues(std::mt19937& rng, int m) {
  DoubleSeries P(static_cast<size_t>(m));
  const uint32_t kind = rng() % 6;
  const int low = static_cast<int>(rng() % static_cast<uint32_t>(m));
  const int centre = static_cast<int>(rng() % static_cast<uint32_t>(m));
  // Low towers where the values fall to 0: the top of a chain reaching there is small.
  const double height = kind == 4 ? 1 + rng() % 8 : 2 + rng() % 300, width = 2 + rng() % 40;
  for (int i = 0; i < m; ++i) {
    const double noise = static_cast<double>(rng() % 1000) / 250.0;
    double v = std::max(noise, height * std::exp(-std::abs(i - centre) / width));
    if (kind == 1 && rng() % 4 == 0) v = rng() % 2 ? 0.0 : -0.0;
    if (kind == 2 || (kind == 4 && i >= low)) v = -noise;
    if (kind == 3 && rng() % 20 == 0) v = std::nan("");
    P[static_cast<size_t>(i)] = v;
  }
  return P;
}

// Compares every step of the finder over the markers rm holds with the
// straightforward steps over the compacted series: the levels, the starting
// level, both walks from every level and the whole choice. Counts the chains.
void expectSameChoices(const IntSeries& L, const IntSeries& Lvec, const DoubleSeries& P,
                       const RemainingMarkers& rm, std::mt19937& rng, int round, size_t& chains,
                       size_t& wideChains) {
  Compacted c = compacted(L, Lvec, P, rm);
  PeakWorkingSet fast;
  reference::Levels plain;
  expectSameLevels(L, Lvec, rm, c, fast, plain, round);
  if (::testing::Test::HasFatalFailure()) return;
  for (const PeakWorkingSet::Entry& e : fast.entries()) {
    chains += e.run > 1;
    wideChains += e.run > 1 && e.width > kCandidateGapFloor;
  }
  if (fast.empty()) return;
  const int n = fast.size();
  ASSERT_EQ(startingLevel(fast, rm, Lvec), reference::startingLevel(plain, c.w.Lvec))
      << "round " << round;
  // Settings that let the shoulder walk go far: a low threshold and floor.
  ScanSettings s;
  s.PeakThreshold = rng() % 2 ? 0.0 : 5.0;
  s.inlimit = rng() % 2 ? 1.0 : 0.001;
  const FinderSettings fs{s.PeakThreshold, s.inlimit};
  const double minLeft = rng() % 3 == 0 ? 1.0 : -9.99;
  // Reported peaks from the bounds of removed and remaining markers alike.
  ReportedPeaks reported;
  const auto m = static_cast<uint32_t>(L.size());
  for (int k = static_cast<int>(rng() % 4); k > 0; --k) {
    const int32_t left = Lvec[rng() % m], right = Lvec[rng() % m];
    reported.add(left, right);
    c.w.NoCrossL.push_back(left);
    c.w.NoCrossR.push_back(right);
  }
  const FinderSeries series{Lvec, L, P};
  for (int t = 0; t < n; ++t) {
    ASSERT_EQ(shoulderWalk(series, rm, fast, t, minLeft, fs),
              reference::shoulderWalk(c.w, plain, t, minLeft, s))
        << "round " << round << " from " << t;
    ASSERT_EQ(noCrossWalk(series, rm, reported, fast, t), reference::noCrossWalk(c.w, plain, t))
        << "round " << round << " from " << t;
  }
  ASSERT_EQ(splitAll(series, rm, reported, fast, minLeft, fs),
            reference::splitAll(c.w, plain, minLeft, s))
      << "round " << round;
}

}  // namespace

// Long chains of one-marker levels, narrow and wide, over remaining markers,
// match the straightforward levels in every step of the finder.
TEST(FinderChains, ChoicesMatchTheStraightforwardLevels) {
  std::mt19937 rng(2027);
  size_t chains = 0, wideChains = 0;
  for (int round = 0; round < 300; ++round) {
    const int m = 2 + static_cast<int>(rng() % 300);
    const IntSeries L = runsOfEqualGaps(rng, m);
    const IntSeries Lvec = basePairs(rng, L);
    const DoubleSeries P = workingValues(rng, m);
    RemainingMarkers rm;
    rm.reset(L, P);
    for (int cut = static_cast<int>(rng() % 8); cut > 0 && rm.size() > 1; --cut) {
      const auto i = static_cast<int32_t>(rng() % static_cast<uint32_t>(m));
      if (rm.countIn(i, i) == 1) rm.remove(i, rm.next(i) >= 0 && rng() % 2 ? rm.next(i) : i);
    }
    expectSameChoices(L, Lvec, P, rm, rng, round, chains, wideChains);
    if (HasFatalFailure()) return;
  }
  // Chains of both kinds do come up, so the written-out levels are compared.
  EXPECT_GT(chains, 300u);
  EXPECT_GT(wideChains, 100u);
}

// Chains where a candidate's top bounds its spacing from below only while the
// top is above 0, and where the step falls inward. A tail of gaps a little
// above 100 makes the chain's last level a drop, so that the deepest
// candidate inside the chain decides the start.
TEST(FinderChains, CandidatesInsideAChain) {
  const double nz = -0.0;
  const struct {
    int32_t width, markers;
    double outer, inner;    // values of the first five markers, of the others
    int32_t tail, tailGap;  // markers after the evenly spaced ones, their gaps
  } cases[] = {
      {101, 40, 2.0, 2.0, 0, 0},  // every level a candidate
      {128, 40, 9.0, -0.5, 20, 101}, {128, 40, 9.0, 9.0, 20, 101}, {128, 40, 1.0, -0.5, 20, 1},
      {128, 40, 0.0, nz, 20, 101},  // an outer top of +0 bounds nothing
      {128, 10, 1.0, -0.5, 16, 1},   {1000, 30, 9.0, 9.0, 200, 1}, {1000, 30, 9.0, nz, 400, 1},
  };
  std::mt19937 rng(3);
  size_t chains = 0, wideChains = 0;
  int round = 0;
  for (const auto& c : cases) {
    IntSeries L;
    DoubleSeries P;
    for (int32_t i = 0; i < c.markers + c.tail; ++i) {
      L.push_back(i < c.markers ? i * c.width
                                : (c.markers - 1) * c.width + (i - c.markers + 1) * c.tailGap);
      P.push_back(i < 5 ? c.outer : c.inner);
    }
    RemainingMarkers rm;
    rm.reset(L, P);
    expectSameChoices(L, L, P, rm, rng, round++, chains, wideChains);
    if (HasFatalFailure()) return;
  }
  EXPECT_GE(wideChains, std::size(cases));
}
