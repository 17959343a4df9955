// Layout arithmetic of the picture: chromosome blocks along the x axis,
// tick steps, the vertical scale (with its break), the panels' x axis and the
// pixel grid on which markers are merged.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "plot/plot_data.h"

// One chromosome's block on the x axis: positions lo..hi map onto
// [x0, x0 + width].
struct ChromBlock {
  double x0 = 0;
  double width = 0;
  int32_t lo = 0, hi = 0;  // smallest and largest position (0, 0 without points)
  // x of a position; positions outside lo..hi are clamped to the block, and a
  // block of a single position puts it in the middle.
  double x(int32_t pos) const;
};

// Blocks side by side across [left, left + width], in the given order, gap
// apart, each as wide as its span of positions in proportion, but never less
// than minWidth. When the blocks cannot all fit, gap and minWidth shrink so
// that they do.
std::vector<ChromBlock> layoutChromosomes(const std::vector<PlotChromosome>& chroms, double left,
                                          double width, double gap, double minWidth);
// The same with the blocks placed left to right in the given order (indexes
// into chroms, each once); the blocks stay indexed like chroms.
std::vector<ChromBlock> layoutChromosomes(const std::vector<PlotChromosome>& chroms,
                                          const std::vector<size_t>& order, double left,
                                          double width, double gap, double minWidth);

// Step of 1, 2 or 5 times a power of ten that cuts hi - lo into about target
// parts; 0 when the range is empty or not finite.
double niceStep(double lo, double hi, int target);
// The multiples of niceStep(lo, hi, target) within [lo, hi], ascending;
// just {lo} when the range is empty.
std::vector<double> niceTicks(double lo, double hi, int target);
// A tick value with as many decimals as its step needs ("3", "3.5", "0.25", "1e+40").
std::string formatTick(double value, double step);

// Vertical scale from strength to pixels: lo at bottom, hi at top, where hi
// is the first tick at or above the largest value, so the axis ends on a
// labelled tick. Values outside [lo, hi] (infinities included) are clamped.
// With a break, [lo, brk] fills the lower part of the height linearly and
// [brk, hi] is compressed, also linearly, into the rest above brkY.
struct YScale {
  double lo = 0, hi = 1;
  double step = 1;  // tick step (below the break)
  double top = 0, bottom = 1;
  double brk = std::numeric_limits<double>::quiet_NaN();
  double brkY = 0;
  double stepAbove = 0;  // tick step above the break
  bool broken() const { return brk == brk; }
  double y(double v) const;
  // Multiples of step in [lo, brk or hi], then of stepAbove in (brk, hi].
  std::vector<double> ticks() const;
  // The step of the segment holding the tick value t.
  double stepAt(double t) const { return broken() && t > brk ? stepAbove : step; }
};
// Share of the height given to the compressed part above a break.
inline constexpr double kBrokenShare = 0.3;
// Where the axis should break (NaN: it should not): when the largest value
// is so far above the ordinary range (30, or three times the peak limit) that
// a plain axis would flatten every ordinary peak into the bottom rows.
double axisBreak(double lo, double largest, double peakLimit);
YScale makeYScale(double lo, double largest, double top, double bottom, int ticks = 6,
                  double breakAt = std::numeric_limits<double>::quiet_NaN());

// The x axis of a peak panel. The peak's range [from, to] with a little air
// fills the middle; margin markers far outside it (more than three quarters
// of the range's width away) go into narrow compressed strips at the sides, a
// small gap apart, so that they do not squeeze the peak into a corner.
struct PanelXMap {
  struct Piece {
    double pos0, pos1;  // positions, ascending
    double px0, px1;    // pixels they map onto
  };
  std::vector<Piece> pieces;  // left to right, contiguous in positions
  size_t core = 0;            // index of the peak's piece
  double x(double pos) const;
  // The piece holding pos (the peak's one at a shared end).
  const Piece& pieceAt(double pos) const;
};
PanelXMap makePanelXMap(const std::vector<int32_t>& pos, int32_t from, int32_t to, double left,
                        double right);
// Share of the width given to each compressed strip, and the gap beside it.
inline constexpr double kStripShare = 0.1;
inline constexpr double kStripGap = 6;

// A point on the integer pixel grid.
struct Pixel {
  int32_t x, y;
  friend bool operator==(const Pixel&, const Pixel&) = default;
};
Pixel toPixel(double x, double y);
// Sorts the pixels (by x, then y) and drops repeats; returns how many remain.
size_t mergePixels(std::vector<Pixel>& px);

namespace plot {

// A nice step as mantissa (1, 2 or 5) and power of ten, so that tick values
// can be formed without accumulating rounding errors.
struct StepParts {
  double mantissa = 0;
  int exp10 = 0;
  double value() const { return mantissa * std::pow(10.0, exp10); }
  // k steps, correctly rounded for the usual exponents.
  double times(double k) const {
    if (exp10 >= 0) return k * mantissa * std::pow(10.0, exp10);
    return k * mantissa / std::pow(10.0, -exp10);
  }
};
// The step niceStep makes, in parts; false when there is none.
bool niceStepParts(double lo, double hi, int target, StepParts& out);
// Multiples of the step within [lo, hi].
std::vector<double> ticksOf(double lo, double hi, const StepParts& p);

}  // namespace plot
