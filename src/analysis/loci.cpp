#include "analysis/loci.h"

#include <algorithm>

void LociFinder::add(const ChromBatch& batch, const std::vector<PeakRow>& rows, int64_t firstRow) {
  auto [at, added] = index_.emplace(batch.label, chroms_.size());
  if (added) chroms_.push_back(Chrom{batch.label, {}, {}});
  Chrom& c = chroms_[at->second];
  for (size_t i = 0; i < batch.size(); ++i, ++seen_) {
    if (!(batch.Svec[i] > minStrength_)) continue;
    c.markers.push_back(Marker{batch.Lvec[i], batch.Svec[i], seen_, std::string(batch.ptext.at(i)),
                               batch.ids.size() ? std::string(batch.ids.at(i)) : std::string()});
  }
  for (size_t k = 0; k < rows.size(); ++k)
    c.peaks.push_back(Peak{std::min(rows[k].from, rows[k].to), std::max(rows[k].from, rows[k].to),
                           firstRow + static_cast<int64_t>(k), rows[k].max});
}

std::vector<Locus> LociFinder::loci() const {
  std::vector<Locus> out;
  for (const Chrom& c : chroms_) {
    std::vector<const Marker*> m;
    for (const Marker& x : c.markers) m.push_back(&x);
    // By position; equal positions in file order.
    std::stable_sort(m.begin(), m.end(),
                     [](const Marker* a, const Marker* b) { return a->pos < b->pos; });
    for (size_t i = 0; i < m.size();) {
      Locus l;
      l.chrom = c.label;
      l.start = m[i]->pos;
      const Marker* lead = m[i];
      size_t j = i;
      for (; j < m.size(); ++j) {
        if (j > i && int64_t{m[j]->pos} - int64_t{m[j - 1]->pos} >= window_) break;
        const Marker* x = m[j];
        if (x->strength > lead->strength ||
            (x->strength == lead->strength && x->order < lead->order))
          lead = x;
      }
      l.end = m[j - 1]->pos;
      l.markers = static_cast<int64_t>(j - i);
      l.leadPos = lead->pos;
      l.leadStrength = lead->strength;
      l.leadP = lead->ptext;
      l.leadId = lead->id;
      for (const Peak& p : c.peaks) {
        if (p.hi < l.start || p.lo > l.end) continue;
        l.peaks.push_back(p.row);
        if (l.peaks.size() == 1 || p.max > l.maxPeak) l.maxPeak = p.max;
      }
      std::sort(l.peaks.begin(), l.peaks.end());
      out.push_back(std::move(l));
      i = j;
    }
  }
  return out;
}
