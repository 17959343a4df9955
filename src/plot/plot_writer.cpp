#include "plot/plot_writer.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "plot/manhattan.h"
#include "plot/panels.h"

namespace {

// Past this many points the markers are merged into cells far finer than any
// pixel (4096 positions by 1/64 of a strength unit), so that memory follows
// what can be seen, not the input's size.
constexpr size_t kCompactAt = size_t{4} << 20;
constexpr int kCellShift = 12;
constexpr float kStrengthCells = 64.0f;

}  // namespace

PlotWriter::PlotWriter(PlotSettings settings, LabelTable* labels)
    : settings_(std::move(settings)), shared_(labels), compactAt_(kCompactAt) {}

void PlotWriter::add(const ChromBatch& batch, const std::vector<PeakRow>& rows,
                     const std::vector<PeakDetail>& details, int64_t firstRow,
                     const PlotGenes* genes) {
  const uint32_t label = labels().add(batch.label);
  // The table's texts stay where they are: the records view them.
  while (chroms_.size() <= label)
    chroms_.push_back(PlotChromosome{labels().at(static_cast<uint32_t>(chroms_.size())), {}});
  PlotPoints& points = chroms_[label].points;
  points.reserve(points.size() + batch.size());
  for (size_t i = 0; i < batch.size(); ++i)
    points.push_back(PlotPoint{batch.Lvec[i], static_cast<float>(batch.Svec[i])});
  points_ += batch.size();
  if (points_ > compactAt_) {
    compact();
    compactAt_ = std::max(kCompactAt, 2 * points_);
  }

  for (size_t k = 0; k < rows.size(); ++k) {
    const PeakRow& r = rows[k];
    const int64_t row = firstRow + static_cast<int64_t>(k);
    peaks_.push_back(PlotPeak{row, batch.label, r.from, r.to, r.max, r.GQS,
                              genes ? genes->nearest(k) : std::string()});
    if (k >= details.size()) continue;
    // Only the strongest panels are drawn: one that cannot be among them is
    // not kept.
    const size_t room = plot::panelRoom(panels_, r.max, settings_.maxPanels);
    if (room != plot::kPanelFits) {
      ++droppedPanels_;
      if (room == plot::kPanelLost) continue;
      panels_.erase(panels_.begin() + static_cast<std::ptrdiff_t>(room));
    }
    const PeakDetail& d = details[k];
    PlotPanel p;
    p.row = row;
    p.chrom = batch.label;
    p.from = r.from;
    p.to = r.to;
    p.max = r.max;
    p.pos = d.pos;
    p.raw = d.raw;
    p.smooth = d.smooth;
    p.background = d.background;
    p.hasSlope = d.slopeAt >= 0;
    p.slopePos = p.hasSlope ? d.pos[static_cast<size_t>(d.slopeAt)] : 0;
    p.slopeValue = p.hasSlope ? d.raw[static_cast<size_t>(d.slopeAt)] : 0;
    p.slope = d.slope;
    if (genes) plot::packGeneTrack(p, *genes);
    panels_.push_back(std::move(p));
  }
}

void PlotWriter::addLocus(std::string_view chrom, int32_t start, int32_t end, bool hasPeak,
                          double leadStrength) {
  // Loci come from the batches the picture was given: their labels are known.
  const uint32_t label = labels().find(chrom);
  if (label >= chroms_.size()) return;
  if (blocks_.empty()) blocks_ = plot::plotBlocks(chroms_, plot::plotOrder(chroms_));
  const int64_t column = std::llround(plot::locusX(blocks_[label], start, end));
  const auto [at, added] = lociAt_.emplace(2 * column + (hasPeak ? 1 : 0), loci_.size());
  const PlotLocus l{chroms_[label].label, start, end, hasPeak, leadStrength};
  if (added) {
    loci_.push_back(l);
    return;
  }
  // The strongest stands for the others, the first on ties.
  PlotLocus& m = loci_[at->second];
  const size_t count = m.count + 1;
  if (leadStrength > m.leadStrength) m = l;
  m.count = count;
}

void PlotWriter::compact() {
  points_ = 0;
  for (PlotChromosome& c : chroms_) {
    PlotPoints& v = c.points;
    for (PlotPoint& p : v) {
      p.pos = static_cast<int32_t>((static_cast<uint32_t>(p.pos) >> kCellShift) << kCellShift);
      if (std::isfinite(p.strength))
        p.strength = std::round(p.strength * kStrengthCells) / kStrengthCells;
    }
    std::sort(v.begin(), v.end(), [](const PlotPoint& a, const PlotPoint& b) {
      return a.pos != b.pos ? a.pos < b.pos : a.strength < b.strength;
    });
    v.truncate(static_cast<size_t>(std::unique(v.begin(), v.end(),
                                               [](const PlotPoint& a, const PlotPoint& b) {
                                                 return a.pos == b.pos && a.strength == b.strength;
                                               }) -
                                   v.begin()));
    v.shrink_to_fit();
    points_ += v.size();
  }
}

std::string PlotWriter::svg() {
  // What placed the loci: its room is better spent on the drawing (assigned
  // from temporaries: "= {}" would keep the room).
  blocks_ = std::vector<ChromBlock>();
  lociAt_ = std::unordered_map<int64_t, size_t>();
  std::string out;
  appendPlotSvg(out, settings_, chroms_, peaks_, panels_, loci_, droppedPanels_);
  return out;
}
