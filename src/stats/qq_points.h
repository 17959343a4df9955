// The points and the 95% band of a QQ plot of -log10 p, expected against
// observed, from the runs of a StrengthTally: bounded by the picture's size,
// not by the number of p-values.
#pragma once

#include <cstdint>
#include <vector>

#include "base/qq_records.h"
#include "stats/inflation.h"

// Expected strength of the rank-th strongest of n p-values (rank 1 the
// strongest): -log10((rank - 0.5) / n), the plotting positions of most QQ
// plots of p-values.
double qqExpected(uint64_t rank, uint64_t n);

// The cells of grid holding at least one point, by column then row. A run of
// one value is placed in the middle of its range (exactly when lo = hi); a longer run's values are
// spread from its largest to its smallest in rank order (runs are narrower than a cell but at the
// ends of the scale). Points beyond the grid go into its edge cells. The grid has at most 10000
// columns and rows.
std::vector<QqCell> qqCells(const std::vector<StrengthRun>& runs, const QqGrid& grid);

// The 95% band at ranks 1 to 10 and from there on ranks about 5% apart, the
// weakest (n) last.
std::vector<QqBandPoint> qqBand(uint64_t n);
