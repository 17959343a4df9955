// Times the chromosome scan apart from the reading, and compares it with the
// straightforward scan on large inputs. Built only on request (target
// peakloom_scanbench); bench/scan_bench.sh runs it.
//
//   peakloom_scanbench file PATH [REPS]     reading alone against the scan, per file
//   peakloom_scanbench doubling [REPS]      one all-significant batch of 125k .. 1M markers
//   peakloom_scanbench compare PATH...      product rows against the straightforward rows
//   peakloom_scanbench compare-random SEED ROUNDS MAXMARKERS
//   peakloom_scanbench compare-significant MARKERS   the doubling batch, both ways
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <random>
#include <string>
#include <vector>

#include "analysis/scan.h"
#include "analysis/scan_steps.h"
#include "io/reader.h"
#include "io/results.h"
#include "support/reference_scan.h"
#include "support/scan_batches.h"

namespace {

double seconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

const RefTables& tables() {
  static const RefTables t = [] {
    RefTables r;
    kolmogorov005(r);
    setZ(r);
    return r;
  }();
  return t;
}

ReadSettings readSettings() {
  // The layout peakloom_gen writes: CHR BP SNP A1 A2 BETA SE P.
  ReadSettings r;
  r.header = true;
  r.chrcolumn = 1;
  r.lcolumn = 2;
  r.pcolumn = 8;
  return r;
}

// Every batch of the file through use(batch); false when it cannot be read.
template <typename Use>
bool eachBatch(const std::string& path, Use&& use) {
  const ReadSettings r = readSettings();
  std::ostream none(nullptr);  // the order warnings are not timed
  AssocReader reader(r, none);
  if (!reader.open(path)) return false;
  for (ChromBatch b; reader.next(b);) use(b);
  return reader.error() == ReadError::None;
}

struct BatchStats {
  size_t read = 0, kept = 0;  // markers as read and after thinning
  int64_t passes = 0;
};

BatchStats statsOf(const ChromBatch& batch, const ScanSettings& s) {
  ChromWork w;
  BackgroundScratch background;
  ShrinkGaps gaps;
  prepareChrom(w, batch, s, background, gaps);
  BatchStats st{batch.Lvec.size(), w.Lvec.size(), 0};
  PeakLoopMemory memory;
  st.passes = peakLoop(w, s, memory, [](const RemainingMarkers&, int32_t, int32_t) {});
  return st;
}

int fileMode(const std::string& path, int reps) {
  const ScanSettings s;
  Scanner scanner(s, tables());
  // Shape of the workload, untimed.
  BatchStats largest;
  int64_t passes = 0, rows = 0;
  size_t batches = 0, markers = 0;
  if (!eachBatch(path, [&](const ChromBatch& b) {
        const BatchStats st = statsOf(b, s);
        if (st.kept > largest.kept) largest = st;
        passes += st.passes;
        markers += st.read;
        ++batches;
        rows += static_cast<int64_t>(scanner.scan(b).size());
      })) {
    std::fprintf(stderr, "scan_bench: cannot read %s\n", path.c_str());
    return 1;
  }
  // Reading alone and reading with the scan, alternating so that a change of
  // machine load hits both.
  std::vector<double> readTimes, scanTimes;
  for (int rep = 0; rep < reps; ++rep) {
    double t0 = seconds();
    eachBatch(path, [](const ChromBatch&) {});
    readTimes.push_back(seconds() - t0);
    double scan = 0;
    eachBatch(path, [&](const ChromBatch& b) {
      const double a = seconds();
      scanner.scan(b);
      scan += seconds() - a;
    });
    scanTimes.push_back(scan);
  }
  const double read = median(readTimes), scan = median(scanTimes);
  std::printf(
      "%s: %zu batches, %zu markers kept by the reader; largest batch %zu markers, %zu after "
      "thinning, %lld passes; %lld passes and %lld rows in all\n"
      "  reading %.3f s, scan %.3f s, scan / reading %.3f\n",
      path.c_str(), batches, markers, largest.read, largest.kept,
      static_cast<long long>(largest.passes), static_cast<long long>(passes),
      static_cast<long long>(rows), read, scan, scan / read);
  return 0;
}

// One batch whose p-values all lie below 5e-8, so thinning keeps it whole: a
// run of loci 400 kb apart, each of 500 markers 1 to 2000 bp apart with one
// tower of strong markers (varied height and width) on a floor just above the
// background cut-off. Locus k is drawn from its own seed, so a larger batch
// extends a smaller one, and nearly every marker ends up in a reported peak:
// the work to do doubles with the batch.
ChromBatch significantBatch(int n) {
  constexpr int kPerLocus = 500;
  ChromBatch b;
  int64_t at = 10000;
  for (int k = 0; k * kPerLocus < n; ++k) {
    std::mt19937 rng(1000 + static_cast<uint32_t>(k));
    const double height = 2 + static_cast<double>(rng() % 1000) / 1000.0 * 30;
    const double width = 3 + static_cast<double>(rng() % 40);
    const int centre = static_cast<int>(rng() % kPerLocus);
    at += 400000;
    for (int i = 0; i < kPerLocus && k * kPerLocus + i < n; ++i) {
      at += 1 + static_cast<int64_t>(rng() % 2000);
      const double s = 7.31 + height * std::exp(-std::abs(i - centre) / width) +
                       static_cast<double>(rng() % 1000) / 1000.0 * 1.5;
      b.Lvec.push_back(static_cast<int32_t>(at));
      b.Svec.push_back(s);
    }
  }
  return b;
}

int doublingMode(int reps) {
  const ScanSettings s;
  double before = 0;
  double worst = 0;
  std::printf("%9s %9s %7s %6s %10s %8s\n", "markers", "kept", "passes", "rows", "scan s",
              "doubling");
  for (int n = 125000; n <= 1000000; n *= 2) {
    const ChromBatch b = significantBatch(n);
    const BatchStats st = statsOf(b, s);
    Scanner scanner(s, tables());
    int64_t rows = 0;
    std::vector<double> times;
    for (int rep = 0; rep <= reps; ++rep) {
      const double t0 = seconds();
      rows = static_cast<int64_t>(scanner.scan(b).size());
      // The first call also pays for the memory that the later ones reuse.
      if (rep > 0) times.push_back(seconds() - t0);
    }
    const double t = median(times);
    if (before > 0) worst = std::max(worst, t / before);
    std::printf("%9d %9zu %7lld %6lld %10.4f", n, st.kept, static_cast<long long>(st.passes),
                static_cast<long long>(rows), t);
    if (before > 0)
      std::printf(" %8.2f\n", t / before);
    else
      std::printf(" %8s\n", "-");
    before = t;
  }
  std::printf("largest doubling ratio %.2f\n", worst);
  return 0;
}

std::string referenceRows(const ChromBatch& batch, const ScanSettings& s) {
  std::string rows;
  referenceAnalyze(batch, s, tables(),
                   [&](const PeakRow& row) { appendPeakRow(rows, "in", "c", row); });
  return rows;
}

std::string scannerRows(const ChromBatch& batch, const ScanSettings& s) {
  std::string rows;
  Scanner scanner(s, tables());
  for (const PeakRow& row : scanner.scan(batch)) appendPeakRow(rows, "in", "c", row);
  return rows;
}

// Settings at their corners, in turn.
ScanSettings cornerSettings(size_t k) {
  const int32_t dots[] = {5, 1, 2, 3, 50};
  const double shrinks[] = {2.0, 0.0, 0.5, 10.0};
  const double limits[] = {5.0, 0.0, 7.3};
  const double inlimits[] = {0.001, 1e-8, 1.0};
  ScanSettings s;
  s.dots = dots[k % 5];
  s.shrink = shrinks[k % 4];
  s.PeakThreshold = limits[k % 3];
  s.inlimit = inlimits[k % 3];
  return s;
}

int compareBatch(const ChromBatch& b, const ScanSettings& s, const std::string& what) {
  const double t0 = seconds();
  const std::string expected = referenceRows(b, s);
  const double t1 = seconds();
  const std::string rows = scannerRows(b, s);
  const double t2 = seconds();
  const bool same = rows == expected;
  const size_t n = static_cast<size_t>(std::count(expected.begin(), expected.end(), '\n'));
  std::printf(
      "%s: %zu markers, dots %d shrink %g peak-limit %g inlimit %g: %zu rows, %s "
      "(straightforward %.2f s, scan %.3f s)\n",
      what.c_str(), b.Lvec.size(), s.dots, s.shrink, s.PeakThreshold, s.inlimit, n,
      same ? "identical" : "DIFFERENT", t1 - t0, t2 - t1);
  std::fflush(stdout);
  return same ? 0 : 1;
}

int compareFiles(const std::vector<std::string>& paths) {
  int differ = 0;
  for (const std::string& path : paths) {
    std::vector<ChromBatch> batches;
    eachBatch(path, [&](const ChromBatch& b) { batches.push_back(b); });
    for (size_t k = 0; k < batches.size(); ++k)
      differ +=
          compareBatch(batches[k], cornerSettings(k), path + " chromosome " + batches[k].label);
  }
  std::printf("%d batches differ\n", differ);
  return differ == 0 ? 0 : 1;
}

int compareRandom(uint32_t seed, int rounds, int maxMarkers) {
  scan_batches::BatchMaker make(seed);
  int differ = 0;
  for (int round = 0; round < rounds; ++round) {
    const ScanSettings s = cornerSettings(make.below(60));
    const ChromBatch b =
        make.make(static_cast<int>(make.below(static_cast<uint32_t>(maxMarkers))), s.inlimit);
    differ += compareBatch(b, s, "round " + std::to_string(round));
  }
  std::printf("%d batches differ\n", differ);
  return differ == 0 ? 0 : 1;
}

int usage() {
  std::fprintf(stderr,
               "usage: peakloom_scanbench file PATH [REPS] | doubling [REPS] | compare PATH... |\n"
               "       compare-random SEED ROUNDS MAXMARKERS | compare-significant MARKERS\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (args.empty()) return usage();
  if (args[0] == "file" && args.size() >= 2)
    return fileMode(args[1], args.size() > 2 ? std::atoi(args[2].c_str()) : 5);
  if (args[0] == "doubling") return doublingMode(args.size() > 1 ? std::atoi(args[1].c_str()) : 7);
  if (args[0] == "compare" && args.size() >= 2)
    return compareFiles(std::vector<std::string>(args.begin() + 1, args.end()));
  if (args[0] == "compare-significant" && args.size() == 2)
    return compareBatch(significantBatch(std::atoi(args[1].c_str())), ScanSettings{},
                        "significant batch");
  if (args[0] == "compare-random" && args.size() == 4)
    return compareRandom(static_cast<uint32_t>(std::atoi(args[1].c_str())),
                         std::atoi(args[2].c_str()), std::atoi(args[3].c_str()));
  return usage();
}
