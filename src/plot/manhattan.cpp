#include "plot/manhattan.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numeric>
#include <string_view>
#include <unordered_map>

#include "base/numtext.h"
#include "plot/layout.h"
#include "plot/page.h"
#include "plot/svg_text.h"

namespace plot {
namespace {

// Where the plot puts things: a block per chromosome and the vertical scale.
struct Frame {
  std::vector<ChromBlock> blocks;
  std::unordered_map<std::string_view, size_t> blockOf;
  double lo = 0;  // the axis start
  YScale ys;
  size_t total = 0, shown = 0;  // markers read, and those drawn
  // The block of a chromosome label, or nullptr.
  const ChromBlock* blockFor(const std::string& chrom) const {
    const auto it = blockOf.find(chrom);
    return it == blockOf.end() ? nullptr : &blocks[it->second];
  }
};

Frame makeFrame(const PlotSettings& s, const std::vector<PlotChromosome>& chroms,
                const std::vector<PlotPeak>& peaks, const std::vector<PlotLocus>& loci) {
  Frame f;
  f.blocks = layoutChromosomes(chroms, kLeft + 4, kRight - kLeft - 8, 6, 3);
  for (size_t i = 0; i < chroms.size(); ++i) f.blockOf.emplace(chroms[i].label, i);
  f.lo = std::isfinite(s.minStrength) ? s.minStrength : 0.0;

  // The axis reaches the strongest marker, peak and locus, and the peak limit.
  double largest = f.lo + 1;
  for (const auto& c : chroms) {
    f.total += c.points.size();
    for (const PlotPoint& p : c.points) {
      if (std::isfinite(p.strength)) largest = std::max(largest, static_cast<double>(p.strength));
      if (p.strength >= f.lo) ++f.shown;
    }
  }
  for (const auto& p : peaks)
    if (std::isfinite(p.max)) largest = std::max(largest, p.max);
  for (const auto& l : loci)
    if (std::isfinite(l.leadStrength)) largest = std::max(largest, l.leadStrength);
  if (std::isfinite(s.peakLimit)) largest = std::max(largest, s.peakLimit);
  f.ys = makeYScale(f.lo, largest, kDataTop, kDataBottom, 6, axisBreak(f.lo, largest, s.peakLimit));
  return f;
}

// Title, counts, and the note under the plot on what is not drawn.
void drawHeading(std::string& out, const PlotSettings& s, const Frame& f, size_t peaks,
                 const std::vector<PlotLocus>& loci) {
  text(out, kLeft, kTitleY, s.title.empty() ? std::string("Association peaks") : s.title,
       "font-weight=\"bold\" fill=\"#222\"", 16, kRight - kLeft);
  size_t noPeak = 0;
  for (const auto& l : loci) noPeak += l.hasPeak ? 0 : 1;
  std::string sub;
  appendInt(sub, static_cast<int64_t>(f.shown));
  sub += " markers";
  sub += kMiddot;
  appendInt(sub, static_cast<int64_t>(peaks));
  sub += peaks == 1 ? " peak" : " peaks";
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
  std::string note = "Markers weaker than -log10 p = " + value4(f.lo) + " (p > " +
                     value4(std::pow(10.0, -f.lo)) + ") are not drawn; the axis starts there.";
  if (f.ys.broken()) note += " Above " + value4(f.ys.brk) + " the axis is compressed.";
  if (f.total > f.shown) {
    note += " ";
    appendInt(note, static_cast<int64_t>(f.total - f.shown));
    note += " weaker markers left out.";
  }
  text(out, kLeft, kDataBottom + 52, note, "class=\"note\" fill=\"#666\"", 10.5);
}

void drawLegend(std::string& out) {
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
}

void drawGrid(std::string& out, const YScale& ys, const std::vector<double>& ticks) {
  out += "<g stroke=\"";
  out += kGridColour;
  out += "\" stroke-width=\"1\">\n";
  for (double t : ticks)
    if (t > ys.lo) line(out, kLeft, ys.y(t), kRight, ys.y(t), "");
  out += "</g>\n";
}

std::string peakTip(const PlotPeak& p) {
  std::string s = "peak ";
  appendInt(s, p.row);
  s += kMiddot;
  s += rangeText(p.chrom, p.from, p.to);
  s += kMiddot;
  s += "max ";
  s += value4(p.max);
  s += kMiddot;
  s += "GQS ";
  s += value4(p.gqs);
  return s;
}

// Peak ranges, behind the markers.
void drawPeakBands(std::string& out, const Frame& f, const std::vector<PlotPeak>& peaks) {
  out += "<g fill=\"";
  out += kBand;
  out += "\" fill-opacity=\"0.28\">\n";
  for (const auto& p : peaks) {
    const ChromBlock* b = f.blockFor(p.chrom);
    if (!b) continue;
    double x0 = b->x(p.from), x1 = b->x(p.to);
    if (x1 < x0) std::swap(x0, x1);
    if (x1 - x0 < 2) {
      const double mid = (x0 + x1) / 2;
      x0 = mid - 1;
      x1 = mid + 1;
    }
    rect(out, x0, kDataTop, x1 - x0, kDataBottom - kDataTop, "class=\"peak-band\"", peakTip(p));
  }
  out += "</g>\n";
}

// Markers, merged on the pixel grid per colour.
void drawMarkers(std::string& out, const Frame& f, const std::vector<PlotChromosome>& chroms) {
  std::vector<Pixel> px[2];
  size_t inColour[2] = {0, 0};
  for (size_t i = 0; i < chroms.size(); ++i) inColour[i % 2] += chroms[i].points.size();
  px[0].reserve(inColour[0]);
  px[1].reserve(inColour[1]);
  for (size_t i = 0; i < chroms.size(); ++i) {
    for (const PlotPoint& p : chroms[i].points) {
      if (!(p.strength >= f.lo)) continue;  // also drops NaN
      px[i % 2].push_back(toPixel(f.blocks[i].x(p.pos), f.ys.y(p.strength)));
    }
  }
  for (int c = 0; c < 2; ++c) {
    mergePixels(px[c]);
    dotPath(out, px[c], kPointColour[c], 3.2, "points");
  }
}

void drawPeakLimit(std::string& out, double peakLimit, const YScale& ys) {
  if (!(std::isfinite(peakLimit) && peakLimit >= ys.lo && peakLimit <= ys.hi)) return;
  const double y = ys.y(peakLimit);
  line(out, kLeft, y, kRight, y,
       "class=\"peak-limit\" stroke=\"#444\" stroke-width=\"1.2\" stroke-dasharray=\"6 4\"");
  text(out, kRight + 4, y - 2, "peak limit", "fill=\"#444\"", 9.5);
  text(out, kRight + 4, y + 9, value4(peakLimit), "fill=\"#444\"", 9.5);
}

// Significant loci: the ones without a peak stand out, with a dotted drop
// line to their lead marker, and are drawn over the others.
void drawLoci(std::string& out, const Frame& f, const std::vector<PlotLocus>& loci) {
  for (int pass = 0; pass < 2; ++pass) {
    for (const auto& l : loci) {
      if (l.hasPeak != (pass == 0)) continue;
      const ChromBlock* b = f.blockFor(l.chrom);
      if (!b) continue;
      const double x = b->x(static_cast<int32_t>((static_cast<int64_t>(l.start) + l.end) / 2));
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
        if (std::isfinite(l.leadStrength) && l.leadStrength > f.ys.lo)
          line(out, x, kLociY + 1, x, f.ys.y(l.leadStrength),
               std::string("stroke=\"") + kNoPeakColour +
                   "\" stroke-width=\"1\" stroke-dasharray=\"2 2\"");
        triangleMark(out, x, kLociY, 5, kNoPeakColour, "locus-nopeak", tip);
      }
    }
  }
}

struct Box {
  double x0, x1, y0, y1;
  bool overlaps(const Box& b) const { return x0 < b.x1 && b.x0 < x1 && y0 < b.y1 && b.y0 < y1; }
};

// Where a peak's number goes: over the top of its peak.
struct Placed {
  bool ok = false;
  double x = 0, y = 0, topY = 0;
};

// The strongest peaks are placed first and the others climb until they no
// longer overlap a placed one.
std::vector<Placed> placePeakNumbers(const Frame& f, const std::vector<PlotPeak>& peaks) {
  std::vector<size_t> order(peaks.size());
  std::iota(order.begin(), order.end(), size_t{0});
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
    const double ma = std::isnan(peaks[a].max) ? -INFINITY : peaks[a].max;
    const double mb = std::isnan(peaks[b].max) ? -INFINITY : peaks[b].max;
    return ma > mb;
  });
  std::vector<Placed> placed(peaks.size());
  std::vector<Box> boxes;
  for (size_t idx : order) {
    const PlotPeak& p = peaks[idx];
    const ChromBlock* b = f.blockFor(p.chrom);
    if (!b) continue;
    std::string label;
    appendInt(label, p.row);
    const double x = (b->x(p.from) + b->x(p.to)) / 2;
    const double topY = f.ys.y(std::isnan(p.max) ? f.ys.lo : p.max);
    const double w = textWidth(label, 10) + 2;
    double y = topY - 5;
    for (int tries = 0; tries < 40 && y - 12 > kLociY - 14; ++tries) {
      const Box box{x - w / 2, x + w / 2, y - 9, y + 1};
      if (std::none_of(boxes.begin(), boxes.end(), [&](const Box& o) { return o.overlaps(box); }))
        break;
      y -= 10;
    }
    boxes.push_back({x - w / 2, x + w / 2, y - 9, y + 1});
    placed[idx] = {true, x, y, topY};
  }
  return placed;
}

void drawPeakNumbers(std::string& out, const Frame& f, const std::vector<PlotPeak>& peaks) {
  const std::vector<Placed> placed = placePeakNumbers(f, peaks);
  out += "<g fill=\"";
  out += kLabelColour;
  out += "\" font-size=\"10\" font-weight=\"bold\" text-anchor=\"middle\">\n";
  for (size_t i = 0; i < peaks.size(); ++i) {
    const Placed& at = placed[i];
    if (!at.ok) continue;
    if (at.topY - at.y > 8)
      line(out, at.x, at.y + 2, at.x, at.topY - 1,
           std::string("class=\"peak-leader\" stroke=\"") + kLabelColour +
               "\" stroke-width=\"0.6\"");
    out += "<text class=\"peak-label\"";
    attr(out, "x", at.x);
    attr(out, "y", at.y);
    out += '>';
    appendInt(out, peaks[i].row);
    title(out, peakTip(peaks[i]));
    out += "</text>\n";
  }
  out += "</g>\n";
}

// The axis interrupted by two slanted strokes, and a faint line across where
// the scale changes.
void drawBreakMark(std::string& out, const YScale& ys) {
  line(out, kLeft, ys.brkY, kRight, ys.brkY,
       "class=\"axis-break\" stroke=\"#999\" stroke-width=\"0.8\" stroke-dasharray=\"2 3\"");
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

// Axes on top of everything, with the tick labels and the axis title.
void drawAxes(std::string& out, const YScale& ys, const std::vector<double>& ticks) {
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
  // The axis start is labelled too, unless a tick is close.
  out += "<g fill=\"#333\" font-size=\"11\" text-anchor=\"end\">\n";
  const double bottomLabelRoom = ticks.empty() ? 1e9 : ys.y(ys.lo) - ys.y(ticks.front());
  if (ticks.empty() || ticks.front() > ys.lo) {
    if (bottomLabelRoom > 12) text(out, kLeft - 8, ys.y(ys.lo) + 4, value4(ys.lo));
  }
  for (double t : ticks) text(out, kLeft - 8, ys.y(t) + 4, formatTick(t, ys.stepAt(t)));
  out += "</g>\n";
  if (ys.broken()) drawBreakMark(out, ys);
  out += "<text transform=\"translate(";
  num(out, 22);
  out += ' ';
  num(out, (kDataTop + kDataBottom) / 2);
  out += ") rotate(-90)\" text-anchor=\"middle\" font-size=\"13\" fill=\"#222\">-log10 p</text>\n";
}

// Chromosome labels, thinned so that none overlap.
void drawChromLabels(std::string& out, const Frame& f, const std::vector<PlotChromosome>& chroms) {
  out += "<g class=\"chrom-labels\" fill=\"#333\" font-size=\"10.5\" text-anchor=\"middle\">\n";
  double lastRight = -1e9;
  for (size_t i = 0; i < chroms.size(); ++i) {
    const double w = textWidth(chroms[i].label, 11.5);
    // Centred under the block, but kept inside the picture.
    const double cx = std::min(f.blocks[i].x0 + f.blocks[i].width / 2, kWidth - 3 - w / 2);
    if (cx - w / 2 < lastRight + 4) continue;
    text(out, cx, kDataBottom + 15, chroms[i].label, "class=\"chrom-label\"");
    lastRight = cx + w / 2;
  }
  out += "</g>\n";
  text(out, (kLeft + kRight) / 2, kDataBottom + 34,
       "chromosome (block width follows its span of positions)",
       "text-anchor=\"middle\" fill=\"#222\"", 12);
}

}  // namespace

void drawManhattan(std::string& out, const PlotSettings& s,
                   const std::vector<PlotChromosome>& chroms, const std::vector<PlotPeak>& peaks,
                   const std::vector<PlotLocus>& loci) {
  const Frame f = makeFrame(s, chroms, peaks, loci);
  const std::vector<double> ticks = f.ys.ticks();
  drawHeading(out, s, f, peaks.size(), loci);
  drawLegend(out);
  drawGrid(out, f.ys, ticks);
  drawPeakBands(out, f, peaks);
  drawMarkers(out, f, chroms);
  drawPeakLimit(out, s.peakLimit, f.ys);
  drawLoci(out, f, loci);
  drawPeakNumbers(out, f, peaks);
  drawAxes(out, f.ys, ticks);
  drawChromLabels(out, f, chroms);
}

}  // namespace plot
