/*
 * Rebuilds a reported peak's working series from the scanner's last scan and finds its steepest
 * slope: the position, raw and smoothed values of each marker measured for row k, then slopes over
 * the raw values.
 */
#include "analysis/detail.h"

#include <cmath>

#include "analysis/features.h"
#include "peaks/slope.h"

PeakDetail peakDetail(const Scanner& scanner, size_t k) {
  const ScanSeries w = scanner.series();
  PeakDetail d;
  d.background = w.background;
  for (const int32_t i : scanner.measuredMarkers(k)) {
    const auto at = static_cast<size_t>(i);
    d.pos.push_back(w.Lvec[at]);
    d.raw.push_back(w.Pvec[at]);
    d.smooth.push_back(w.Ptemp[at]);
  }
  // Where column 5 was found: the first largest slope magnitude.
  const DoubleSeries slopes =
      derivative(kSlopeWindow, d.pos, d.raw, DoubleSeries(d.raw.size(), 0.0));
  double best = 0;
  for (size_t i = 0; i < slopes.size(); ++i) {
    // Strict comparison keeps the first of equal magnitudes; if all slopes are zero, slopeAt and
    // slope keep PeakDetail's defaults.
    if (std::abs(slopes[i]) > best) {
      best = std::abs(slopes[i]);
      d.slopeAt = static_cast<int>(i);
      d.slope = slopes[i];
    }
  }
  return d;
}
