// Loci as users count them: the kept markers below a p-value threshold
// (genome-wide significance), merged per chromosome label while the gap to
// the previous one is less than a window, each tied to the reported peaks
// whose range overlaps it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/batch.h"
#include "base/label_table.h"
#include "base/locus.h"
#include "base/peak_row.h"

// Each batch's significant markers are folded into the loci of its label as
// soon as it comes, so that only the loci are held, not the markers: a locus
// is a run of markers with gaps under the window, and a label seen again
// (unsorted input) has its new markers merged into its loci by position.
// Each label's loci are held as one short run of bytes (about 30 for a locus
// with a short p-value text), so that a million labels with a locus each
// take a few dozen MB.
class LociFinder {
  class Reader;  // reads a label's loci back from their bytes

 public:
  // Markers whose strength is above minStrength (p below the threshold) count;
  // a gap of window base pairs or more starts a new locus. The labels are
  // numbered in labels when given (a table other outputs of the input share),
  // else in a table of the finder's own.
  LociFinder(double minStrength, int64_t window, LabelTable* labels = nullptr)
      : minStrength_(minStrength), window_(window), shared_(labels) {}
  LociFinder(const LociFinder&) = delete;
  LociFinder& operator=(const LociFinder&) = delete;

  // A batch with the rows of its reported peaks, the first of them being row
  // firstRow of the results table.
  void add(const ChromBatch& batch, const std::vector<PeakRow>& rows, int64_t firstRow);

  // How many loci there are so far.
  size_t size() const { return count_; }

  // Every locus, one at a time, chromosomes in order of first appearance, by
  // position: only the locus handed out is held as a record of its own. Valid
  // while the finder is not changed.
  class Walk {
   public:
    explicit Walk(const LociFinder& finder);
    ~Walk();
    Walk(Walk&&) noexcept;
    Walk& operator=(Walk&&) = delete;
    // The next locus into l; false after the last.
    bool next(Locus& l);

   private:
    const LociFinder& f_;
    std::vector<uint32_t> byLabel_;  // the peaks by label, in table order within each
    size_t first_ = 0, last_ = 0;    // the current label's peaks in byLabel_
    uint32_t label_ = 0;             // the current label, when reader_ reads its loci
    uint32_t nextLabel_ = 0;
    std::unique_ptr<Reader> reader_;
  };
  Walk walk() const { return Walk(*this); }
  // Every locus at once (a few at a time are better walked).
  std::vector<Locus> loci() const;
  // Lets every locus go, with the room they took.
  void clear();

 private:
  // A locus while loci are merged: its lead's texts are viewed where they
  // are held (in the loci or in the batch).
  struct Item {
    int32_t start, end, leadPos;
    int64_t markers;
    double leadStrength;
    uint64_t leadOrder;  // file order
    std::string_view leadP, leadId;
  };
  struct Peak {
    uint32_t label;
    int32_t lo, hi;
    int64_t row;
    double max;
  };
  static constexpr uint64_t kNoLoci = UINT64_MAX;

  LabelTable& labels() { return shared_ ? *shared_ : own_; }
  const LabelTable& labels() const { return shared_ ? *shared_ : own_; }
  void mergeInto(uint32_t label, const ChromBatch& batch, size_t firstOrder);
  void compact();

  double minStrength_;
  int64_t window_;
  size_t seen_ = 0;
  LabelTable* shared_;
  LabelTable own_;
  // By label: its loci, by position, as one text of texts_ (kNoLoci: none).
  std::deque<uint64_t> loci_;
  TextStore texts_;
  size_t count_ = 0;
  size_t liveBytes_ = 0, deadBytes_ = 0;  // in texts_: loci held, and left behind
  std::vector<Peak> peaks_;
  std::vector<uint32_t> sig_;  // working: the batch's significant markers
  std::string bytes_;          // working: a label's loci being written
};
