// Loads a gene annotation as a run does (read, then indexed) and prints the
// genes line and how long each step took: bench/genes_bench.sh times it
// against decompressing the same file. With --lookups N, then asks the index
// for the genes of N peaks, to show what a peak's lookups cost.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "analysis/gene_index.h"
#include "io/genes_file.h"

int main(int argc, char** argv) {
  GeneTypes types = defaultGeneTypes();
  long peaks = 0;
  bool ok = argc >= 2;
  for (int i = 2; ok && i + 1 < argc; i += 2) {
    const std::string a = argv[i];
    if (a == "--types")
      ok = parseGeneTypes(argv[i + 1], types);
    else if (a == "--lookups")
      ok = (peaks = std::atol(argv[i + 1])) > 0;
    else
      ok = false;
  }
  if (!ok || argc % 2 != 0) {
    std::fprintf(stderr, "usage: peakloom_genesbench FILE [--types LIST] [--lookups N]\n");
    return 2;
  }
  using Clock = std::chrono::steady_clock;
  const auto ms = [](Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double, std::milli>(b - a).count();
  };
  const auto t0 = Clock::now();
  GenesFile file = readGenesFile(argv[1], argv[1], types);
  const auto t1 = Clock::now();
  if (!file.error.empty()) {
    std::printf("%s\n", file.error.c_str());
    return 1;
  }
  const size_t genes = file.genes.size();
  const GeneIndex index(std::move(file.genes));
  const auto t2 = Clock::now();

  // Peaks 100 kb wide at random places of chromosomes 1..22.
  uint64_t state = 1;
  std::vector<int> chroms;
  for (int c = 1; c <= 22; ++c) chroms.push_back(index.chromosome(std::to_string(c)));
  size_t named = 0, listed = 0;
  const auto t3 = Clock::now();
  for (long i = 0; i < peaks; ++i) {
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    const int chrom = chroms[(state >> 33) % chroms.size()];
    const int64_t lead = static_cast<int64_t>((state >> 20) % 200000000);
    const PeakGenes p = peakGenes(index, chrom, lead, lead - 50000, lead + 50000);
    named += p.known;
    listed += p.inRange.size();
  }
  const auto t4 = Clock::now();
  std::fprintf(stderr, "genes_file=%s\tgenes=%zu\tskipped_lines=%lld\n", argv[1], genes,
               static_cast<long long>(file.skippedLines));
  std::fprintf(stderr, "read %.1f ms, index %.1f ms (%d chromosomes)\n", ms(t0, t1), ms(t1, t2),
               index.chromosomes());
  if (peaks > 0)
    std::fprintf(stderr,
                 "%ld peaks' lookups %.1f ms (%.2f us each; %zu on a known chromosome, %zu "
                 "bytes of names)\n",
                 peaks, ms(t3, t4), ms(t3, t4) * 1000 / static_cast<double>(peaks), named, listed);
  return 0;
}
