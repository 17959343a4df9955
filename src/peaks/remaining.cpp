#include "peaks/remaining.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr double kTopSentinel = -999999999.9;  // minmax's starting value
constexpr double kNone = std::numeric_limits<double>::quiet_NaN();
constexpr uint32_t kNoGap = std::numeric_limits<uint32_t>::max();  // low_ of no marker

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
  node_.assign(2 * leaves_, Node{0, 0, kNone});
  low_.assign(2 * leaves_, kNoGap);
  next_.resize(m);
  prev_.resize(m);
  for (size_t i = 0; i < m; ++i) {
    node_[leaves_ + i] = {i == 0 ? 0 : gapOf(Ltemp[i], Ltemp[i - 1]), 1, Ptemp[i]};
    low_[leaves_ + i] = node_[leaves_ + i].gap;
    next_[i] = i + 1 < m ? static_cast<int32_t>(i + 1) : -1;
    prev_[i] = static_cast<int32_t>(i) - 1;
  }
  for (size_t node = leaves_ - 1; node >= 1; --node) pull(node);
  size_ = static_cast<int32_t>(m);
  front_ = m > 0 ? 0 : -1;
  back_ = static_cast<int32_t>(m) - 1;
}

void RemainingMarkers::pull(size_t node) {
  const Node& l = node_[2 * node];
  const Node& r = node_[2 * node + 1];
  node_[node] = {std::max(l.gap, r.gap), l.count + r.count, firstLargest(l.top, r.top)};
  low_[node] = std::min(low_[2 * node], low_[2 * node + 1]);
}

int32_t RemainingMarkers::countIn(int32_t first, int32_t last) const {
  int32_t n = 0;
  if (first > last) return 0;
  for (size_t l = leaves_ + static_cast<size_t>(first), r = leaves_ + static_cast<size_t>(last) + 1;
       l < r; l >>= 1, r >>= 1) {
    if (l & 1) n += node_[l++].count;
    if (r & 1) n += node_[--r].count;
  }
  return n;
}

int32_t RemainingMarkers::atRank(int32_t rank) const {
  size_t node = 1;
  while (node < leaves_) {
    node *= 2;
    if (node_[node].count <= rank) rank -= node_[node++].count;
  }
  return static_cast<int32_t>(node - leaves_);
}

int32_t RemainingMarkers::runOfGap(int32_t first, int32_t last, int64_t width) const {
  if (first > last) return 0;
  // Whether every remaining marker of the subtree is width after the one before.
  const auto even = [&](size_t node) {
    return node_[node].count == 0 || (node_[node].gap == width && int64_t{low_[node]} == width);
  };
  // The subtrees that make up first..last, left to right, as in widestGap.
  size_t fromLeft[64], fromRight[64];
  size_t nLeft = 0, nRight = 0;
  for (size_t l = leaves_ + static_cast<size_t>(first), r = leaves_ + static_cast<size_t>(last) + 1;
       l < r; l >>= 1, r >>= 1) {
    if (l & 1) fromLeft[nLeft++] = l++;
    if (r & 1) fromRight[nRight++] = --r;
  }
  int32_t run = 0;
  for (size_t k = 0; k < nLeft + nRight; ++k) {
    size_t node = k < nLeft ? fromLeft[k] : fromRight[nLeft + nRight - 1 - k];
    if (even(node)) {
      run += node_[node].count;
      continue;
    }
    // Down to the first remaining marker that breaks the run.
    while (node < leaves_) {
      node *= 2;
      if (even(node)) run += node_[node++].count;
    }
    return run;
  }
  return run;
}

RemainingMarkers::Gap RemainingMarkers::widestGap(int32_t first, int32_t last) const {
  // The gaps of the run are those of its markers after the first.
  if (first >= last) return {};
  // The subtrees that make up the run, left to right: those met from the left
  // end, then those met from the right end in reverse.
  size_t fromLeft[64], fromRight[64];
  size_t nLeft = 0, nRight = 0;
  uint32_t widest = 0;
  for (size_t l = leaves_ + static_cast<size_t>(first) + 1,
              r = leaves_ + static_cast<size_t>(last) + 1;
       l < r; l >>= 1, r >>= 1) {
    if (l & 1) {
      widest = std::max(widest, node_[l].gap);
      fromLeft[nLeft++] = l++;
    }
    if (r & 1) {
      widest = std::max(widest, node_[--r].gap);
      fromRight[nRight++] = r;
    }
  }
  if (widest == 0) return {};
  // The first subtree holding it, counting the markers before it (the run's
  // first marker included), then down to its first leaf with it.
  int32_t before = 1;
  size_t node = 0;
  for (size_t k = 0; k < nLeft + nRight && node == 0; ++k) {
    const size_t at = k < nLeft ? fromLeft[k] : fromRight[nLeft + nRight - 1 - k];
    if (node_[at].gap == widest)
      node = at;
    else
      before += node_[at].count;
  }
  while (node < leaves_) {
    node *= 2;
    if (node_[node].gap < widest) before += node_[node++].count;
  }
  return {int64_t{widest}, static_cast<int32_t>(node - leaves_), before};
}

double RemainingMarkers::top(int32_t first, int32_t last) const {
  double left = kNone, right = kNone;
  if (first <= last)
    for (size_t l = leaves_ + static_cast<size_t>(first),
                r = leaves_ + static_cast<size_t>(last) + 1;
         l < r; l >>= 1, r >>= 1) {
      if (l & 1) left = firstLargest(left, node_[l++].top);
      if (r & 1) right = firstLargest(node_[--r].top, right);
    }
  const double best = firstLargest(left, right);
  return best > kTopSentinel ? best : kTopSentinel;
}

double RemainingMarkers::top() const {
  const double best = node_[1].top;
  return best > kTopSentinel ? best : kTopSentinel;
}

void RemainingMarkers::remove(int32_t first, int32_t last) {
  const int32_t before = prev(first), after = next(last);
  touched_.clear();
  for (int32_t i = first;; i = next(i)) {
    const size_t leaf = leaves_ + static_cast<size_t>(i);
    node_[leaf] = {0, 0, kNone};
    low_[leaf] = kNoGap;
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
    node_[leaf].gap = before >= 0 ? gapOf((*Ltemp_)[static_cast<size_t>(after)],
                                          (*Ltemp_)[static_cast<size_t>(before)])
                                  : 0;
    low_[leaf] = node_[leaf].gap;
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
