// Series utilities: small free functions over double and 32-bit int series.
// None changes its arguments; none reports errors.
#pragma once

#include <cstdint>
#include <vector>

using DoubleSeries = std::vector<double>;
using IntSeries = std::vector<int32_t>;

// a - b in 64 bits: two 32-bit positions can be further apart than 32 bits hold.
inline int64_t positionDiff(int32_t a, int32_t b) { return int64_t{a} - int64_t{b}; }

// v[lo..hi] with lo = first - margin (>= 0), hi = last + margin (< len); empty when lo > hi.
DoubleSeries subVector1(const DoubleSeries& v, int first, int last, int margin);
IntSeries subVector2(const IntSeries& v, int first, int last, int margin);
// v without its first head and last tail elements.
DoubleSeries clipEnds1(const DoubleSeries& v, int head, int tail);
IntSeries clipEnds2(const IntSeries& v, int head, int tail);
DoubleSeries newDoubleVector(int n, double value);
// op 1 +, 2 -, 3 / (0.0 for a zero divisor), 4 *, else 0.0; as long as a.
DoubleSeries twoArrays(const DoubleSeries& a, const DoubleSeries& b, int op);
// mode 1: largest (from -999999999.9), mode -1: smallest (from 999999999.9), else 0.0.
double minmax(const DoubleSeries& v, int mode);
// mode > 0: index of the first largest (from -9999999.9); else first smallest (from 9999999.9).
int minmaxloc(const DoubleSeries& v, int mode);
