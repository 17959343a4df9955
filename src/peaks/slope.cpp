/*
 * Fits least-squares lines to position and value arrays. fitSums gathers the sums in long double,
 * and slopeOf turns them into a slope. The public routines apply the fit to a whole series, to one
 * fitted point, or to sliding windows that fill a profile.
 */
#include "peaks/slope.h"

#include <cstddef>

namespace {

// The fit's sums and quotients are kept in extended precision: positions near
// 2^28 squared lose their low bits in a double sum.
struct Sums {
  long double n = 0, sx = 0, sxx = 0, sy = 0, sxy = 0;
};

Sums fitSums(const int32_t* x, const double* y, size_t n) {
  Sums s;
  s.n = static_cast<long double>(n);
  for (size_t i = 0; i < n; ++i) {
    const long double xi = x[i];  // converted before any arithmetic: no integer overflow
    const long double yi = y[i];
    s.sx += xi;
    s.sxx += xi * xi;
    s.sy += yi;
    s.sxy += xi * yi;
  }
  return s;
}

long double slopeOf(const Sums& s) {
  if (s.sx == 0) return 0;
  const long double den = s.n * s.sxx - s.sx * s.sx;
  if (den == 0) return 0;  // all positions equal
  return (s.n * s.sxy - s.sx * s.sy) / den;
}

double linregRaw(const int32_t* x, const double* y, size_t n) {
  if (n == 0) return 0.0;
  return static_cast<double>(slopeOf(fitSums(x, y, n)));
}

}  // namespace

double linreg(const IntSeries& positions, const DoubleSeries& values) {
  // The count comes from values, so positions must hold at least as many entries.
  return linregRaw(positions.data(), values.data(), values.size());
}

double linreg_val(const IntSeries& positions, const DoubleSeries& values, int index) {
  if (values.empty()) return 0.0;
  const Sums s = fitSums(positions.data(), values.data(), values.size());
  const long double b = slopeOf(s);
  const long double xi = positions[static_cast<size_t>(index)];
  // The intercept is (sy - b*sx)/n. For positions 0,2 with values 1,5: b = (20-12)/(8-4) = 2,
  // intercept (6-4)/2 = 1, so index 1 gives 2*2+1 = 5.
  return static_cast<double>(b * xi + (s.sy - b * s.sx) / s.n);
}

DoubleSeries derivative(int window, const IntSeries& positions, const DoubleSeries& values,
                        DoubleSeries profile) {
  // A window below 1, or longer than the series, returns profile unchanged.
  if (window < 1 || values.size() < static_cast<size_t>(window)) return profile;
  const size_t w = static_cast<size_t>(window);
  const size_t half = w / 2;
  // Window i..i+w-1 writes its slope at i+half. For w 5 over 8 values, indices 2..5 are filled and
  // the rest keep what profile held, so profile needs at least values.size() entries.
  for (size_t i = 0; i + w <= values.size(); ++i)
    profile[i + half] = linregRaw(positions.data() + i, values.data() + i, w);
  return profile;
}

// A positive sign flips negatives up, a negative sign flips positives down, and 0 leaves v as it
// is. NaN fails both tests and stays.
DoubleSeries samesign(DoubleSeries v, int sign) {
  if (sign > 0) {
    for (double& x : v)
      if (x < 0) x = -x;
  } else if (sign < 0) {
    for (double& x : v)
      if (x > 0) x = -x;
  }
  return v;
}
