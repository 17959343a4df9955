#include "analysis/gene_index.h"

#include <algorithm>
#include <limits>
#include <tuple>
#include <unordered_set>

namespace {

std::string_view withoutChr(std::string_view label) {
  if (label.size() >= 3 && (label[0] == 'c' || label[0] == 'C') &&
      (label[1] == 'h' || label[1] == 'H') && (label[2] == 'r' || label[2] == 'R'))
    label.remove_prefix(3);
  return label;
}

// PLINK's numbers for the human sex chromosomes and mitochondria.
std::string_view aliased(std::string_view label) {
  if (label == "23") return "X";
  if (label == "24") return "Y";
  if (label == "25") return "XY";
  if (label == "26" || label == "M") return "MT";
  return label;
}

int64_t anchor(const Gene& g) { return g.strand == '-' ? g.end : g.start; }

int64_t absDiff(int64_t a, int64_t b) { return a > b ? a - b : b - a; }

// Whether a is the better of two genes equally near pos.
bool nearerTie(const Gene& a, const Gene& b, int64_t pos) {
  const int64_t da = absDiff(anchor(a), pos), db = absDiff(anchor(b), pos);
  if (da != db) return da < db;
  return std::tie(a.name, a.start, a.end) < std::tie(b.name, b.start, b.end);
}

}  // namespace

GeneIndex::GeneIndex(std::vector<Gene> genes) : genes_(std::move(genes)), size_(genes_.size()) {
  std::unordered_map<std::string, int> ids;
  std::vector<int> idOf(genes_.size());
  for (size_t i = 0; i < genes_.size(); ++i) {
    auto [it, added] = ids.emplace(genes_[i].chrom, static_cast<int>(chroms_.size()));
    if (added) {
      chroms_.emplace_back();
      chroms_.back().label = genes_[i].chrom;
    }
    idOf[i] = it->second;
  }
  // Sorted where they lie, through their indices (genes alike in every key
  // keep their file order): no second copy of the genes is made.
  std::vector<uint32_t> order(genes_.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = static_cast<uint32_t>(i);
  std::sort(order.begin(), order.end(), [&](uint32_t x, uint32_t y) {
    const Gene& a = genes_[x];
    const Gene& b = genes_[y];
    return std::tie(idOf[x], a.start, a.name, a.end, a.strand, x) <
           std::tie(idOf[y], b.start, b.name, b.end, b.strand, y);
  });
  // Gene i goes to where order names it, one cycle of the permutation at a time.
  std::vector<bool> placed(genes_.size(), false);
  for (size_t i = 0; i < order.size(); ++i) {
    if (placed[i]) continue;
    Gene first = std::move(genes_[i]);
    size_t to = i;
    for (;;) {
      placed[to] = true;
      const size_t from = order[to];
      if (from == i) break;
      genes_[to] = std::move(genes_[from]);
      to = from;
    }
    genes_[to] = std::move(first);
  }
  size_t begin = 0;
  for (int id = 0; id < chromosomes(); ++id) {
    Chrom& c = chroms_[id];
    exact_.emplace(c.label, id);
    unprefixed_.emplace(std::string(withoutChr(c.label)), id);
    aliased_.emplace(std::string(aliased(withoutChr(c.label))), id);
    size_t end = begin;
    while (end < genes_.size() && idOf[order[end]] == id) ++end;
    c.genes = std::span<const Gene>(genes_.data() + begin, end - begin);
    begin = end;

    const size_t n = c.genes.size();
    c.start.resize(n);
    c.ends.resize(n);
    for (size_t i = 0; i < n; ++i) {
      c.start[i] = c.genes[i].start;
      c.ends[i] = c.genes[i].end;
    }
    c.leaves = 1;
    while (c.leaves < n) c.leaves *= 2;
    c.maxEnd.assign(2 * c.leaves, std::numeric_limits<int64_t>::min());
    for (size_t i = 0; i < n; ++i) c.maxEnd[c.leaves + i] = c.ends[i];
    std::sort(c.ends.begin(), c.ends.end());
    for (size_t k = c.leaves - 1; k >= 1; --k)
      c.maxEnd[k] = std::max(c.maxEnd[2 * k], c.maxEnd[2 * k + 1]);
  }
}

int GeneIndex::chromosome(std::string_view label) const {
  const std::string key(label);
  if (auto it = exact_.find(key); it != exact_.end()) return it->second;
  const std::string bare(withoutChr(label));
  if (auto it = unprefixed_.find(bare); it != unprefixed_.end()) return it->second;
  if (auto it = aliased_.find(std::string(aliased(bare))); it != aliased_.end()) return it->second;
  return kNoChromosome;
}

// Walks down from the root into the subtrees that hold an end >= atLeast:
// O(log n) for each index found.
void GeneIndex::endsAtLeast(const Chrom& c, size_t hi, int64_t atLeast, std::vector<size_t>& out) {
  if (hi == 0) return;
  struct Span {
    size_t node, lo, width;
  };
  Span stack[2 * 64];
  int top = 0;
  stack[top++] = {1, 0, c.leaves};
  while (top > 0) {
    const Span s = stack[--top];
    if (s.lo >= hi || c.maxEnd[s.node] < atLeast) continue;
    if (s.width == 1) {
      out.push_back(s.lo);
      continue;
    }
    const size_t half = s.width / 2;
    // The right child first, so that the left comes off the stack first.
    stack[top++] = {2 * s.node + 1, s.lo + half, half};
    stack[top++] = {2 * s.node, s.lo, half};
  }
}

// The largest end among genes [0, hi), hi > 0.
int64_t GeneIndex::maxEndBelow(const Chrom& c, size_t hi) {
  int64_t m = std::numeric_limits<int64_t>::min();
  size_t lo = c.leaves, up = c.leaves + hi;  // half-open range of leaves
  while (lo < up) {
    if (lo & 1) m = std::max(m, c.maxEnd[lo++]);
    if (up & 1) m = std::max(m, c.maxEnd[--up]);
    lo /= 2;
    up /= 2;
  }
  return m;
}

size_t GeneIndex::firstEndAtLeast(const Chrom& c, size_t lo, size_t hi, int64_t atLeast) {
  // Up from the leaf of lo, over the subtrees right of the path, to the first
  // that holds such an end; then down into it, the left child first.
  size_t node = c.leaves + lo, width = 1;
  while (lo < hi) {
    if (c.maxEnd[node] >= atLeast) {
      while (width > 1) {
        width /= 2;
        node = c.maxEnd[2 * node] >= atLeast ? 2 * node : 2 * node + 1;
      }
      const size_t at = node - c.leaves;
      return at < hi ? at : hi;
    }
    // Past this subtree: on to the next one to its right, as large as it can
    // be while starting there.
    lo += width;
    ++node;
    while (node % 2 == 0 && node > 1) {
      node /= 2;
      width *= 2;
    }
    if (node == 1) break;  // past the last leaf
  }
  return hi;
}

GeneIndex::Nearest GeneIndex::nearest(int chrom, int64_t pos) const {
  Nearest best;
  if (chrom < 0 || chrom >= chromosomes()) return best;
  const Chrom& c = chroms_[chrom];
  const size_t n = c.genes.size();
  const size_t hi =
      static_cast<size_t>(std::upper_bound(c.start.begin(), c.start.end(), pos) - c.start.begin());
  std::vector<size_t> found;
  endsAtLeast(c, hi, pos, found);
  if (found.empty()) {
    // No gene holds pos, so every gene starting at or before it ends before
    // it: the nearest of those end last. After pos, the nearest start first.
    const int64_t before = hi > 0 ? pos - maxEndBelow(c, hi) : std::numeric_limits<int64_t>::max();
    const int64_t after = hi < n ? c.start[hi] - pos : std::numeric_limits<int64_t>::max();
    best.distance = std::min(before, after);
    if (before == best.distance) endsAtLeast(c, hi, pos - before, found);
    if (after == best.distance)
      for (size_t i = hi; i < n && c.start[i] == c.start[hi]; ++i) found.push_back(i);
  }
  for (size_t i : found)
    if (!best.gene || nearerTie(c.genes[i], *best.gene, pos)) best.gene = &c.genes[i];
  return best;
}

void GeneIndex::genesIn(int chrom, int64_t from, int64_t to, std::vector<const Gene*>& out) const {
  out.clear();
  if (chrom < 0 || chrom >= chromosomes() || to < from) return;
  const Chrom& c = chroms_[chrom];
  const size_t hi =
      static_cast<size_t>(std::upper_bound(c.start.begin(), c.start.end(), to) - c.start.begin());
  std::vector<size_t> found;
  endsAtLeast(c, hi, from, found);
  out.reserve(found.size());
  for (size_t i : found) out.push_back(&c.genes[i]);
}

size_t GeneIndex::countIn(int chrom, int64_t from, int64_t to) const {
  if (chrom < 0 || chrom >= chromosomes() || to < from) return 0;
  const Chrom& c = chroms_[chrom];
  // The genes starting at or before to, less those that end before from
  // (which start before it too).
  const auto hi = std::upper_bound(c.start.begin(), c.start.end(), to) - c.start.begin();
  const auto early = std::lower_bound(c.ends.begin(), c.ends.end(), from) - c.ends.begin();
  return static_cast<size_t>(hi - early);
}

void GeneIndex::visitIn(int chrom, int64_t from, int64_t to,
                        const std::function<int64_t(const Gene&)>& offer) const {
  if (chrom < 0 || chrom >= chromosomes() || to < from) return;
  const Chrom& c = chroms_[chrom];
  const auto startAt = [&](size_t lo, int64_t least) {
    return static_cast<size_t>(
        std::lower_bound(c.start.begin() + static_cast<std::ptrdiff_t>(lo), c.start.end(), least) -
        c.start.begin());
  };
  const size_t hi =
      static_cast<size_t>(std::upper_bound(c.start.begin(), c.start.end(), to) - c.start.begin());
  // Genes from this one on start at from or later: each of them reaches it.
  const size_t inside = startAt(0, from);
  size_t i = 0;
  for (;;) {
    if (i < inside) i = firstEndAtLeast(c, i, inside, from);
    if (i >= hi) return;
    const int64_t least = offer(c.genes[i]);
    if (least == kNoMore) return;
    i = least > c.start[i] ? startAt(i + 1, least) : i + 1;
  }
}

PeakGenes peakGenes(const GeneIndex& index, int chrom, int64_t lead, int64_t from, int64_t to) {
  PeakGenes p;
  const GeneIndex::Nearest near = index.nearest(chrom, lead);
  if (!near.gene) return p;
  p.known = true;
  p.nearest = near.gene->name;
  p.distance = near.distance;
  std::vector<const Gene*> in;
  index.genesIn(chrom, from, to, in);
  p.inRange = joinGeneNames(in);
  return p;
}

std::string joinGeneNames(const std::vector<const Gene*>& genes) {
  if (genes.empty()) return ".";
  std::string s;
  std::unordered_set<std::string_view> seen;
  for (const Gene* g : genes) {
    if (!seen.insert(g->name).second) continue;
    if (!s.empty()) s += ',';
    s += g->name;
  }
  return s;
}

bool anyLabelKnown(const GeneIndex& index, const std::vector<std::string>& labels) {
  for (const std::string& label : labels)
    if (index.chromosome(label) != GeneIndex::kNoChromosome) return true;
  return false;
}
