#include "peaks/remaining.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr double kTopSentinel = -999999999.9;  // minmax's starting value

// Gaps above 0 fit 32 bits unsigned: two 32-bit positions are at most
// 2^32 - 1 apart. Gaps of 0 or less are never a cut.
uint32_t gapOf(int32_t to, int32_t from) {
  const int64_t d = int64_t{to} - int64_t{from};
  return d > 0 ? static_cast<uint32_t>(d) : 0;
}

// The left operand lies before the right one: strictly greater wins, so among
// equal values (0.0 and -0.0 too) the first stays; NaN stands for nothing.
double firstLargest(double left, double right) {
  if (std::isnan(left)) return right;
  return right > left ? right : left;
}

}  // namespace

void RemainingMarkers::reset(const IntSeries& Ltemp, const DoubleSeries& Ptemp) {
  Ltemp_ = &Ltemp;
  const size_t m = Ltemp.size();
  leaves_ = 1;
  while (leaves_ < m) leaves_ <<= 1;
  gap_.assign(2 * leaves_, 0);
  count_.assign(2 * leaves_, 0);
  top_.assign(2 * leaves_, std::numeric_limits<double>::quiet_NaN());
  next_.resize(m);
  prev_.resize(m);
  for (size_t i = 0; i < m; ++i) {
    gap_[leaves_ + i] = i == 0 ? 0 : gapOf(Ltemp[i], Ltemp[i - 1]);
    count_[leaves_ + i] = 1;
    top_[leaves_ + i] = Ptemp[i];
    next_[i] = i + 1 < m ? static_cast<int32_t>(i + 1) : -1;
    prev_[i] = static_cast<int32_t>(i) - 1;
  }
  for (size_t node = leaves_ - 1; node >= 1; --node) pull(node);
  size_ = static_cast<int32_t>(m);
  front_ = m > 0 ? 0 : -1;
  back_ = static_cast<int32_t>(m) - 1;
}

void RemainingMarkers::pull(size_t node) {
  const size_t l = 2 * node, r = l + 1;
  gap_[node] = std::max(gap_[l], gap_[r]);
  count_[node] = count_[l] + count_[r];
  top_[node] = firstLargest(top_[l], top_[r]);
}

int32_t RemainingMarkers::countIn(int32_t first, int32_t last) const {
  int32_t n = 0;
  if (first > last) return 0;
  for (size_t l = leaves_ + static_cast<size_t>(first), r = leaves_ + static_cast<size_t>(last) + 1;
       l < r; l >>= 1, r >>= 1) {
    if (l & 1) n += count_[l++];
    if (r & 1) n += count_[--r];
  }
  return n;
}

RemainingMarkers::Gap RemainingMarkers::widestGap(int32_t first, int32_t last) const {
  // The gaps of the run are those of its markers after the first.
  if (first >= last) return {};
  const size_t from = leaves_ + static_cast<size_t>(first) + 1;
  uint32_t widest = 0;
  for (size_t l = from, r = leaves_ + static_cast<size_t>(last) + 1; l < r; l >>= 1, r >>= 1) {
    if (l & 1) widest = std::max(widest, gap_[l++]);
    if (r & 1) widest = std::max(widest, gap_[--r]);
  }
  if (widest == 0) return {};
  // The first marker from the run's second on with that gap: climb to the
  // first subtree holding it, then down to its first leaf.
  size_t node = from;
  while (gap_[node] < widest) {
    while (node & 1) node >>= 1;
    ++node;
  }
  while (node < leaves_) {
    node *= 2;
    if (gap_[node] < widest) ++node;
  }
  return {int64_t{widest}, static_cast<int32_t>(node - leaves_)};
}

double RemainingMarkers::top(int32_t first, int32_t last) const {
  double left = std::numeric_limits<double>::quiet_NaN(), right = left;
  if (first <= last)
    for (size_t l = leaves_ + static_cast<size_t>(first),
                r = leaves_ + static_cast<size_t>(last) + 1;
         l < r; l >>= 1, r >>= 1) {
      if (l & 1) left = firstLargest(left, top_[l++]);
      if (r & 1) right = firstLargest(top_[--r], right);
    }
  const double best = firstLargest(left, right);
  return best > kTopSentinel ? best : kTopSentinel;
}

double RemainingMarkers::top() const {
  const double best = top_[1];
  return best > kTopSentinel ? best : kTopSentinel;
}

void RemainingMarkers::remove(int32_t first, int32_t last) {
  const int32_t before = prev(first), after = next(last);
  touched_.clear();
  for (int32_t i = first;; i = next(i)) {
    const size_t leaf = leaves_ + static_cast<size_t>(i);
    gap_[leaf] = 0;
    count_[leaf] = 0;
    top_[leaf] = std::numeric_limits<double>::quiet_NaN();
    touched_.push_back(leaf);
    --size_;
    if (i == last) break;
  }
  if (before >= 0)
    next_[static_cast<size_t>(before)] = after;
  else
    front_ = after;
  if (after >= 0) {
    prev_[static_cast<size_t>(after)] = before;
    // The marker after the run now follows the one before it.
    const size_t leaf = leaves_ + static_cast<size_t>(after);
    gap_[leaf] = before >= 0 ? gapOf((*Ltemp_)[static_cast<size_t>(after)],
                                     (*Ltemp_)[static_cast<size_t>(before)])
                             : 0;
    touched_.push_back(leaf);
  } else {
    back_ = before;
  }
  update();
}

void RemainingMarkers::update() {
  // The touched nodes of one depth, ascending: their parents, once each.
  while (touched_.front() > 1) {
    size_t n = 0;
    for (size_t node : touched_) {
      const size_t parent = node >> 1;
      if (n == 0 || touched_[n - 1] != parent) touched_[n++] = parent;
    }
    touched_.resize(n);
    for (size_t node : touched_) pull(node);
  }
}
