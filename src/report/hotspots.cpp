#include "report/hotspots.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <numeric>

#include "base/genome_order.h"
#include "base/text.h"

namespace {

bool stronger(const ReportPeak& a, const ReportPeak& b) {
  // NaN is never the strongest.
  if (std::isnan(b.max)) return !std::isnan(a.max) || a.input < b.input;
  if (std::isnan(a.max)) return false;
  if (a.max != b.max) return a.max > b.max;
  return a.input < b.input;
}

}  // namespace

std::vector<Hotspot> findHotspots(const std::vector<ReportPeak>& peaks) {
  // Labels in order of first appearance, and their genome rank.
  std::vector<std::string> labels;
  std::map<std::string, size_t> labelIndex;
  for (const ReportPeak& p : peaks)
    if (labelIndex.emplace(p.chrom, labels.size()).second) labels.push_back(p.chrom);
  const std::vector<size_t> order = genomeOrder(labels);
  std::vector<size_t> rank(labels.size());
  for (size_t k = 0; k < order.size(); ++k) rank[order[k]] = k;

  std::vector<size_t> labelOf(peaks.size());
  for (size_t i = 0; i < peaks.size(); ++i) labelOf[i] = labelIndex[peaks[i].chrom];
  std::vector<size_t> byPlace(peaks.size());
  std::iota(byPlace.begin(), byPlace.end(), size_t{0});
  std::stable_sort(byPlace.begin(), byPlace.end(), [&](size_t a, size_t b) {
    if (labelOf[a] != labelOf[b]) return labelOf[a] < labelOf[b];
    return peaks[a].start < peaks[b].start;
  });

  std::vector<Hotspot> found;
  std::vector<size_t> ranks;
  for (size_t i = 0; i < byPlace.size();) {
    const ReportPeak& first = peaks[byPlace[i]];
    int64_t end = first.end;
    size_t j = i + 1;
    while (j < byPlace.size() && labelOf[byPlace[j]] == labelOf[byPlace[i]] &&
           peaks[byPlace[j]].start <= end) {
      end = std::max(end, peaks[byPlace[j]].end);
      ++j;
    }
    std::vector<size_t> inputs;
    const ReportPeak* best = nullptr;
    for (size_t k = i; k < j; ++k) {
      const ReportPeak& p = peaks[byPlace[k]];
      inputs.push_back(p.input);
      if (!best || stronger(p, *best)) best = &p;
    }
    std::sort(inputs.begin(), inputs.end());
    inputs.erase(std::unique(inputs.begin(), inputs.end()), inputs.end());
    if (inputs.size() >= 2) {
      Hotspot h;
      h.chrom = first.chrom;
      h.start = first.start;
      h.end = end;
      h.inputs = std::move(inputs);
      h.peaks = static_cast<int64_t>(j - i);
      h.strongestInput = best->input;
      h.strongestMax = best->maxText;
      found.push_back(std::move(h));
      ranks.push_back(rank[labelIndex[first.chrom]]);
    }
    i = j;
  }
  std::vector<size_t> sorted(found.size());
  std::iota(sorted.begin(), sorted.end(), size_t{0});
  std::stable_sort(sorted.begin(), sorted.end(), [&](size_t a, size_t b) {
    if (found[a].inputs.size() != found[b].inputs.size())
      return found[a].inputs.size() > found[b].inputs.size();
    if (ranks[a] != ranks[b]) return ranks[a] < ranks[b];
    return found[a].start < found[b].start;
  });
  std::vector<Hotspot> out;
  out.reserve(found.size());
  for (size_t k : sorted) out.push_back(std::move(found[k]));
  return out;
}

std::string hotspotsTable(const std::vector<Hotspot>& hotspots,
                          const std::vector<std::string>& inputNames) {
  std::string out =
      "chrom\tstart\tend\tinputs\tpeaks\tinput_names\tstrongest_input\tstrongest_max\n";
  // Names and labels as cells of the results table: no tab, line feed or
  // carriage return in them can split a row.
  for (const Hotspot& h : hotspots) {
    appendCell(out, h.chrom);
    out += "\t" + std::to_string(h.start) + "\t" + std::to_string(h.end) + "\t" +
           std::to_string(h.inputs.size()) + "\t" + std::to_string(h.peaks) + "\t";
    for (size_t k = 0; k < h.inputs.size(); ++k) {
      if (k) out += ';';
      appendCell(out, inputNames.at(h.inputs[k]));
    }
    out += '\t';
    appendCell(out, inputNames.at(h.strongestInput));
    out += '\t';
    appendCell(out, h.strongestMax);
    out += '\n';
  }
  return out;
}
