// Conveniences for tests: the scan's steps with memory of their own, and the
// rows of one batch through a callback, as the straightforward scan gives them.
#pragma once

#include <cmath>
#include <functional>
#include <optional>

#include "analysis/scan.h"
#include "analysis/scan_steps.h"

inline std::optional<double> backgroundLevel(const DoubleSeries& Ptemp, const IntSeries& Ltemp) {
  BackgroundScratch scratch;
  return backgroundLevel(Ptemp, Ltemp, scratch);
}

inline void shrinkPositions(IntSeries& Ltemp, const DoubleSeries& Ptemp, double shrink) {
  ShrinkGaps gaps;
  shrinkPositions(Ltemp, Ptemp, shrink, gaps);
}

inline void prepareChrom(ChromWork& w, const ChromBatch& batch, const ScanSettings& s) {
  BackgroundScratch background;
  ShrinkGaps gaps;
  prepareChrom(w, batch, s, background, gaps);
}

// Calls emit for every row a scanner gives the batch.
inline void Analyze(const ChromBatch& batch, const ScanSettings& settings, const RefTables& tables,
                    const std::function<void(const PeakRow&)>& emit) {
  Scanner scanner(settings, tables);
  for (const PeakRow& row : scanner.scan(batch)) emit(row);
}

// Strengths of p-values as the reader gives them: -log10 p, 0 for p <= 0.
inline DoubleSeries strengthsOf(const DoubleSeries& pvalues) {
  DoubleSeries s;
  for (double p : pvalues) s.push_back(p > 0 ? -std::log10(p) : 0.0);
  return s;
}
