// A reported peak's working series, for pictures of why it was called.
#pragma once

#include <cstdint>
#include <vector>

struct PeakDetail {
  // The peak's markers and up to two markers' margin each side, in series order.
  std::vector<int32_t> pos;
  std::vector<double> raw;     // strength as read (-log10 p)
  std::vector<double> smooth;  // the smoothed working value the finder split
  double background = 0;       // the chromosome's background level; NaN when none
  int slopeAt = -1;            // where the steepest slope (column 5) was found; -1: none
  double slope = 0;            // that slope, signed, in strength per base pair
};
