// Scanners share nothing: two of them on two threads at once give exactly the
// rows one scanner gives on its own.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "analysis/scan.h"
#include "io/results.h"
#include "support/ref_tables.h"
#include "support/scan_batches.h"

namespace {

std::vector<ChromBatch> makeBatches(uint32_t seed, int count) {
  scan_batches::BatchMaker make(seed);
  std::vector<ChromBatch> batches;
  for (int k = 0; k < count; ++k) {
    ChromBatch b = make.make(static_cast<int>(make.below(k % 7 == 0 ? 3000 : 400)), 0.001);
    b.label = std::to_string(k);
    batches.push_back(b);
  }
  return batches;
}

// The rows of every batch, through one scanner reused from batch to batch.
std::string scanAll(const std::vector<ChromBatch>& batches, const ScanSettings& s) {
  Scanner scanner(s, tables());
  std::string rows;
  for (const ChromBatch& b : batches)
    for (const PeakRow& row : scanner.scan(b)) appendPeakRow(rows, "in", b.label, row);
  return rows;
}

}  // namespace

TEST(ScannerThreads, TwoScannersSideBySideGiveTheSequentialRows) {
  const std::vector<ChromBatch> a = makeBatches(5, 60), b = makeBatches(6, 60);
  ScanSettings other;
  other.dots = 2;
  other.shrink = 0.5;
  const std::string wantA = scanAll(a, ScanSettings{});
  const std::string wantB = scanAll(b, other);
  ASSERT_FALSE(wantA.empty());
  ASSERT_FALSE(wantB.empty());
  for (int round = 0; round < 3; ++round) {
    std::string gotA, gotB;
    std::thread ta([&] { gotA = scanAll(a, ScanSettings{}); });
    std::thread tb([&] { gotB = scanAll(b, other); });
    ta.join();
    tb.join();
    EXPECT_EQ(gotA, wantA);
    EXPECT_EQ(gotB, wantB);
  }
}
