#include "analysis/gene_index.h"

#include <algorithm>
#include <limits>
#include <tuple>
#include <unordered_set>

#include "base/chromosome.h"

namespace {

// What a label names in the human numbering: matched on both sides once the
// label itself and its form without "chr" have found nothing.
std::string_view humanName(std::string_view label) { return chromosomeOf(label).name; }

using Record = GeneTable::Record;

int64_t anchor(const Record& g) { return GeneTable::strand(g) == '-' ? g.end : g.start; }

int64_t absDiff(int64_t a, int64_t b) { return a > b ? a - b : b - a; }

}  // namespace

GeneIndex::GeneIndex(GeneTable genes) : genes_(std::move(genes)) {
  const size_t n = genes_.size();
  {
    // Sorted where they lie, through their indices (genes alike in every key
    // keep their file order): no second copy of the genes is made, and an
    // annotation already in order is only looked through.
    const auto before = [this](uint32_t x, uint32_t y) {
      const Record& a = genes_.record(x);
      const Record& b = genes_.record(y);
      if (a.chrom != b.chrom) return a.chrom < b.chrom;
      if (a.start != b.start) return a.start < b.start;
      if (const int names = genes_.name(a).compare(genes_.name(b)); names != 0) return names < 0;
      if (a.end != b.end) return a.end < b.end;
      const char sa = GeneTable::strand(a), sb = GeneTable::strand(b);
      if (sa != sb) return sa < sb;
      return x < y;
    };
    std::vector<uint32_t> order(n);
    for (size_t i = 0; i < n; ++i) order[i] = static_cast<uint32_t>(i);
    if (!std::is_sorted(order.begin(), order.end(), before)) {
      std::sort(order.begin(), order.end(), before);
      // Gene i goes to where order names it, one cycle of the permutation at a time.
      std::vector<bool> placed(n, false);
      for (size_t i = 0; i < n; ++i) {
        if (placed[i]) continue;
        const Record first = genes_.record(i);
        size_t to = i;
        for (;;) {
          placed[to] = true;
          const size_t from = order[to];
          if (from == i) break;
          genes_.record(to) = genes_.record(from);
          to = from;
        }
        genes_.record(to) = first;
      }
    }
  }

  chroms_.resize(genes_.chromosomes());
  for (size_t i = 0; i < n; ++i) {
    Chrom& c = chroms_[genes_.record(i).chrom];
    if (c.size++ == 0) c.begin = i;
  }
  size_t nodes = 0;
  for (Chrom& c : chroms_) {
    const size_t blocks = (c.size + kBlock - 1) / kBlock;
    c.leaves = 1;
    while (c.leaves < blocks) c.leaves *= 2;
    c.tree = nodes;
    nodes += 2 * c.leaves;
  }
  maxEnd_.assign(nodes, std::numeric_limits<int64_t>::min());
  for (const Chrom& c : chroms_) {
    int64_t* tree = maxEnd_.data() + c.tree;
    for (size_t i = 0; i < c.size; ++i) {
      int64_t& leaf = tree[c.leaves + i / kBlock];
      leaf = std::max(leaf, gene(c, i).end);
    }
    for (size_t k = c.leaves - 1; k >= 1; --k) tree[k] = std::max(tree[2 * k], tree[2 * k + 1]);
  }
  ends_.resize(n);
  for (size_t i = 0; i < n; ++i) ends_[i] = genes_.record(i).end;
  for (const Chrom& c : chroms_) {
    const auto first = ends_.begin() + static_cast<std::ptrdiff_t>(c.begin);
    std::sort(first, first + static_cast<std::ptrdiff_t>(c.size));
  }

  for (uint32_t id = 0; id < genes_.chromosomes(); ++id) {
    const std::string_view label = genes_.chromosome(id);
    const auto addForm = [&](Forms& forms, std::string_view form, auto formOf) {
      const auto at = [&](uint32_t k) { return formOf(genes_.chromosome(forms.chrom[k])); };
      if (forms.index.find(form, at) != LabelIndex::kNone) return;
      forms.chrom.push_back(id);
      forms.index.insert(form, at);
    };
    addForm(unprefixed_, withoutChr(label), withoutChr);
    addForm(aliased_, humanName(label), humanName);
  }
}

int GeneIndex::chromosome(std::string_view label) const {
  if (const uint32_t id = genes_.findChromosome(label); id != LabelTable::kNone)
    return static_cast<int>(id);
  const auto find = [this](const Forms& forms, std::string_view form, auto formOf) {
    const uint32_t k = forms.index.find(
        form, [&](uint32_t i) { return formOf(genes_.chromosome(forms.chrom[i])); });
    return k == LabelIndex::kNone ? kNoChromosome : static_cast<int>(forms.chrom[k]);
  };
  if (const int id = find(unprefixed_, withoutChr(label), withoutChr); id != kNoChromosome)
    return id;
  return find(aliased_, humanName(label), humanName);
}

size_t GeneIndex::startingBy(const Chrom& c, int64_t pos, size_t lo) const {
  size_t count = c.size - lo;
  while (count > 0) {
    const size_t half = count / 2;
    if (gene(c, lo + half).start <= pos) {
      lo += half + 1;
      count -= half + 1;
    } else {
      count = half;
    }
  }
  return lo;
}

// Walks down from the root into the subtrees that hold an end >= atLeast,
// then looks through the genes of each block found: O(log n) for each.
void GeneIndex::endsAtLeast(const Chrom& c, size_t hi, int64_t atLeast,
                            std::vector<size_t>& out) const {
  if (hi == 0) return;
  const int64_t* tree = maxEnd_.data() + c.tree;
  struct Span {
    size_t node, lo, width;  // in blocks
  };
  Span stack[2 * 64];
  int top = 0;
  stack[top++] = {1, 0, c.leaves};
  while (top > 0) {
    const Span s = stack[--top];
    if (s.lo * kBlock >= hi || tree[s.node] < atLeast) continue;
    if (s.width == 1) {
      const size_t last = std::min(hi, (s.lo + 1) * kBlock);
      for (size_t i = s.lo * kBlock; i < last; ++i)
        if (gene(c, i).end >= atLeast) out.push_back(i);
      continue;
    }
    const size_t half = s.width / 2;
    // The right child first, so that the left comes off the stack first.
    stack[top++] = {2 * s.node + 1, s.lo + half, half};
    stack[top++] = {2 * s.node, s.lo, half};
  }
}

int64_t GeneIndex::maxEndBelow(const Chrom& c, size_t hi) const {
  int64_t m = std::numeric_limits<int64_t>::min();
  const size_t full = hi / kBlock;
  for (size_t i = full * kBlock; i < hi; ++i) m = std::max(m, gene(c, i).end);
  const int64_t* tree = maxEnd_.data() + c.tree;
  size_t lo = c.leaves, up = c.leaves + full;  // half-open range of leaves
  while (lo < up) {
    if (lo & 1) m = std::max(m, tree[lo++]);
    if (up & 1) m = std::max(m, tree[--up]);
    lo /= 2;
    up /= 2;
  }
  return m;
}

size_t GeneIndex::firstEndAtLeast(const Chrom& c, size_t lo, size_t hi, int64_t atLeast) const {
  // The genes of lo's block one at a time, then the first block after it
  // that holds such an end, found in the tree: up from its leaf, over the
  // subtrees right of the path, to the first that holds one; then down into
  // it, the left child first.
  const auto within = [&](size_t i, size_t last) {
    for (last = std::min(last, hi); i < last; ++i)
      if (gene(c, i).end >= atLeast) return i;
    return hi;
  };
  if (lo >= hi) return hi;
  if (const size_t i = within(lo, (lo / kBlock + 1) * kBlock); i < hi) return i;
  const int64_t* tree = maxEnd_.data() + c.tree;
  size_t block = lo / kBlock + 1, node = c.leaves + block, width = 1;
  while (block * kBlock < hi) {
    if (tree[node] >= atLeast) {
      while (width > 1) {
        width /= 2;
        node = tree[2 * node] >= atLeast ? 2 * node : 2 * node + 1;
      }
      block = node - c.leaves;
      return within(block * kBlock, (block + 1) * kBlock);
    }
    // Past this subtree: on to the next one to its right, as large as it can
    // be while starting there.
    block += width;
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
  const size_t n = c.size;
  const size_t hi = startingBy(c, pos);
  std::vector<size_t> found;
  endsAtLeast(c, hi, pos, found);
  if (found.empty()) {
    // No gene holds pos, so every gene starting at or before it ends before
    // it: the nearest of those end last. After pos, the nearest start first.
    const int64_t before = hi > 0 ? pos - maxEndBelow(c, hi) : std::numeric_limits<int64_t>::max();
    const int64_t after = hi < n ? gene(c, hi).start - pos : std::numeric_limits<int64_t>::max();
    best.distance = std::min(before, after);
    if (before == best.distance) endsAtLeast(c, hi, pos - before, found);
    if (after == best.distance)
      for (size_t i = hi; i < n && gene(c, i).start == gene(c, hi).start; ++i) found.push_back(i);
  }
  // Of genes equally near, the one whose anchor is nearer pos, then by name.
  const auto better = [&](size_t x, size_t y) {
    const Record& a = gene(c, x);
    const Record& b = gene(c, y);
    const int64_t da = absDiff(anchor(a), pos), db = absDiff(anchor(b), pos);
    if (da != db) return da < db;
    return std::make_tuple(genes_.name(a), a.start, a.end) <
           std::make_tuple(genes_.name(b), b.start, b.end);
  };
  size_t bestAt = 0;
  for (size_t k = 0; k < found.size(); ++k)
    if (k == 0 || better(found[k], bestAt)) bestAt = found[k];
  if (!found.empty()) best.gene = view(c, bestAt);
  return best;
}

void GeneIndex::genesIn(int chrom, int64_t from, int64_t to, std::vector<GeneView>& out) const {
  out.clear();
  if (chrom < 0 || chrom >= chromosomes() || to < from) return;
  const Chrom& c = chroms_[chrom];
  std::vector<size_t> found;
  endsAtLeast(c, startingBy(c, to), from, found);
  out.reserve(found.size());
  for (size_t i : found) out.push_back(view(c, i));
}

size_t GeneIndex::countIn(int chrom, int64_t from, int64_t to) const {
  if (chrom < 0 || chrom >= chromosomes() || to < from) return 0;
  const Chrom& c = chroms_[chrom];
  // The genes starting at or before to, less those that end before from
  // (which start before it too).
  const auto ends = ends_.begin() + static_cast<std::ptrdiff_t>(c.begin);
  const auto early =
      std::lower_bound(ends, ends + static_cast<std::ptrdiff_t>(c.size), from) - ends;
  return startingBy(c, to) - static_cast<size_t>(early);
}

void GeneIndex::visitIn(int chrom, int64_t from, int64_t to,
                        const std::function<int64_t(const GeneView&)>& offer) const {
  if (chrom < 0 || chrom >= chromosomes() || to < from) return;
  const Chrom& c = chroms_[chrom];
  const size_t hi = startingBy(c, to);
  // Genes from this one on start at from or later: each of them reaches it.
  const size_t inside = from == std::numeric_limits<int64_t>::min() ? 0 : startingBy(c, from - 1);
  size_t i = 0;
  for (;;) {
    if (i < inside) i = firstEndAtLeast(c, i, inside, from);
    if (i >= hi) return;
    const int64_t least = offer(view(c, i));
    if (least == kNoMore) return;
    const int64_t start = gene(c, i).start;
    i = least > start ? startingBy(c, least - 1, i + 1) : i + 1;
  }
}

PeakGenes peakGenes(const GeneIndex& index, int chrom, int64_t lead, int64_t from, int64_t to) {
  PeakGenes p;
  const GeneIndex::Nearest near = index.nearest(chrom, lead);
  if (!near.gene) return p;
  p.known = true;
  p.nearest = near.gene->name;
  p.distance = near.distance;
  std::vector<GeneView> in;
  index.genesIn(chrom, from, to, in);
  p.inRange = joinGeneNames(in);
  return p;
}

std::string joinGeneNames(const std::vector<GeneView>& genes) {
  if (genes.empty()) return ".";
  std::string s;
  std::unordered_set<std::string_view> seen;
  for (const GeneView& g : genes) {
    if (!seen.insert(g.name).second) continue;
    if (!s.empty()) s += ',';
    s += g.name;
  }
  return s;
}

bool anyLabelKnown(const GeneIndex& index, const std::vector<std::string>& labels) {
  for (const std::string& label : labels)
    if (index.chromosome(label) != GeneIndex::kNoChromosome) return true;
  return false;
}
