// The shrink step of the scan. Each gap is narrowed by its own amount and
// every later position moves left with it; the positions are kept as gaps so
// that one step costs what it changes, not the length of the tail.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <vector>

#include "analysis/scan_steps.h"

namespace {

constexpr int32_t kTop = std::numeric_limits<int32_t>::max();

// Moves positions i.. left by X, one after the other: a value that is not
// above its left neighbour, or that would leave the 32-bit range, becomes the
// neighbour + 1 (which stops at the top).
void shiftTail(IntSeries& L, size_t i, int64_t X) {
  for (size_t k = i; k < L.size(); ++k) {
    int64_t v = 0;
    const bool overflow = __builtin_sub_overflow(int64_t{L[k]}, X, &v);
    if (!overflow && v > L[k - 1] && v <= kTop)
      L[k] = static_cast<int32_t>(v);
    else
      L[k] = L[k - 1] < kTop ? L[k - 1] + 1 : kTop;
  }
}

}  // namespace

void ShrinkGaps::shift(size_t i, int64_t X) {
  int64_t e = absorb(i, X);
  size_t k = next(i + 1);
  while (e > 0 && k < pileStart_) {
    e = absorb(k, e);
    k = next(k + 1);
  }
  // The run at the top comes down behind the marker before it, which moved
  // by X less what is still unabsorbed; it stays where that would pass the top.
  if (pileStart_ < gap_.size()) {
    const int64_t moved = X - e;
    const size_t piled = gap_.size() - pileStart_;
    const size_t freed = moved < static_cast<int64_t>(piled) ? static_cast<size_t>(moved) : piled;
    for (size_t k2 = pileStart_; k2 < pileStart_ + freed; ++k2) setGap(k2, 1);
    pileStart_ += freed;
  }
}

void ShrinkGaps::store(IntSeries& L) const {
  int64_t at = first_;
  for (size_t k = 1; k < L.size(); ++k) {
    at += gap_[k];
    L[k] = static_cast<int32_t>(at);
  }
}

void ShrinkGaps::load(const IntSeries& L) {
  const size_t m = L.size();
  first_ = L.front();
  gap_.resize(m);
  skip_.resize(m + 1);
  pileStart_ = m;
  skip_[m] = static_cast<uint32_t>(m);
  for (size_t k = m; k-- > 1;) {
    // In order, so every gap fits 32 bits unsigned.
    gap_[k] = static_cast<uint32_t>(positionDiff(L[k], L[k - 1]));
    if (gap_[k] == 0 && pileStart_ == k + 1) pileStart_ = k;
    skip_[k] = static_cast<uint32_t>(gap_[k] == 1 ? k + 1 : k);
  }
}

// Gap k takes excess e; returns what is left over.
int64_t ShrinkGaps::absorb(size_t k, int64_t e) {
  const int64_t g = gap_[k];
  if (g > e) {
    setGap(k, g - e);
    return 0;
  }
  setGap(k, 1);
  return e - g + 1;  // no overflow: g >= 1
}

void ShrinkGaps::setGap(size_t k, int64_t g) {
  gap_[k] = static_cast<uint32_t>(g);
  if (g == 1) skip_[k] = static_cast<uint32_t>(k + 1);
}

// The first gap at or after k that is not 1 (the end when none).
size_t ShrinkGaps::next(size_t k) {
  while (skip_[k] != k) {
    skip_[k] = skip_[skip_[k]];
    k = skip_[k];
  }
  return k;
}

int64_t shrinkAmount(int64_t gap, double p, double pPrev, double lo, double hiMinusLo,
                     double shrink) {
  if (hiMinusLo == 0) return 0;  // all values equal: no height to shrink by
  // Extended precision between the operations, in the written order.
  const long double height = ((static_cast<long double>(p) + pPrev) * 0.5L - lo) / hiMinusLo;
  const long double x = static_cast<long double>(gap) * height * shrink;
  if (std::isnan(x)) return 0;
  if (x >= 0x1p63L) return std::numeric_limits<int64_t>::max();
  if (x < -0x1p63L) return std::numeric_limits<int64_t>::min();
  return static_cast<int64_t>(x);  // truncating
}

void shrinkPositions(IntSeries& Ltemp, const DoubleSeries& Ptemp, double shrink, ShrinkGaps& form) {
  const size_t m = Ltemp.size();
  if (m < 2) return;
  const double lo = minmax(Ptemp, -1);
  const double hi = minmax(Ptemp, 1);
  const double hiMinusLo = hi - lo;
  const auto amount = [&](int64_t gap, size_t i) {
    return shrinkAmount(gap, Ptemp[i], Ptemp[i - 1], lo, hiMinusLo, shrink);
  };
  // The first shift can meet positions in any order; it leaves them in order.
  shiftTail(Ltemp, 1, amount(positionDiff(Ltemp[1], Ltemp[0]), 1));
  if (m < 3) return;
  form.load(Ltemp);
  for (size_t i = 2; i < m; ++i) {
    // Each gap as the earlier shifts left it.
    const int64_t g = form.gap(i);
    const int64_t X = amount(g, i);
    if (X == 0) continue;
    if (X > 0 && g > 0) {
      form.shift(i, X);
    } else {
      // Only a negative shrink moves positions right; not from the settings.
      form.store(Ltemp);
      shiftTail(Ltemp, i, X);
      form.load(Ltemp);
    }
  }
  form.store(Ltemp);
}
