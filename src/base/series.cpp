/*
 * Slices, trims, builds, combines and searches double and int series, each call returning a new
 * vector or value. The two slicing functions and the two trimming functions share templates that
 * clamp their bounds to the series and give an empty result when nothing is left.
 */
#include "base/series.h"

#include <cstddef>

namespace {

// Bounds in 64 bits: first - margin and last + margin must not wrap.
template <typename T>
std::vector<T> slice(const std::vector<T>& v, int first, int last, int margin) {
  // Example: first 2, last 5, margin 3 on 6 elements gives lo -1 then 0, and hi 8 then 5, so all 6
  // come back.
  int64_t lo = int64_t{first} - margin;
  int64_t hi = int64_t{last} + margin;
  const int64_t len = static_cast<int64_t>(v.size());
  if (lo < 0) lo = 0;
  if (hi >= len) hi = len - 1;
  if (lo > hi) return {};
  return std::vector<T>(v.begin() + lo, v.begin() + hi + 1);
}

template <typename T>
std::vector<T> clip(const std::vector<T>& v, int head, int tail) {
  const int64_t len = static_cast<int64_t>(v.size());
  // A negative head or tail counts as 0. Example: 5 elements, head 2, tail 4 gives end 1 before lo
  // 2, so the result is empty.
  const int64_t lo = head < 0 ? 0 : head;
  const int64_t end = len - (tail < 0 ? 0 : tail);
  if (lo >= end) return {};
  return std::vector<T>(v.begin() + lo, v.begin() + end);
}

}  // namespace

DoubleSeries subVector1(const DoubleSeries& v, int first, int last, int margin) {
  return slice(v, first, last, margin);
}

IntSeries subVector2(const IntSeries& v, int first, int last, int margin) {
  return slice(v, first, last, margin);
}

DoubleSeries clipEnds1(const DoubleSeries& v, int head, int tail) { return clip(v, head, tail); }

IntSeries clipEnds2(const IntSeries& v, int head, int tail) { return clip(v, head, tail); }

DoubleSeries newDoubleVector(int n, double value) {
  // Returning early keeps a negative n from turning into a huge size_t count.
  if (n <= 0) return {};
  return DoubleSeries(static_cast<size_t>(n), value);
}

// The result is as long as a, and b is read at every index of a, so b must be at least as long.
DoubleSeries twoArrays(const DoubleSeries& a, const DoubleSeries& b, int op) {
  DoubleSeries out(a.size(), 0.0);
  for (size_t i = 0; i < a.size(); ++i) {
    const double x = a[i], y = b[i];
    switch (op) {
      case 1:
        out[i] = x + y;
        break;
      case 2:
        out[i] = x - y;
        break;
      case 3:
        out[i] = y == 0 ? 0.0 : x / y;
        break;
      case 4:
        out[i] = x * y;
        break;
      // Unknown op codes leave the zero the output started with.
      default:
        break;
    }
  }
  return out;
}

double minmax(const DoubleSeries& v, int mode) {
  // Fixed sentinels: an empty series, or one with nothing past them, gives the sentinel.
  if (mode == 1) {
    double best = -999999999.9;
    for (double x : v)
      if (x > best) best = x;
    return best;
  }
  if (mode == -1) {
    double best = 999999999.9;
    for (double x : v)
      if (x < best) best = x;
    return best;
  }
  return 0.0;
}

int minmaxloc(const DoubleSeries& v, int mode) {
  // Smaller sentinels than minmax's; strict comparisons keep the first index on ties.
  int loc = 0;
  if (mode > 0) {
    double best = -9999999.9;
    for (size_t i = 0; i < v.size(); ++i)
      if (v[i] > best) {
        best = v[i];
        loc = static_cast<int>(i);
      }
  } else {
    double best = 9999999.9;
    for (size_t i = 0; i < v.size(); ++i)
      if (v[i] < best) {
        best = v[i];
        loc = static_cast<int>(i);
      }
  }
  return loc;
}
