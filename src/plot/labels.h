// Where the Manhattan plot's words go: a label under every chromosome block
// and a number over every peak, none on top of another nor on the markers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace plot {

// Chromosome labels under the axis, in display order.
struct ChromLabels {
  // In one row; staggered over rows; turned to read upwards, moved aside
  // (with a leader line) where the blocks are too close; or, when even that
  // cannot hold them all, thinned out.
  enum class Style { Row, Staggered, Rotated, Thinned };
  Style style = Style::Row;
  double fontSize = 10.5;
  double band = 20;  // height they take under the axis
  struct Label {
    size_t at = 0;        // the block's place in display order
    double x = 0, y = 0;  // the text's anchor (for Rotated, the turning point: the end)
    double blockX = 0;    // the middle of its block
  };
  std::vector<Label> labels;  // those shown, in display order
};
// Labels (display order: labelAt(k) for k below the number of centres) of
// blocks centred at centres, under the axis at axisY, between left and right.
ChromLabels placeChromLabels(const std::function<std::string_view(size_t)>& labelAt,
                             const std::vector<double>& centres, double axisY, double left,
                             double right);

// The highest marker drawn in each pixel column: the smallest y, or a large
// value where there is none.
class Skyline {
 public:
  Skyline(double left, double right);
  void add(int32_t x, int32_t y);
  // The smallest y over the columns x0..x1.
  double top(double x0, double x1) const;

 private:
  int32_t left_;
  std::vector<int32_t> top_;
};

// A peak's number over the top of its peak, at (x, topY) on the screen.
struct PeakMark {
  std::string text;
  double x = 0, topY = 0;
  double strength = 0;        // stronger peaks are placed first
  double minX = 0, maxX = 0;  // the number's middle stays over its chromosome's block
};
struct PeakNumber {
  bool placed = false;
  double x = 0, y = 0;  // baseline centre of the text
};
inline constexpr double kNumberSize = 10;  // font size of peak numbers
// The box a number's text covers, from its baseline centre.
struct Box {
  double x0, x1, y0, y1;
  bool overlaps(const Box& b) const { return x0 < b.x1 && b.x0 < x1 && y0 < b.y1 && b.y0 < y1; }
};
Box numberBox(std::string_view text, double x, double y);
// Places each number above its peak and above the markers, climbing a few
// lines or moving aside within its block where another is in the way; a
// number with no free place stays unplaced. ceilingY is the highest baseline.
std::vector<PeakNumber> placePeakNumbers(const std::vector<PeakMark>& marks, const Skyline& sky,
                                         double ceilingY, double left, double right);

}  // namespace plot
