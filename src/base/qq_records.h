// Plain records of a QQ plot, shared by the statistics that make them and the
// picture that draws them.
#pragma once

#include <cstdint>

// A grid of cols x rows cells over [0, xMax] x [0, yMax] in -log10 p units
// (x expected, y observed); column 0 and row 0 hold the origin.
struct QqGrid {
  int32_t cols = 0, rows = 0;
  double xMax = 1, yMax = 1;
};

// One occupied cell of a QqGrid.
struct QqCell {
  int32_t col, row;
  friend bool operator==(const QqCell&, const QqCell&) = default;
};

// The 95% band of the rank-th strongest of n p-values, in -log10 p: expected
// at that rank, and the strengths of the 97.5% and 2.5% quantiles of
// Beta(rank, n - rank + 1).
struct QqBandPoint {
  int64_t rank;
  double expected, lower, upper;
};
