#include "stats/shape.h"

#include <cmath>
#include <cstddef>

double monotony(const DoubleSeries& values, int m) {
  const size_t n = values.size();
  if (n <= 1) return 0.0;
  const size_t top = m < 0 ? 0 : static_cast<size_t>(m) < n ? static_cast<size_t>(m) : n - 1;
  // Strict comparisons: a flat step rises toward neither side.
  int64_t rising = 0;
  for (size_t i = 1; i <= top; ++i)
    if (values[i] > values[i - 1]) ++rising;
  for (size_t i = n - 1; i-- > top;)
    if (values[i] > values[i + 1]) ++rising;
  return static_cast<double>(rising) / static_cast<double>(n - 1);
}

double peakmultiplicity(const DoubleSeries& values, double x) {
  int64_t same = 0;
  for (double v : values)
    if (v == x) ++same;
  return static_cast<double>(same) / static_cast<double>(values.size());
}

double repetitions(const DoubleSeries& values) {
  int64_t reps = 0;
  double prev = -1.0;  // so a leading -1 counts as a repeat
  for (double v : values) {
    if (v == prev) ++reps;
    prev = v;
  }
  return static_cast<double>(reps) / static_cast<double>(values.size());
}

double heighttowidth(const IntSeries& positions, double x) {
  if (positions.empty()) return 0.0;
  // 64-bit extent: positions may come in any order and span the whole int range.
  const int64_t width = int64_t{positions.back()} - int64_t{positions.front()} + 1;
  return x / static_cast<double>(width) * 1000000.0;
}

double maxByMean(const DoubleSeries& values, int m) {
  double sum = 0.0;
  for (double v : values) sum += v;
  const double mean = sum / static_cast<double>(values.size());
  // Also rejects the empty series, whose mean is not a number.
  if (!(mean > 0)) return 0.0;
  return values[static_cast<size_t>(m)] / mean;
}

TwoNumbers skew(const DoubleSeries& values, int m) {
  if (values.empty()) return {0.0, 0.0};
  const double M = values[static_cast<size_t>(m)];
  // A run of equal maxima counts once, as its first element.
  DoubleSeries c;
  c.reserve(values.size());
  c.push_back(values[0]);
  for (size_t i = 1; i < values.size(); ++i)
    if (!(values[i] == M && c.back() == values[i])) c.push_back(values[i]);

  const size_t p = static_cast<size_t>(minmaxloc(c, 1));
  double sL = 0.0, sR = 0.0;
  for (size_t i = 0; i < p; ++i) sL += c[i];
  for (size_t i = p + 1; i < c.size(); ++i) sR += c[i];
  const double nL = static_cast<double>(p);
  const double nR = static_cast<double>(c.size() - p - 1);
  const double balance = nL == 0 ? 0.0 : nR / nL;
  // Any non-zero left sum divides, a negative one too.
  const double ratio = sL == 0 ? 0.0 : sR / sL;
  return {balance, ratio};
}

TwoNumbers verticalBalance(const DoubleSeries& values) {
  if (values.empty()) return {0.0, 0.0};
  double sum = 0.0;
  for (double v : values) sum += v;
  const double mean = sum / static_cast<double>(values.size());
  int64_t nHigh = 0, nLow = 0;
  double sHigh = 0.0, sLow = 0.0;
  for (double v : values) {
    if (v >= mean) {
      ++nHigh;
      sHigh += v;
    } else {  // a NaN counts as low
      ++nLow;
      sLow += v;
    }
  }
  const double vbal1 = nLow == 0 ? 0.0 : static_cast<double>(nHigh) / static_cast<double>(nLow);
  // Unlike skew, only a positive low sum divides.
  const double vbal2 = sLow > 0 ? sHigh / sLow : 0.0;
  return {vbal1, vbal2};
}

double GQS(double a, double b) {
  const double x = (std::log(a) - 2.23) / 0.63 * 1.69907 + (std::log(b) + 3.89) / 2.37 * 1.01537;
  const double p1 = 1 / (1 + std::exp(x - -2.5384));
  const double p2 = 1 / (1 + std::exp(x - -0.8389));
  const double p3 = 1 / (1 + std::exp(x - 0.8185));
  const double p4 = 1 / (1 + std::exp(x - 2.7255));
  // Expected grade 1..5 of the cumulative logistic model, summed grade by grade.
  return p1 + 2 * (p2 - p1) + 3 * (p3 - p2) + 4 * (p4 - p3) + 5 * (1 - p4);
}
