#include "peaks/finder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "support/whole_series.h"

namespace {

struct Level {
  int start, end;
  bool operator==(const Level&) const = default;
};

std::vector<Level> levelsOf(const PeakWorkingSet& ws) {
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
    PeakWorkingSet ws;
    makeLevels(c.Ltemp, ws);
    EXPECT_EQ(levelsOf(ws), c.levels) << show(levelsOf(ws));
  }
}

TEST(FinderLevels, MeasuresPerLevel) {
  // Levels 1-3, 1-2, 1, 1.
  PeakWorkingSet ws;
  const IntSeries L = {0, 50, 60, 110};
  const DoubleSeries P = {9, 2, std::nan(""), 4};
  makeLevels(L, ws);
  measureLevels(L, P, ws);
  EXPECT_EQ(ws.PvalL, (DoubleSeries{4, 2, 2, 2}));            // a NaN never is the largest
  EXPECT_EQ(ws.StepL, (std::vector<int64_t>{30, 10, 0, 0}));  // 60 / 2, truncated
  EXPECT_EQ(ws.GapL, (std::vector<int64_t>{50, 10, 0, 0}));

  // A level wider than 32 bits: 3147483647 over three steps.
  const IntSeries wide = {INT32_MIN, -1000000000, 0, 1000000000, INT32_MAX};
  makeLevels(wide, ws);
  measureLevels(wide, DoubleSeries(5, 1.0), ws);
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
    for (int j = 0; j < n; ++j) {
      ws.StartL.push_back(0);
      ws.EndL.push_back(n + 2 - j);
      ws.CountL.push_back(n + 3 - j);
      ws.PvalL.push_back(10);
    }
    ws.GapL = c.gap;
    ws.StepL = c.step;
    EXPECT_EQ(startingLevel(ws, Lvec), c.start) << "levels " << n;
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
    PeakWorkingSet ws;
    makeLevels(w.Ltemp, ws);
    measureLevels(w.Ltemp, w.Ptemp, ws);
    ASSERT_EQ(levelsOf(ws), (std::vector<Level>{{1, 3}, {1, 2}, {1, 1}, {1, 1}}));
    EXPECT_EQ(shoulderWalk(w, ws, c.t, c.minLeft, {c.threshold, c.inlimit}), c.result)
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
  PeakWorkingSet ws;
  makeLevels(w.Ltemp, ws);
  for (const auto& c : cases) {
    w.NoCrossL = c.left;
    w.NoCrossR = c.right;
    EXPECT_EQ(noCrossWalk(w, ws, c.from), c.result) << c.from;
  }
  // Base-pair positions out of order: the walk stops where no entry is spanned.
  w.Lvec = {0, 50, 30, 110};
  w.NoCrossL = {50};
  w.NoCrossR = {40};
  EXPECT_EQ(noCrossWalk(w, ws, 3), 1);
}

TEST(FinderSplitAll, SmallSeries) {
  PeakWorkingSet ws;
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
  PeakWorkingSet ws;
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
    IntSeries leftL, leftLvec;
    DoubleSeries leftP;
    std::vector<int32_t> rankOf(static_cast<size_t>(m), -1);
    for (int32_t i = rm.front(); i >= 0; i = rm.next(i)) {
      rankOf[static_cast<size_t>(i)] = static_cast<int32_t>(leftL.size());
      leftL.push_back(L[static_cast<size_t>(i)]);
      leftLvec.push_back(Lvec[static_cast<size_t>(i)]);
      leftP.push_back(P[static_cast<size_t>(i)]);
    }
    PeakWorkingSet fast, plain;
    makeLevels(L, rm, fast);
    measureLevels(Lvec, rm, fast);
    makeLevels(leftL, plain);
    measureLevels(leftL, leftP, plain);
    ASSERT_EQ(fast.StartL.size(), plain.StartL.size()) << "round " << round;
    for (size_t j = 0; j < fast.StartL.size(); ++j) {
      EXPECT_EQ(rankOf[static_cast<size_t>(fast.StartL[j])], plain.StartL[j]) << round;
      EXPECT_EQ(rankOf[static_cast<size_t>(fast.EndL[j])], plain.EndL[j]) << round;
      EXPECT_EQ(fast.CountL[j], plain.CountL[j]) << round;
      EXPECT_EQ(fast.GapL[j], plain.GapL[j]) << round;
      EXPECT_EQ(fast.StepL[j], plain.StepL[j]) << round;
      if (!std::isnan(fast.PvalL[j])) {
        EXPECT_EQ(fast.PvalL[j], plain.PvalL[j]) << round;
      }
      EXPECT_EQ(levelTop(rm, fast, static_cast<int>(j)), plain.PvalL[j]) << round;
    }
  }
}
