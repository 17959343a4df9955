#include "analysis/lead.h"

#include <algorithm>
#include <cstdint>

#include "base/position_order.h"

std::vector<size_t> leadMarkers(const ChromBatch& batch, const std::vector<PeakRow>& rows) {
  std::vector<size_t> leads;
  if (rows.empty()) return leads;
  // Markers by position (file order among equal positions), so that each
  // range is one run.
  const std::vector<size_t> order = positionOrder(batch);
  for (const PeakRow& row : rows) {
    const int32_t lo = std::min(row.from, row.to), hi = std::max(row.from, row.to);
    auto it = std::lower_bound(order.begin(), order.end(), lo,
                               [&](size_t i, int32_t p) { return batch.Lvec[i] < p; });
    size_t best = SIZE_MAX;
    for (; it != order.end() && batch.Lvec[*it] <= hi; ++it) {
      const size_t i = *it;
      const double s = batch.Svec[i];
      if (best == SIZE_MAX || s > batch.Svec[best] || (s == batch.Svec[best] && i < best)) best = i;
    }
    // The row's own first marker lies in its range, so one is always found.
    leads.push_back(best);
  }
  return leads;
}
