/*
 * Lays out the genome-wide plot once, in the constructor, and then writes it as SVG text in draw.
 * The constructor fixes the left-to-right order, the blocks, the alternating colours and the
 * chromosome lookup, and then calls layOutScale, layOutMarkers and layOutWords in that order:
 * markers need the scale, and word placement needs the merged marker pixels. draw only reads that
 * state and appends elements back to front, so later ones cover earlier ones. The object keeps
 * references to the settings and the three input vectors, so these must outlive it.
 */
#include "plot/manhattan.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <unordered_map>
#include <utility>

#include "base/genome_order.h"
#include "base/numtext.h"
#include "plot/svg_text.h"

namespace plot {

// genomeOrder gets the count and a label for each index, and returns the indexes of chroms from
// left to right.
std::vector<size_t> plotOrder(const std::vector<PlotChromosome>& chroms) {
  return genomeOrder(chroms.size(), [&](size_t i) { return std::string_view(chroms[i].label); });
}

std::vector<ChromBlock> plotBlocks(const std::vector<PlotChromosome>& chroms,
                                   const std::vector<size_t>& order) {
  // The blocks fill the data area inset by 4 px at each side (x from 78, 1054 wide), 6 px apart
  // and at least 3 px wide; layoutChromosomes shrinks both when the blocks cannot fit.
  return layoutChromosomes(chroms, order, kLeft + 4, kRight - kLeft - 8, 6, 3);
}

double locusX(const ChromBlock& block, int32_t start, int32_t end) {
  // The midpoint is summed in 64 bits so that positions near the int32 limit cannot overflow;
  // integer division truncates, e.g. start 100, end 201 gives 150.
  return block.x(static_cast<int32_t>((static_cast<int64_t>(start) + end) / 2));
}

Manhattan::Manhattan(const PlotSettings& s, const std::vector<PlotChromosome>& chroms,
                     const std::vector<PlotPeak>& peaks, const std::vector<PlotLocus>& loci)
    : s_(s), chroms_(chroms), peaks_(peaks), loci_(loci) {
  order_ = plotOrder(chroms);
  // Blocks need the order, so it is computed first.
  blocks_ = plotBlocks(chroms, order_);
  colour_.resize(chroms.size());
  // Colour follows place, not index, so neighbouring blocks always differ: the first block gets 0,
  // the second 1, the third 0 again.
  for (size_t k = 0; k < order_.size(); ++k) colour_[order_[k]] = static_cast<int>(k % 2);
  // Only the chromosomes of peaks and loci are looked up: one pass finds them.
  for (const PlotPeak& p : peaks) chromOf_.emplace(p.chrom, chroms.size());
  // chroms.size() marks a label not found yet; emplace keeps the first entry, so repeated labels
  // add nothing.
  for (const PlotLocus& l : loci) chromOf_.emplace(l.chrom, chroms.size());
  // The scan is skipped when there is no peak and no locus; the sentinel test keeps the first
  // chromosome with a label when labels repeat.
  for (size_t i = 0; i < chroms.size() && !chromOf_.empty(); ++i) {
    const auto at = chromOf_.find(chroms[i].label);
    if (at != chromOf_.end() && at->second == chroms.size()) at->second = i;
  }
  layOutScale();
  layOutMarkers();
  layOutWords();
}

size_t Manhattan::chromOf(std::string_view chrom) const {
  const auto at = chromOf_.find(chrom);
  return at == chromOf_.end() ? chroms_.size() : at->second;
}

const ChromBlock* Manhattan::blockFor(std::string_view chrom) const {
  const size_t i = chromOf(chrom);
  return i == chroms_.size() ? nullptr : &blocks_[i];
}

// The axis reaches the strongest marker, peak and locus, and the peak limit.
void Manhattan::layOutScale() {
  // A NaN or infinite minimum strength falls back to 0 as the axis start.
  lo_ = std::isfinite(s_.minStrength) ? s_.minStrength : 0.0;
  // Starting at lo_ + 1 gives the axis at least one unit of range even when no value is larger.
  double largest = lo_ + 1;
  for (const auto& c : chroms_) {
    total_ += c.points.size();
    for (const PlotPoint& p : c.points) {
      if (std::isfinite(p.strength)) largest = std::max(largest, static_cast<double>(p.strength));
      // NaN fails this test, so NaN markers count in total_ but not in shown_; layOutMarkers keeps
      // exactly the same markers, so the count matches what is drawn.
      if (p.strength >= lo_) ++shown_;
    }
  }
  for (const auto& p : peaks_)
    if (std::isfinite(p.max)) largest = std::max(largest, p.max);
  for (const auto& l : loci_)
    if (std::isfinite(l.leadStrength)) largest = std::max(largest, l.leadStrength);
  if (std::isfinite(s_.peakLimit)) largest = std::max(largest, s_.peakLimit);
  // axisBreak returns NaN when no break is needed, which makes a plain scale.
  ys_ = makeYScale(lo_, largest, kDataTop, kDataBottom, 6, axisBreak(lo_, largest, s_.peakLimit));
  ticks_ = ys_.ticks();
}

// Markers, merged on the pixel grid per colour.
void Manhattan::layOutMarkers() {
  // Reserving every point of a colour is an upper bound, since weaker markers are skipped below.
  size_t inColour[2] = {0, 0};
  for (size_t i = 0; i < chroms_.size(); ++i) inColour[colour_[i]] += chroms_[i].points.size();
  px_[0].reserve(inColour[0]);
  px_[1].reserve(inColour[1]);
  for (const size_t i : order_) {
    for (const PlotPoint& p : chroms_[i].points) {
      if (!(p.strength >= lo_)) continue;  // also drops NaN
      px_[colour_[i]].push_back(toPixel(blocks_[i].x(p.pos), ys_.y(p.strength)));
    }
  }
  // Sorting and dropping repeats leaves one dot per pixel and colour, which keeps the output size
  // bounded by the pixel grid; the count returned is not needed.
  for (std::vector<Pixel>& px : px_) mergePixels(px);
}

namespace {

// "chrX: 76-79, 81" for rows ascending.
std::string rowRanges(std::string_view chrom, const std::vector<int64_t>& rows) {
  // Rows {76, 77, 78, 79, 81} give "chrX: 76-79, 81"; an empty list gives just "chrX:".
  std::string s(chrom);
  s += ":";
  for (size_t i = 0; i < rows.size();) {
    // j runs to the end of a run of consecutive rows; a repeated row breaks the run, so {3, 3}
    // gives "3, 3".
    size_t j = i;
    while (j + 1 < rows.size() && rows[j + 1] == rows[j] + 1) ++j;
    s += i == 0 ? " " : ", ";
    appendInt(s, rows[i]);
    if (j > i) {
      s += '-';
      appendInt(s, rows[j]);
    }
    i = j + 1;
  }
  return s;
}

}  // namespace

// Chromosome labels and peak numbers; the peaks whose number found no room
// are listed under the plot, by chromosome.
void Manhattan::layOutWords() {
  std::vector<double> centres;
  centres.reserve(order_.size());
  // Centres are listed by place, and the label callback maps place k back to its chromosome.
  for (const size_t i : order_) centres.push_back(blocks_[i].x0 + blocks_[i].width / 2);
  labels_ = placeChromLabels([&](size_t k) { return chroms_[order_[k]].label; }, centres,
                             kDataBottom, kLeft, kWidth - 3);
  // The text under the axis moves down by as much as the label band is taller than 20 px.
  shift_ = labels_.band - 20;

  // The skyline records the merged marker pixels across the plot, so that numbers and gene names
  // can be kept off them.
  Skyline sky(kLeft, kRight);
  for (const auto& px : px_)
    for (const Pixel& p : px) sky.add(p.x, p.y);
  std::vector<PeakMark> marks(peaks_.size());
  for (size_t i = 0; i < peaks_.size(); ++i) {
    const PlotPeak& p = peaks_[i];
    const ChromBlock* b = blockFor(p.chrom);
    marks[i].text = std::to_string(p.row);
    // Peaks whose chromosome has no block get a NaN strength.
    marks[i].strength = b ? p.max : NAN;
    if (b) {
      // The number is aimed at the middle of the peak's range on its block.
      marks[i].x = (b->x(p.from) + b->x(p.to)) / 2;
      // The number may stray up to 2 px past either side of its block.
      marks[i].minX = b->x0 - 2;
      marks[i].maxX = b->x0 + b->width + 2;
    }
    // A NaN maximum puts the peak's top at the axis start.
    marks[i].topY = ys_.y(std::isnan(p.max) ? ys_.lo : p.max);
    if (!b) marks[i].topY = -1e9;  // nowhere to go: left unplaced
  }
  numbers_ = placePeakNumbers(marks, sky, kLociY - 1, kLeft, kRight);
  // Gene names are placed beside the numbers, so they must wait for numbers_.
  if (s_.genes) layOutGeneNames(sky);

  // The unnumbered peaks as (place of their block left to right, row).
  std::vector<std::pair<size_t, int64_t>> unplaced;
  std::vector<size_t> place;
  for (size_t i = 0; i < peaks_.size(); ++i) {
    const size_t c = chromOf(peaks_[i].chrom);
    if (c == chroms_.size() || numbers_[i].placed) continue;
    // The place table is built only when some peak lacks its number; place[c] is chromosome c's
    // position from the left.
    if (place.empty()) {
      place.resize(chroms_.size());
      for (size_t k = 0; k < order_.size(); ++k) place[order_[k]] = k;
    }
    unplaced.emplace_back(place[c], peaks_[i].row);
  }
  // Sorting by (place, row) groups each chromosome's rows in ascending order, as rowRanges
  // expects.
  std::sort(unplaced.begin(), unplaced.end());
  std::string line;
  std::vector<int64_t> rows;
  for (size_t j = 0; j < unplaced.size();) {
    rows.clear();
    const size_t at = unplaced[j].first;
    for (; j < unplaced.size() && unplaced[j].first == at; ++j) rows.push_back(unplaced[j].second);
    const std::string item = rowRanges(chroms_[order_[at]].label, rows);
    // The first item follows a leading sentence; later items are joined with "; " while the line
    // fits the plot width at 10.5 px, otherwise they start a new line, so an item wider than the
    // plot still gets a line of its own.
    if (line.empty()) {
      line = "Peaks too close together to be numbered over their markers: " + item;
    } else if (textWidth(line + "; " + item, 10.5) > kRight - kLeft) {
      peakList_.push_back(line);
      line = item;
    } else {
      line += "; " + item;
    }
  }
  if (!line.empty()) peakList_.push_back(line);
  // drawHeading puts the note at below(52) and list line k at below(52 + 14(k + 1)); with two list
  // lines the last sits at below(80), and the bottom is below(92).
  bottom_ = below(64 + 14 * static_cast<double>(peakList_.size()));
}

namespace {

constexpr double kGeneNameSize = 9;

Box geneNameBox(std::string_view name, double x, double y) {
  // The box spans the text's width, from 8 px above the baseline to 1 px below it.
  return {x, x + textWidth(name, kGeneNameSize), y - 8, y + 1};
}

}  // namespace

// The nearest gene's name right of each placed number, strongest peaks
// first; a name that would cover a number, another name or markers is left
// out.
void Manhattan::layOutGeneNames(const Skyline& sky) {
  // One entry per peak, all unplaced until a name finds room.
  geneNames_.assign(peaks_.size(), PeakNumber{});
  std::vector<Box> taken;
  // Every placed number's box starts as taken, so no name can cover a number.
  for (size_t i = 0; i < peaks_.size(); ++i)
    if (numbers_[i].placed)
      taken.push_back(numberBox(std::to_string(peaks_[i].row), numbers_[i].x, numbers_[i].y));
  std::vector<size_t> order;
  for (size_t i = 0; i < peaks_.size(); ++i)
    if (numbers_[i].placed && !peaks_[i].gene.empty()) order.push_back(i);
  // Strongest first, with NaN treated as minus infinity so it goes last; stable sorting keeps the
  // input order on ties.
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
    const double ma = std::isnan(peaks_[a].max) ? -INFINITY : peaks_[a].max;
    const double mb = std::isnan(peaks_[b].max) ? -INFINITY : peaks_[b].max;
    return ma > mb;
  });
  for (const size_t i : order) {
    const PeakNumber& at = numbers_[i];
    // The name starts 1 px right of its number and shares its baseline.
    const double x = numberBox(std::to_string(peaks_[i].row), at.x, at.y).x1 + 1;
    const Box box = geneNameBox(peaks_[i].gene, x, at.y);
    // A name is dropped when it would run past the right edge or when the skyline over its span
    // reaches its box.
    if (box.x1 > kRight || sky.top(box.x0, box.x1) <= box.y1) continue;
    if (std::any_of(taken.begin(), taken.end(), [&](const Box& b) { return b.overlaps(box); }))
      continue;
    taken.push_back(box);
    geneNames_[i] = PeakNumber{true, x, at.y};
  }
}

// Each step draws over the ones before it: grid, bands, markers, peak limit, loci, numbers, gene
// names, axes, labels.
void Manhattan::draw(std::string& out) const {
  drawHeading(out);
  // Grid.
  out += "<g stroke=\"";
  out += kGridColour;
  out += "\" stroke-width=\"1\">\n";
  for (double t : ticks_)
    if (t > ys_.lo) line(out, kLeft, ys_.y(t), kRight, ys_.y(t), "");
  out += "</g>\n";
  drawPeakBands(out);
  drawMarkers(out);
  // The peak limit is drawn only when it falls inside the scale, since y clamps values outside it.
  if (std::isfinite(s_.peakLimit) && s_.peakLimit >= ys_.lo && s_.peakLimit <= ys_.hi) {
    const double y = ys_.y(s_.peakLimit);
    line(out, kLeft, y, kRight, y,
         "class=\"peak-limit\" stroke=\"#444\" stroke-width=\"1.2\" stroke-dasharray=\"6 4\"");
    text(out, kRight + 4, y - 2, "peak limit", "fill=\"#444\"", 9.5);
    text(out, kRight + 4, y + 9, value4(s_.peakLimit), "fill=\"#444\"", 9.5);
  }
  drawLoci(out);
  drawPeakNumbers(out);
  drawPeakGenes(out);
  drawAxes(out);
  drawChromLabels(out);
}

namespace {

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

}  // namespace

// Title, counts, the notes under the plot on what is not drawn, the legend.
void Manhattan::drawHeading(std::string& out) const {
  std::string heading = s_.title.empty() ? std::string("Association peaks") : s_.title;
  if (!s_.lambdaText.empty()) {
    heading += kMiddot;
    heading += "\xCE\xBBGC = ";  // lambda
    heading += s_.lambdaText;
  }
  text(out, kLeft, kTitleY, heading, "font-weight=\"bold\" fill=\"#222\"", 16, kRight - kLeft);
  size_t noPeak = 0, loci = 0;
  for (const auto& l : loci_) {
    loci += l.count;
    noPeak += l.hasPeak ? 0 : l.count;
  }
  std::string sub;
  appendInt(sub, static_cast<int64_t>(shown_));
  sub += " markers";
  sub += kMiddot;
  appendInt(sub, static_cast<int64_t>(peaks_.size()));
  sub += peaks_.size() == 1 ? " peak" : " peaks";
  sub += kMiddot;
  appendInt(sub, static_cast<int64_t>(loci));
  sub += " genome-wide significant ";
  sub += loci == 1 ? "locus" : "loci";
  if (loci != 0) {
    sub += ", ";
    appendInt(sub, static_cast<int64_t>(noPeak));
    sub += " without a peak";
  }
  text(out, kLeft, kSubY, sub, "fill=\"#333\"", 12);
  // With lo_ = 2, the note gives the p threshold as 10^-2.
  std::string note = "Markers weaker than -log10 p = " + value4(lo_) + " (p > " +
                     value4(std::pow(10.0, -lo_)) + ") are not drawn; the axis starts there.";
  if (ys_.broken()) note += " Above " + value4(ys_.brk) + " the axis is compressed.";
  // Markers left out are the weaker ones and those whose strength is NaN.
  if (total_ > shown_) {
    note += " ";
    appendInt(note, static_cast<int64_t>(total_ - shown_));
    note += " weaker markers left out.";
  }
  text(out, kLeft, below(52), note, "class=\"note\" fill=\"#666\"", 10.5);
  for (size_t k = 0; k < peakList_.size(); ++k)
    text(out, kLeft, below(52 + 14 * static_cast<double>(k + 1)), peakList_[k],
         std::string("class=\"peak-list\" fill=\"") + kLabelColour + "\"", 10.5);
  drawLegend(out);
}

// Peak ranges, behind the markers.
void Manhattan::drawPeakBands(std::string& out) const {
  out += "<g fill=\"";
  out += kBand;
  out += "\" fill-opacity=\"0.28\">\n";
  for (const auto& p : peaks_) {
    const ChromBlock* b = blockFor(p.chrom);
    if (!b) continue;
    double x0 = b->x(p.from), x1 = b->x(p.to);
    // The swap keeps the rectangle's width positive when from lies right of to.
    if (x1 < x0) std::swap(x0, x1);
    // Ranges under 2 px are widened to 2 px around their middle so that narrow peaks stay visible.
    if (x1 - x0 < 2) {
      const double mid = (x0 + x1) / 2;
      x0 = mid - 1;
      x1 = mid + 1;
    }
    rect(out, x0, kDataTop, x1 - x0, kDataBottom - kDataTop, "class=\"peak-band\"", peakTip(p));
  }
  out += "</g>\n";
}

void Manhattan::drawMarkers(std::string& out) const {
  for (int c = 0; c < 2; ++c) dotPath(out, px_[c], kPointColour[c], 3.2, "points");
}

// Significant loci: the ones without a peak stand out, with a dotted drop
// line to their lead marker, and are drawn over the others. Loci of a kind
// falling in the same pixel column share one mark, that of the strongest
// (the first on ties), so that the picture stays small whatever the input.
void Manhattan::drawLoci(std::string& out) const {
  struct Mark {
    double x;
    size_t locus, count;
  };
  std::vector<Mark> marks;
  std::unordered_map<int64_t, size_t> column;
  // Pass 0 draws loci with a peak and pass 1 those without, so the standout marks land on top;
  // columns are merged within a kind only.
  for (int pass = 0; pass < 2; ++pass) {
    marks.clear();
    column.clear();
    for (size_t i = 0; i < loci_.size(); ++i) {
      const PlotLocus& l = loci_[i];
      if (l.hasPeak != (pass == 0)) continue;
      const ChromBlock* b = blockFor(l.chrom);
      if (!b) continue;
      const double x = locusX(*b, l.start, l.end);
      // The column key is the rounded x, so x = 299.6 and x = 300.4 share column 300; emplace
      // returns the existing mark when the column is taken.
      const auto [at, added] = column.emplace(std::llround(x), marks.size());
      if (added) {
        marks.push_back(Mark{x, i, l.count});
        continue;
      }
      Mark& m = marks[at->second];
      m.count += l.count;
      // The strict test keeps the first locus on ties; a NaN lead never replaces a mark, and a
      // mark holding a NaN lead is never replaced.
      if (l.leadStrength > loci_[m.locus].leadStrength) {
        m.x = x;
        m.locus = i;
      }
    }
    for (const Mark& m : marks) {
      const PlotLocus& l = loci_[m.locus];
      std::string tip;
      // A merged mark's tooltip gives the count and describes the strongest locus.
      if (m.count > 1) {
        appendInt(tip, static_cast<int64_t>(m.count));
        tip += l.hasPeak ? " significant loci with a peak" : " significant loci WITHOUT a peak";
        tip += kMiddot;
        tip += "strongest ";
      } else {
        tip = l.hasPeak ? "significant locus with a peak" : "significant locus WITHOUT a peak";
        tip += kMiddot;
      }
      tip += rangeText(l.chrom, l.start, l.end);
      tip += kMiddot;
      tip += "lead -log10 p ";
      tip += value4(l.leadStrength);
      if (l.hasPeak) {
        triangleMark(out, m.x, kLociY, 3.5, "#bbb", "locus-peak", tip);
      } else {
        // The drop line runs from just under the mark's tip down to the lead's height, and only
        // for a finite lead above the axis start.
        if (std::isfinite(l.leadStrength) && l.leadStrength > ys_.lo)
          line(out, m.x, kLociY + 1, m.x, ys_.y(l.leadStrength),
               std::string("stroke=\"") + kNoPeakColour +
                   "\" stroke-width=\"1\" stroke-dasharray=\"2 2\"");
        triangleMark(out, m.x, kLociY, 5, kNoPeakColour, "locus-nopeak", tip);
      }
    }
  }
}

// Each number over its peak, with a leader line down to the peak's top when
// it had to climb or move aside.
void Manhattan::drawPeakNumbers(std::string& out) const {
  out += "<g fill=\"";
  out += kLabelColour;
  out += "\" font-size=\"10\" font-weight=\"bold\" text-anchor=\"middle\">\n";
  for (size_t i = 0; i < peaks_.size(); ++i) {
    const PeakNumber& at = numbers_[i];
    if (!at.placed) continue;
    const PlotPeak& p = peaks_[i];
    const ChromBlock& b = *blockFor(p.chrom);
    const double px = (b.x(p.from) + b.x(p.to)) / 2;
    const double topY = ys_.y(std::isnan(p.max) ? ys_.lo : p.max);
    // A leader is drawn when the number sits more than 8 px above the peak's top or more than half
    // a pixel to the side.
    if (topY - at.y > 8 || std::fabs(at.x - px) > 0.5)
      line(out, at.x, at.y + 2, px, topY - 1,
           std::string("class=\"peak-leader\" stroke=\"") + kLabelColour +
               "\" stroke-width=\"0.6\"");
    out += "<text class=\"peak-label\"";
    attr(out, "x", at.x);
    attr(out, "y", at.y);
    out += '>';
    appendInt(out, p.row);
    title(out, peakTip(p));
    out += "</text>\n";
  }
  out += "</g>\n";
}

void Manhattan::drawPeakGenes(std::string& out) const {
  if (!s_.genes) return;
  out += "<g class=\"peak-genes\" fill=\"";
  out += kLabelColour;
  out += "\" font-size=\"9\" font-style=\"italic\">\n";
  for (size_t i = 0; i < peaks_.size(); ++i) {
    const PeakNumber& at = geneNames_[i];
    if (!at.placed) continue;
    out += "<text class=\"peak-gene\"";
    attr(out, "x", at.x);
    attr(out, "y", at.y);
    out += '>';
    appendXmlText(out, peaks_[i].gene);
    title(out, "peak " + std::to_string(peaks_[i].row) + ": nearest gene " + peaks_[i].gene);
    out += "</text>\n";
  }
  out += "</g>\n";
}

namespace {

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

}  // namespace

// Axes on top of everything, with the tick labels and the axis title.
void Manhattan::drawAxes(std::string& out) const {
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
  for (double t : ticks_) line(out, kLeft - 5, ys_.y(t), kLeft, ys_.y(t), "");
  out += "</g>\n";
  // The axis start is labelled too, unless a tick is close.
  out += "<g fill=\"#333\" font-size=\"11\" text-anchor=\"end\">\n";
  // The pixel distance from the axis start to the first tick; 1e9 when there are no ticks, so the
  // start label always fits.
  const double bottomLabelRoom = ticks_.empty() ? 1e9 : ys_.y(ys_.lo) - ys_.y(ticks_.front());
  // The start gets its own label only when it is not itself a tick and the first tick is more than
  // 12 px above it.
  if (ticks_.empty() || ticks_.front() > ys_.lo) {
    if (bottomLabelRoom > 12) text(out, kLeft - 8, ys_.y(ys_.lo) + 4, value4(ys_.lo));
  }
  // stepAt picks the step of the tick's segment, so ticks above a break get decimals for
  // stepAbove.
  for (double t : ticks_) text(out, kLeft - 8, ys_.y(t) + 4, formatTick(t, ys_.stepAt(t)));
  out += "</g>\n";
  if (ys_.broken()) drawBreakMark(out, ys_);
  out += "<text transform=\"translate(";
  num(out, 22);
  out += ' ';
  num(out, (kDataTop + kDataBottom) / 2);
  out += ") rotate(-90)\" text-anchor=\"middle\" font-size=\"13\" fill=\"#222\">-log10 p</text>\n";
}

// A label under every block, as placed; turned ones get a short leader from
// their block when moved aside.
void Manhattan::drawChromLabels(std::string& out) const {
  const bool turned = labels_.style == ChromLabels::Style::Rotated;
  out += "<g class=\"chrom-labels\" fill=\"#333\"";
  attr(out, "font-size", labels_.fontSize);
  out += turned ? " text-anchor=\"end\">\n" : " text-anchor=\"middle\">\n";
  for (const ChromLabels::Label& l : labels_.labels) {
    const std::string_view name = chroms_[order_[l.at]].label;
    if (!turned) {
      text(out, l.x, l.y, name, "class=\"chrom-label\"");
      continue;
    }
    // The leader aims 0.35 of the font size left of the anchor, and it is drawn only when that
    // point is more than 1 px away from the block's x.
    const double glyphX = l.x - 0.35 * labels_.fontSize;
    if (std::fabs(glyphX - l.blockX) > 1)
      line(out, l.blockX, kDataBottom + 1, glyphX, l.y - 1, "stroke=\"#999\" stroke-width=\"0.6\"");
    std::string turn = "class=\"chrom-label\" transform=\"rotate(-90 ";
    num(turn, l.x);
    turn += ' ';
    num(turn, l.y);
    turn += ")\"";
    text(out, l.x, l.y, name, turn);
  }
  out += "</g>\n";
  std::string xTitle = "chromosome (block width follows its span of positions)";
  // The thinned style leaves some blocks unnamed, which the axis title then says.
  if (labels_.style == ChromLabels::Style::Thinned)
    xTitle = "chromosome (block width follows its span of positions; too many blocks to name each)";
  text(out, (kLeft + kRight) / 2, below(34), xTitle, "text-anchor=\"middle\" fill=\"#222\"", 12);
}

}  // namespace plot
