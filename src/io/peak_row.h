// The twenty values of one results row (file name and label come from the
// reader). Plain data: the analysis fills it, the results writer formats it.
#pragma once

#include <cstdint>
#include <string>

struct PeakRow {
  int32_t from = 0, to = 0;  // column 3: first and last position of the level
  double max = 0, bestslope0 = 0, bestslope = 0, monot = 0, multip = 0, reps = 0, ratio = 0;
  int32_t kolmo = 0;
  int64_t range = 0;  // column 12
  int64_t count = 0;
  double spacing = 0;
  std::string skew;  // columns 15-16: two numbers joined by a tab
  std::string vbal;  // columns 17-18: two numbers joined by a tab
  double maxbyMean = 0, GQS = 0;
};
