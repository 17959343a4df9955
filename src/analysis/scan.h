// The chromosome scan: transform, thin, smooth and compress one batch, then
// take out its peaks one by one and describe each reported one by its row.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "base/batch.h"
#include "base/defaults.h"
#include "base/peak_detail.h"
#include "base/peak_row.h"
#include "stats/tables.h"

struct ScanSettings {
  double PeakThreshold = kDefaultPeakLimit;
  double shrink = kDefaultShrink;
  int32_t dots = kDefaultDots;
  double inlimit = kDefaultInlimit;
};

struct ScanMemory;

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
  // With details on, scan() also keeps each reported peak's working series,
  // in the order of its rows.
  void keepDetails(bool on) { keepDetails_ = on; }
  const std::vector<PeakDetail>& details() const { return details_; }
  // Peak passes of the last scan.
  int64_t passes() const { return passes_; }

 private:
  ScanSettings settings_;
  const RefTables& tables_;
  std::unique_ptr<ScanMemory> memory_;
  std::vector<PeakRow> rows_;
  bool keepDetails_ = false;
  std::vector<PeakDetail> details_;
  int64_t passes_ = 0;
};
