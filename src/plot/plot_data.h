// What a picture of one run shows, as plain data: every marker read, the
// reported peaks, the panels of the peaks seen closely and the significant
// loci.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/defaults.h"
#include "base/gene.h"

// strength = -log10 p of a marker read
struct PlotPoint {
  int32_t pos;
  float strength;
};

// The points of one chromosome. A single point lives in place: an input of
// many one-marker labels costs no allocation per label.
class PlotPoints {
 public:
  PlotPoints() = default;
  PlotPoints(std::initializer_list<PlotPoint> points) { assign(points.begin(), points.end()); }
  explicit PlotPoints(const std::vector<PlotPoint>& points) {
    assign(points.data(), points.data() + points.size());
  }
  PlotPoints(const PlotPoints& o) { assign(o.begin(), o.end()); }
  PlotPoints(PlotPoints&& o) noexcept : u_(o.u_), size_(o.size_), cap_(o.cap_) {
    o.size_ = 0;
    o.cap_ = 1;
  }
  PlotPoints& operator=(PlotPoints o) noexcept {
    std::swap(u_, o.u_);
    std::swap(size_, o.size_);
    std::swap(cap_, o.cap_);
    return *this;
  }
  ~PlotPoints() {
    if (cap_ > 1) delete[] u_.heap;
  }

  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  PlotPoint* begin() { return cap_ > 1 ? u_.heap : &u_.one; }
  PlotPoint* end() { return begin() + size_; }
  const PlotPoint* begin() const { return cap_ > 1 ? u_.heap : &u_.one; }
  const PlotPoint* end() const { return begin() + size_; }
  PlotPoint& operator[](size_t i) { return begin()[i]; }
  const PlotPoint& operator[](size_t i) const { return begin()[i]; }

  void reserve(size_t n) {
    if (n > cap_) setCapacity(n);
  }
  void push_back(PlotPoint p) {
    if (size_ == cap_) setCapacity(2 * size_t{cap_});
    begin()[size_++] = p;
  }
  // Keeps the first n points (n <= size()).
  void truncate(size_t n) { size_ = static_cast<uint32_t>(n); }
  void shrink_to_fit() {
    if (cap_ > 1 && size_ < cap_) setCapacity(size_);
  }

 private:
  void assign(const PlotPoint* from, const PlotPoint* to) {
    reserve(static_cast<size_t>(to - from));
    for (; from != to; ++from) begin()[size_++] = *from;
  }
  void setCapacity(size_t n) {
    if (n > UINT32_MAX) throw std::length_error("too many points on one chromosome");
    PlotPoint* const oldHeap = cap_ > 1 ? u_.heap : nullptr;
    PlotPoint* const heap = n > 1 ? new PlotPoint[n] : nullptr;
    if (oldHeap && !heap) {
      if (size_ > 0) u_.one = oldHeap[0];
    } else if (heap) {
      const PlotPoint* from = oldHeap ? oldHeap : &u_.one;
      for (uint32_t i = 0; i < size_; ++i) heap[i] = from[i];
      u_.heap = heap;
    }
    delete[] oldHeap;
    cap_ = static_cast<uint32_t>(std::max<size_t>(n, 1));
  }

  union Store {
    PlotPoint one;
    PlotPoint* heap;
  } u_ = {};
  uint32_t size_ = 0;
  uint32_t cap_ = 1;
};

// One per chromosome label, in order of first appearance; points in file
// order (they need not be sorted). The label's text is held by whoever made
// the record, for as long as the record is used.
struct PlotChromosome {
  std::string_view label;
  PlotPoints points;
};

// row = place in the results table, the first peak row is 1.
struct PlotPeak {
  int64_t row;
  std::string chrom;
  int32_t from, to;
  double max, gqs;
  std::string gene = {};  // the gene nearest its lead marker (-genes); empty: none
};

// A gene of a panel's track as it is drawn: its own copy of what the track
// shows of it, and its row (from 0, the top one).
struct TrackGene {
  std::string name;
  int64_t start, end;  // 1-based, inclusive
  char strand;         // '+', '-' or '.'
  std::string type;    // empty when the annotation has none
  int row;
};

// One reported peak seen closely.
struct PlotPanel {
  int64_t row;
  std::string chrom;
  int32_t from, to;
  double max;
  std::vector<int32_t>
      pos;                  // the peak's markers and up to two markers' margin each side, ascending
  std::vector<double> raw;  // their strength as read (-log10 p)
  std::vector<double> smooth;  // the smoothed working profile at the same markers
  double background;           // background level of the chromosome (NaN when none)
  bool hasSlope;
  int32_t slopePos;   // steepest slope (strength per bp) found at slopePos,
  double slopeValue;  // passing through slopeValue there
  double slope;
  // Its gene track (-genes): the genes drawn, by start; the annotation's name
  // of their chromosome; and how many genes lie in the window, drawn or not.
  std::vector<TrackGene> genes = {};
  std::string geneChrom = {};
  size_t windowGenes = 0;
};

// What the picture asks the annotation about the peaks of one batch
// (-genes). A gene is offered as the annotation's GeneView: its texts are
// only viewed while it is offered.
class PlotGenes {
 public:
  virtual ~PlotGenes() = default;
  // The name of the gene nearest the lead marker of the batch's peak k;
  // empty when its chromosome has no gene.
  virtual std::string nearest(size_t k) const = 0;
  // The annotation's name of the batch's chromosome.
  virtual std::string chrom() const = 0;
  // How many genes overlap [from, to] (both ends inclusive).
  virtual size_t count(int64_t from, int64_t to) const = 0;
  // Those genes by start, then name, offered one at a time: offer returns the
  // least start it wants of the genes after this one (the others may be
  // passed over), or kNoMoreGenes once it wants none.
  static constexpr int64_t kNoMoreGenes = INT64_MAX;
  virtual void visit(int64_t from, int64_t to,
                     const std::function<int64_t(const GeneView&)>& offer) const = 0;
};

// A genome-wide significant locus; those without a peak get a visible mark.
// chrom views a label the picture holds for as long as it is drawn.
struct PlotLocus {
  std::string_view chrom;
  int32_t start, end;
  bool hasPeak;
  double leadStrength;
  // Loci of its kind in its pixel column, which this one, the strongest,
  // stands for.
  size_t count = 1;
};

struct PlotSettings {
  double minStrength;  // -log10 of the inclusion limit: the y axis starts here
  double peakLimit;
  std::string title;
  size_t maxPanels = kDefaultMaxPanels;
  bool genes = false;  // the peaks are named by their nearest gene, the panels get a gene track
  // The genomic inflation factor as written (4 decimals or "."), shown in the
  // heading; empty when it was not asked for.
  std::string lambdaText;
};
