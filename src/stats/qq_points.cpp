/*
 * Turns runs of strengths into the cells of a fixed grid and the 95% band of a QQ plot of -log10
 * p. qqCells counts ranks from the strongest across all runs, maps each rank's expected value to a
 * column and its strength to a row, and marks a byte grid that it then lists column by column.
 * qqBand samples ranks and takes beta quantiles of each order statistic.
 */
#include "stats/qq_points.h"

#include <algorithm>
#include <boost/math/distributions/beta.hpp>
#include <cmath>

double qqExpected(uint64_t rank, uint64_t n) {
  return -std::log10((static_cast<double>(rank) - 0.5) / static_cast<double>(n));
}

std::vector<QqCell> qqCells(const std::vector<StrengthRun>& runs, const QqGrid& grid) {
  std::vector<QqCell> cells;
  const int32_t cols = std::clamp(grid.cols, 0, 10000), rows = std::clamp(grid.rows, 0, 10000);
  // An empty result when the grid has no cells or a non-positive or NaN extent.
  if (cols == 0 || rows == 0 || !(grid.xMax > 0) || !(grid.yMax > 0)) return cells;
  uint64_t n = 0;
  for (const StrengthRun& r : runs) n += r.count;
  const double colPerUnit = cols / grid.xMax, rowPerUnit = rows / grid.yMax;
  // Floors the scaled value; negatives and NaN go to cell 0, overshoot to the last, e.g. v = 2.5,
  // perUnit = 4, count = 8 gives floor 10, so 7.
  const auto place = [](double v, double perUnit, int32_t count) {
    const double c = std::floor(v * perUnit);
    if (!(c >= 0)) return 0;  // NaN too
    return c >= count ? count - 1 : static_cast<int32_t>(c);
  };
  std::vector<uint8_t> used(static_cast<size_t>(cols) * static_cast<size_t>(rows));
  const auto mark = [&](int32_t col, int32_t rowA, int32_t rowB) {
    if (rowA > rowB) std::swap(rowA, rowB);
    for (int32_t r = rowA; r <= rowB; ++r) used[static_cast<size_t>(col) * rows + r] = 1;
  };
  uint64_t before = 0;
  for (const StrengthRun& run : runs) {
    // before carries the rank count across runs, so a and b continue where the previous run ended.
    const uint64_t a = before + 1, b = before + run.count;  // strongest, weakest rank
    before = b;
    if (run.count == 0) continue;
    if (a == b) {
      const int32_t row = place((run.lo + run.hi) / 2, rowPerUnit, rows);
      mark(place(qqExpected(a, n), colPerUnit, cols), row, row);
      continue;
    }
    // Strength at rank r: from hi at a down to lo at b.
    const auto y = [&](uint64_t r) {
      return run.hi + (run.lo - run.hi) * (static_cast<double>(r - a) / static_cast<double>(b - a));
    };
    const int32_t colA = place(qqExpected(a, n), colPerUnit, cols);
    const int32_t colB = place(qqExpected(b, n), colPerUnit, cols);
    // colB <= colA because qqExpected falls as the rank grows.
    for (int32_t c = colB; c <= colA; ++c) {
      // Ranks whose expected strength lies in column c: c <= x(r) * colPerUnit < c + 1.
      uint64_t strong = a, weak = b;
      if (c < colA) {
        // Inverts qqExpected at the column's upper edge to the first rank inside it, then keeps it
        // within the run.
        const double r =
            std::floor(static_cast<double>(n) * std::pow(10.0, -(c + 1) / colPerUnit) + 0.5) + 1;
        strong = std::clamp(static_cast<uint64_t>(std::max(r, 1.0)), a, b);
      }
      if (c > colB) {
        const double r = std::floor(static_cast<double>(n) * std::pow(10.0, -c / colPerUnit) + 0.5);
        weak = std::clamp(static_cast<uint64_t>(std::max(r, 1.0)), a, b);
      }
      if (strong > weak) strong = weak;
      mark(c, place(y(weak), rowPerUnit, rows), place(y(strong), rowPerUnit, rows));
    }
  }
  for (int32_t c = 0; c < cols; ++c) {
    for (int32_t r = 0; r < rows; ++r) {
      if (used[static_cast<size_t>(c) * rows + r]) cells.push_back({c, r});
    }
  }
  return cells;
}

std::vector<QqBandPoint> qqBand(uint64_t n) {
  std::vector<QqBandPoint> band;
  for (uint64_t r = 1; r <= n;) {
    const auto nd = static_cast<double>(n), rd = static_cast<double>(r);
    // The r-th smallest of n uniform p-values follows Beta(r, n - r + 1).
    const boost::math::beta_distribution<double> order(rd, nd - rd + 1);
    band.push_back({static_cast<int64_t>(r), qqExpected(r, n),
                    -std::log10(boost::math::quantile(order, 0.975)),
                    -std::log10(boost::math::quantile(order, 0.025))});
    if (r == n) break;
    // Every rank up to 10, then steps of about 5%, e.g. 100 to 105; the min keeps n as the last
    // point.
    const uint64_t next = r < 10 ? r + 1 : static_cast<uint64_t>(std::ceil(rd * 1.05));
    r = std::min(next, n);
  }
  return band;
}
