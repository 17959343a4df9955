// The steps of the chromosome scan, each on the series it changes, so that
// each can be used and checked alone. Analyze runs them in this order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>

#include "analysis/scan.h"
#include "analysis/series.h"
#include "peaks/finder.h"

// Background cut-off: working values strictly below it are weak background.
inline constexpr double kBackgroundCeiling = 7.3;

// Index into the ascending background of n values (n >= 1) whose value is the
// background level, from the first and last working position; clamped to 0 .. n-1.
int64_t backgroundRank(int64_t n, int32_t firstPos, int32_t lastPos);
// The background level, or none when no working value lies below the ceiling.
std::optional<double> backgroundLevel(const DoubleSeries& Ptemp, const IntSeries& Ltemp);
// Removes every marker whose working value is strictly below level.
void removeBackground(ChromWork& w, double level);
// Replaces each working value with two markers on both sides by the
// least-squares line through its five-marker window.
void smoothValues(ChromWork& w);
// The amount one gap shrinks by, truncated toward zero and clamped to 64 bits;
// 0 when all working values are equal (hiMinusLo == 0).
int64_t shrinkAmount(int64_t gap, double p, double pPrev, double lo, double hiMinusLo,
                     double shrink);
// Narrows each gap by its shrink amount; leaves Ltemp strictly increasing.
void shrinkPositions(IntSeries& Ltemp, const DoubleSeries& Ptemp, double shrink);
// Moves odd, then even interior positions to the middle of their neighbours.
void evenPositions(IntSeries& Ltemp);
// Everything before the peak loop: transform, thin, smooth, shrink, even.
void prepareChrom(ChromWork& w, const ChromBatch& batch, const ScanSettings& s);
// The peak loop: takes out levels until no working value reaches the
// threshold. The series keep every marker during the loop, the removed ones
// masked in rm; report(w, rm, start, end) is called for every reported level,
// by the series index of its first and last marker, before its markers are
// removed and after its bounds went into NoCrossL/NoCrossR. On return the
// series hold the markers no pass removed. Returns the number of passes.
int64_t peakLoop(ChromWork& w, const ScanSettings& s,
                 const std::function<void(const ChromWork& w, const RemainingMarkers& rm,
                                          int32_t start, int32_t end)>& report);
