// The chromosome scan: transform, thin, smooth and compress one batch, then
// take out its peaks one by one and describe each reported one by its row.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "base/batch.h"
#include "base/defaults.h"
#include "base/peak_row.h"
#include "base/series.h"
#include "stats/tables.h"

struct ScanSettings {
  double PeakThreshold = kDefaultPeakLimit;
  double shrink = kDefaultShrink;
  int32_t dots = kDefaultDots;
  double inlimit = kDefaultInlimit;
};

struct ScanMemory;

// The working series of the last scanned batch, read-only; entry i of each
// describes one marker that passed the background step.
struct ScanSeries {
  const DoubleSeries& Pvec;   // transformed values
  const IntSeries& Lvec;      // base-pair positions as read
  const DoubleSeries& Ptemp;  // working values (smoothed)
  double background;          // the level the background was thinned at; NaN when none
};

// Scans chromosome batches one after another. All working memory lives in
// the scanner and is reused from batch to batch, so one scanner per thread
// lets scans run side by side.
class Scanner {
 public:
  Scanner(const ScanSettings& settings, const RefTables& tables);
  ~Scanner();
  Scanner(const Scanner&) = delete;
  Scanner& operator=(const Scanner&) = delete;

  // The rows of the batch's reported peaks, in report order; valid until the
  // next call.
  const std::vector<PeakRow>& scan(const ChromBatch& batch);
  // The working series of the last scan.
  ScanSeries series() const;
  // The series indices of the markers row k of the last scan was measured
  // on: its level widened by up to kPeakMargin remaining markers each side,
  // in series order.
  std::span<const int32_t> measuredMarkers(size_t k) const {
    return std::span<const int32_t>(marked_).subspan(markedFrom_[k],
                                                     markedFrom_[k + 1] - markedFrom_[k]);
  }
  // Peak passes of the last scan.
  int64_t passes() const { return passes_; }

 private:
  ScanSettings settings_;
  const RefTables& tables_;
  std::unique_ptr<ScanMemory> memory_;
  std::vector<PeakRow> rows_;
  std::vector<int32_t> marked_;     // measured markers of every row, row after row
  std::vector<size_t> markedFrom_;  // where each row's markers begin in marked_, then the end
  int64_t passes_ = 0;
};
