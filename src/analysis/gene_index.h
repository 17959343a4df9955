// The genes of an annotation arranged for the questions asked of every peak:
// which gene is nearest the lead marker, which genes overlap the peak's range.
// Built once per run and then only read, by any number of threads at once.
#pragma once

#include <cstdint>
#include <functional>
#include <limits>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "base/gene.h"

class GeneIndex {
 public:
  static constexpr int kNoChromosome = -1;

  GeneIndex() = default;
  explicit GeneIndex(std::vector<Gene> genes);
  // Each chromosome's genes are a view into genes_: moved, the index keeps
  // them where they are; a copy would not.
  GeneIndex(GeneIndex&&) = default;
  GeneIndex& operator=(GeneIndex&&) = default;
  GeneIndex(const GeneIndex&) = delete;
  GeneIndex& operator=(const GeneIndex&) = delete;

  size_t size() const { return size_; }
  int chromosomes() const { return static_cast<int>(chroms_.size()); }
  const std::string& label(int chrom) const { return chroms_[chrom].label; }

  // The annotation's chromosome named by an input's label, kNoChromosome when
  // none. Labels match when equal; else when equal once a leading "chr" (in
  // any case) is removed from both; else, for a label that matched nothing,
  // after 23 = X, 24 = Y, 25 = XY, 26 = MT and M = MT on both sides. An
  // annotation that has a chromosome 23 of its own keeps it.
  int chromosome(std::string_view label) const;

  struct Nearest {
    const Gene* gene = nullptr;  // nullptr only for kNoChromosome
    int64_t distance = 0;        // 0 inside, start - pos before, pos - end after
  };
  // The gene nearest pos on chrom. Of genes equally near, the one whose first
  // base in its own direction (its end on the minus strand) is nearer pos,
  // then the name first in byte order.
  Nearest nearest(int chrom, int64_t pos) const;

  // The genes on chrom overlapping [from, to] (both ends inclusive), by start,
  // then name: the genes of a peak's range, or of a picture's window.
  void genesIn(int chrom, int64_t from, int64_t to, std::vector<const Gene*>& out) const;
  // How many genes genesIn would give, in O(log n).
  size_t countIn(int chrom, int64_t from, int64_t to) const;
  // Those genes in the same order, offered one at a time: offer returns the
  // least start it wants of the genes after this one (those starting before
  // it are passed over), or kNoMore once it wants none. O(log n) for each
  // gene offered, whatever the genes passed over.
  static constexpr int64_t kNoMore = std::numeric_limits<int64_t>::max();
  void visitIn(int chrom, int64_t from, int64_t to,
               const std::function<int64_t(const Gene&)>& offer) const;

 private:
  struct Chrom {
    std::string label;
    std::span<const Gene> genes;  // by start, then name
    std::vector<int64_t> start;   // of genes[i], for the searches
    std::vector<int64_t> ends;    // every gene's end, ascending: counts those ending before a base
    std::vector<int64_t> maxEnd;  // segment tree over end: node k covers 2k, 2k+1
    size_t leaves = 0;
  };

  // Appends the indices i < hi of c.genes whose end >= atLeast, ascending.
  static void endsAtLeast(const Chrom& c, size_t hi, int64_t atLeast, std::vector<size_t>& out);
  static int64_t maxEndBelow(const Chrom& c, size_t hi);
  // The first index i in [lo, hi) of c.genes whose end >= atLeast, else hi.
  static size_t firstEndAtLeast(const Chrom& c, size_t lo, size_t hi, int64_t atLeast);

  std::vector<Gene> genes_;  // by chromosome, then as Chrom::genes
  std::vector<Chrom> chroms_;
  size_t size_ = 0;
  std::unordered_map<std::string, int> exact_, unprefixed_, aliased_;
};

// The three gene columns of one peak (or locus): known is false when no gene
// lies on the chromosome, and then every column is ".".
struct PeakGenes {
  bool known = false;
  std::string nearest;
  int64_t distance = 0;
  std::string inRange;  // names comma-separated, "." when none
};
PeakGenes peakGenes(const GeneIndex& index, int chrom, int64_t lead, int64_t from, int64_t to);

// Names comma-separated in the order given, each name once (where it first
// comes); "." when there are none.
std::string joinGeneNames(const std::vector<const Gene*>& genes);

// Whether any of an input's chromosome labels names a chromosome of the
// annotation (when none does, the input's genes columns are all ".").
bool anyLabelKnown(const GeneIndex& index, const std::vector<std::string>& labels);
