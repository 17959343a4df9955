// The genes of an annotation arranged for the questions asked of every peak:
// which gene is nearest the lead marker, which genes overlap the peak's range.
// Built once per run and then only read, by any number of threads at once.
// It keeps the genes as the annotation was read, sorted where they lie, a
// few bytes of search tree for every 16 of them, and every gene's end once
// more, sorted, to count the genes of a window.
#pragma once

#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/gene.h"
#include "base/label_table.h"

class GeneIndex {
 public:
  static constexpr int kNoChromosome = -1;

  GeneIndex() = default;
  explicit GeneIndex(GeneTable genes);
  // Moved, the genes stay where they lie: views of them stay valid.
  GeneIndex(GeneIndex&&) = default;
  GeneIndex& operator=(GeneIndex&&) = default;
  GeneIndex(const GeneIndex&) = delete;
  GeneIndex& operator=(const GeneIndex&) = delete;

  size_t size() const { return genes_.size(); }
  int chromosomes() const { return static_cast<int>(chroms_.size()); }
  std::string_view label(int chrom) const {
    return genes_.chromosome(static_cast<uint32_t>(chrom));
  }

  // The annotation's chromosome named by an input's label, kNoChromosome when
  // none, by the rule of base/chromosome.h: the label itself; else its form
  // without "chr"; else, for a label that matched nothing, its name in the
  // human numbering (23 = X, ...) on both sides. An annotation that has a
  // chromosome 23 of its own keeps it.
  int chromosome(std::string_view label) const;

  struct Nearest {
    std::optional<GeneView> gene;  // none only for kNoChromosome
    int64_t distance = 0;          // 0 inside, start - pos before, pos - end after
  };
  // The gene nearest pos on chrom. Of genes equally near, the one whose first
  // base in its own direction (its end on the minus strand) is nearer pos,
  // then the name first in byte order.
  Nearest nearest(int chrom, int64_t pos) const;

  // The genes on chrom overlapping [from, to] (both ends inclusive), by start,
  // then name: the genes of a peak's range, or of a picture's window.
  void genesIn(int chrom, int64_t from, int64_t to, std::vector<GeneView>& out) const;
  // How many genes genesIn would give, in O(log n).
  size_t countIn(int chrom, int64_t from, int64_t to) const;
  // Those genes in the same order, offered one at a time: offer returns the
  // least start it wants of the genes after this one (those starting before
  // it are passed over), or kNoMore once it wants none. O(log n) for each
  // gene offered, whatever the genes passed over.
  static constexpr int64_t kNoMore = std::numeric_limits<int64_t>::max();
  void visitIn(int chrom, int64_t from, int64_t to,
               const std::function<int64_t(const GeneView&)>& offer) const;

 private:
  // A chromosome's genes are genes_[begin, begin + size), by start, then
  // name. The searches look for the genes that start at most somewhere
  // (a binary search) and end at least somewhere: a tree of the largest end
  // over blocks of kBlock genes finds the blocks that hold any.
  static constexpr size_t kBlock = 16;
  struct Chrom {
    size_t begin = 0, size = 0;
    size_t leaves = 0;  // blocks, rounded up to a power of two
    size_t tree = 0;    // where its tree begins in maxEnd_: node k at tree + k, leaves from leaves
  };
  const GeneTable::Record& gene(const Chrom& c, size_t i) const {
    return genes_.record(c.begin + i);
  }
  GeneView view(const Chrom& c, size_t i) const { return genes_[c.begin + i]; }
  // The number of genes of c that start at or before pos: the first index
  // from lo on whose gene starts after pos (c.size when none does).
  size_t startingBy(const Chrom& c, int64_t pos, size_t lo = 0) const;
  // Appends the indices i < hi of c's genes whose end >= atLeast, ascending.
  void endsAtLeast(const Chrom& c, size_t hi, int64_t atLeast, std::vector<size_t>& out) const;
  // The largest end among genes [0, hi) of c, hi > 0.
  int64_t maxEndBelow(const Chrom& c, size_t hi) const;
  // The first index i in [lo, hi) of c's genes whose end >= atLeast, else hi.
  size_t firstEndAtLeast(const Chrom& c, size_t lo, size_t hi, int64_t atLeast) const;

  GeneTable genes_;  // by chromosome (their numbers), then as in Chrom
  std::vector<Chrom> chroms_;
  std::vector<int64_t> maxEnd_;
  // Each chromosome's ends in ascending order, where its genes lie in genes_:
  // they count the genes that end before a base.
  std::vector<int64_t> ends_;
  // The chromosomes by their labels without "chr", and by their names in the
  // human numbering: the first chromosome of each such form.
  struct Forms {
    LabelIndex index;
    std::vector<uint32_t> chrom;  // of each form, by its number in index
  };
  Forms unprefixed_, aliased_;
};

// The gene columns of a peak (or locus) whose lead marker is at lead and
// whose range is [from, to].
PeakGenes peakGenes(const GeneIndex& index, int chrom, int64_t lead, int64_t from, int64_t to);

// Names comma-separated in the order given, each name once (where it first
// comes); "." when there are none.
std::string joinGeneNames(const std::vector<GeneView>& genes);

// Whether any of an input's chromosome labels names a chromosome of the
// annotation (when none does, the input's genes columns are all ".").
bool anyLabelKnown(const GeneIndex& index, const std::vector<std::string>& labels);
