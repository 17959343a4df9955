// The chromosome scan: transform, thin, smooth and compress one batch, then
// take out its peaks one by one.
#pragma once

#include <cstdint>
#include <functional>

#include "io/batch.h"
#include "io/peak_row.h"
#include "stats/tables.h"

struct ScanSettings {
  double PeakThreshold = 5.0;
  double shrink = 2.0;
  int32_t dots = 5;
  double inlimit = 0.001;
};

// Calls emit once for every reported peak, in report order.
void Analyze(const ChromBatch& batch, const ScanSettings& settings, const RefTables& tables,
             const std::function<void(const PeakRow&)>& emit);
