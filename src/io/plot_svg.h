// A picture of a run as one SVG 1.1 document: a Manhattan plot of every marker
// with the reported peaks marked on it, and below it a grid of small panels,
// one per peak, seen closely. Plain data in, text out: this file knows no
// statistics and no files. The layout arithmetic is exposed for testing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

// strength = -log10 p of a marker read
struct PlotPoint {
  int32_t pos;
  float strength;
};

// One per chromosome label, in order of first appearance; points in file
// order (they need not be sorted).
struct PlotChromosome {
  std::string label;
  std::vector<PlotPoint> points;
};

// row = place in the results table, the first peak row is 1.
struct PlotPeak {
  int64_t row;
  std::string chrom;
  int32_t from, to;
  double max, gqs;
};

// One reported peak seen closely.
struct PlotPanel {
  int64_t row;
  std::string chrom;
  int32_t from, to;
  double max;
  std::vector<int32_t>
      pos;                  // the peak's markers and up to two markers' margin each side, ascending
  std::vector<double> raw;  // their strength as read (-log10 p)
  std::vector<double> smooth;  // the smoothed working profile at the same markers
  double background;           // background level of the chromosome (NaN when none)
  bool hasSlope;
  int32_t slopePos;   // steepest slope (strength per bp) found at slopePos,
  double slopeValue;  // passing through slopeValue there
  double slope;
};

// A genome-wide significant locus; those without a peak get a visible mark.
struct PlotLocus {
  std::string chrom;
  int32_t start, end;
  bool hasPeak;
  double leadStrength;
};

struct PlotSettings {
  double minStrength;  // -log10 of the inclusion limit: the y axis starts here
  double peakLimit;
  std::string title;
  size_t maxPanels = 60;
};

// Appends the whole document (XML declaration included) to out.
void appendPlotSvg(std::string& out, const PlotSettings& s,
                   const std::vector<PlotChromosome>& chroms, const std::vector<PlotPeak>& peaks,
                   const std::vector<PlotPanel>& panels, const std::vector<PlotLocus>& loci);

// ---- Layout arithmetic ----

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

// Text safe inside XML content and attribute values: the five special
// characters become entities, control characters and invalid UTF-8 become
// U+FFFD.
void appendXmlText(std::string& out, std::string_view text);
