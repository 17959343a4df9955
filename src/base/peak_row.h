// The measures of one reported peak, the numbers of one results row (file
// name and label come from the batch). Plain data: the analysis fills it, the
// results writer formats it.
#pragma once

#include <cstdint>

struct PeakRow {
  int32_t from = 0, to = 0;  // column 3: first and last position of the level
  double max = 0, bestslope0 = 0, bestslope = 0, monot = 0, multip = 0, reps = 0, ratio = 0;
  int32_t kolmo = 0;
  int64_t range = 0;  // column 12
  int64_t count = 0;
  double spacing = 0;
  double balance = 0, skew = 0;  // columns 15-16
  double vbal1 = 0, vbal2 = 0;   // columns 17-18
  double maxbyMean = 0, GQS = 0;
};
