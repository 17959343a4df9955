/*
 * Keeps the staircase of unbeaten peaks current on each add and answers each spanned query with a
 * single map lookup.
 */
#include "peaks/reported.h"

#include <iterator>

void ReportedPeaks::add(int32_t left, int32_t right) {
  auto at = steps_.lower_bound(left);
  if (at != steps_.end() && at->second <= right) return;  // beaten: spans nothing new
  // A peak with the same left end reached this line with a wider right end, so the new peak beats
  // it.
  if (at != steps_.end() && at->first == left) at = steps_.erase(at);
  // Earlier peaks that this one beats.
  while (at != steps_.begin() && std::prev(at)->second >= right) steps_.erase(std::prev(at));
  steps_.emplace_hint(at, left, right);
}

bool ReportedPeaks::spanned(int32_t from, int32_t to) const {
  const auto at = steps_.lower_bound(from);
  return at != steps_.end() && at->second <= to;
}
