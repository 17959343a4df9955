// The genes of an annotation, in 1-based inclusive coordinates whatever the
// file's layout.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/label_table.h"

// One gene as a record of its own: the genes a picture draws, or a few made
// by hand.
struct Gene {
  std::string chrom;  // the label as the annotation writes it
  int64_t start = 0;  // first base, from 1
  int64_t end = 0;    // last base, start <= end
  char strand = '+';  // '+', '-' or '.'
  std::string name;
  std::string type;  // empty when the layout has none (BED)
};

// One gene of a GeneTable, its texts viewed where the table keeps them (valid
// while the table is).
struct GeneView {
  std::string_view chrom;
  int64_t start = 0;
  int64_t end = 0;
  char strand = '+';
  std::string_view name;
  std::string_view type;

  Gene owned() const {
    return Gene{std::string(chrom), start, end, strand, std::string(name), std::string(type)};
  }
};

// The genes of an annotation, millions of them, in a few dozen bytes each
// beyond the text of their names: a gene's chromosome and type are numbers
// into tables of their labels, its name lies with the others in blocks that
// never move, and the genes are kept in chunks of a fixed size, so that
// growing never copies them nor holds room for twice as many.
class GeneTable {
 public:
  struct Record {
    int64_t start;
    int64_t end;
    uint64_t name;        // where the name lies in the table's text
    uint32_t chrom;       // number of the label
    uint32_t type : 30;   // number of the type
    uint32_t strand : 2;  // index into kStrands
  };
  static constexpr char kStrands[] = "+-.";

  void add(std::string_view chrom, int64_t start, int64_t end, char strand, std::string_view name,
           std::string_view type) {
    if (size_ == chunks_.size() * kChunk)
      chunks_.push_back(std::make_unique_for_overwrite<Record[]>(kChunk));
    Record& r = record(size_++);
    r.start = start;
    r.end = end;
    r.name = names_.push(name);
    r.chrom = numberOf(chroms_, chrom, lastChrom_);
    r.type = numberOf(types_, type, lastType_);
    r.strand = strand == '-' ? 1 : strand == '.' ? 2 : 0;
  }
  void add(const Gene& g) { add(g.chrom, g.start, g.end, g.strand, g.name, g.type); }

  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  Record& record(size_t i) { return chunks_[i / kChunk][i % kChunk]; }
  const Record& record(size_t i) const { return chunks_[i / kChunk][i % kChunk]; }
  std::string_view name(const Record& r) const { return names_.at(r.name); }
  static char strand(const Record& r) { return kStrands[r.strand]; }
  GeneView operator[](size_t i) const {
    const Record& r = record(i);
    return GeneView{chroms_.at(r.chrom), r.start, r.end, strand(r), name(r), types_.at(r.type)};
  }

  // The chromosome labels, numbered in order of first appearance.
  size_t chromosomes() const { return chroms_.size(); }
  std::string_view chromosome(uint32_t chrom) const { return chroms_.at(chrom); }
  // The number of label, or LabelTable::kNone.
  uint32_t findChromosome(std::string_view label) const { return chroms_.find(label); }

  class Iterator {
   public:
    using iterator_category = std::input_iterator_tag;
    using value_type = GeneView;
    using difference_type = std::ptrdiff_t;
    using pointer = void;
    using reference = GeneView;

    Iterator(const GeneTable* table, size_t i) : table_(table), i_(i) {}
    GeneView operator*() const { return (*table_)[i_]; }
    Iterator& operator++() {
      ++i_;
      return *this;
    }
    bool operator==(const Iterator& o) const { return i_ == o.i_; }

   private:
    const GeneTable* table_;
    size_t i_;
  };
  Iterator begin() const { return Iterator(this, 0); }
  Iterator end() const { return Iterator(this, size_); }

 private:
  static constexpr size_t kChunk = size_t{1} << 14;  // records of 32 bytes: 512 KiB

  // An annotation lists its genes chromosome by chromosome, most of one type:
  // the label of the gene before is asked first.
  static uint32_t numberOf(LabelTable& table, std::string_view label, uint32_t& last) {
    if (last == LabelTable::kNone || table.at(last) != label) last = table.add(label);
    return last;
  }

  std::vector<std::unique_ptr<Record[]>> chunks_;
  size_t size_ = 0;
  TextStore names_;
  LabelTable chroms_, types_;
  uint32_t lastChrom_ = LabelTable::kNone, lastType_ = LabelTable::kNone;
};
static_assert(sizeof(GeneTable::Record) == 32);

// The three gene columns of one peak (or locus): known is false when no gene
// lies on the chromosome, and then every column is ".".
struct PeakGenes {
  bool known = false;
  std::string nearest;
  int64_t distance = 0;
  std::string inRange;  // names comma-separated, "." when none
};

// The genes of one chromosome of an annotation, asked for by window: what a
// picture's gene tracks look up. A gene is offered as a GeneView: its texts
// are only viewed while it is offered.
class ChromGenes {
 public:
  virtual ~ChromGenes() = default;
  // The annotation's name of the chromosome; empty when it has none.
  virtual std::string_view label() const = 0;
  // How many genes overlap [from, to] (both ends inclusive).
  virtual size_t count(int64_t from, int64_t to) const = 0;
  // Those genes by start, then name, offered one at a time: offer returns the
  // least start it wants of the genes after this one (the others may be
  // passed over), or kNoMore once it wants none.
  static constexpr int64_t kNoMore = INT64_MAX;
  virtual void visit(int64_t from, int64_t to,
                     const std::function<int64_t(const GeneView&)>& offer) const = 0;
};
