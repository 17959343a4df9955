// One chromosome batch as the reader hands it to the scan.
#pragma once

#include <cstdint>
#include <vector>

struct ChromBatch {
  std::vector<double> Pvec;   // p-values as read (0 for a text below the double range)
  std::vector<int32_t> Lvec;  // positions as read
  std::vector<double> Svec;   // association strength of each row: -log10 p, 0 for p <= 0
  void clear() {
    Pvec.clear();
    Lvec.clear();
    Svec.clear();
  }
};
