// The strengths (-log10 p) of the counted rows of an input, as the reader
// hands them out with its batches: the rows kept, and those not kept only
// for lying above the inclusion limit (a p-value of at most 1, a -log10 p of
// at least 0). Plain data: the reader fills it, the QQ tally takes it.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

struct CountedStrengths {
  // In file order.
  std::vector<double> values;
  // Rows counted by their p-value text once the order of the values no
  // longer matters: each text's strength with its count, handed out when
  // the input ends, after every value.
  std::vector<std::pair<double, uint64_t>> repeated;

  void clear() {
    values.clear();
    repeated.clear();
  }
  bool empty() const { return values.empty() && repeated.empty(); }
};
