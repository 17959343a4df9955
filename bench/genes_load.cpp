// Loads a gene annotation as a run does (read, then indexed) and prints the
// genes line and how long each step took: bench/genes_bench.sh times it
// against decompressing the same file.
#include <chrono>
#include <cstdio>
#include <string>

#include "analysis/gene_index.h"
#include "io/genes_file.h"

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr, "usage: peakloom_genesbench FILE [TYPES]\n");
    return 2;
  }
  GeneTypes types = defaultGeneTypes();
  if (argc == 3 && !parseGeneTypes(argv[2], types)) {
    std::fprintf(stderr, "peakloom_genesbench: bad types %s\n", argv[2]);
    return 2;
  }
  const auto t0 = std::chrono::steady_clock::now();
  const GenesFile file = readGenesFile(argv[1], argv[1], types);
  const auto t1 = std::chrono::steady_clock::now();
  if (!file.error.empty()) {
    std::printf("%s\n", file.error.c_str());
    return 1;
  }
  const GeneIndex index(file.genes);
  const auto t2 = std::chrono::steady_clock::now();
  const auto ms = [](auto a, auto b) {
    return std::chrono::duration<double, std::milli>(b - a).count();
  };
  std::fprintf(stderr, "%s\n", genesSummaryLine(file, argv[1]).c_str());
  std::fprintf(stderr, "read %.1f ms, index %.1f ms, %d chromosomes\n", ms(t0, t1), ms(t1, t2),
               index.chromosomes());
  return 0;
}
