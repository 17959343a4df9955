#include "plot/labels.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <unordered_map>

#include "plot/svg_text.h"

namespace plot {
namespace {

using Labels = std::function<std::string_view(size_t)>;

// One row of labels centred under their blocks, or false when two would touch.
bool inOneRow(const Labels& labels, const std::vector<double>& centres, double axisY, double right,
              ChromLabels& out) {
  double lastRight = -1e9;
  for (size_t i = 0; i < centres.size(); ++i) {
    const double w = textWidth(labels(i), 11.5);
    // Centred under the block, but kept inside the picture.
    const double cx = std::min(centres[i], right - w / 2);
    if (cx - w / 2 < lastRight + 4) return false;
    out.labels.push_back({i, cx, axisY + 15, centres[i]});
    lastRight = cx + w / 2;
  }
  out.style = ChromLabels::Style::Row;
  return true;
}

// Neighbours in alternate rows, a smaller font.
bool staggered(const Labels& labels, const std::vector<double>& centres, double axisY, double right,
               size_t rows, ChromLabels& out) {
  constexpr double kFont = 9;
  std::vector<double> lastRight(rows, -1e9);
  for (size_t i = 0; i < centres.size(); ++i) {
    const size_t row = i % rows;
    const double w = textWidth(labels(i), kFont * 1.1);
    const double cx = std::min(centres[i], right - w / 2);
    if (cx - w / 2 < lastRight[row] + 3) return false;
    out.labels.push_back({i, cx, axisY + 14 + 10 * static_cast<double>(row), centres[i]});
    lastRight[row] = cx + w / 2;
  }
  out.style = ChromLabels::Style::Staggered;
  out.fontSize = kFont;
  out.band = 20 + 10 * static_cast<double>(rows - 1);
  return true;
}

// Turned to read upwards, each a line of text apart: moved aside from their
// blocks as little as the spacing needs, and refused when some would move
// far.
bool rotated(const Labels& labels, const std::vector<double>& centres, double axisY, double left,
             double right, double font, ChromLabels& out) {
  constexpr double kFarthest = 14;
  const double pitch = font + 1.5;
  const size_t n = centres.size();
  // Far more labels than a line of text apart fit in: the first would be
  // pushed left of the picture.
  if (n > 1 && static_cast<double>(n - 1) * pitch > right - left + 2 * pitch) return false;
  std::vector<double> x(centres);
  for (size_t i = 1; i < n; ++i) x[i] = std::max(x[i], x[i - 1] + pitch);
  if (n > 0) x[n - 1] = std::min(x[n - 1], right - font / 2);
  for (size_t i = n - 1; i-- > 0;) x[i] = std::min(x[i], x[i + 1] - pitch);
  double longest = 0;
  for (size_t i = 0; i < n; ++i) {
    if (x[i] < left || std::fabs(x[i] - centres[i]) > kFarthest) return false;
    longest = std::max(longest, textWidth(labels(i), font));
    // The glyphs stand left of the turned baseline: move it right by about
    // half their height so that the text is centred on x.
    out.labels.push_back({i, x[i] + 0.35 * font, axisY + 5, centres[i]});
  }
  out.style = ChromLabels::Style::Rotated;
  out.fontSize = font;
  out.band = std::max(20.0, std::ceil(longest) + 12);
  return true;
}

// Too many blocks for a label each: those that would overlap are left out.
void thinned(const Labels& labels, const std::vector<double>& centres, double axisY, double right,
             ChromLabels& out) {
  double lastRight = -1e9;
  for (size_t i = 0; i < centres.size(); ++i) {
    const double w = textWidth(labels(i), 11.5);
    const double cx = std::min(centres[i], right - w / 2);
    if (cx - w / 2 < lastRight + 4) continue;
    out.labels.push_back({i, cx, axisY + 15, centres[i]});
    lastRight = cx + w / 2;
  }
  out.style = ChromLabels::Style::Thinned;
}

}  // namespace

ChromLabels placeChromLabels(const Labels& labels, const std::vector<double>& centres, double axisY,
                             double left, double right) {
  // Each way is tried from scratch.
  ChromLabels out;
  if (inOneRow(labels, centres, axisY, right, out)) return out;
  for (size_t rows = 2; rows <= 3; ++rows) {
    out = ChromLabels{};
    if (staggered(labels, centres, axisY, right, rows, out)) return out;
  }
  for (const double font : {9.0, 8.0, 7.0, 6.0}) {
    out = ChromLabels{};
    if (rotated(labels, centres, axisY, left, right, font, out)) return out;
  }
  out = ChromLabels{};
  thinned(labels, centres, axisY, right, out);
  return out;
}

Skyline::Skyline(double left, double right)
    : left_(static_cast<int32_t>(std::floor(left))),
      top_(static_cast<size_t>(std::max(0.0, std::ceil(right) - std::floor(left)) + 1), INT32_MAX) {
}

void Skyline::add(int32_t x, int32_t y) {
  const int64_t i = static_cast<int64_t>(x) - left_;
  if (i < 0 || i >= static_cast<int64_t>(top_.size())) return;
  top_[static_cast<size_t>(i)] = std::min(top_[static_cast<size_t>(i)], y);
}

double Skyline::top(double x0, double x1) const {
  const double last = static_cast<double>(top_.size()) - 1;
  const double a = std::clamp(std::floor(x0) - left_, 0.0, last);
  const double b = std::clamp(std::ceil(x1) - left_, 0.0, last);
  int32_t t = INT32_MAX;
  for (auto i = static_cast<size_t>(a); i <= static_cast<size_t>(b) && !top_.empty(); ++i)
    t = std::min(t, top_[i]);
  return t == INT32_MAX ? 1e9 : t;
}

Box numberBox(std::string_view text, double x, double y) {
  const double w = textWidth(text, kNumberSize) + 2;
  return {x - w / 2, x + w / 2, y - 9, y + 1};
}

namespace {

// Placed boxes by columns of the picture, so that a new one meets only its
// neighbours.
class BoxIndex {
 public:
  bool isFree(const Box& b) const {
    for (int64_t c = column(b.x0); c <= column(b.x1); ++c) {
      const auto it = columns_.find(c);
      if (it == columns_.end()) continue;
      for (const Box& o : it->second)
        if (o.overlaps(b)) return false;
    }
    return true;
  }
  void add(const Box& b) {
    for (int64_t c = column(b.x0); c <= column(b.x1); ++c) columns_[c].push_back(b);
  }

 private:
  static int64_t column(double x) { return static_cast<int64_t>(std::floor(x / 32)); }
  std::unordered_map<int64_t, std::vector<Box>> columns_;
};

constexpr int kClimb = 5;  // lines a number may climb over its lowest place

struct Spot {
  double cost, x, y;
};

// Where a number may go: straight over its peak, or one to three widths to
// either side within its block, from just above the markers up a few lines;
// cheapest first (a step aside costs more than a step up). Higher, the
// number would be too far from its peak to be read as its name.
std::vector<Spot> spotsFor(const PeakMark& m, const Skyline& sky, double ceilingY, double left,
                           double right) {
  const double w = numberBox(m.text, 0, 0).x1 * 2;
  std::vector<Spot> spots;
  for (const int side : {0, -1, 1, -2, 2, -3, 3}) {
    const double x = m.x + side * (w + 3);
    if (x - w / 2 < left || x + w / 2 > right || x < m.minX || x > m.maxX) continue;
    const double lowest = std::min(m.topY - 5, sky.top(x - w / 2 - 2, x + w / 2 + 2) - 3);
    for (double y = lowest; y >= ceilingY && y >= lowest - 10 * kClimb; y -= 10)
      spots.push_back({(m.topY - y) + 1.2 * std::abs(side) * (w + 3), x, y});
  }
  std::stable_sort(spots.begin(), spots.end(),
                   [](const Spot& a, const Spot& b) { return a.cost < b.cost; });
  return spots;
}

}  // namespace

std::vector<PeakNumber> placePeakNumbers(const std::vector<PeakMark>& marks, const Skyline& sky,
                                         double ceilingY, double left, double right) {
  std::vector<size_t> order(marks.size());
  std::iota(order.begin(), order.end(), size_t{0});
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
    const double ma = std::isnan(marks[a].strength) ? -INFINITY : marks[a].strength;
    const double mb = std::isnan(marks[b].strength) ? -INFINITY : marks[b].strength;
    return ma > mb;
  });
  std::vector<PeakNumber> out(marks.size());
  BoxIndex placed;
  for (const size_t i : order) {
    for (const Spot& s : spotsFor(marks[i], sky, ceilingY, left, right)) {
      const Box box = numberBox(marks[i].text, s.x, s.y);
      if (!placed.isFree(box)) continue;
      placed.add(box);
      out[i] = {true, s.x, s.y};
      break;
    }
  }
  return out;
}

}  // namespace plot
