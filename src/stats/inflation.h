// The genomic inflation factor and the QQ plot of one input, gathered one
// p-value at a time in bounded memory, whatever the number of rows.
#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

// The 1-df chi-square median, qchisq(0.5, 1).
inline constexpr double kChiSquareMedian = 0.4549364231195724;

// The genomic inflation factor: the median of the 1-df chi-square quantiles
// of the p-values over kChiSquareMedian.
struct LambdaGC {
  enum class State { Computed, NoValues, Filtered };
  State state = State::NoValues;
  double value = std::numeric_limits<double>::quiet_NaN();
  // Exact to 4 decimals; false only when the median left the exact window
  // (see StrengthTally): then read from a histogram bin, to about 3 decimals.
  bool exact = true;
  // value with 4 decimals, or "." when not computed.
  std::string text() const;
  // One line saying why it is not computed; empty when it is.
  std::string reason() const;
};

// count values, all within [lo, hi], each below every value of the runs
// before it.
struct StrengthRun {
  uint64_t count;
  double lo, hi;
};

// The p-values of one input, added as strengths s = -log10 p (so that 1e-400
// keeps its meaning; a negative strength counts as 0, p = 1).
//
// Every value is counted in a histogram of strengths a thousandth wide
// (relative), for the QQ plot; the strongest values (topCount) are also kept
// exactly, for its top.
//
// lambda is exact to 4 decimals this way: the first kWarmValues values are
// kept as they are (a smaller input is answered from them directly). Then a
// window of lambda's rounding cells around their median is fixed, 8192 cells
// of 1e-4 (lambda +-0.35 or more), as strength intervals: each value inside
// is counted in its cell, with the cell's smallest and largest value, and
// those below it are counted. The chi-square quantile is monotone in the
// strength, so the median strength's cell is the median lambda's written
// value. With an even count the two middle values are in one cell (their
// mean is too) or are the largest of one cell and the smallest of the next
// non-empty one, both exact. Only when the median ends outside the window
// (an input whose later rows shift lambda by more than 0.35) is lambda read
// from the histogram, and marked inexact.
//
// Memory stays under 2 MB whatever the number of rows; adding does no
// distribution call and, but for fixing the window once, no allocation.
class StrengthTally {
 public:
  static constexpr size_t kWarmValues = 1 << 16;
  static constexpr int32_t kWindowCells = 8192;

  explicit StrengthTally(size_t topCount = 10000);

  void add(double strength) {
    const double s = strength > 0 ? strength : 0.0;
    ++rows_;
    ++hist_[histBin(s)];
    minS_ = s < minS_ ? s : minS_;
    maxS_ = s > maxS_ ? s : maxS_;
    if (s > topMin_) keepTop(s);
    place(s);
  }
  // count values of this strength: as many add(strength), but for its cost.
  void addRepeated(double strength, uint64_t count);
  // Whether later values may come in any order and give the same tally: so
  // once the window is fixed.
  bool orderFree() const { return settled(); }
  // Adds every value of other (a tally of another part of the same input).
  void merge(const StrengthTally& other);

  uint64_t rows() const { return rows_; }  // qq_rows
  double minStrength() const;              // NaN without values
  double maxStrength() const;
  LambdaGC lambda() const;
  // The values in descending order as runs: each of the strongest alone and
  // exact, then one run per histogram bin.
  std::vector<StrengthRun> descendingRuns() const;

 private:
  struct Cell {
    uint64_t n = 0;
    double lo = std::numeric_limits<double>::infinity();
    double hi = -std::numeric_limits<double>::infinity();
  };
  static constexpr double kGridPerUnit = 1e5;

  // Histogram bins: a strength's bit pattern without its low 42 mantissa
  // bits, which orders positive doubles; the 10 bits left make bins about a
  // thousandth of the strength wide. Bin 0 holds everything below 2^-20 (p
  // within 3e-6 of 1), the last everything from 2^14 on.
  static constexpr int kHistShift = 42;
  static constexpr uint64_t kHistFirst = std::bit_cast<uint64_t>(0x1p-20) >> kHistShift;
  static constexpr uint64_t kHistLast = std::bit_cast<uint64_t>(0x1p14) >> kHistShift;
  static constexpr size_t kHistBins = kHistLast - kHistFirst + 2;
  static size_t histBin(double s) {
    const uint64_t key = std::bit_cast<uint64_t>(s) >> kHistShift;
    return key < kHistFirst ? 0 : static_cast<size_t>(std::min(key, kHistLast) - kHistFirst + 1);
  }
  double histLower(size_t bin) const;
  void keepTop(double s);
  bool settled() const { return !edges_.empty(); }
  // The first values are kept; the window is fixed once there are enough.
  void place(double s) {
    if (settled()) return inWindow(s);
    warm_.push_back(s);
    if (warm_.size() == kWarmValues) settle();
  }
  // Fixes the window around the median of the kept first values.
  void settle();
  void openWindow(int64_t firstCell);
  // Without a branch on where s falls: the grid steps below and above the
  // window lead to cells that count what lies beyond it.
  void inWindow(double s, uint64_t count = 1) {
    const double d = std::min(std::max((s - winLo_) * kGridPerUnit, -1.0), gridEnd_);
    uint32_t c = lut_[static_cast<size_t>(d + 1.0)];
    c += s >= edges_[c + 1];
    c += s >= edges_[c + 1];
    while (s >= edges_[c + 1]) ++c;  // not met but where cells are narrowest
    Cell& b = cells_[c];
    b.n += count;
    b.lo = s < b.lo ? s : b.lo;
    b.hi = s > b.hi ? s : b.hi;
  }
  // Cell k of lambda, within the window.
  Cell& cellOf(int64_t k) { return cells_[static_cast<size_t>(k - firstCell_ + 1)]; }
  const Cell& cellOf(int64_t k) const { return cells_[static_cast<size_t>(k - firstCell_ + 1)]; }
  LambdaGC fromHistogram(uint64_t r1, uint64_t r2) const;

  uint64_t rows_ = 0;
  double minS_ = std::numeric_limits<double>::infinity();
  double maxS_ = -std::numeric_limits<double>::infinity();
  std::vector<uint64_t> hist_;
  size_t topCount_;
  std::vector<double> top_;                                   // min-heap of the strongest values
  double topMin_ = -std::numeric_limits<double>::infinity();  // add to top_ above this
  std::vector<double> warm_;  // the first values as they came (all of them until full)
  // The window: cells firstCell_ .. firstCell_ + kWindowCells - 1 of lambda
  // (cell k: the strengths where lambda is written k / 10^4). Merging windows
  // placed apart leaves the cells of both: validLo_ .. validHi_ - 1.
  int64_t firstCell_ = 0, validLo_ = 0, validHi_ = 0;
  double winLo_ = 0;    // its lowest strength
  double gridEnd_ = 0;  // grid steps over the window
  // Values below the window, its cells, values above it.
  std::vector<Cell> cells_;
  // edges_[i]: lowest strength of cells_[i]; a NaN ends them. Empty until settled.
  std::vector<double> edges_;
  // Per grid step of 1e-5 from winLo_, with one step more each side: a cell
  // at or below any strength in it.
  std::vector<uint16_t> lut_;
};
