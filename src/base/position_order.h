// The order in which the markers of a batch are walked by position: by
// position, markers of equal position in the order they came in (file
// order). Sorting with -sort yes, lead markers and loci all take it from here.
#pragma once

#include <algorithm>
#include <cstddef>
#include <numeric>
#include <vector>

#include "base/batch.h"

// Rows of batch (indices into its columns) put in that order.
template <class Row>
void sortByPosition(const ChromBatch& batch, std::vector<Row>& rows) {
  std::stable_sort(rows.begin(), rows.end(),
                   [&](Row a, Row b) { return batch.Lvec[a] < batch.Lvec[b]; });
}

// Every row of batch, in that order.
inline std::vector<size_t> positionOrder(const ChromBatch& batch) {
  std::vector<size_t> order(batch.size());
  std::iota(order.begin(), order.end(), size_t{0});
  sortByPosition(batch, order);
  return order;
}
