// Peak finder: splits the remaining markers of a chromosome at their widest
// position gaps into nested levels, and picks one level as the next peak.
#pragma once

#include <cstdint>
#include <limits>
#include <vector>

#include "base/defaults.h"
#include "base/series.h"
#include "peaks/remaining.h"
#include "peaks/reported.h"

// The series the finder reads; entry i of each describes one marker. The
// scan owns and changes them; the finder only reads them.
struct FinderSeries {
  const IntSeries& Lvec;      // base-pair positions as read
  const IntSeries& Ltemp;     // working positions, strictly increasing
  const DoubleSeries& Ptemp;  // working values
};

// A level whose widest gap is not above this is never a candidate to start
// the inward walk.
inline constexpr int64_t kCandidateGapFloor = 100;
// A candidate's mean working spacing (its step) is above this.
inline constexpr int64_t kCandidateStepFloor = 25;
// A candidate's mean spacing in base pairs is at most this.
inline constexpr int64_t kCandidateSpacingCeiling = 49999;
// A candidate's span in base pairs per unit of its height (-log10 p) is at most this.
inline constexpr int64_t kCandidateSpanPerHeightCeiling = 249999;
// A candidate's span in base pairs is at most this.
inline constexpr int64_t kCandidateSpanCeiling = 3499999;
// A candidate's mean spacing in base pairs is above this over its height.
inline constexpr double kCandidateSpacingTimesHeightFloor = 1000.0;

// The levels of one splitAll call, by index; level i + 1 lies within level i.
// Where the first gap of a level is its widest and the gaps after it are as
// wide, every level peels one marker off the left of the one before. Such a
// chain of levels (unsorted or repeated positions leave long ones) is kept as
// one entry, so that a pass costs the number of entries, not of levels.
class PeakWorkingSet {
 public:
  // One level as stored: start and end are the chromosome series index of its
  // first and last marker (the markers removed by earlier passes lie between
  // them but are not part of it); count its markers; gap its widest working
  // gap (0 for one marker); step its mean working spacing, truncated (0 for
  // one marker); top its highest Ptemp value, NaN until measured.
  struct Level {
    int32_t start = 0, end = 0, count = 0;
    int64_t gap = 0, step = 0;
    double top = std::numeric_limits<double>::quiet_NaN();
  };

  void clear();
  void add(const Level& level);
  // run > 1 levels from the remaining marker start (of the given rank among
  // the remaining markers) to end with count markers, each one marker shorter
  // on the left than the one before; every level but the last has the widest
  // gap width (the last one's comes with setLastGap); span is the working
  // distance from start to end.
  void addChain(int32_t start, int32_t rank, int32_t end, int32_t count, int64_t width,
                int64_t span, int32_t run);
  // The widest gap of the last level.
  void setLastGap(int64_t gap);

  // Levels in all.
  int size() const { return size_; }
  bool empty() const { return size_ == 0; }
  // Level i as makeLevels found it; top only where measured (NaN otherwise).
  // rm must be the index the levels were made over, unchanged since.
  Level level(const RemainingMarkers& rm, int i) const;
  int32_t start(const RemainingMarkers& rm, int i) const;
  int32_t end(int i) const { return entries_[entryOf(i)].level.end; }
  int32_t count(int i) const;

  // Stored entries: plain levels and chains, in level order.
  struct Entry {
    int32_t first = 0;  // index of its first level
    int32_t run = 1;    // levels it stands for; 1 for a plain level
    Level level;        // the plain level, or a chain's first level (gap: its last level's)
    int32_t rank = 0;   // chain: rank of its first start among the remaining markers
    int64_t width = 0;  // chain: the widest gap of its levels but the last
    int64_t span = 0;   // chain: working distance from its first start to its end
  };
  const std::vector<Entry>& entries() const { return entries_; }
  Entry& entry(size_t e) { return entries_[e]; }
  size_t entryOf(int i) const;

 private:
  std::vector<Entry> entries_;
  int size_ = 0;
};

struct FinderSettings {
  double PeakThreshold = kDefaultPeakLimit;
  double inlimit = kDefaultInlimit;
};

// Mean working spacing of the level from marker first to last with count
// markers, truncated; 0 for one marker.
int64_t stepOf(const IntSeries& Ltemp, int32_t first, int32_t last, int32_t count);

// Step by step, each usable alone, over the markers rm still holds:
// The nested levels, with the count, widest gap and step of each (the cuts find them anyway).
void makeLevels(const IntSeries& Ltemp, const RemainingMarkers& rm, PeakWorkingSet& ws);
// The top of the plain levels whose spacing lets them be candidates; the
// others are measured by levelTop when the walk reaches them.
void measureLevels(const IntSeries& Lvec, const RemainingMarkers& rm, PeakWorkingSet& ws);
double levelTop(const RemainingMarkers& rm, PeakWorkingSet& ws, int i);
// Whether a level with these measures may start the inward walk.
// markers1 is the level's marker count minus one; span is in base pairs.
bool isCandidate(int64_t gap, int64_t step, int64_t span, int64_t markers1, double h);
// The conditions of isCandidate that do not need the height.
bool spacingCandidate(int64_t gap, int64_t step, int64_t span, int64_t markers1);
// The starting level, from the drop of the widest gap and the gap ratio. rm
// is read for the levels of chains only.
int startingLevel(const PeakWorkingSet& ws, const RemainingMarkers& rm, const IntSeries& Lvec);
double shoulderFloor(double inlimit);
// Whether the level with these shoulder means and steps is too low or too loose.
bool shoulderRejects(double leftMean, double rightMean, int64_t meanStep, int64_t firstStep,
                     double floor, double minLeftShoulder);
// Moves inward from t past rejected levels.
int shoulderWalk(const FinderSeries& w, const RemainingMarkers& rm, PeakWorkingSet& ws, int t,
                 double minLeftShoulder, const FinderSettings& s);
// Moves outward from i while the level spans a peak already reported.
int noCrossWalk(const FinderSeries& w, const RemainingMarkers& rm, const ReportedPeaks& reported,
                const PeakWorkingSet& ws, int i);

// Fills ws with the levels of the remaining markers and returns the chosen
// level's index, whose top is measured; 0 with no level when none remains
// (or no gap is above 0).
int splitAll(const FinderSeries& w, const RemainingMarkers& rm, const ReportedPeaks& reported,
             PeakWorkingSet& ws, double minLeftShoulder, const FinderSettings& s);
