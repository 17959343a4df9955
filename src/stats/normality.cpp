#include "stats/normality.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

DoubleSeries binCounts(const DoubleSeries& lower, const DoubleSeries& upper, const IntSeries& v) {
  const size_t k = lower.size();
  DoubleSeries count(k, 0.0);
  if (std::is_sorted(lower.begin(), lower.end())) {
    // Only the last bin starting at or below x can hold it.
    for (int32_t p : v) {
      const double x = p;
      const size_t j =
          static_cast<size_t>(std::upper_bound(lower.begin(), lower.end(), x) - lower.begin());
      if (j > 0 && x < upper[j - 1]) count[j - 1] += 1;
    }
    return count;
  }
  // Falling edges (the last position before the first): each bin counts the
  // positions inside it among the sorted positions, so that a long unsorted
  // peak costs n log n, not n times its n / 3 bins.
  DoubleSeries sorted(v.begin(), v.end());
  std::sort(sorted.begin(), sorted.end());
  const auto below = [&sorted](double edge) {
    return std::lower_bound(sorted.begin(), sorted.end(), edge) - sorted.begin();
  };
  for (size_t i = 0; i < k; ++i)
    if (lower[i] < upper[i]) count[i] = static_cast<double>(below(upper[i]) - below(lower[i]));
  return count;
}

KolmogorovFit kolmogorovFit(const RefTables& t, const IntSeries& v) {
  KolmogorovFit fit;
  const size_t n = v.size();
  if (n == 0) return fit;

  size_t k = n / 3;
  if (k < 3) k = 3;
  // The extent runs from the first to the last position, not min to max; in
  // 64 bits so that it cannot wrap.
  const double w =
      static_cast<double>(int64_t{v[n - 1]} - int64_t{v[0]} + 1) / static_cast<double>(k);

  DoubleSeries lower(k), upper(k), mid(k);
  double e = v[0];
  for (size_t i = 0; i < k; ++i) {
    lower[i] = e;
    e = e + w;  // accumulated, so neighbouring bins share one edge value
    upper[i] = e;
    mid[i] = (lower[i] + upper[i]) * 0.5;
  }
  lower[0] = lower[0] - 1;
  upper[k - 1] = upper[k - 1] + 1;

  DoubleSeries count = binCounts(lower, upper, v);

  int64_t total = 0;
  size_t occupied = 0;
  for (double c : count) {
    total += static_cast<int64_t>(c);
    if (c > 0) ++occupied;
  }
  // One occupied bin means a spread of exactly zero, whatever rounding noise
  // the moment formula would leave in the variance.
  if (total < 2 || occupied < 2) return fit;
  const double N = static_cast<double>(total);

  double s1 = 0.0, s2 = 0.0;
  for (size_t i = 0; i < k; ++i) {
    s1 += mid[i] * count[i];
    s2 += mid[i] * mid[i] * count[i];
  }
  const double mean = s1 / N;
  // Sample variance: the population moment scaled by N / (N - 1).
  const double var = (s2 / N - mean * mean) * N / (N - 1);
  const double sd = std::sqrt(var);
  if (!(sd > 0.0) || !std::isfinite(sd)) return fit;  // all positions equal

  for (size_t i = 1; i < k; ++i) count[i] = count[i] + count[i - 1];
  for (size_t i = 0; i < k; ++i) count[i] = count[i] / N;

  double D = 0.0;
  for (size_t i = 0; i < k; ++i) {
    const double z = (upper[i] - mean) / sd;
    const double diff = std::fabs(count[i] - lookupFx(t, z));
    if (diff > D) D = diff;  // strict, and a NaN never replaces
  }

  fit.N = static_cast<int32_t>(total);
  fit.mean = mean;
  fit.sd = sd;
  fit.D = D;
  return fit;
}

int doKolmogorov(const RefTables& t, const IntSeries& positions) {
  const KolmogorovFit fit = kolmogorovFit(t, positions);
  if (fit.N == 0) return 0;
  // Strict: a statistic equal to the critical value fails.
  return lookupKolmoV(t, fit.N) > fit.D ? 1 : 0;
}
