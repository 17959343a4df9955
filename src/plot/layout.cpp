/*
 * Turns plot data into screen geometry. Chromosome blocks share the width in proportion to their
 * spans. A mantissa and power-of-ten step from niceStepParts drives the tick lists, the axis break
 * and the y scale. The y scale may compress values above a break into the top of the axis, and the
 * panel x map may squeeze far-off markers into edge strips. mergePixels drops repeated pixels.
 */
#include "plot/layout.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numeric>

#include "base/numtext.h"

using plot::niceStepParts;
using plot::StepParts;
using plot::ticksOf;

double ChromBlock::x(int32_t pos) const {
  // A block with no span maps every position to its middle, and positions outside lo..hi clamp to
  // its edges.
  if (hi <= lo) return x0 + width / 2;
  if (pos <= lo) return x0;
  if (pos >= hi) return x0 + width;
  return x0 + width * ((static_cast<double>(pos) - lo) / (static_cast<double>(hi) - lo));
}

std::vector<ChromBlock> layoutChromosomes(const std::vector<PlotChromosome>& chroms, double left,
                                          double width, double gap, double minWidth) {
  std::vector<size_t> order(chroms.size());
  std::iota(order.begin(), order.end(), size_t{0});
  return layoutChromosomes(chroms, order, left, width, gap, minWidth);
}

std::vector<ChromBlock> layoutChromosomes(const std::vector<PlotChromosome>& chroms,
                                          const std::vector<size_t>& order, double left,
                                          double width, double gap, double minWidth) {
  const size_t n = chroms.size();
  std::vector<ChromBlock> blocks(n);
  if (n == 0) return blocks;
  std::vector<double> span(n, 0.0);
  for (size_t i = 0; i < n; ++i) {
    const auto& pts = chroms[i].points;
    if (pts.empty()) continue;
    int32_t lo = pts[0].pos, hi = pts[0].pos;
    for (const PlotPoint& p : pts) {
      lo = std::min(lo, p.pos);
      hi = std::max(hi, p.pos);
    }
    blocks[i].lo = lo;
    blocks[i].hi = hi;
    span[i] = static_cast<double>(hi) - lo;
  }
  width = std::max(width, 0.0);
  gap = std::max(gap, 0.0);
  minWidth = std::max(minWidth, 0.0);
  // Gaps take at most a quarter of the width and the minimal blocks at most
  // half of what remains, so the largest chromosomes always keep their share.
  if (n > 1) gap = std::min(gap, width * 0.25 / static_cast<double>(n - 1));
  // Example: width 1000, gap 10, 3 blocks: the gap limit is 125, so the gap stays 10, room is 980
  // and minWidth is capped at 980*0.5/3, about 163.
  const double room = width - gap * static_cast<double>(n - 1);
  minWidth = std::min(minWidth, room * 0.5 / static_cast<double>(n));

  // Widths max(minWidth, k * span) summing to room: blocks whose share falls
  // below the minimum are fixed at it and k is found again for the rest.
  std::vector<char> atMin(n, 0);
  double k = 0;
  double freeSpan = 0;
  // Each round that changes anything fixes at least one more block, so n+1 rounds are enough.
  // Example: room 100, minWidth 10, spans 100,100,5: k is 100/205, the third block (2.4) is fixed
  // at 10, then k is 90/200 and the widths are 45,45,10.
  for (size_t round = 0; round <= n; ++round) {
    double fixedRoom = 0;
    freeSpan = 0;
    for (size_t i = 0; i < n; ++i) {
      if (atMin[i])
        fixedRoom += minWidth;
      else
        freeSpan += span[i];
    }
    // No free block has a span left; every block then gets room/n below.
    if (freeSpan <= 0) break;
    k = (room - fixedRoom) / freeSpan;
    bool changed = false;
    for (size_t i = 0; i < n; ++i) {
      if (!atMin[i] && span[i] * k < minWidth) {
        atMin[i] = 1;
        changed = true;
      }
    }
    if (!changed) break;
  }
  double x = left;
  // order sets the left-to-right placement, but blocks stay indexed as chroms.
  for (const size_t i : order) {
    double w;
    if (freeSpan <= 0)
      w = room / static_cast<double>(n);  // no chromosome has a span: equal blocks
    else
      w = atMin[i] ? minWidth : span[i] * k;
    blocks[i].x0 = x;
    blocks[i].width = w;
    x += w + gap;
  }
  return blocks;
}

namespace plot {

// raw is the range over target, and its leading digit f is rounded to 1, 2, 5 or 10. Example:
// 0..87 with target 5 gives raw 17.4, e 1, f 1.74, so the step is 20.
bool niceStepParts(double lo, double hi, int target, StepParts& out) {
  if (!std::isfinite(lo) || !std::isfinite(hi) || !(hi > lo) || target < 1) return false;
  const double raw = (hi - lo) / target;
  if (!std::isfinite(raw) || raw <= 0) return false;
  int e = static_cast<int>(std::floor(std::log10(raw)));
  const double f = raw / std::pow(10.0, e);
  double m;
  if (f < 1.5)
    m = 1;
  else if (f < 3)
    m = 2;
  else if (f < 7)
    m = 5;
  else {
    m = 1;
    ++e;
  }
  out.mantissa = m;
  out.exp10 = e;
  return std::isfinite(out.value()) && out.value() > 0;
}

std::vector<double> ticksOf(double lo, double hi, const StepParts& p) {
  const double step = p.value();
  // k0 is the first multiple of step at or above lo. The 1e-9 slack keeps lo itself when division
  // lands a hair above it. Example: 0..87 with step 20 gives 0,20,40,60,80. The list is capped at
  // 1000 ticks.
  const double k0 = std::ceil(lo / step - 1e-9);
  std::vector<double> ticks;
  for (double k = k0; ticks.size() < 1000; k += 1) {
    const double v = p.times(k);
    if (v > hi + step * 1e-9) break;
    // The tick at multiple 0 is written as plain 0.0.
    ticks.push_back(k == 0 ? 0.0 : v);
  }
  return ticks;
}

}  // namespace plot

double niceStep(double lo, double hi, int target) {
  StepParts p;
  // 0 means no usable step for the range.
  return niceStepParts(lo, hi, target, p) ? p.value() : 0.0;
}

namespace {

// A step made by niceStep, split again into mantissa and power of ten.
StepParts partsOf(double step) {
  StepParts p;
  // The slack keeps a step such as 1000 at exponent 3 when log10 comes out just below 3. The
  // mantissa is rounded back to a whole digit, so 0.2 becomes 2 and -1.
  p.exp10 = static_cast<int>(std::floor(std::log10(step) + 1e-9));
  p.mantissa = std::round(step / std::pow(10.0, p.exp10));
  return p;
}

}  // namespace

std::vector<double> niceTicks(double lo, double hi, int target) {
  StepParts p;
  if (!niceStepParts(lo, hi, target, p)) {
    // Without a step, a finite lo alone is the only tick.
    if (std::isfinite(lo)) return {lo};
    return {};
  }
  return ticksOf(lo, hi, p);
}

std::string formatTick(double value, double step) {
  if (!std::isfinite(value)) return formatReal(value);
  char buf[64];
  int decimals = 0;
  // The decimals are just enough to show the step: 0.05 gives ceil(1.30), which is 2, and 0.1
  // gives 1 thanks to the slack.
  if (step > 0 && step < 1) decimals = static_cast<int>(std::ceil(-std::log10(step) - 1e-9));
  // Huge values, or steps finer than 12 decimals, switch to %g.
  if (std::fabs(value) < 1e15 && step > 0 && decimals <= 12) {
    std::snprintf(buf, sizeof buf, "%.*f", decimals, value);
  } else {
    std::snprintf(buf, sizeof buf, "%.6g", value);
  }
  std::string s = buf;
  // Any all-zero text with a sign, such as "-0.00", loses the sign.
  if (s.find_first_not_of("-0.") == std::string::npos && s[0] == '-') s.erase(0, 1);  // no "-0"
  return s;
}

double YScale::y(double v) const {
  // Values at or below lo, and NaN, sit on the bottom. Values at or above hi sit on the top.
  if (!(v > lo)) return bottom;
  if (v >= hi) return top;
  if (broken()) {
    // Above the break, brk..hi fills brkY up to top. Below it, lo..brk fills bottom up to brkY,
    // each linearly.
    if (v > brk) return brkY - (v - brk) / (hi - brk) * (brkY - top);
    return bottom - (v - lo) / (brk - lo) * (bottom - brkY);
  }
  return bottom - (v - lo) / (hi - lo) * (bottom - top);
}

std::vector<double> YScale::ticks() const {
  // The plain fallback scale of makeYScale may carry a step that yields no ticks; then lo alone is
  // shown.
  if (!(step > 0) || !std::isfinite(step)) return {lo};
  if (!broken()) return ticksOf(lo, hi, partsOf(step));
  std::vector<double> t = ticksOf(lo, brk, partsOf(step));
  // Only ticks strictly above brk are added, so the break value appears once.
  for (double v : ticksOf(brk, hi, partsOf(stepAbove)))
    if (v > brk) t.push_back(v);
  return t;
}

// The break is at least 30, three times peakLimit and lo+20, rounded up to a tick. Example: lo 0
// and peakLimit 7.3 give 30, and step 5 keeps it at 30. A break exists only when largest exceeds
// 75.
double axisBreak(double lo, double largest, double peakLimit) {
  if (!std::isfinite(lo) || !std::isfinite(largest)) return std::nan("");
  double at = 30;
  if (std::isfinite(peakLimit)) at = std::max(at, 3 * peakLimit);
  at = std::max(at, lo + 20);
  // Round up to a tick of the lower part so the break sits on a labelled value.
  const double step = niceStep(lo, at, 5);
  if (step > 0) at = std::ceil(at / step - 1e-9) * step;
  return largest > 2.5 * at ? at : std::nan("");
}

// want is at least lo+1, so the range is never empty. A break is used only when it lies strictly
// between lo and want.
YScale makeYScale(double lo, double largest, double top, double bottom, int ticks, double breakAt) {
  YScale s;
  s.lo = std::isfinite(lo) ? lo : 0.0;
  s.top = top;
  s.bottom = bottom;
  const double want = (std::isfinite(largest) && largest > s.lo) ? largest : s.lo + 1;
  const bool brk = std::isfinite(breakAt) && breakAt > s.lo && breakAt < want;
  StepParts p;
  if (!niceStepParts(s.lo, brk ? breakAt : want, ticks, p)) {
    // The range overflows a double: fall back to a plain one.
    s.hi = want;
    s.step = (want - s.lo) / std::max(ticks, 1);
    return s;
  }
  s.step = p.value();
  if (brk) {
    StepParts a;
    if (niceStepParts(breakAt, want, 3, a)) {
      s.brk = breakAt;
      s.brkY = top + kBrokenShare * (bottom - top);
      s.stepAbove = a.value();
      // hi becomes the first multiple of stepAbove at or above want.
      const double k = std::ceil(want / s.stepAbove - 1e-9);
      s.hi = a.times(k);
      if (s.hi < want) s.hi = a.times(k + 1);  // rounding of huge values
      // A top that fails to clear the break drops through: the break is cleared and one step is
      // recomputed over lo..want.
      if (s.hi > s.brk) return s;
    }
    s.brk = std::nan("");
    niceStepParts(s.lo, want, ticks, p);
    s.step = p.value();
  }
  // Example: lo 0, want 87, 5 ticks: step 20, k = ceil(4.35) = 5, so hi is 100.
  const double k = std::ceil(want / s.step - 1e-9);
  s.hi = p.times(k);
  if (s.hi < want) s.hi = p.times(k + 1);  // rounding of huge values
  if (!(s.hi > s.lo) || !std::isfinite(s.hi)) s.hi = want;
  return s;
}

const PanelXMap::Piece& PanelXMap::pieceAt(double pos) const {
  const Piece& c = pieces[core];
  // Positions inside the core use it. Positions left of the core use the first piece, and
  // positions right of it use the last; with no strip on that side, that piece is the core itself.
  if (pos >= c.pos0 && pos <= c.pos1) return c;
  if (pos < c.pos0) return pieces.front();
  return pieces.back();
}

double PanelXMap::x(double pos) const {
  const Piece& p = pieceAt(pos);
  // The map clamps at the piece's ends, and NaN also lands on px0.
  if (!(pos > p.pos0)) return p.px0;
  if (pos >= p.pos1) return p.px1;
  return p.px0 + (pos - p.pos0) / (p.pos1 - p.pos0) * (p.px1 - p.px0);
}

PanelXMap makePanelXMap(const std::vector<int32_t>& pos, int32_t from, int32_t to, double left,
                        double right) {
  double f = from, t = to;
  if (t < f) std::swap(f, t);
  double pmin = f, pmax = t;
  for (int32_t p : pos) {
    pmin = std::min(pmin, static_cast<double>(p));
    pmax = std::max(pmax, static_cast<double>(p));
  }
  // w is the requested span, at least 1, and air is a 5% margin of at least 1. A side counts as
  // far when markers reach more than air + 0.75w beyond it. Example: from 1000 to 2000 makes the
  // left side far when pmin is below 200.
  const double w = std::max(t - f, 1.0);
  const double air = std::max(0.05 * w, 1.0);
  const bool leftFar = pmin < f - air - 0.75 * w;
  const bool rightFar = pmax > t + air + 0.75 * w;
  const double coreLo = leftFar ? f - air : pmin - air;
  const double coreHi = rightFar ? t + air : pmax + air;
  const double strip = kStripShare * (right - left);
  PanelXMap m;
  double a = left, b = right;
  if (leftFar) {
    // The pad adds 10% of the strip's span so that the outermost marker does not sit on the
    // picture's edge.
    const double pad = 0.1 * (coreLo - pmin);
    m.pieces.push_back({pmin - pad, coreLo, left, left + strip});
    a = left + strip + kStripGap;
  }
  if (rightFar) b = right - strip - kStripGap;
  // core is 1 when a left strip precedes it, else 0.
  m.core = m.pieces.size();
  m.pieces.push_back({coreLo, coreHi, a, b});
  if (rightFar) {
    const double pad = 0.1 * (pmax - coreHi);
    m.pieces.push_back({coreHi, pmax + pad, right - strip, right});
  }
  return m;
}

Pixel toPixel(double x, double y) {
  // Rounds each coordinate to the nearest whole pixel.
  return {static_cast<int32_t>(std::lround(x)), static_cast<int32_t>(std::lround(y))};
}

// Removes repeated pixels, leaves the rest ordered by x then y, and returns how many remain.
size_t mergePixels(std::vector<Pixel>& px) {
  if (px.empty()) return 0;
  int64_t x0 = px[0].x, x1 = x0, y0 = px[0].y, y1 = y0;
  for (const Pixel& p : px) {
    x0 = std::min<int64_t>(x0, p.x);
    x1 = std::max<int64_t>(x1, p.x);
    y0 = std::min<int64_t>(y0, p.y);
    y1 = std::max<int64_t>(y1, p.y);
  }
  const int64_t w = x1 - x0 + 1, h = y1 - y0 + 1;
  constexpr int64_t kMaxGrid = int64_t{1} << 24;
  // w is tested against kMaxGrid/h first, so w*h is only formed when it cannot overflow. A
  // bounding box above 2^24 cells falls back to sort and unique.
  if (w > kMaxGrid / h || w * h > kMaxGrid) {
    std::sort(px.begin(), px.end(),
              [](const Pixel& a, const Pixel& b) { return a.x != b.x ? a.x < b.x : a.y < b.y; });
    px.erase(std::unique(px.begin(), px.end()), px.end());
    return px.size();
  }
  // The points cover a picture's worth of pixels: mark them on a grid, column
  // after column, and read the marks back in that order (by x, then y).
  std::vector<uint64_t> grid(static_cast<size_t>((w * h + 63) / 64));
  for (const Pixel& p : px) {
    // Bits are laid out column by column, so ascending bit order reads the pixels by x, then y.
    const auto i = static_cast<uint64_t>((p.x - x0) * h + (p.y - y0));
    grid[i / 64] |= uint64_t{1} << (i % 64);
  }
  px.clear();
  for (size_t k = 0; k < grid.size(); ++k) {
    // bits & (bits-1) clears the lowest set bit, whose position ctz gives, so each marked pixel is
    // read once.
    for (uint64_t bits = grid[k]; bits != 0; bits &= bits - 1) {
      const auto i = static_cast<int64_t>(k * 64 + static_cast<size_t>(__builtin_ctzll(bits)));
      px.push_back(Pixel{static_cast<int32_t>(x0 + i / h), static_cast<int32_t>(y0 + i % h)});
    }
  }
  return px.size();
}
