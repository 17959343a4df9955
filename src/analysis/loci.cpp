#include "analysis/loci.h"

#include <algorithm>

namespace {

// Spans left behind are dropped once they outnumber the live ones.
constexpr size_t kCompactFrom = 4096;

}  // namespace

void LociFinder::add(const ChromBatch& batch, const std::vector<PeakRow>& rows, int64_t firstRow) {
  const size_t known = labels_.size();
  const uint32_t label = labels_.add(batch.label);
  if (labels_.size() > known) ranges_.emplace_back();
  for (size_t k = 0; k < rows.size(); ++k)
    peaks_.push_back(Peak{label, std::min(rows[k].from, rows[k].to),
                          std::max(rows[k].from, rows[k].to), firstRow + static_cast<int64_t>(k),
                          rows[k].max});
  const size_t firstOrder = seen_;
  seen_ += batch.size();
  mergeInto(ranges_[label], batch, firstOrder);
  if (dead_ > kCompactFrom && dead_ > spans_.size() / 2) compact();
}

// The label's loci and the batch's significant markers, both by position,
// are walked together (loci first on equal positions: they came earlier in
// the file) and joined while the next one starts less than the window after
// the furthest end so far, which is where the markers' own gaps would join
// them. The result goes after every other span.
void LociFinder::mergeInto(Range& range, const ChromBatch& batch, size_t firstOrder) {
  sig_.clear();
  for (size_t i = 0; i < batch.size(); ++i)
    if (batch.Svec[i] > minStrength_) sig_.push_back(static_cast<uint32_t>(i));
  if (sig_.empty()) return;
  std::stable_sort(sig_.begin(), sig_.end(),
                   [&](uint32_t a, uint32_t b) { return batch.Lvec[a] < batch.Lvec[b]; });

  const size_t first = spans_.size();
  bool open = false;
  Span cur{};
  // Where the current lead's texts are: an old span, or a marker of the batch.
  bool leadOld = false;
  size_t leadAt = 0;
  std::string text;
  const auto close = [&] {
    if (!leadOld) {
      text.assign(batch.ptext.at(leadAt));
      cur.pLength = static_cast<uint32_t>(text.size());
      if (batch.ids.size()) text.append(batch.ids.at(leadAt));
      cur.text = texts_.push(text);
    }
    spans_.push_back(cur);
  };
  // One item: a locus or a marker, as a span of its own.
  const auto take = [&](const Span& item, bool old, size_t at) {
    if (open && int64_t{item.start} - int64_t{cur.end} < window_) {
      cur.end = std::max(cur.end, item.end);
      cur.markers += item.markers;
      if (item.leadStrength > cur.leadStrength ||
          (item.leadStrength == cur.leadStrength && item.leadOrder < cur.leadOrder)) {
        cur.leadPos = item.leadPos;
        cur.leadStrength = item.leadStrength;
        cur.leadOrder = item.leadOrder;
        cur.pLength = item.pLength;
        cur.text = item.text;
        leadOld = old;
        leadAt = at;
      }
      return;
    }
    if (open) close();
    open = true;
    cur = item;
    leadOld = old;
    leadAt = at;
  };

  size_t o = range.first;
  const size_t oEnd = size_t{range.first} + range.count;
  size_t m = 0;
  while (o < oEnd || m < sig_.size()) {
    const bool fromOld = o < oEnd && (m == sig_.size() || spans_[o].start <= batch.Lvec[sig_[m]]);
    if (fromOld) {
      const Span item = spans_[o];
      take(item, true, o);
      ++o;
    } else {
      const uint32_t i = sig_[m++];
      take(
          Span{batch.Lvec[i], batch.Lvec[i], batch.Lvec[i], 0, 1, batch.Svec[i], firstOrder + i, 0},
          false, i);
    }
  }
  close();
  dead_ += range.count;
  range.first = static_cast<uint32_t>(first);
  range.count = static_cast<uint32_t>(spans_.size() - first);
}

void LociFinder::compact() {
  std::deque<Span> spans;
  TextStore texts;
  for (Range& r : ranges_) {
    const size_t first = spans.size();
    for (size_t k = r.first; k < size_t{r.first} + r.count; ++k) {
      spans.push_back(spans_[k]);
      spans.back().text = texts.push(texts_.at(spans_[k].text));
    }
    r.first = static_cast<uint32_t>(first);
  }
  spans_ = std::move(spans);
  texts_ = std::move(texts);
  dead_ = 0;
}

void LociFinder::forEach(const std::function<void(const Locus&)>& visit) const {
  // The peaks by label, in table order within each.
  std::vector<size_t> start(ranges_.size() + 1, 0);
  for (const Peak& p : peaks_) ++start[p.label + 1];
  for (size_t k = 1; k < start.size(); ++k) start[k] += start[k - 1];
  std::vector<uint32_t> byLabel(peaks_.size());
  {
    std::vector<size_t> next(start.begin(), start.end() - 1);
    for (size_t k = 0; k < peaks_.size(); ++k)
      byLabel[next[peaks_[k].label]++] = static_cast<uint32_t>(k);
  }
  Locus l;
  for (uint32_t label = 0; label < ranges_.size(); ++label) {
    const Range& r = ranges_[label];
    if (r.count == 0) continue;
    l.chrom.assign(labels_.at(label));
    for (size_t k = r.first; k < size_t{r.first} + r.count; ++k) {
      const Span& s = spans_[k];
      l.start = s.start;
      l.end = s.end;
      l.markers = s.markers;
      l.leadPos = s.leadPos;
      l.leadStrength = s.leadStrength;
      const std::string_view text = texts_.at(s.text);
      l.leadP.assign(text.substr(0, s.pLength));
      l.leadId.assign(text.substr(s.pLength));
      l.peaks.clear();
      l.maxPeak = 0;
      for (size_t j = start[label]; j < start[label + 1]; ++j) {
        const Peak& p = peaks_[byLabel[j]];
        if (p.hi < l.start || p.lo > l.end) continue;
        l.peaks.push_back(p.row);
        if (l.peaks.size() == 1 || p.max > l.maxPeak) l.maxPeak = p.max;
      }
      std::sort(l.peaks.begin(), l.peaks.end());
      visit(l);
    }
  }
}

std::vector<Locus> LociFinder::loci() const {
  std::vector<Locus> out;
  forEach([&](const Locus& l) { out.push_back(l); });
  return out;
}
