// Times the chromosome scan apart from the reading, and compares it with the
// straightforward scan on large inputs. Built only on request (target
// peakloom_scanbench); bench/scan_bench.sh runs it.
//
//   peakloom_scanbench file PATH [REPS]     reading alone against the scan, per file
//   peakloom_scanbench doubling [REPS]      one all-significant batch of 125k .. 1M markers
//   peakloom_scanbench compare PATH...      product rows against the straightforward rows
//   peakloom_scanbench compare-random SEED ROUNDS MAXMARKERS
//   peakloom_scanbench compare-significant MARKERS   the doubling batch, both ways
//   peakloom_scanbench unsorted [REPS] [MAXMARKERS]  unsorted and repeated batches, 10k .. 1M
//   peakloom_scanbench one SHAPE MARKERS     one scan of one such batch (for profilers)
//   peakloom_scanbench compare-shape SHAPE MARKERS   one such batch, both ways
//   peakloom_scanbench compare-unsorted SEED ROUNDS MAXMARKERS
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

const char* const kShapes =
    "sorted shuffled strong-shuffled dense-shuffled repeated repeated-shuffled one-position "
    "reversed by-strength blocks";

int usage() {
  std::fprintf(stderr,
               "usage: peakloom_scanbench file PATH [REPS] | doubling [REPS] | compare PATH... |\n"
               "       compare-random SEED ROUNDS MAXMARKERS | compare-significant MARKERS |\n"
               "       unsorted [REPS] [MAXMARKERS] | one SHAPE MARKERS |\n"
               "       compare-shape SHAPE MARKERS | compare-unsorted SEED ROUNDS MAXMARKERS\n"
               "shapes: %s\n",
               kShapes);
  return 2;
}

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

// A batch like significantBatch with towers on a background of weak markers,
// as in a dense file: most markers are null (p uniform), so thinning keeps the
// strong ones and a share of the strongest background.
ChromBatch denseBatch(int n) {
  constexpr int kPerLocus = 2000;
  ChromBatch b;
  int64_t at = 10000;
  for (int k = 0; k * kPerLocus < n; ++k) {
    std::mt19937 rng(5000 + static_cast<uint32_t>(k));
    const double height = 4 + static_cast<double>(rng() % 1000) / 1000.0 * 30;
    const double width = 3 + static_cast<double>(rng() % 60);
    const int centre = static_cast<int>(rng() % kPerLocus);
    for (int i = 0; i < kPerLocus && k * kPerLocus + i < n; ++i) {
      at += 1 + static_cast<int64_t>(rng() % 400);
      const double u = (static_cast<double>(rng() % 1000000) + 1) / 1000000.0;
      const double s = std::max(-std::log10(u), height * std::exp(-std::abs(i - centre) / width));
      b.Lvec.push_back(static_cast<int32_t>(at));
      b.Svec.push_back(s);
    }
  }
  return b;
}

// The rows of the batch in the given order.
ChromBatch reordered(const ChromBatch& b, const std::vector<size_t>& order) {
  ChromBatch r;
  for (size_t i : order) {
    r.Lvec.push_back(b.Lvec[i]);
    r.Svec.push_back(b.Svec[i]);
  }
  return r;
}

// 0 .. n - 1 in a random order, the same for the same n and seed.
std::vector<size_t> randomOrder(size_t n, uint32_t seed) {
  std::vector<size_t> order(n);
  for (size_t i = 0; i < n; ++i) order[i] = i;
  std::mt19937 rng(seed + static_cast<uint32_t>(n));
  for (size_t i = n; i > 1; --i) std::swap(order[i - 1], order[rng() % i]);
  return order;
}

ChromBatch shuffled(const ChromBatch& b) { return reordered(b, randomOrder(b.Lvec.size(), 77)); }

// Batches of n markers whose positions are out of order or repeated, by name;
// an empty batch for an unknown name. All come from significantBatch (nothing
// is thinned) but dense-shuffled.
ChromBatch shapeBatch(const std::string& shape, int n) {
  ChromBatch b = significantBatch(n);
  const size_t m = b.Lvec.size();
  if (shape == "sorted") return b;  // for comparison
  if (shape == "shuffled") return shuffled(b);
  if (shape == "strong-shuffled") {
    // Strengths up to about 300.
    for (double& v : b.Svec) v = 7.31 + (v - 7.31) * 9;
    return shuffled(b);
  }
  if (shape == "dense-shuffled") return shuffled(denseBatch(n));
  if (shape == "repeated" || shape == "repeated-shuffled") {
    // Every 20 markers in a row share a position.
    for (size_t i = 0; i < m; ++i) b.Lvec[i] = b.Lvec[i - i % 20];
    return shape == "repeated" ? b : shuffled(b);
  }
  if (shape == "one-position") {
    std::fill(b.Lvec.begin(), b.Lvec.end(), 1000000);
    return b;
  }
  std::vector<size_t> order(m);
  for (size_t i = 0; i < m; ++i) order[i] = i;
  if (shape == "reversed") {
    std::reverse(order.begin(), order.end());
  } else if (shape == "by-strength") {
    // Strongest first, as files sorted by p-value come.
    std::stable_sort(order.begin(), order.end(),
                     [&b](size_t x, size_t y) { return b.Svec[x] > b.Svec[y]; });
  } else if (shape == "blocks") {
    // Sorted blocks of 1000 rows in a random order, as concatenated pieces come.
    order.clear();
    for (size_t k : randomOrder((m + 999) / 1000, 91))
      for (size_t i = 1000 * k; i < std::min(m, 1000 * k + 1000); ++i) order.push_back(i);
  } else {
    return {};
  }
  return reordered(b, order);
}

// The shapes the unsorted benchmark times.
const char* const kTimedShapes[] = {"shuffled",     "dense-shuffled", "repeated-shuffled",
                                    "one-position", "by-strength",    "blocks"};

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

// Each timed shape at 10k, 20k, 40k, 100k and 1M markers (up to
// maxMarkers): the scan time, the time per peak pass, and the growth of both
// per doubling of the batch, (t / t_before) ^ (1 / log2(n / n_before)). The
// passes depend on the order drawn, not only on the size (a pass that takes
// out most of the batch ends it early), so the total can jump where the cost
// of a pass does not.
int unsortedMode(int reps, int maxMarkers) {
  const ScanSettings s;
  const int sizes[] = {10000, 20000, 40000, 100000, 1000000};
  double worst = 0, worstPerPass = 0;
  const auto growth = [](double t, double before, int n, int nBefore) {
    return std::pow(t / before, 1.0 / std::log2(static_cast<double>(n) / nBefore));
  };
  for (const char* shape : kTimedShapes) {
    std::printf("%-18s %9s %9s %7s %6s %10s %8s %8s %8s\n", "shape", "markers", "kept", "passes",
                "rows", "scan s", "us/pass", "doubling", "per pass");
    double before = 0, beforePerPass = 0;
    int nBefore = 0;
    for (int n : sizes) {
      if (n > maxMarkers) break;
      const ChromBatch b = shapeBatch(shape, n);
      const BatchStats st = statsOf(b, s);
      Scanner scanner(s, tables());
      int64_t rows = 0;
      std::vector<double> times;
      // The largest batch takes seconds: fewer runs.
      for (int rep = 0, last = n >= 1000000 ? std::min(reps, 2) : reps; rep <= last; ++rep) {
        const double t0 = seconds();
        rows = static_cast<int64_t>(scanner.scan(b).size());
        if (rep > 0) times.push_back(seconds() - t0);
      }
      const double t = median(times);
      const double perPass = t / static_cast<double>(std::max<int64_t>(st.passes, 1));
      std::printf("%-18s %9d %9zu %7lld %6lld %10.4f %8.2f", shape, n, st.kept,
                  static_cast<long long>(st.passes), static_cast<long long>(rows), t,
                  1e6 * perPass);
      // Below a few milliseconds the fixed costs and the clock decide the ratio.
      if (before > 0.002 && t > 0.002) {
        const double g = growth(t, before, n, nBefore);
        const double gPass = growth(perPass, beforePerPass, n, nBefore);
        worst = std::max(worst, g);
        worstPerPass = std::max(worstPerPass, gPass);
        std::printf(" %8.2f %8.2f\n", g, gPass);
      } else {
        std::printf(" %8s %8s\n", "-", "-");
      }
      std::fflush(stdout);
      before = t;
      beforePerPass = perPass;
      nBefore = n;
    }
  }
  std::printf("largest growth per doubling %.2f, of the time per pass %.2f\n", worst, worstPerPass);
  return 0;
}

// One scan of one shape, for a profiler.
int oneMode(const std::string& shape, int n) {
  const ChromBatch b = shapeBatch(shape, n);
  if (b.Lvec.empty()) return usage();
  Scanner scanner(ScanSettings{}, tables());
  const double t0 = seconds();
  const size_t rows = scanner.scan(b).size();
  std::printf("%s %d markers: %zu rows, %lld passes, %.3f s\n", shape.c_str(), n, rows,
              static_cast<long long>(scanner.passes()), seconds() - t0);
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

int compareRandom(uint32_t seed, int rounds, int maxMarkers, bool unsorted) {
  scan_batches::BatchMaker make(seed);
  int differ = 0;
  for (int round = 0; round < rounds; ++round) {
    const ScanSettings s = cornerSettings(make.below(60));
    const int m = static_cast<int>(make.below(static_cast<uint32_t>(maxMarkers)));
    const ChromBatch b = unsorted ? make.makeUnsorted(m, s.inlimit) : make.make(m, s.inlimit);
    differ += compareBatch(b, s, "round " + std::to_string(round));
  }
  std::printf("%d batches differ\n", differ);
  return differ == 0 ? 0 : 1;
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
  if (args[0] == "unsorted")
    return unsortedMode(args.size() > 1 ? std::atoi(args[1].c_str()) : 3,
                        args.size() > 2 ? std::atoi(args[2].c_str()) : 1000000);
  if (args[0] == "one" && args.size() == 3) return oneMode(args[1], std::atoi(args[2].c_str()));
  if (args[0] == "compare-shape" && args.size() == 3) {
    const ChromBatch b = shapeBatch(args[1], std::atoi(args[2].c_str()));
    if (b.Lvec.empty()) return usage();
    return compareBatch(b, ScanSettings{}, args[1] + " batch");
  }
  if ((args[0] == "compare-random" || args[0] == "compare-unsorted") && args.size() == 4)
    return compareRandom(static_cast<uint32_t>(std::atoi(args[1].c_str())),
                         std::atoi(args[2].c_str()), std::atoi(args[3].c_str()),
                         args[0] == "compare-unsorted");
  return usage();
}
