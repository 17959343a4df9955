// The chromosome scan on batches decoded from the input: positions anywhere
// in 32 bits (repeated, unsorted, wrapping), strengths of any double (NaN,
// infinities, negative, beyond the double range), every setting at its
// corners. Small batches are compared row for row with the straightforward
// scan kept with the tests, larger ones step by step as far as that stays
// cheap; two batches share one scanner, as they do in a run.
//
// Input: two setting bytes, a split byte, then marker records: an op byte
// (position step) and a strength byte, each with an optional payload.
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "analysis/scan.h"
#include "analysis/scan_steps.h"
#include "fuzz/fuzz_support.h"
#include "io/results.h"
#include "support/ref_tables.h"
#include "support/reference_scan.h"
#include "support/scan_helpers.h"

namespace {

// Rows are compared with the straightforward scan up to this many markers
// (it is quadratic or worse), the prepared series up to the second bound,
// beyond which only the background level is compared; the scanner runs
// when the background step leaves at most kScanAtMost markers.
constexpr size_t kCompareRows = 300;
constexpr size_t kComparePrepared = 2000;
constexpr size_t kScanAtMost = 600;  // markers left after the background step
constexpr size_t kMaxMarkers = 20000;

ScanSettings settingsFrom(uint8_t a, uint8_t b) {
  static constexpr int32_t kDots[] = {1, 2, 3, 5, 4, 7, 50, 100000};
  static constexpr double kShrink[] = {0.0, 0.5, 2.0, 1e300};
  static constexpr double kPeak[] = {0.0, 5.0, 7.3, 1e-300};
  static constexpr double kInlimit[] = {1e-8, 0.001, 0.05, 1.0};
  ScanSettings s;
  s.dots = kDots[a & 7];
  s.shrink = kShrink[(a >> 3) & 3];
  s.PeakThreshold = kPeak[(a >> 5) & 3];
  s.inlimit = kInlimit[b & 3];
  return s;
}

double strengthFrom(ByteCursor& in) {
  const uint8_t c = in.u8();
  if (c < 200) return c / 10.0;
  switch (c) {
    case 200:
      return std::numeric_limits<double>::quiet_NaN();
    case 201:
      return std::numeric_limits<double>::infinity();
    case 202:
      return -std::numeric_limits<double>::infinity();
    case 203:
      return -in.u8() / 10.0;
    case 204:
      return 1e300;
    case 205:
      return 300.0 + in.u8();  // p-values below the double range
    case 206:
      return in.real();  // any double
    case 207:
      return -0.0;
    default:
      return 20.0 + (c - 208) * 0.5;  // strong
  }
}

// Markers: position steps in 32-bit wrap-around arithmetic. Op 0xff repeats
// the last k markers' steps and strengths r times, for batches large enough
// to reach the background sampling.
void decodeMarkers(ByteCursor& in, std::vector<int32_t>& pos, std::vector<double>& strength) {
  std::vector<uint32_t> steps;
  uint32_t at = 0;
  while (in.left() > 0 && pos.size() < kMaxMarkers) {
    const uint8_t op = in.u8();
    if (op == 0xff) {
      const size_t k = std::min<size_t>(1 + in.u8() % 64, steps.size());
      const size_t times = 1 + in.u8();
      const size_t from = steps.size() - k;
      for (size_t t = 0; t < times && pos.size() < kMaxMarkers; ++t) {
        for (size_t i = from; i < from + k && pos.size() < kMaxMarkers; ++i) {
          at += steps[i];
          steps.push_back(steps[i]);
          pos.push_back(static_cast<int32_t>(at));
          strength.push_back(strength[i]);
        }
      }
      continue;
    }
    uint32_t step = 0;
    switch (op & 3) {
      case 0:
        step = op >> 2;  // forward by 0..63: dense and repeated
        break;
      case 1:
        step = static_cast<uint32_t>(static_cast<int32_t>(static_cast<int16_t>(in.u16())));
        break;
      case 2:
        step = in.u32() - at;  // anywhere
        break;
      default:
        step = 0u - (op >> 2) * 1000u;  // backwards
        break;
    }
    at += step;
    steps.push_back(step);
    pos.push_back(static_cast<int32_t>(at));
    strength.push_back(strengthFrom(in));
  }
}

std::string describe(const ChromBatch& b, const ScanSettings& s) {
  std::string out = "markers " + std::to_string(b.size()) + " dots " + std::to_string(s.dots) +
                    " shrink " + bitsOf(s.shrink) + " peak-limit " + bitsOf(s.PeakThreshold) +
                    " inlimit " + bitsOf(s.inlimit) + "\n";
  for (size_t i = 0; i < b.size() && i < 400; ++i)
    out += "  " + std::to_string(b.Lvec[i]) + " " + bitsOf(b.Svec[i]) + "\n";
  return out;
}

bool sameSeries(const std::vector<double>& a, const std::vector<double>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (!sameBits(a[i], b[i]) && !(std::isnan(a[i]) && std::isnan(b[i]))) return false;
  return true;
}

void checkBatch(Scanner& scanner, const ChromBatch& batch, const ScanSettings& s) {
  // The background level alone, on any size (it only sorts).
  const auto fast = backgroundLevel(batch.Svec, batch.Lvec);
  const auto sorted = reference::backgroundLevel(batch.Svec, batch.Lvec);
  FUZZ_CHECK(fast.has_value() == sorted.has_value() &&
                 (!fast || sameBits(*fast, *sorted) || (*fast == 0 && *sorted == 0)),
             "background level\n" + describe(batch, s));

  ChromWork w;
  prepareChrom(w, batch, s);
  if (batch.size() <= kComparePrepared) {
    reference::Work r;
    reference::prepareChrom(r, batch, s);
    FUZZ_CHECK(w.Lvec == r.Lvec && w.Ltemp == r.Ltemp && sameSeries(w.Pvec, r.Pvec) &&
                   sameSeries(w.Ptemp, r.Ptemp),
               "prepared series\n" + describe(batch, s));
  }
  // The peak loop can take quadratic time (a pass per level, every level
  // split again): only batches that keep few markers go through it.
  if (w.Pvec.size() > kScanAtMost) return;
  std::string rows;
  for (const PeakRow& row : scanner.scan(batch)) appendPeakRow(rows, "in.tsv", "7", row);
  if (batch.size() <= kCompareRows) {
    std::string expected;
    referenceAnalyze(batch, s, tables(),
                     [&](const PeakRow& row) { appendPeakRow(expected, "in.tsv", "7", row); });
    FUZZ_CHECK(rows == expected, "rows\n" + rows + "expected\n" + expected + describe(batch, s));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ByteCursor in(data, size);
  const uint8_t a = in.u8(), b = in.u8(), split = in.u8();
  const ScanSettings s = settingsFrom(a, b);
  std::vector<int32_t> pos;
  std::vector<double> strength;
  decodeMarkers(in, pos, strength);
  // Up to two batches, scanned one after the other by one scanner, so that
  // memory left from the first cannot change the second's rows.
  const size_t cut = split == 0 ? pos.size() : std::min(pos.size(), size_t{split});
  ChromBatch first, second;
  first.Lvec.assign(pos.begin(), pos.begin() + static_cast<std::ptrdiff_t>(cut));
  first.Svec.assign(strength.begin(), strength.begin() + static_cast<std::ptrdiff_t>(cut));
  second.Lvec.assign(pos.begin() + static_cast<std::ptrdiff_t>(cut), pos.end());
  second.Svec.assign(strength.begin() + static_cast<std::ptrdiff_t>(cut), strength.end());
  Scanner scanner(s, tables());
  if (!first.empty()) checkBatch(scanner, first, s);
  if (!second.empty()) checkBatch(scanner, second, s);
  return 0;
}
