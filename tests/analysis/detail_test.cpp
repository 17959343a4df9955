// A reported peak's detail, read from the scan after the fact, holds the
// markers its row was measured on.
#include "analysis/detail.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

#include "analysis/scan.h"
#include "support/ref_tables.h"
#include "support/scan_helpers.h"

TEST(PeakDetail, HoldsTheMarkersTheRowWasMeasuredOn) {
  std::mt19937 rng(4242);
  int rows = 0;
  for (int round = 0; round < 300; ++round) {
    const int m = 10 + static_cast<int>(rng() % 120);
    ChromBatch b;
    DoubleSeries p;
    int32_t at = static_cast<int32_t>(rng() % 100000);
    for (int i = 0; i < m; ++i) {
      at += static_cast<int32_t>(rng() % 3000);
      b.Lvec.push_back(at);
      // Two bumps of strong values among weak ones.
      const double bump = std::max(12.0 - std::abs(i - m / 3.0), 11.0 - std::abs(i - 2 * m / 3.0));
      p.push_back(std::pow(10.0, -std::max(bump + (rng() % 100) / 50.0, 3.0)));
    }
    b.Svec = strengthsOf(p);
    ScanSettings s;
    s.dots = 1 + static_cast<int32_t>(rng() % 4);
    Scanner scanner(s, tables());
    const std::vector<PeakRow>& found = scanner.scan(b);
    for (size_t k = 0; k < found.size(); ++k) {
      ++rows;
      const PeakRow& row = found[k];
      const PeakDetail d = peakDetail(scanner, k);
      ASSERT_EQ(d.raw.size(), d.pos.size());
      ASSERT_EQ(d.smooth.size(), d.pos.size());
      EXPECT_NE(std::find(d.pos.begin(), d.pos.end(), row.from), d.pos.end());
      EXPECT_NE(std::find(d.pos.begin(), d.pos.end(), row.to), d.pos.end());
      EXPECT_GE(*std::max_element(d.raw.begin(), d.raw.end()), row.max);
      // Column 5 is the steepest slope over the same markers.
      EXPECT_EQ(d.slopeAt >= 0 ? std::abs(d.slope) : 0.0, row.bestslope0);
      EXPECT_EQ(std::isnan(d.background), std::isnan(scanner.series().background));
    }
  }
  EXPECT_GT(rows, 100);
}
