#pragma once

#include <cstdint>

#include "base/series.h"
#include "stats/tables.h"

// The fitted histogram behind the test: N counted positions, the weighted
// mean and standard deviation of the bin midpoints, and the largest gap D
// between the cumulative histogram and the fitted normal. N is 0 when the
// series is too degenerate to fit (empty, fewer than 2 counted positions, all
// of them in one bin, or no positive finite spread).
struct KolmogorovFit {
  int32_t N = 0;
  double mean = 0.0;
  double sd = 0.0;
  double D = 0.0;
};
KolmogorovFit kolmogorovFit(const RefTables& t, const IntSeries& positions);
// How many positions lie in each half-open bin [lower[i], upper[i]) of the
// fit: consecutive bins sharing their edges, the outer two widened by 1; a
// position counts in every bin that holds it.
DoubleSeries binCounts(const DoubleSeries& lower, const DoubleSeries& upper,
                       const IntSeries& positions);

// 1 when the positions pass the 5% Kolmogorov-Smirnov normality test, else 0.
int doKolmogorov(const RefTables& t, const IntSeries& positions);
