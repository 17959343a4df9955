#include "plot/panels.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <numeric>

#include "base/numtext.h"
#include "plot/layout.h"
#include "plot/page.h"
#include "plot/svg_text.h"

namespace plot {
namespace {

// Panel geometry, in the panel's own coordinates.
constexpr double kPanelPlotLeft = 42;
constexpr double kPanelPlotTop = 26;
constexpr double kPanelPlotBottom = kPanelH - 34;
// The grid of panels below the section's heading and legend.
constexpr double kGridOffset = 62;
// The gene track under a panel's axis: rows of a name over a line, then a note.
constexpr double kTrackTop = kPanelH - 8;
constexpr double kGeneRowH = 18;
constexpr double kGeneFont = 8;
constexpr double kTrackH = kGeneRows * kGeneRowH + 18;
constexpr double kGeneGap = 4;  // between genes of a row
constexpr const char* kGeneColour = "#2c6e49";
// Panels side by side across the page.
constexpr double kPanelW = (kWidth - 2 * kPanelMargin) / kPanelCols;

// A panel's plot area and scales.
struct PanelFrame {
  double pl, pr, pt, pb;  // left, right, top, bottom
  PanelXMap xm;
  double ylo, yhi, ystep;
  StepParts yp;
  double X(double pos) const { return xm.x(pos); }
  double Y(double v) const { return pb - (v - ylo) / (yhi - ylo) * (pb - pt); }
};

// x over the peak and its margin; y is left to makePanelFrame.
PanelFrame makePanelX(const PlotPanel& p, double panelW) {
  PanelFrame f{kPanelPlotLeft, panelW - 12, kPanelPlotTop, kPanelPlotBottom, {}, 0, 0, 0, {}};
  f.xm = makePanelXMap(p.pos, p.from, p.to, f.pl, f.pr);
  return f;
}

// x over the peak and its margin, y over everything drawn.
PanelFrame makePanelFrame(const PlotPanel& p, size_t n, double panelW) {
  PanelFrame f = makePanelX(p, panelW);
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
  if (!(ylo <= yhi)) {
    ylo = 0;
    yhi = 1;
  }
  StepParts& yp = f.yp;
  if (!niceStepParts(ylo, yhi, 4, yp)) niceStepParts(ylo - 0.5, yhi + 0.5, 4, yp);
  const double ystep = yp.value();
  if (ystep > 0 && std::isfinite(ystep)) {
    ylo = yp.times(std::floor(ylo / ystep + 1e-9));
    yhi = yp.times(std::ceil(yhi / ystep - 1e-9));
  }
  if (!(yhi > ylo)) {
    ylo -= 0.5;
    yhi += 0.5;
  }
  f.ylo = ylo;
  f.yhi = yhi;
  f.ystep = ystep;
  return f;
}

// The panel's heading, and its tooltip with everything known about the peak.
void drawPanelHeading(std::string& out, const PlotPanel& p, double panelW) {
  std::string tip = "peak ";
  appendInt(tip, p.row);
  tip += kMiddot;
  tip += rangeText(p.chrom, p.from, p.to);
  tip += kMiddot;
  tip += "max ";
  tip += value4(p.max);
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
}

// A frame per piece of the x axis (the gaps between them mark the breaks),
// then the peak's range.
void drawPanelFrames(std::string& out, const PlotPanel& p, const PanelFrame& f) {
  const PanelXMap& xm = f.xm;
  for (size_t k = 0; k < xm.pieces.size(); ++k) {
    const PanelXMap::Piece& q = xm.pieces[k];
    std::string stripTip;
    if (k != xm.core) {
      stripTip = "margin markers, axis compressed: ";
      appendInt(stripTip, static_cast<int64_t>(std::ceil(q.pos0)));
      stripTip += '-';
      appendInt(stripTip, static_cast<int64_t>(std::floor(q.pos1)));
    }
    rect(out, q.px0, f.pt, q.px1 - q.px0, f.pb - f.pt,
         std::string(k == xm.core ? "" : "class=\"panel-strip\" ") +
             "fill=\"#fff\" stroke=\"#bbb\" stroke-width=\"1\"",
         stripTip);
  }
  const PanelXMap::Piece& core = xm.pieces[xm.core];
  double x0 = f.X(std::max<double>(std::min(p.from, p.to), core.pos0));
  double x1 = f.X(std::min<double>(std::max(p.from, p.to), core.pos1));
  if (x1 - x0 < 2) {
    const double mid = (x0 + x1) / 2;
    x0 = mid - 1;
    x1 = mid + 1;
  }
  rect(out, x0, f.pt + 0.5, x1 - x0, f.pb - f.pt - 1,
       std::string("class=\"panel-range\" fill=\"") + kBand + "\" fill-opacity=\"0.25\"");
}

void drawPanelTicks(std::string& out, const PanelFrame& f) {
  out += "<g fill=\"#444\" font-size=\"9\">\n";
  const std::vector<double> yticks = f.ystep > 0 && std::isfinite(f.ystep)
                                         ? ticksOf(f.ylo, f.yhi, f.yp)
                                         : std::vector<double>{f.ylo, f.yhi};
  for (double t : yticks) {
    line(out, f.pl - 3, f.Y(t), f.pl, f.Y(t), "stroke=\"#888\"");
    text(out, f.pl - 5, f.Y(t) + 3, formatTick(t, f.ystep), "text-anchor=\"end\"");
  }
  const PanelXMap::Piece& core = f.xm.pieces[f.xm.core];
  const double xstep = niceStep(core.pos0, core.pos1, 3);
  for (double t : niceTicks(core.pos0, core.pos1, 3)) {
    line(out, f.X(t), f.pb, f.X(t), f.pb + 3, "stroke=\"#888\"");
    text(out, f.X(t), f.pb + 13, formatTick(t / 1e6, xstep / 1e6), "text-anchor=\"middle\"");
  }
  out += "</g>\n";
}

// The background level, the smoothed profile (broken where it is not a
// number) and the markers as read.
void drawPanelSeries(std::string& out, const PlotPanel& p, size_t n, const PanelFrame& f) {
  if (std::isfinite(p.background))
    line(out, f.pl, f.Y(p.background), f.pr, f.Y(p.background),
         std::string("class=\"panel-background\" stroke=\"") + kBackgroundColour +
             "\" stroke-width=\"1.2\" stroke-dasharray=\"5 3\"");
  std::string d;
  bool pen = false;
  for (size_t i = 0; i < n; ++i) {
    if (!std::isfinite(p.smooth[i])) {
      pen = false;
      continue;
    }
    d.push_back(pen ? 'L' : 'M');
    num(d, f.X(p.pos[i]));
    d.push_back(' ');
    num(d, f.Y(p.smooth[i]));
    pen = true;
  }
  if (!d.empty()) {
    out += "<path class=\"panel-smooth\" fill=\"none\" stroke=\"";
    out += kSmoothColour;
    out += "\" stroke-width=\"1.6\" stroke-linejoin=\"round\" d=\"";
    out += d;
    out += "\"/>\n";
  }
  std::vector<Pixel> px;
  for (size_t i = 0; i < n; ++i)
    if (std::isfinite(p.raw[i])) px.push_back(toPixel(f.X(p.pos[i]), f.Y(p.raw[i])));
  mergePixels(px);
  dotPath(out, px, kPointColour[0], 4, "panel-points");
}

// Steepest slope: a short segment through its point, as steep on screen as
// the slope is in the panel's scales.
void drawPanelSlope(std::string& out, const PlotPanel& p, const PanelFrame& f) {
  const double cx = f.X(p.slopePos), cy = f.Y(p.slopeValue);
  const PanelXMap::Piece& sp = f.xm.pieceAt(p.slopePos);
  if (!(p.hasSlope && std::isfinite(p.slope) && std::isfinite(p.slopeValue) &&
        p.slopePos >= sp.pos0 && p.slopePos <= sp.pos1))
    return;
  const double kx = (sp.px1 - sp.px0) / (sp.pos1 - sp.pos0), ky = (f.pb - f.pt) / (f.yhi - f.ylo);
  double dx = kx, dy = -p.slope * ky;  // pixels per bp along the line
  const double len = std::hypot(dx, dy);
  if (!(len > 0 && std::isfinite(len))) return;
  dx /= len;
  dy /= len;
  double half = 18;
  // Keep the segment inside its frame.
  if (dx > 1e-12) half = std::min({half, (cx - sp.px0) / dx, (sp.px1 - cx) / dx});
  if (std::fabs(dy) > 1e-12)
    half = std::min({half, (cy - f.pt) / std::fabs(dy), (f.pb - cy) / std::fabs(dy)});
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

// The name of a gene with its strand as an arrow on the side it is read towards.
std::string geneLabel(std::string_view name, char strand) {
  if (strand == '+') return std::string(name) + " \u2192";
  if (strand == '-') return "\u2190 " + std::string(name);
  return std::string(name);
}

// Where a gene goes on its panel's track: its line from x0 to x1 and its name
// from tx, w wide, all in pixels.
struct GeneSpan {
  double x0, x1, tx, w;
  double left() const { return std::min(x0, tx); }
  double right() const { return std::max(x1, tx + w); }
};

// The gene's line over its part of the window (at least a pixel long), and
// its name centred over the line, kept within the frame.
GeneSpan geneSpan(const PanelFrame& f, int64_t start, int64_t end, std::string_view label) {
  const PanelXMap& xm = f.xm;
  const double lo = xm.pieces.front().pos0, hi = xm.pieces.back().pos1;
  double x0 = f.X(std::max<double>(static_cast<double>(start), lo));
  double x1 = f.X(std::min<double>(static_cast<double>(end), hi));
  if (x1 - x0 < 1) {
    const double mid = (x0 + x1) / 2;
    x0 = mid - 0.5;
    x1 = mid + 0.5;
  }
  const double w = textWidth(label, kGeneFont);
  const double t = std::clamp((x0 + x1) / 2 - w / 2, f.pl, std::max(f.pl, f.pr - w));
  return GeneSpan{x0, x1, t, w};
}

// The genes drawn, each as a line with its name over it on its row, and a
// note for the genes of the window without room.
void drawGeneTrack(std::string& out, const PlotPanel& p, const PanelFrame& f) {
  out += "<g class=\"gene-track\">";
  text(out, 4, kTrackTop + 12, "genes", "fill=\"#444\"", 9);
  for (const TrackGene& g : p.genes) {
    const std::string label = geneLabel(g.name, g.strand);
    const GeneSpan span = geneSpan(f, g.start, g.end, label);
    const double y = kTrackTop + kGeneRowH * g.row;
    out += "<g class=\"gene\">";
    std::string tip = g.name;
    tip += kMiddot;
    tip += p.geneChrom + ":";
    appendInt(tip, g.start);
    tip += '-';
    appendInt(tip, g.end);
    tip += kMiddot;
    tip += "strand ";
    tip += g.strand;
    if (!g.type.empty()) {
      tip += kMiddot;
      tip += g.type;
    }
    title(out, tip);
    line(out, span.x0, y + 12, span.x1, y + 12,
         std::string("class=\"gene-line\" stroke=\"") + kGeneColour + "\" stroke-width=\"3\"");
    text(out, span.tx, y + 8, label,
         std::string("class=\"gene-name\" fill=\"") + kGeneColour + "\"", kGeneFont);
    out += "</g>\n";
  }
  const size_t hidden = p.windowGenes - std::min(p.windowGenes, p.genes.size());
  std::string note;
  if (p.windowGenes == 0) {
    note = "no gene in this window";
  } else if (hidden > 0) {
    appendInt(note, static_cast<int64_t>(hidden));
    note += hidden == 1 ? " more gene not shown" : " more genes not shown";
  }
  // Without any gene the note takes the first row.
  const double noteY = p.windowGenes == 0 ? kTrackTop + 12 : kTrackTop + kGeneRows * kGeneRowH + 8;
  if (!note.empty())
    text(out, f.pl, noteY, note, std::string("class=\"gene-note\" fill=\"") + kNoteColour + "\"",
         kGeneFont);
  out += "</g>\n";
}

void drawPanel(std::string& out, const PlotPanel& p, double ox, double oy, double panelW,
               bool geneTrack) {
  out += "<g class=\"panel\" transform=\"translate(";
  num(out, ox);
  out.push_back(' ');
  num(out, oy);
  out += ")\">";
  drawPanelHeading(out, p, panelW);
  const size_t n = std::min({p.pos.size(), p.raw.size(), p.smooth.size()});
  const PanelFrame f = makePanelFrame(p, n, panelW);
  drawPanelFrames(out, p, f);
  drawPanelTicks(out, f);
  drawPanelSeries(out, p, n, f);
  drawPanelSlope(out, p, f);
  if (geneTrack) drawGeneTrack(out, p, f);
  if (n == 0)
    text(out, (f.pl + f.pr) / 2, (f.pt + f.pb) / 2, "no markers",
         "text-anchor=\"middle\" fill=\"#888\"", 10);
  out += "</g>\n";
}

// What the section shows: all panels, the strongest of them, or none.
std::string panelNote(size_t shown, size_t all) {
  std::string note;
  if (shown == 0) {
    note = "Panels are switched off; ";
    appendInt(note, static_cast<int64_t>(all));
    note += " peaks are not shown.";
  } else if (shown < all) {
    note = "Showing the ";
    appendInt(note, static_cast<int64_t>(shown));
    note += " strongest of ";
    appendInt(note, static_cast<int64_t>(all));
    note += " peaks; ";
    appendInt(note, static_cast<int64_t>(all - shown));
    note += " weaker peaks are not shown.";
  } else {
    note = "Every reported peak, in table order, with two markers of margin on each side.";
  }
  return note;
}

void drawPanelLegend(std::string& out, double top) {
  Legend lg{out, kPanelMargin, top + 32};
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
}

}  // namespace

std::vector<size_t> choosePanels(const std::vector<PlotPanel>& panels, size_t maxPanels) {
  std::vector<size_t> chosen(panels.size());
  std::iota(chosen.begin(), chosen.end(), size_t{0});
  if (chosen.size() > maxPanels) {
    std::stable_sort(chosen.begin(), chosen.end(), [&](size_t a, size_t b) {
      const double ma = std::isnan(panels[a].max) ? -INFINITY : panels[a].max;
      const double mb = std::isnan(panels[b].max) ? -INFINITY : panels[b].max;
      return ma > mb;
    });
    chosen.resize(maxPanels);
  }
  std::stable_sort(chosen.begin(), chosen.end(),
                   [&](size_t a, size_t b) { return panels[a].row < panels[b].row; });
  return chosen;
}

size_t panelRoom(const std::vector<PlotPanel>& kept, double max, size_t maxPanels) {
  if (kept.size() < maxPanels) return kPanelFits;
  const auto strength = [](double m) { return std::isnan(m) ? -INFINITY : m; };
  // The weakest, the last of them on ties, is the first to go.
  size_t weakest = kPanelLost;
  for (size_t i = 0; i < kept.size(); ++i)
    if (weakest == kPanelLost || strength(kept[i].max) <= strength(kept[weakest].max)) weakest = i;
  if (weakest == kPanelLost || !(strength(max) > strength(kept[weakest].max))) return kPanelLost;
  return weakest;
}

TrackRows::TrackRows(int rows, double gap)
    : rightmost_(static_cast<size_t>(std::max(rows, 0)), -INFINITY), gap_(gap) {}

int TrackRows::place(double x0, double x1) {
  for (size_t r = 0; r < rightmost_.size(); ++r) {
    if (x0 >= rightmost_[r] + gap_) {
      rightmost_[r] = x1;
      return static_cast<int>(r);
    }
  }
  return -1;
}

double TrackRows::leastFree() const {
  double least = INFINITY;
  for (double r : rightmost_) least = std::min(least, r + gap_);
  return least;
}

std::vector<int> packRows(const std::vector<std::pair<double, double>>& extents, int rows,
                          double gap) {
  TrackRows track(rows, gap);
  std::vector<int> out;
  out.reserve(extents.size());
  for (const auto& [x0, x1] : extents) out.push_back(track.place(x0, x1));
  return out;
}

void packGeneTrack(PlotPanel& p, const PlotGenes& genes) {
  // The window: the peak's range and every marker of the panel.
  int64_t from = std::min(p.from, p.to), to = std::max(p.from, p.to);
  for (int32_t q : p.pos) {
    from = std::min<int64_t>(from, q);
    to = std::max<int64_t>(to, q);
  }
  p.genes.clear();
  p.geneChrom = genes.chrom();
  p.windowGenes = genes.count(from, to);
  if (p.windowGenes == 0) return;
  const PanelFrame f = makePanelX(p, kPanelW);
  const double lo = f.xm.pieces.front().pos0;
  // A gene's span starts no further right than its line, which starts at
  // lineX(its start): a gene whose line starts left of every row's room has
  // no row.
  const auto lineX = [&](int64_t start) {
    return f.X(std::max<double>(static_cast<double>(start), lo));
  };
  TrackRows rows(kGeneRows, kGeneGap);
  genes.visit(from, to, [&](const GeneView& g) -> int64_t {
    const std::string label = geneLabel(g.name, g.strand);
    const GeneSpan span = geneSpan(f, g.start, g.end, label);
    const int row = rows.place(span.left(), span.right());
    if (row >= 0)
      p.genes.push_back(
          TrackGene{std::string(g.name), g.start, g.end, g.strand, std::string(g.type), row});
    // The genes after this one start at g.start or later: pass over those
    // whose line starts left of any room.
    const double room = rows.leastFree();
    if (lineX(g.start) >= room) return g.start;
    if (!(lineX(to) >= room)) return PlotGenes::kNoMoreGenes;
    int64_t none = g.start, some = to;  // lineX(none) < room <= lineX(some)
    while (some - none > 1) {
      const int64_t mid = none + (some - none) / 2;
      (lineX(mid) >= room ? some : none) = mid;
    }
    return some;
  });
}

double panelsHeight(size_t chosen, bool geneTrack) {
  const size_t cols = static_cast<size_t>(kPanelCols);
  const double h = kPanelH + (geneTrack ? kTrackH : 0);
  return kGridOffset + static_cast<double>((chosen + cols - 1) / cols) * h + 10;
}

void drawPanels(std::string& out, const std::vector<PlotPanel>& panels,
                const std::vector<size_t>& chosen, double top, bool geneTrack, size_t dropped) {
  const size_t all = panels.size() + dropped;
  if (all == 0) return;
  const double panelW = kPanelW;
  const size_t cols = static_cast<size_t>(kPanelCols);
  line(out, kPanelMargin, top - 14, kWidth - kPanelMargin, top - 14, "stroke=\"#ccc\"");
  text(out, kPanelMargin, top + 8, "Peaks seen closely", "font-weight=\"bold\" fill=\"#222\"", 14);
  text(out, kPanelMargin + 150, top + 8, panelNote(chosen.size(), all),
       std::string("class=\"note") + (chosen.size() < all ? " panel-cap" : "") + "\" fill=\"" +
           kNoteColour + "\"",
       11);
  drawPanelLegend(out, top);
  for (size_t k = 0; k < chosen.size(); ++k) {
    const double ox = kPanelMargin + static_cast<double>(k % cols) * panelW;
    const double h = kPanelH + (geneTrack ? kTrackH : 0);
    const double oy = top + kGridOffset + static_cast<double>(k / cols) * h;
    drawPanel(out, panels[chosen[k]], ox, oy, panelW, geneTrack);
  }
}

}  // namespace plot
