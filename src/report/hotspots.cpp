/*
 * Finds places where peaks of two or more inputs overlap, and writes them as a tab-separated
 * table. peakChromosomes numbers each distinct label and lets chromosomesOf map labels to
 * chromosomes, so that different spellings of one chromosome share a number. findHotspots sorts
 * peaks by that number and start, chains overlapping ranges, keeps chains that span at least two
 * inputs and orders them. hotspotsTable then turns each one into a row, looking up input names by
 * index.
 */
#include "report/hotspots.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <string_view>
#include <unordered_map>

#include "base/chromosome.h"
#include "base/text.h"

namespace {

// Two NaN maxima, or equal maxima, go to the lower input index.
bool stronger(const ReportPeak& a, const ReportPeak& b) {
  // NaN is never the strongest.
  if (std::isnan(b.max)) return !std::isnan(a.max) || a.input < b.input;
  if (std::isnan(a.max)) return false;
  if (a.max != b.max) return a.max > b.max;
  return a.input < b.input;
}

}  // namespace

PeakChromosomes peakChromosomes(const std::vector<ReportPeak>& peaks) {
  PeakChromosomes out;
  // The keys are views of the peaks' chrom strings, valid only while peaks lives.
  std::unordered_map<std::string_view, size_t> labelIndex;
  std::vector<size_t> labelOf(peaks.size());
  for (size_t i = 0; i < peaks.size(); ++i) {
    const auto [at, added] = labelIndex.emplace(peaks[i].chrom, out.labels.size());
    if (added) out.labels.push_back(peaks[i].chrom);
    labelOf[i] = at->second;
  }
  out.named = chromosomesOf(out.labels.size(), [&](size_t i) { return out.labels[i]; });
  out.of.resize(peaks.size());
  for (size_t i = 0; i < peaks.size(); ++i) out.of[i] = out.named.of[labelOf[i]];
  return out;
}

std::vector<Hotspot> findHotspots(const std::vector<ReportPeak>& peaks) {
  // The chains are per chromosome, whatever label the files give it.
  const PeakChromosomes chroms = peakChromosomes(peaks);
  const std::vector<size_t>& chromOf = chroms.of;
  // rank inverts named.order: it gives each chromosome's position in genome order, used only to
  // sort the final list.
  std::vector<size_t> rank(chroms.named.order.size());
  for (size_t k = 0; k < rank.size(); ++k) rank[chroms.named.order[k]] = k;

  std::vector<size_t> byPlace(peaks.size());
  std::iota(byPlace.begin(), byPlace.end(), size_t{0});
  // A stable sort, so peaks at the same chromosome and start keep their list order.
  std::stable_sort(byPlace.begin(), byPlace.end(), [&](size_t a, size_t b) {
    if (chromOf[a] != chromOf[b]) return chromOf[a] < chromOf[b];
    return peaks[a].start < peaks[b].start;
  });

  std::vector<Hotspot> found;
  std::vector<size_t> ranks;
  for (size_t i = 0; i < byPlace.size();) {
    const ReportPeak& first = peaks[byPlace[i]];
    int64_t end = first.end;
    size_t j = i + 1;
    // A peak joins while its start is at most the chain's running end. Because ends are inclusive,
    // sharing a single base pair is enough. Example: [100,200], [200,300] and [350,400] give one
    // chain 100 to 300, and then a new one starts at 350.
    while (j < byPlace.size() && chromOf[byPlace[j]] == chromOf[byPlace[i]] &&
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
    // Distinct inputs only, so many peaks of one input count once. A chain with a single input is
    // dropped, but i still moves past it.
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
      // ranks runs parallel to found, holding each hotspot's chromosome position for the sort
      // below.
      ranks.push_back(rank[chromOf[byPlace[i]]]);
    }
    i = j;
  }
  std::vector<size_t> sorted(found.size());
  std::iota(sorted.begin(), sorted.end(), size_t{0});
  // More inputs first, then genome order of the chromosome, then start; full ties keep chain
  // order.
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
      // at throws std::out_of_range when an input index has no name. Names are joined with ';'.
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
