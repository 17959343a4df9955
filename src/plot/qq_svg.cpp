/*
 * Draws a QQ plot as a fixed 600 by 600 SVG document. qqPictureGrid first fixes both axis ends
 * from the largest expected and observed values, and appendQqSvg then writes the whole text from a
 * QqPicture that carries that grid, its occupied cells and its band points. Axis ends and tick
 * steps both come from tickStep, so the last tick lands on each axis end. Values map linearly into
 * the plotting box, x 64 to 580 and y 64 to 540, and are clamped to the axis ranges, so no line or
 * band point leaves it.
 */
#include "plot/qq_svg.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string_view>

#include "plot/svg_text.h"

namespace {

constexpr int32_t kWidth = 600, kHeight = 600;
// The viewBox, background, axes path, tick strokes and rotated y label write these numbers as
// literals (600, 64, 540, 580, 59, 302), so a change here must be repeated there.
constexpr int32_t kLeft = 64, kRight = 580, kTop = 64, kBottom = 540;

// 1, 2 or 5 times a power of ten that cuts [0, top] into about five parts.
double tickStep(double top) {
  // Zero, negative, NaN or infinite tops all fall back to a step of 1.
  if (!(top > 0) || !std::isfinite(top)) return 1;
  const double raw = top / 5;
  const double mag = std::pow(10.0, std::floor(std::log10(raw)));
  const double f = raw / mag;
  // Worked cases: top 7.3 gives raw 1.46, mag 1, f 1.46, step 2; top 23 gives raw 4.6, step 5; top
  // 0.37 gives raw 0.074, mag 0.01, f 7.4, step 0.1.
  return (f <= 1 ? 1 : f <= 2 ? 2 : f <= 5 ? 5 : 10) * mag;
}

double axisEnd(double largest) {
  if (!(largest > 0)) return 1;
  // NaN, zero and negatives end at 1. An infinite value is capped so that tickStep and the
  // rounding up below stay finite; the division by 16 leaves room to round up by one step.
  if (!std::isfinite(largest)) largest = std::numeric_limits<double>::max() / 16;
  const double step = tickStep(largest);
  // Example: largest 7.3 has step 2 and ceil(3.65) = 4, so the axis ends at 8. The result is
  // always a positive multiple of the step, so later divisions by it are safe.
  return std::ceil(largest / step) * step;
}

// Two decimals with trailing zeros and a bare point trimmed: 12.50 becomes "12.5" and 3.00 becomes
// "3". This local num differs from plot::num, which keeps one decimal.
void num(std::string& out, double v) {
  char buf[32];
  int len = std::snprintf(buf, sizeof buf, "%.2f", v);
  while (len > 0 && buf[len - 1] == '0') --len;
  if (len > 0 && buf[len - 1] == '.') --len;
  // A small negative such as -0.001 prints "-0.00" and trims to "-0", which is written as "0".
  if (len == 2 && buf[0] == '-' && buf[1] == '0') len = 1, buf[0] = '0';
  out.append(buf, static_cast<size_t>(len));
}

void attr(std::string& out, const char* name, double v) {
  out.push_back(' ');
  out += name;
  out += "=\"";
  num(out, v);
  out.push_back('"');
}

void text(std::string& out, double x, double y, std::string_view s, std::string_view attrs) {
  out += "<text";
  attr(out, "x", x);
  attr(out, "y", y);
  out.push_back(' ');
  out += attrs;
  out.push_back('>');
  appendXmlText(out, s);
  out += "</text>\n";
}

// A tick value with the decimals its step needs.
std::string tickText(double v, double step) {
  char buf[32];
  // Step 0.2 gives ceil(0.699) = 1 decimal, and step 0.05 gives 2. The 1e-9 keeps an exact power
  // of ten such as 0.1 at 1 decimal instead of 2. Decimals are capped at 6.
  const int decimals = step >= 1 ? 0 : static_cast<int>(std::ceil(-std::log10(step) - 1e-9));
  std::snprintf(buf, sizeof buf, "%.*f", std::min(decimals, 6), v);
  return buf;
}

}  // namespace

QqGrid qqPictureGrid(double maxExpected, double maxObserved) {
  QqGrid g;
  g.cols = kRight - kLeft;
  g.rows = kBottom - kTop;
  g.xMax = axisEnd(maxExpected);
  // A NaN maxObserved fails x == x and counts as 0, so the y axis then simply matches the x axis.
  g.yMax = axisEnd(std::max(maxObserved == maxObserved ? maxObserved : 0.0, g.xMax));
  return g;
}

void appendQqSvg(std::string& out, const QqPicture& p) {
  const QqGrid& g = p.grid;
  // Pixels per axis unit; neither divisor can be zero because axisEnd never returns zero.
  const double xScale = (kRight - kLeft) / g.xMax, yScale = (kBottom - kTop) / g.yMax;
  const auto px = [&](double v) { return kLeft + std::clamp(v, 0.0, g.xMax) * xScale; };
  const auto py = [&](double v) { return kBottom - std::clamp(v, 0.0, g.yMax) * yScale; };

  // A rough size estimate: a fixed part, plus about 16 bytes per mark and 40 per band point.
  out.reserve(out.size() + 8192 + 16 * p.cells.size() + 40 * p.band.size());
  out += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  out += "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\"";
  attr(out, "width", kWidth);
  attr(out, "height", kHeight);
  out += " viewBox=\"0 0 600 600\" font-family=\"sans-serif\" font-size=\"11\">\n";
  out += "<rect x=\"0\" y=\"0\" width=\"600\" height=\"600\" fill=\"#fff\"/>\n";

  // An empty title becomes "QQ plot" and an empty lambdaText becomes ".", so the heading is never
  // left half written.
  std::string heading = p.title.empty() ? "QQ plot" : p.title;
  heading += ": \xCE\xBBGC = ";  // lambda
  heading += p.lambdaText.empty() ? "." : p.lambdaText;
  text(out, kLeft, 24, heading,
       "class=\"title\" font-size=\"15\" font-weight=\"bold\" fill=\"#222\"");
  std::string sub = std::to_string(p.rows) + " p-values";
  if (!p.note.empty()) sub += "; " + p.note;
  text(out, kLeft, 44, sub, "class=\"note\" fill=\"#555\"");

  // The band: up along the upper quantiles, back along the lower ones.
  if (!p.band.empty()) {
    out += "<path class=\"band\" fill=\"#9ab\" fill-opacity=\"0.35\" stroke=\"none\" d=\"";
    char cmd = 'M';
    // The first point is a move (M) and every later one a line (L), so the band is one closed
    // polygon even when it has a single point.
    for (auto it = p.band.rbegin(); it != p.band.rend(); ++it, cmd = 'L') {
      out.push_back(cmd);
      num(out, px(it->expected));
      out.push_back(' ');
      num(out, py(it->upper));
    }
    for (const QqBandPoint& b : p.band) {
      out.push_back('L');
      num(out, px(b.expected));
      out.push_back(' ');
      num(out, py(b.lower));
    }
    out += "Z\"/>\n";
  }

  // Axes, ticks and their labels.
  out += "<path class=\"axes\" fill=\"none\" stroke=\"#444\" d=\"M";
  num(out, kLeft);
  out += " 64V540H580\"/>\n";
  out += "<g class=\"ticks\" fill=\"#333\">\n";
  const double xStep = tickStep(g.xMax), yStep = tickStep(g.yMax);
  // The 1e-9 slack keeps the tick at the axis end when i * step rounds to slightly above it.
  for (int i = 0; i * xStep <= g.xMax * (1 + 1e-9); ++i) {
    const double x = px(i * xStep);
    out += "<path stroke=\"#444\" d=\"M";
    num(out, x);
    out += " 540v5\"/>\n";
    text(out, x, kBottom + 18, tickText(i * xStep, xStep), "text-anchor=\"middle\"");
  }
  for (int i = 0; i * yStep <= g.yMax * (1 + 1e-9); ++i) {
    const double y = py(i * yStep);
    out += "<path stroke=\"#444\" d=\"M59 ";
    num(out, y);
    out += "h5\"/>\n";
    text(out, kLeft - 8, y + 4, tickText(i * yStep, yStep), "text-anchor=\"end\"");
  }
  out += "</g>\n";
  text(out, (kLeft + kRight) / 2.0, kBottom + 40, "Expected -log10 p",
       "text-anchor=\"middle\" font-size=\"13\" fill=\"#222\"");
  out +=
      "<text x=\"18\" y=\"302\" transform=\"rotate(-90 18 302)\" text-anchor=\"middle\" "
      "font-size=\"13\" fill=\"#222\">Observed -log10 p</text>\n";

  // The diagonal, as far as both axes go.
  const double d = std::min(g.xMax, g.yMax);
  out += "<path class=\"diagonal\" stroke=\"#c33\" stroke-width=\"1.2\" d=\"M";
  num(out, px(0));
  out.push_back(' ');
  num(out, py(0));
  out.push_back('L');
  num(out, px(d));
  out.push_back(' ');
  num(out, py(d));
  out += "\"/>\n";

  // One round mark per occupied pixel, centred on it.
  if (!p.cells.empty()) {
    out +=
        "<path class=\"points\" stroke=\"#1f4e8c\" stroke-width=\"3\" stroke-linecap=\"round\" "
        "d=\"";
    // col and row are pixel offsets from the box's left and bottom edges; the 0.5 centres each
    // dot. Each "h0" is a zero-length segment, which the round cap of width 3 draws as a dot.
    for (const QqCell& c : p.cells) {
      out.push_back('M');
      num(out, kLeft + c.col + 0.5);
      out.push_back(' ');
      num(out, kBottom - c.row - 0.5);
      out += "h0";
    }
    out += "\"/>\n";
  }
  out += "</svg>\n";
}
