/*
 * Draws an SVG report: a Manhattan plot of markers by chromosome, with peak bands, locus marks and
 * numbered peak labels, followed by a grid of panels that each show one peak closely. The layout
 * arithmetic comes first: chromosome blocks, nice tick steps, a y scale that may be compressed
 * above a break, panel x maps with compressed margin strips, and pixel merging. The drawing
 * helpers below build on it and append SVG text to a string. appendPlotSvg writes the header, then
 * draws the Manhattan part on a second thread into out while the calling thread draws the panels
 * into a text of their own, joins, and appends that text.
 */
#include "io/plot_svg.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numeric>
#include <string_view>
#include <system_error>
#include <thread>
#include <unordered_map>

#include "base/numtext.h"

// ---- Layout arithmetic ----

double ChromBlock::x(int32_t pos) const {
  // A block whose positions collapse to one value puts them all at its middle, and positions
  // outside [lo, hi] are clamped to its edges; for example, x0 = 100, width 50, lo 1000, hi 2000
  // and pos 1500 give 125.
  if (hi <= lo) return x0 + width / 2;
  if (pos <= lo) return x0;
  if (pos >= hi) return x0 + width;
  return x0 + width * ((static_cast<double>(pos) - lo) / (static_cast<double>(hi) - lo));
}

std::vector<ChromBlock> layoutChromosomes(const std::vector<PlotChromosome>& chroms, double left,
                                          double width, double gap, double minWidth) {
  const size_t n = chroms.size();
  // Chromosomes without points keep lo = hi = 0 and a span of 0.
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
    // The span is taken as a double, so hi - lo cannot overflow int32.
    span[i] = static_cast<double>(hi) - lo;
  }
  // Negative sizes count as zero, so room stays non-negative.
  width = std::max(width, 0.0);
  gap = std::max(gap, 0.0);
  minWidth = std::max(minWidth, 0.0);
  // Gaps take at most a quarter of the width and the minimal blocks at most
  // half of what remains, so the largest chromosomes always keep their share.
  if (n > 1) gap = std::min(gap, width * 0.25 / static_cast<double>(n - 1));
  const double room = width - gap * static_cast<double>(n - 1);
  // For example, with room 1000 and 20 chromosomes, the minimum width is at most 25.
  minWidth = std::min(minWidth, room * 0.5 / static_cast<double>(n));

  // Widths max(minWidth, k * span) summing to room: blocks whose share falls
  // below the minimum are fixed at it and k is found again for the rest.
  std::vector<char> atMin(n, 0);
  double k = 0;
  double freeSpan = 0;
  // Each round either fixes at least one more block at the minimum or stops, so n + 1 rounds
  // suffice. Example: with room 100, minimum 10 and spans 1, 9 and 90, the first round gives k = 1
  // and fixes the span-1 block. The next gives k = 90/99 and fixes the span-9 block (8.2 < 10).
  // The last gives k = 80/90, for widths 10, 10 and 80.
  for (size_t round = 0; round <= n; ++round) {
    double fixedRoom = 0;
    freeSpan = 0;
    for (size_t i = 0; i < n; ++i) {
      if (atMin[i])
        fixedRoom += minWidth;
      else
        freeSpan += span[i];
    }
    // This happens when every remaining block has no span or all of them are fixed. Then the
    // blocks are made equal, and a block with span 0 among others that have spans always ends at
    // the minimum.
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
  for (size_t i = 0; i < n; ++i) {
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

namespace {

// A nice step as mantissa (1, 2 or 5) and power of ten, so that tick values
// can be formed without accumulating rounding errors.
struct StepParts {
  // Mantissa and exponent are kept apart so that times() can divide by an exact power of ten: 3
  // steps of 0.1 give 3 * 1 / 10 = 0.3, where 3 * 0.1 would give 0.30000000000000004.
  double mantissa = 0;
  int exp10 = 0;
  double value() const { return mantissa * std::pow(10.0, exp10); }
  // k steps, correctly rounded for the usual exponents.
  double times(double k) const {
    if (exp10 >= 0) return k * mantissa * std::pow(10.0, exp10);
    return k * mantissa / std::pow(10.0, -exp10);
  }
};

// The step is about (hi - lo) / target, rounded to 1, 2 or 5 times a power of ten, with f as raw's
// leading value in [1, 10). For example, lo 0, hi 37 and target 6 give raw 6.17 and f 6.17, so the
// step is 5. Fails on a non-finite or empty range or a target below 1.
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
  // Fails if the step overflows or underflows to zero.
  return std::isfinite(out.value()) && out.value() > 0;
}

}  // namespace

// Returns 0 when no step can be formed.
double niceStep(double lo, double hi, int target) {
  StepParts p;
  return niceStepParts(lo, hi, target, p) ? p.value() : 0.0;
}

namespace {

// Multiples of the step within [lo, hi].
std::vector<double> ticksOf(double lo, double hi, const StepParts& p) {
  const double step = p.value();
  // k0 indexes the first multiple not below lo. The 1e-9 keeps a lo that already sits on a
  // multiple, up to rounding, from being skipped. For example, lo 2.3 with step 0.5 gives 4.6,
  // rounded up to 5, so the first tick is 2.5.
  const double k0 = std::ceil(lo / step - 1e-9);
  std::vector<double> ticks;
  // The cap of 1000 bounds the output when the step is tiny against the range.
  for (double k = k0; ticks.size() < 1000; k += 1) {
    const double v = p.times(k);
    if (v > hi + step * 1e-9) break;
    // ceil of a small negative number yields -0.0, which would print as "-0"; k == 0 also matches
    // it, and plain zero is stored.
    ticks.push_back(k == 0 ? 0.0 : v);
  }
  return ticks;
}

// A step made by niceStep, split again into mantissa and power of ten.
StepParts partsOf(double step) {
  // Adding 1e-9 keeps a step such as 1000, whose log10 may come out just below 3, at exponent 3;
  // rounding drops the division's error from the mantissa, so 0.2 becomes 2 times 10^-1.
  StepParts p;
  p.exp10 = static_cast<int>(std::floor(std::log10(step) + 1e-9));
  p.mantissa = std::round(step / std::pow(10.0, p.exp10));
  return p;
}

}  // namespace

std::vector<double> niceTicks(double lo, double hi, int target) {
  StepParts p;
  // An unusable range (lo equal to hi, non-finite, or target below 1) gives lo alone, or nothing
  // when lo is not finite.
  if (!niceStepParts(lo, hi, target, p)) {
    if (std::isfinite(lo)) return {lo};
    return {};
  }
  return ticksOf(lo, hi, p);
}

std::string formatTick(double value, double step) {
  if (!std::isfinite(value)) return formatReal(value);
  char buf[64];
  int decimals = 0;
  // The decimals follow the step: step 0.05 gives 2 ("0.15"), step 0.1 gives 1 (the 1e-9 keeps 1
  // from rounding up to 2), and steps of 1 or more give whole numbers.
  if (step > 0 && step < 1) decimals = static_cast<int>(std::ceil(-std::log10(step) - 1e-9));
  // Values from 1e15 up, a step that is not positive, or more than 12 decimals switch to six
  // significant digits.
  if (std::fabs(value) < 1e15 && step > 0 && decimals <= 12) {
    std::snprintf(buf, sizeof buf, "%.*f", decimals, value);
  } else {
    std::snprintf(buf, sizeof buf, "%.6g", value);
  }
  std::string s = buf;
  // A tiny negative value rounded to, for example, "-0.00" loses its minus sign.
  if (s.find_first_not_of("-0.") == std::string::npos && s[0] == '-') s.erase(0, 1);  // no "-0"
  return s;
}

double YScale::y(double v) const {
  // Pixel y grows downward, so lo maps to bottom; NaN also lands at bottom because the comparison
  // fails.
  if (!(v > lo)) return bottom;
  if (v >= hi) return top;
  // With a break, values up to brk fill bottom..brkY linearly and the compressed part fills
  // brkY..top. Without one, lo 0, hi 10, bottom 424 and top 104 map 5 to 264.
  if (broken()) {
    if (v > brk) return brkY - (v - brk) / (hi - brk) * (brkY - top);
    return bottom - (v - lo) / (brk - lo) * (bottom - brkY);
  }
  return bottom - (v - lo) / (hi - lo) * (bottom - top);
}

std::vector<double> YScale::ticks() const {
  if (!(step > 0) || !std::isfinite(step)) return {lo};
  if (!broken()) return ticksOf(lo, hi, partsOf(step));
  std::vector<double> t = ticksOf(lo, brk, partsOf(step));
  // Upper ticks use their own step and are kept only above brk, so brk is not labelled twice.
  for (double v : ticksOf(brk, hi, partsOf(stepAbove)))
    if (v > brk) t.push_back(v);
  return t;
}

double axisBreak(double lo, double largest, double peakLimit) {
  if (!std::isfinite(lo) || !std::isfinite(largest)) return std::nan("");
  // The break sits at 30 at least, at three times the peak limit at least, and at least 20 above
  // lo. Example: lo 2 and limit 8 give 30; the step of 2..30 with 5 ticks is 5, so 30 stays. A
  // largest value of 100 exceeds 75, so the break is at 30. At 70 or less the result is NaN,
  // meaning no break.
  double at = 30;
  if (std::isfinite(peakLimit)) at = std::max(at, 3 * peakLimit);
  at = std::max(at, lo + 20);
  // Round up to a tick of the lower part so the break sits on a labelled value.
  const double step = niceStep(lo, at, 5);
  if (step > 0) at = std::ceil(at / step - 1e-9) * step;
  return largest > 2.5 * at ? at : std::nan("");
}

YScale makeYScale(double lo, double largest, double top, double bottom, int ticks, double breakAt) {
  YScale s;
  s.lo = std::isfinite(lo) ? lo : 0.0;
  s.top = top;
  s.bottom = bottom;
  // The range is made at least 1 wide, so that a step can be found.
  const double want = (std::isfinite(largest) && largest > s.lo) ? largest : s.lo + 1;
  // A break counts only strictly between lo and the top value.
  const bool brk = std::isfinite(breakAt) && breakAt > s.lo && breakAt < want;
  StepParts p;
  // With a break, the lower step is fitted to lo..breakAt alone.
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
      // The top is rounded up to a multiple of the upper step; for example, a break at 30, a top
      // value of 250 and step 50 give hi 250.
      const double k = std::ceil(want / s.stepAbove - 1e-9);
      s.hi = a.times(k);
      if (s.hi < want) s.hi = a.times(k + 1);  // rounding of huge values
      // The break is kept only when the rounded top lies above it; otherwise the scale is rebuilt
      // without one.
      if (s.hi > s.brk) return s;
    }
    s.brk = std::nan("");
    niceStepParts(s.lo, want, ticks, p);
    s.step = p.value();
  }
  // Without a break, lo 0, largest 37 and 6 ticks give step 5, and ceil(7.4) = 8, so hi is 40.
  const double k = std::ceil(want / s.step - 1e-9);
  s.hi = p.times(k);
  if (s.hi < want) s.hi = p.times(k + 1);  // rounding of huge values
  // A last resort so that the scale is never empty or infinite.
  if (!(s.hi > s.lo) || !std::isfinite(s.hi)) s.hi = want;
  return s;
}

const PanelXMap::Piece& PanelXMap::pieceAt(double pos) const {
  // Positions below the core go to the first piece and above it to the last; without strips, both
  // of these are the core itself.
  const Piece& c = pieces[core];
  if (pos >= c.pos0 && pos <= c.pos1) return c;
  if (pos < c.pos0) return pieces.front();
  return pieces.back();
}

double PanelXMap::x(double pos) const {
  const Piece& p = pieceAt(pos);
  // NaN also falls to the piece's left edge.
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
  // The peak's width w is at least 1, and the air around it is 5 % of w, at least 1.
  const double w = std::max(t - f, 1.0);
  const double air = std::max(0.05 * w, 1.0);
  // A side is far when its furthest marker lies more than air + 0.75 w beyond the peak's edge.
  // Example: a peak from 1000 to 2000 gives w 1000 and air 50, so a marker at 0 is far (0 < 200).
  // The core then starts at 950, and a strip covers -95..950.
  const bool leftFar = pmin < f - air - 0.75 * w;
  const bool rightFar = pmax > t + air + 0.75 * w;
  const double coreLo = leftFar ? f - air : pmin - air;
  const double coreHi = rightFar ? t + air : pmax + air;
  const double strip = kStripShare * (right - left);
  PanelXMap m;
  double a = left, b = right;
  if (leftFar) {
    const double pad = 0.1 * (coreLo - pmin);
    m.pieces.push_back({pmin - pad, coreLo, left, left + strip});
    a = left + strip + kStripGap;
  }
  if (rightFar) b = right - strip - kStripGap;
  // The core is piece 1 when a left strip comes first, else piece 0.
  m.core = m.pieces.size();
  m.pieces.push_back({coreLo, coreHi, a, b});
  if (rightFar) {
    const double pad = 0.1 * (pmax - coreHi);
    m.pieces.push_back({coreHi, pmax + pad, right - strip, right});
  }
  return m;
}

Pixel toPixel(double x, double y) {
  return {static_cast<int32_t>(std::lround(x)), static_cast<int32_t>(std::lround(y))};
}

// Removes duplicate pixels, leaving them sorted by x and then y, and returns how many remain.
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
  // The first test runs before w * h is formed, so the product cannot overflow; boxes over 2^24
  // cells are sorted instead of marked on a grid.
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
    // Cells are indexed column by column, so that reading the bits in order gives x and then y;
    // with h = 3, pixel (x0 + 1, y0 + 2) is bit 5.
    const auto i = static_cast<uint64_t>((p.x - x0) * h + (p.y - y0));
    grid[i / 64] |= uint64_t{1} << (i % 64);
  }
  px.clear();
  for (size_t k = 0; k < grid.size(); ++k) {
    // bits & (bits - 1) clears the lowest set bit, and counting trailing zeros gives that bit's
    // index.
    for (uint64_t bits = grid[k]; bits != 0; bits &= bits - 1) {
      const auto i = static_cast<int64_t>(k * 64 + static_cast<size_t>(__builtin_ctzll(bits)));
      px.push_back(Pixel{static_cast<int32_t>(x0 + i / h), static_cast<int32_t>(y0 + i % h)});
    }
  }
  return px.size();
}

namespace {
constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD
}  // namespace

// Escapes XML's special characters and checks UTF-8. An invalid byte is replaced alone and the
// scan goes on at the next byte, so "\xC3(" becomes the replacement followed by "(".
void appendXmlText(std::string& out, std::string_view t) {
  size_t i = 0;
  while (i < t.size()) {
    const auto c = static_cast<unsigned char>(t[i]);
    if (c < 0x80) {
      switch (c) {
        case '&':
          out += "&amp;";
          break;
        case '<':
          out += "&lt;";
          break;
        case '>':
          out += "&gt;";
          break;
        case '"':
          out += "&quot;";
          break;
        case '\'':
          out += "&apos;";
          break;
        default:
          // XML 1.0 allows no control characters but tab, line feed and return.
          if (c < 0x20 && c != '\t' && c != '\n' && c != '\r')
            out += kReplacement;
          else
            out.push_back(static_cast<char>(c));
      }
      ++i;
      continue;
    }
    size_t len = 0;
    uint32_t cp = 0;
    // Continuation bytes (0x80..0xBF) and lead bytes from 0xF8 up leave len at 0 and are invalid.
    if ((c & 0xE0) == 0xC0) {
      len = 2;
      cp = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
      len = 3;
      cp = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
      len = 4;
      cp = c & 0x07;
    }
    // A sequence cut off by the end of the text is invalid.
    bool ok = len > 0 && i + len <= t.size();
    for (size_t k = 1; ok && k < len; ++k) {
      const auto cc = static_cast<unsigned char>(t[i + k]);
      if ((cc & 0xC0) != 0x80) ok = false;
      cp = (cp << 6) | (cc & 0x3F);
    }
    if (ok) {
      // Rejects overlong forms (C0 80 decodes to 0, below 0x80), surrogates, values above
      // 0x10FFFF, and U+FFFE and U+FFFF, which XML does not allow.
      const uint32_t least = len == 2 ? 0x80 : len == 3 ? 0x800 : 0x10000;
      ok = cp >= least && cp <= 0x10FFFF && !(cp >= 0xD800 && cp <= 0xDFFF) && cp != 0xFFFE &&
           cp != 0xFFFF;
    }
    if (!ok) {
      out += kReplacement;
      ++i;
      continue;
    }
    out.append(t.substr(i, len));
    i += len;
  }
}

// ---- Drawing ----

namespace {

// Pixel units of a picture that is always 1200 wide; the Manhattan data area spans
// kDataTop..kDataBottom, and the panels lie four to a row below it.
constexpr double kWidth = 1200;
constexpr double kLeft = 74;            // room for tick labels and the axis title
constexpr double kRight = kWidth - 64;  // room for the peak limit label
constexpr double kTitleY = 26;
constexpr double kSubY = 45;
constexpr double kLegendY = 66;
constexpr double kLociY = 88;  // tips of the locus marks
constexpr double kDataTop = 104;
constexpr double kDataBottom = 424;
constexpr double kPanelCols = 4;
constexpr double kPanelMargin = 20;
constexpr double kPanelH = 178;

constexpr std::string_view kMiddot = " \xC2\xB7 ";
// The two marker colours alternate by chromosome index.
constexpr const char* kPointColour[2] = {"#1f3b73", "#6f9bd1"};
constexpr const char* kBand = "#f39c12";
constexpr const char* kLabelColour = "#7a3e00";
constexpr const char* kNoPeakColour = "#d62728";
constexpr const char* kSmoothColour = "#e67e22";
constexpr const char* kBackgroundColour = "#2e8b57";
constexpr const char* kSlopeColour = "#8e44ad";
constexpr const char* kAxisColour = "#444";
constexpr const char* kGridColour = "#e4e4e4";
constexpr const char* kNoteColour = "#555";

// Coordinates with at most one decimal.
void num(std::string& out, double v) {
  // Non-finite values are written as 0, so the attribute stays a number. Rounding is to tenths:
  // 12.35 gives "12.4", -3.04 gives "-3", and -0.04 gives "0" without a minus sign.
  if (!std::isfinite(v)) v = 0;
  long long t = std::llround(v * 10);
  if (t < 0) {
    out.push_back('-');
    t = -t;
  }
  appendInt(out, t / 10);
  if (t % 10) {
    out.push_back('.');
    out.push_back(static_cast<char>('0' + t % 10));
  }
}

void attr(std::string& out, const char* name, double v) {
  out.push_back(' ');
  out += name;
  out += "=\"";
  num(out, v);
  out.push_back('"');
}

// Values for people: 4 significant digits.
std::string value4(double v) {
  if (!std::isfinite(v)) return formatReal(v);
  char buf[48];
  // Four significant digits: 123456 gives "1.235e+05".
  std::snprintf(buf, sizeof buf, "%.4g", v);
  return buf;
}

std::string rangeText(const std::string& chrom, int32_t from, int32_t to) {
  std::string s = chrom;
  s.push_back(':');
  appendInt(s, from);
  s.push_back('-');
  appendInt(s, to);
  return s;
}

// Rough width of a line of sans-serif text, enough to keep labels apart.
double textWidth(std::string_view s, double fontSize) {
  // 0.6 em per character, counting each UTF-8 lead byte once; "chr10" at size 11 gives 33.
  size_t chars = 0;
  for (char c : s)
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++chars;  // count UTF-8 characters once
  return static_cast<double>(chars) * fontSize * 0.6;  // wide fonts have digits of 0.64 em
}

// <text x y [attrs]>escaped</text>; with maxWidth > 0, longer text gets a smaller font.
void text(std::string& out, double x, double y, std::string_view s, std::string_view attrs = {},
          double fontSize = 0, double maxWidth = 0) {
  out += "<text";
  attr(out, "x", x);
  attr(out, "y", y);
  if (!attrs.empty()) {
    out.push_back(' ');
    out += attrs;
  }
  // Too long for its room: a smaller font (rather than squeezed glyphs).
  if (maxWidth > 0 && fontSize > 0 && textWidth(s, fontSize) > maxWidth)
    fontSize = std::max(6.0, fontSize * maxWidth / textWidth(s, fontSize));
  if (fontSize > 0) attr(out, "font-size", fontSize);
  out.push_back('>');
  appendXmlText(out, s);
  out += "</text>\n";
}

void title(std::string& out, std::string_view s) {
  out += "<title>";
  appendXmlText(out, s);
  out += "</title>";
}

void line(std::string& out, double x1, double y1, double x2, double y2, std::string_view attrs) {
  out += "<line";
  attr(out, "x1", x1);
  attr(out, "y1", y1);
  attr(out, "x2", x2);
  attr(out, "y2", y2);
  out.push_back(' ');
  out += attrs;
  out += "/>\n";
}

void rect(std::string& out, double x, double y, double w, double h, std::string_view attrs,
          std::string_view tip = {}) {
  out += "<rect";
  attr(out, "x", x);
  attr(out, "y", y);
  attr(out, "width", w);
  attr(out, "height", h);
  out.push_back(' ');
  out += attrs;
  // With a tip, the rectangle gets a title child, shown as a tooltip.
  if (tip.empty()) {
    out += "/>\n";
    return;
  }
  out.push_back('>');
  title(out, tip);
  out += "</rect>\n";
}

// Merged pixels as one path of dots: a zero-length segment per pixel drawn
// with a round cap, each move relative to the previous dot (few bytes each).
void dotPath(std::string& out, const std::vector<Pixel>& px, const char* colour, double size,
             std::string_view cls) {
  if (px.empty()) return;
  out += "<path class=\"";
  out += cls;
  out += "\" fill=\"none\" stroke=\"";
  out += colour;
  out += "\" stroke-linecap=\"round\"";
  attr(out, "stroke-width", size);
  out += " d=\"";
  // Pixels (10,20), (12,20) and (12,25) become "M10 20h0m2 0h0m0 5h0". A negative dy brings its
  // own "-" as separator, so only a non-negative one needs a space.
  Pixel prev{0, 0};
  for (size_t i = 0; i < px.size(); ++i) {
    if (i == 0) {
      out.push_back('M');
      appendInt(out, px[i].x);
      out.push_back(' ');
      appendInt(out, px[i].y);
    } else {
      if (i % 64 == 0) out.push_back('\n');  // keeps lines of a readable length
      out.push_back('m');
      appendInt(out, px[i].x - prev.x);
      const int32_t dy = px[i].y - prev.y;
      if (dy >= 0) out.push_back(' ');
      appendInt(out, dy);
    }
    out += "h0";
    prev = px[i];
  }
  out += "\"/>\n";
}

// A horizontal legend row: each call draws a sample mark and its words.
// A triangle pointing down with its tip at (x, tipY), size wide on each side.
void trianglePath(std::string& out, double x, double tipY, double size) {
  // From the tip the path goes up and left by size and 1.5 size, across by 2 size, and closes.
  out += "M";
  num(out, x);
  out.push_back(' ');
  num(out, tipY);
  out += "l-";
  num(out, size);
  out += " -";
  num(out, size * 1.5);
  out += "h";
  num(out, size * 2);
  out += "z";
}

// x moves past each item, so the calls place their marks and words one after another on a row
// centred at y.
struct Legend {
  std::string& out;
  double x, y;
  void words(std::string_view s) {
    text(out, x, y + 4, s, "fill=\"#333\"", 11);
    x += textWidth(s, 11) + 22;
  }
  void band() {
    rect(out, x, y - 7, 10, 14, std::string("fill=\"") + kBand + "\" fill-opacity=\"0.3\"");
    x += 15;
  }
  void mark(const char* colour, double size) {
    out += "<path d=\"M";
    num(out, x + 5);
    out.push_back(' ');
    num(out, y);
    out += "h0\" stroke=\"";
    out += colour;
    out += "\" stroke-linecap=\"round\"";
    attr(out, "stroke-width", size);
    out += "/>\n";
    x += 13;
  }
  void stroke(const char* colour, double w, std::string_view extra = {}) {
    line(out, x, y, x + 20, y,
         std::string("stroke=\"") + colour + "\" stroke-width=\"" + value4(w) + "\" " +
             std::string(extra));
    x += 25;
  }
  void triangle(const char* colour, double size) {
    out += "<path d=\"";
    trianglePath(out, x + size, y + size * 0.7, size);
    out += "\" fill=\"";
    out += colour;
    out += "\"/>\n";
    x += size * 2 + 5;
  }
};

void triangleMark(std::string& out, double x, double tipY, double size, const char* colour,
                  std::string_view cls, std::string_view tip) {
  out += "<path class=\"";
  out += cls;
  out += "\" d=\"";
  trianglePath(out, x, tipY, size);
  out += "\" fill=\"";
  out += colour;
  out += "\">";
  title(out, tip);
  out += "</path>\n";
}

struct Box {
  double x0, x1, y0, y1;
  // The test is strict, so boxes that only touch do not overlap.
  bool overlaps(const Box& b) const { return x0 < b.x1 && b.x0 < x1 && y0 < b.y1 && b.y0 < y1; }
};

std::string peakTip(int64_t row, const std::string& chrom, int32_t from, int32_t to, double max,
                    double gqs) {
  std::string s = "peak ";
  appendInt(s, row);
  s += kMiddot;
  s += rangeText(chrom, from, to);
  s += kMiddot;
  s += "max ";
  s += value4(max);
  s += kMiddot;
  s += "GQS ";
  s += value4(gqs);
  return s;
}

void drawManhattan(std::string& out, const PlotSettings& s,
                   const std::vector<PlotChromosome>& chroms, const std::vector<PlotPeak>& peaks,
                   const std::vector<PlotLocus>& loci) {
  const std::vector<ChromBlock> blocks =
      layoutChromosomes(chroms, kLeft + 4, kRight - kLeft - 8, 6, 3);
  std::unordered_map<std::string_view, size_t> blockOf;
  for (size_t i = 0; i < chroms.size(); ++i) blockOf.emplace(chroms[i].label, i);
  // The axis starts at the minimum strength when it is finite, else at 0.
  const double lo = std::isfinite(s.minStrength) ? s.minStrength : 0.0;

  // The axis reaches the strongest marker, peak and locus, and the peak limit.
  double largest = lo + 1;
  size_t total = 0, shown = 0;
  for (const auto& c : chroms) {
    total += c.points.size();
    for (const PlotPoint& p : c.points) {
      if (std::isfinite(p.strength)) largest = std::max(largest, static_cast<double>(p.strength));
      // Markers below lo, and those with NaN strength, count as not shown.
      if (p.strength >= lo) ++shown;
    }
  }
  for (const auto& p : peaks)
    if (std::isfinite(p.max)) largest = std::max(largest, p.max);
  for (const auto& l : loci)
    if (std::isfinite(l.leadStrength)) largest = std::max(largest, l.leadStrength);
  if (std::isfinite(s.peakLimit)) largest = std::max(largest, s.peakLimit);
  // A break, if axisBreak finds one, compresses the axis above it.
  const YScale ys =
      makeYScale(lo, largest, kDataTop, kDataBottom, 6, axisBreak(lo, largest, s.peakLimit));

  // Heading.
  text(out, kLeft, kTitleY, s.title.empty() ? std::string("Association peaks") : s.title,
       "font-weight=\"bold\" fill=\"#222\"", 16, kRight - kLeft);
  size_t noPeak = 0;
  for (const auto& l : loci) noPeak += l.hasPeak ? 0 : 1;
  std::string sub;
  appendInt(sub, static_cast<int64_t>(shown));
  sub += " markers";
  sub += kMiddot;
  appendInt(sub, static_cast<int64_t>(peaks.size()));
  sub += peaks.size() == 1 ? " peak" : " peaks";
  sub += kMiddot;
  appendInt(sub, static_cast<int64_t>(loci.size()));
  sub += " genome-wide significant ";
  sub += loci.size() == 1 ? "locus" : "loci";
  if (!loci.empty()) {
    sub += ", ";
    appendInt(sub, static_cast<int64_t>(noPeak));
    sub += " without a peak";
  }
  text(out, kLeft, kSubY, sub, "fill=\"#333\"", 12);
  std::string note = "Markers weaker than -log10 p = " + value4(lo) + " (p > " +
                     value4(std::pow(10.0, -lo)) + ") are not drawn; the axis starts there.";
  if (ys.broken()) note += " Above " + value4(ys.brk) + " the axis is compressed.";
  if (total > shown) {
    note += " ";
    appendInt(note, static_cast<int64_t>(total - shown));
    note += " weaker markers left out.";
  }
  text(out, kLeft, kDataBottom + 52, note, "class=\"note\" fill=\"#666\"", 10.5);

  Legend lg{out, kLeft, kLegendY};
  lg.mark(kPointColour[0], 4);
  lg.mark(kPointColour[1], 4);
  lg.words("marker (colours alternate by chromosome)");
  lg.band();
  lg.words("peak, numbered by its results row");
  lg.triangle(kNoPeakColour, 5);
  lg.words("significant locus without a peak");
  lg.triangle("#bbb", 4);
  lg.words("locus with a peak");
  lg.stroke(kAxisColour, 1.2, "stroke-dasharray=\"6 4\"");
  lg.words("peak limit");

  // Grid and y axis ticks.
  const std::vector<double> ticks = ys.ticks();
  out += "<g stroke=\"";
  out += kGridColour;
  out += "\" stroke-width=\"1\">\n";
  for (double t : ticks)
    if (t > ys.lo) line(out, kLeft, ys.y(t), kRight, ys.y(t), "");
  out += "</g>\n";

  // Peak ranges behind the markers.
  out += "<g fill=\"";
  out += kBand;
  out += "\" fill-opacity=\"0.28\">\n";
  for (const auto& p : peaks) {
    const auto it = blockOf.find(p.chrom);
    if (it == blockOf.end()) continue;
    const ChromBlock& b = blocks[it->second];
    double x0 = b.x(p.from), x1 = b.x(p.to);
    if (x1 < x0) std::swap(x0, x1);
    // A band under 2 px wide is widened to 2 px around its middle, so a one-position peak stays
    // visible.
    if (x1 - x0 < 2) {
      const double mid = (x0 + x1) / 2;
      x0 = mid - 1;
      x1 = mid + 1;
    }
    rect(out, x0, kDataTop, x1 - x0, kDataBottom - kDataTop, "class=\"peak-band\"",
         peakTip(p.row, p.chrom, p.from, p.to, p.max, p.gqs));
  }
  out += "</g>\n";

  // Markers, merged on the pixel grid per colour.
  std::vector<Pixel> px[2];
  size_t inColour[2] = {0, 0};
  // The reserve is an upper bound: markers below lo are skipped later.
  for (size_t i = 0; i < chroms.size(); ++i) inColour[i % 2] += chroms[i].points.size();
  px[0].reserve(inColour[0]);
  px[1].reserve(inColour[1]);
  for (size_t i = 0; i < chroms.size(); ++i) {
    for (const PlotPoint& p : chroms[i].points) {
      if (!(p.strength >= lo)) continue;  // also drops NaN
      px[i % 2].push_back(toPixel(blocks[i].x(p.pos), ys.y(p.strength)));
    }
  }
  for (int c = 0; c < 2; ++c) {
    // Merging drops dots that land on one pixel, and its sorted order keeps the relative moves in
    // dotPath short.
    mergePixels(px[c]);
    dotPath(out, px[c], kPointColour[c], 3.2, "points");
  }

  // Peak limit.
  if (std::isfinite(s.peakLimit) && s.peakLimit >= ys.lo && s.peakLimit <= ys.hi) {
    const double y = ys.y(s.peakLimit);
    line(out, kLeft, y, kRight, y,
         "class=\"peak-limit\" stroke=\"#444\" stroke-width=\"1.2\" stroke-dasharray=\"6 4\"");
    text(out, kRight + 4, y - 2, "peak limit", "fill=\"#444\"", 9.5);
    text(out, kRight + 4, y + 9, value4(s.peakLimit), "fill=\"#444\"", 9.5);
  }

  // Significant loci: the ones without a peak stand out, with a dotted drop
  // line to their lead marker.
  for (int pass = 0; pass < 2; ++pass) {
    for (const auto& l : loci) {
      if (l.hasPeak != (pass == 0)) continue;
      const auto it = blockOf.find(l.chrom);
      if (it == blockOf.end()) continue;
      const double x =
          blocks[it->second].x(static_cast<int32_t>((static_cast<int64_t>(l.start) + l.end) / 2));
      std::string tip =
          l.hasPeak ? "significant locus with a peak" : "significant locus WITHOUT a peak";
      tip += kMiddot;
      tip += rangeText(l.chrom, l.start, l.end);
      tip += kMiddot;
      tip += "lead -log10 p ";
      tip += value4(l.leadStrength);
      if (l.hasPeak) {
        triangleMark(out, x, kLociY, 3.5, "#bbb", "locus-peak", tip);
      } else {
        // The drop line is drawn only when the lead marker lies above the axis start.
        if (std::isfinite(l.leadStrength) && l.leadStrength > ys.lo)
          line(out, x, kLociY + 1, x, ys.y(l.leadStrength),
               std::string("stroke=\"") + kNoPeakColour +
                   "\" stroke-width=\"1\" stroke-dasharray=\"2 2\"");
        triangleMark(out, x, kLociY, 5, kNoPeakColour, "locus-nopeak", tip);
      }
    }
  }

  // Peak numbers over their tops; the strongest are placed first and the
  // others climb until they no longer overlap a placed one.
  std::vector<size_t> order(peaks.size());
  std::iota(order.begin(), order.end(), size_t{0});
  // NaN maxima sort last; the stable sort keeps ties in input order.
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
    const double ma = std::isnan(peaks[a].max) ? -INFINITY : peaks[a].max;
    const double mb = std::isnan(peaks[b].max) ? -INFINITY : peaks[b].max;
    return ma > mb;
  });
  struct Placed {
    bool ok = false;
    double x = 0, y = 0, topY = 0;
  };
  std::vector<Placed> placed(peaks.size());
  std::vector<Box> boxes;
  for (size_t idx : order) {
    const PlotPeak& p = peaks[idx];
    const auto it = blockOf.find(p.chrom);
    if (it == blockOf.end()) continue;
    const ChromBlock& b = blocks[it->second];
    std::string label;
    appendInt(label, p.row);
    const double x = (b.x(p.from) + b.x(p.to)) / 2;
    const double topY = ys.y(std::isnan(p.max) ? ys.lo : p.max);
    const double w = textWidth(label, 10) + 2;
    double y = topY - 5;
    // Each try moves the label 10 px up. The loop ends after 40 tries or once the label would
    // reach the locus marks, and the label then stays where it is, even when it still overlaps.
    for (int tries = 0; tries < 40 && y - 12 > kLociY - 14; ++tries) {
      const Box box{x - w / 2, x + w / 2, y - 9, y + 1};
      if (std::none_of(boxes.begin(), boxes.end(), [&](const Box& o) { return o.overlaps(box); }))
        break;
      y -= 10;
    }
    // The box is recorded even when it overlaps, so later labels avoid it.
    boxes.push_back({x - w / 2, x + w / 2, y - 9, y + 1});
    placed[idx] = {true, x, y, topY};
  }
  out += "<g fill=\"";
  out += kLabelColour;
  out += "\" font-size=\"10\" font-weight=\"bold\" text-anchor=\"middle\">\n";
  for (size_t i = 0; i < peaks.size(); ++i) {
    if (!placed[i].ok) continue;
    // A leader line joins a label lifted more than 8 px above its peak's top.
    if (placed[i].topY - placed[i].y > 8)
      line(out, placed[i].x, placed[i].y + 2, placed[i].x, placed[i].topY - 1,
           std::string("class=\"peak-leader\" stroke=\"") + kLabelColour +
               "\" stroke-width=\"0.6\"");
    out += "<text class=\"peak-label\"";
    attr(out, "x", placed[i].x);
    attr(out, "y", placed[i].y);
    out += '>';
    appendInt(out, peaks[i].row);
    title(out, peakTip(peaks[i].row, peaks[i].chrom, peaks[i].from, peaks[i].to, peaks[i].max,
                       peaks[i].gqs));
    out += "</text>\n";
  }
  out += "</g>\n";

  // Axes on top.
  out += "<g stroke=\"";
  out += kAxisColour;
  out += "\" stroke-width=\"1\" fill=\"none\">\n";
  out += "<path d=\"M";
  num(out, kLeft);
  out += " ";
  num(out, kDataTop - 4);
  out += "V";
  num(out, kDataBottom);
  out += "H";
  num(out, kRight);
  out += "\"/>\n";
  for (double t : ticks) line(out, kLeft - 5, ys.y(t), kLeft, ys.y(t), "");
  out += "</g>\n";
  // Tick labels; the axis start is labelled too, unless a tick is close.
  out += "<g fill=\"#333\" font-size=\"11\" text-anchor=\"end\">\n";
  // The axis start gets its own label only when the first tick lies above it and more than 12 px
  // away.
  const double bottomLabelRoom = ticks.empty() ? 1e9 : ys.y(ys.lo) - ys.y(ticks.front());
  if (ticks.empty() || ticks.front() > ys.lo) {
    if (bottomLabelRoom > 12) text(out, kLeft - 8, ys.y(ys.lo) + 4, value4(ys.lo));
  }
  for (double t : ticks) text(out, kLeft - 8, ys.y(t) + 4, formatTick(t, ys.stepAt(t)));
  out += "</g>\n";
  if (ys.broken()) {
    // Break mark: the axis interrupted by two slanted strokes, and a faint
    // line across where the scale changes.
    line(out, kLeft, ys.brkY, kRight, ys.brkY,
         "class=\"axis-break\" stroke=\"#999\" stroke-width=\"0.8\" stroke-dasharray=\"2 3\"");
    // A small white rectangle cuts the axis line where the slanted strokes go.
    rect(out, kLeft - 1.5, ys.brkY - 3, 3, 6, "fill=\"#fff\"");
    out += "<path fill=\"none\" stroke=\"#444\" stroke-width=\"1.2\" d=\"M";
    num(out, kLeft - 6);
    out += ' ';
    num(out, ys.brkY - 1);
    out += "l12 -4M";
    num(out, kLeft - 6);
    out += ' ';
    num(out, ys.brkY + 4);
    out += "l12 -4\"/>\n";
  }
  out += "<text transform=\"translate(";
  num(out, 22);
  out += ' ';
  num(out, (kDataTop + kDataBottom) / 2);
  out += ") rotate(-90)\" text-anchor=\"middle\" font-size=\"13\" fill=\"#222\">-log10 p</text>\n";

  // Chromosome labels, thinned so that none overlap.
  out += "<g class=\"chrom-labels\" fill=\"#333\" font-size=\"10.5\" text-anchor=\"middle\">\n";
  double lastRight = -1e9;
  for (size_t i = 0; i < chroms.size(); ++i) {
    // Widths are estimated at 11.5 though the labels are drawn at 10.5, which leaves spare room
    // between them.
    const double w = textWidth(chroms[i].label, 11.5);
    // Centred under the block, but kept inside the picture.
    const double cx = std::min(blocks[i].x0 + blocks[i].width / 2, kWidth - 3 - w / 2);
    // Labels are placed greedily from left to right; one that would come within 4 px of the last
    // placed label is skipped.
    if (cx - w / 2 < lastRight + 4) continue;
    text(out, cx, kDataBottom + 15, chroms[i].label, "class=\"chrom-label\"");
    lastRight = cx + w / 2;
  }
  out += "</g>\n";
  text(out, (kLeft + kRight) / 2, kDataBottom + 34,
       "chromosome (block width follows its span of positions)",
       "text-anchor=\"middle\" fill=\"#222\"", 12);
}

// Panel geometry, in the panel's own coordinates.
constexpr double kPanelPlotLeft = 42;
constexpr double kPanelPlotTop = 26;
constexpr double kPanelPlotBottom = kPanelH - 34;

void drawPanel(std::string& out, const PlotPanel& p, double ox, double oy, double panelW) {
  // Panel coordinates: the plot spans pl..pr across and pt..pb down, inside a group moved to (ox,
  // oy).
  const double pl = kPanelPlotLeft, pr = panelW - 12, pt = kPanelPlotTop, pb = kPanelPlotBottom;
  out += "<g class=\"panel\" transform=\"translate(";
  num(out, ox);
  out.push_back(' ');
  num(out, oy);
  out += ")\">";
  std::string tip = "peak ";
  appendInt(tip, p.row);
  tip += kMiddot;
  tip += rangeText(p.chrom, p.from, p.to);
  tip += kMiddot;
  tip += "max ";
  tip += value4(p.max);
  // The heading is the tooltip before the marker count and the extras are added.
  const std::string heading = tip;
  tip += kMiddot;
  appendInt(tip, static_cast<int64_t>(p.pos.size()));
  tip += " markers shown";
  if (std::isfinite(p.background)) {
    tip += kMiddot;
    tip += "background ";
    tip += value4(p.background);
  }
  if (p.hasSlope) {
    char buf[96];
    std::snprintf(buf, sizeof buf, "steepest slope %.3g per bp at %d", p.slope, p.slopePos);
    tip += kMiddot;
    tip += buf;
  }
  title(out, tip);
  out += '\n';
  text(out, 4, 14, heading, "class=\"panel-title\" font-weight=\"bold\" fill=\"#222\"", 10.5,
       (panelW - 10) / 1.1);  // bold runs wider

  // Scales: x over the peak and its margin, y over everything drawn.
  const size_t n = std::min({p.pos.size(), p.raw.size(), p.smooth.size()});
  const PanelXMap xm = makePanelXMap(p.pos, p.from, p.to, pl, pr);
  const PanelXMap::Piece& core = xm.pieces[xm.core];
  double ylo = INFINITY, yhi = -INFINITY;
  auto take = [&](double v) {
    if (!std::isfinite(v)) return;
    ylo = std::min(ylo, v);
    yhi = std::max(yhi, v);
  };
  for (size_t i = 0; i < n; ++i) {
    take(p.raw[i]);
    take(p.smooth[i]);
  }
  take(p.background);
  if (p.hasSlope) take(p.slopeValue);
  // Without any finite value, the scale runs from 0 to 1.
  if (!(ylo <= yhi)) {
    ylo = 0;
    yhi = 1;
  }
  StepParts yp;
  // When ylo equals yhi, the range is widened by 0.5 on each side before a step is sought.
  if (!niceStepParts(ylo, yhi, 4, yp)) niceStepParts(ylo - 0.5, yhi + 0.5, 4, yp);
  double ystep = yp.value();
  if (ystep > 0 && std::isfinite(ystep)) {
    // The range is rounded outward to multiples of the step: values 0.3..7.8 with step 2 give
    // 0..8.
    ylo = yp.times(std::floor(ylo / ystep + 1e-9));
    yhi = yp.times(std::ceil(yhi / ystep - 1e-9));
  }
  if (!(yhi > ylo)) {
    ylo -= 0.5;
    yhi += 0.5;
  }
  auto X = [&](double pos) { return xm.x(pos); };
  auto Y = [&](double v) { return pb - (v - ylo) / (yhi - ylo) * (pb - pt); };

  // A frame per piece of the x axis; the gaps between them mark the breaks.
  for (size_t k = 0; k < xm.pieces.size(); ++k) {
    const PanelXMap::Piece& q = xm.pieces[k];
    std::string stripTip;
    if (k != xm.core) {
      stripTip = "margin markers, axis compressed: ";
      appendInt(stripTip, static_cast<int64_t>(std::ceil(q.pos0)));
      stripTip += '-';
      appendInt(stripTip, static_cast<int64_t>(std::floor(q.pos1)));
    }
    rect(out, q.px0, pt, q.px1 - q.px0, pb - pt,
         std::string(k == xm.core ? "" : "class=\"panel-strip\" ") +
             "fill=\"#fff\" stroke=\"#bbb\" stroke-width=\"1\"",
         stripTip);
  }
  // Peak range.
  {
    // The peak range is clipped to the core piece, so it never reaches into a strip.
    double x0 = X(std::max<double>(std::min(p.from, p.to), core.pos0));
    double x1 = X(std::min<double>(std::max(p.from, p.to), core.pos1));
    if (x1 - x0 < 2) {
      const double mid = (x0 + x1) / 2;
      x0 = mid - 1;
      x1 = mid + 1;
    }
    rect(out, x0, pt + 0.5, x1 - x0, pb - pt - 1,
         std::string("class=\"panel-range\" fill=\"") + kBand + "\" fill-opacity=\"0.25\"");
  }
  // Ticks.
  out += "<g fill=\"#444\" font-size=\"9\">\n";
  const std::vector<double> yticks =
      ystep > 0 && std::isfinite(ystep) ? ticksOf(ylo, yhi, yp) : std::vector<double>{ylo, yhi};
  for (double t : yticks) {
    line(out, pl - 3, Y(t), pl, Y(t), "stroke=\"#888\"");
    text(out, pl - 5, Y(t) + 3, formatTick(t, ystep), "text-anchor=\"end\"");
  }
  const double xstep = niceStep(core.pos0, core.pos1, 3);
  for (double t : niceTicks(core.pos0, core.pos1, 3)) {
    line(out, X(t), pb, X(t), pb + 3, "stroke=\"#888\"");
    // Positions are labelled in Mb, with the step scaled the same way: a step of 200000 bp is 0.2
    // and gives one decimal.
    text(out, X(t), pb + 13, formatTick(t / 1e6, xstep / 1e6), "text-anchor=\"middle\"");
  }
  out += "</g>\n";
  // Background level.
  if (std::isfinite(p.background))
    line(out, pl, Y(p.background), pr, Y(p.background),
         std::string("class=\"panel-background\" stroke=\"") + kBackgroundColour +
             "\" stroke-width=\"1.2\" stroke-dasharray=\"5 3\"");
  // Smoothed profile, broken where it is not a number.
  {
    std::string d;
    bool pen = false;
    for (size_t i = 0; i < n; ++i) {
      if (!std::isfinite(p.smooth[i])) {
        pen = false;
        continue;
      }
      // A NaN in the profile ends the line, and the next finite value starts a new subpath with M.
      d.push_back(pen ? 'L' : 'M');
      num(d, X(p.pos[i]));
      d.push_back(' ');
      num(d, Y(p.smooth[i]));
      pen = true;
    }
    if (!d.empty()) {
      out += "<path class=\"panel-smooth\" fill=\"none\" stroke=\"";
      out += kSmoothColour;
      out += "\" stroke-width=\"1.6\" stroke-linejoin=\"round\" d=\"";
      out += d;
      out += "\"/>\n";
    }
  }
  // Markers as read.
  {
    std::vector<Pixel> px;
    for (size_t i = 0; i < n; ++i)
      if (std::isfinite(p.raw[i])) px.push_back(toPixel(X(p.pos[i]), Y(p.raw[i])));
    mergePixels(px);
    dotPath(out, px, kPointColour[0], 4, "panel-points");
  }
  // Steepest slope: a short segment through its point, as steep on screen as
  // the slope is in the panel's scales.
  const double cx = X(p.slopePos), cy = Y(p.slopeValue);
  const PanelXMap::Piece& sp = xm.pieceAt(p.slopePos);
  if (p.hasSlope && std::isfinite(p.slope) && std::isfinite(p.slopeValue) &&
      p.slopePos >= sp.pos0 && p.slopePos <= sp.pos1) {
    // kx is pixels per bp in the slope's piece and ky pixels per unit of strength. The direction
    // (kx, -slope * ky) is normalised, and the segment reaches 18 px each way, shortened so it
    // stays inside the frame.
    const double kx = (sp.px1 - sp.px0) / (sp.pos1 - sp.pos0), ky = (pb - pt) / (yhi - ylo);
    double dx = kx, dy = -p.slope * ky;  // pixels per bp along the line
    const double len = std::hypot(dx, dy);
    if (len > 0 && std::isfinite(len)) {
      dx /= len;
      dy /= len;
      double half = 18;
      // Keep the segment inside its frame.
      if (dx > 1e-12) half = std::min({half, (cx - sp.px0) / dx, (sp.px1 - cx) / dx});
      if (std::fabs(dy) > 1e-12)
        half = std::min({half, (cy - pt) / std::fabs(dy), (pb - cy) / std::fabs(dy)});
      half = std::max(half, 0.0);
      line(out, cx - dx * half, cy - dy * half, cx + dx * half, cy + dy * half,
           std::string("class=\"panel-slope\" stroke=\"") + kSlopeColour +
               "\" stroke-width=\"2.4\" stroke-linecap=\"round\"");
      out += "<circle";
      attr(out, "cx", cx);
      attr(out, "cy", cy);
      out += " r=\"2.6\" fill=\"#fff\" stroke=\"";
      out += kSlopeColour;
      out += "\" stroke-width=\"1.4\"/>\n";
    }
  }
  // A panel with no markers still gets its frame, its ticks and a note in the middle.
  if (n == 0)
    text(out, (pl + pr) / 2, (pt + pb) / 2, "no markers", "text-anchor=\"middle\" fill=\"#888\"",
         10);
  out += "</g>\n";
}

}  // namespace

namespace {
void drawPanels(std::string& out, const std::vector<PlotPanel>& panels,
                const std::vector<size_t>& chosen, bool panelSection);
}  // namespace

void appendPlotSvg(std::string& out, const PlotSettings& s,
                   const std::vector<PlotChromosome>& chroms, const std::vector<PlotPeak>& peaks,
                   const std::vector<PlotPanel>& panels, const std::vector<PlotLocus>& loci) {
  // The strongest panels up to the cap, shown in table order.
  std::vector<size_t> chosen(panels.size());
  std::iota(chosen.begin(), chosen.end(), size_t{0});
  // Above the cap the strongest panels are kept, NaN maxima counting weakest; the cap's order is
  // then undone by sorting on row. A cap of 0 leaves none, and drawPanels notes that panels are
  // off.
  if (chosen.size() > s.maxPanels) {
    std::stable_sort(chosen.begin(), chosen.end(), [&](size_t a, size_t b) {
      const double ma = std::isnan(panels[a].max) ? -INFINITY : panels[a].max;
      const double mb = std::isnan(panels[b].max) ? -INFINITY : panels[b].max;
      return ma > mb;
    });
    chosen.resize(s.maxPanels);
  }
  std::stable_sort(chosen.begin(), chosen.end(),
                   [&](size_t a, size_t b) { return panels[a].row < panels[b].row; });

  const double panelsTop = kDataBottom + 84;
  const size_t cols = static_cast<size_t>(kPanelCols);
  const size_t rows = (chosen.size() + cols - 1) / cols;
  const bool panelSection = !panels.empty();
  const double gridTop = panelsTop + 62;
  // Each row of panels adds kPanelH; without any panels the picture ends below the note under the
  // plot. These offsets must match those in drawPanels.
  const double height =
      panelSection ? gridTop + static_cast<double>(rows) * kPanelH + 10 : kDataBottom + 64;

  // Room for the whole text at once (an upper bound: pages not written to
  // cost nothing), so that it is not copied as it grows.
  size_t points = 0;
  for (const auto& c : chroms) points += c.points.size();
  // Estimated at 64 KiB plus 24 bytes a marker and 512 a peak or locus.
  out.reserve(out.size() + (size_t{64} << 10) + 24 * points + 512 * peaks.size() +
              512 * loci.size());
  out += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  out += "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\"";
  attr(out, "width", kWidth);
  attr(out, "height", height);
  out += " viewBox=\"0 0 ";
  num(out, kWidth);
  out.push_back(' ');
  num(out, height);
  out += "\" font-family=\"sans-serif\" font-size=\"11\">\n";
  rect(out, 0, 0, kWidth, height, "fill=\"#fff\"");

  // The Manhattan plot and the panels are drawn side by side, the panels into
  // a text of their own that follows.
  const auto drawTop = [&] { drawManhattan(out, s, chroms, peaks, loci); };
  std::thread top;
  // A second thread is used only when panels are drawn. drawManhattan writes only to out and the
  // panels only to rest; if the thread cannot start, the Manhattan part is drawn in place.
  if (panelSection && !chosen.empty()) {
    try {
      top = std::thread(drawTop);
    } catch (const std::system_error&) {
      drawTop();
    }
  } else {
    drawTop();
  }
  std::string rest;
  drawPanels(rest, panels, chosen, panelSection);
  // Joining before the append keeps the Manhattan part ahead of the panels in the text.
  if (top.joinable()) top.join();
  out += rest;
  out += "</svg>\n";
}

namespace {

void drawPanels(std::string& out, const std::vector<PlotPanel>& panels,
                const std::vector<size_t>& chosen, bool panelSection) {
  // panelsTop and gridTop must match those in appendPlotSvg, which sizes the picture from them.
  const double panelsTop = kDataBottom + 84;
  const double panelW = (kWidth - 2 * kPanelMargin) / kPanelCols;
  const size_t cols = static_cast<size_t>(kPanelCols);
  const double gridTop = panelsTop + 62;
  if (panelSection) {
    line(out, kPanelMargin, panelsTop - 14, kWidth - kPanelMargin, panelsTop - 14,
         "stroke=\"#ccc\"");
    text(out, kPanelMargin, panelsTop + 8, "Peaks seen closely",
         "font-weight=\"bold\" fill=\"#222\"", 14);
    std::string note;
    if (chosen.empty()) {
      note = "Panels are switched off; ";
      appendInt(note, static_cast<int64_t>(panels.size()));
      note += " peaks are not shown.";
    } else if (chosen.size() < panels.size()) {
      note = "Showing the ";
      appendInt(note, static_cast<int64_t>(chosen.size()));
      note += " strongest of ";
      appendInt(note, static_cast<int64_t>(panels.size()));
      note += " peaks; ";
      appendInt(note, static_cast<int64_t>(panels.size() - chosen.size()));
      note += " weaker peaks are not shown.";
    } else {
      note = "Every reported peak, in table order, with two markers of margin on each side.";
    }
    text(out, kPanelMargin + 150, panelsTop + 8, note,
         std::string("class=\"note") + (chosen.size() < panels.size() ? " panel-cap" : "") +
             "\" fill=\"" + kNoteColour + "\"",
         11);
    Legend lg{out, kPanelMargin, panelsTop + 32};
    lg.mark(kPointColour[0], 5);
    lg.words("marker as read (-log10 p)");
    lg.stroke(kSmoothColour, 1.6);
    lg.words("smoothed profile");
    lg.stroke(kBackgroundColour, 1.2, "stroke-dasharray=\"5 3\"");
    lg.words("background level");
    lg.band();
    lg.words("peak range");
    lg.stroke(kSlopeColour, 2.4);
    lg.words("steepest slope");
    lg.words("x: position in Mb");
    for (size_t k = 0; k < chosen.size(); ++k) {
      // Panels fill the grid row by row in the chosen order, four to a row.
      const double ox = kPanelMargin + static_cast<double>(k % cols) * panelW;
      const double oy = gridTop + static_cast<double>(k / cols) * kPanelH;
      drawPanel(out, panels[chosen[k]], ox, oy, panelW);
    }
  }
}

}  // namespace
