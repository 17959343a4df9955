// One gene of an annotation, in 1-based inclusive coordinates whatever the
// file's layout.
#pragma once

#include <cstdint>
#include <string>

struct Gene {
  std::string chrom;  // the label as the annotation writes it
  int64_t start = 0;  // first base, from 1
  int64_t end = 0;    // last base, start <= end
  char strand = '+';  // '+', '-' or '.'
  std::string name;
  std::string type;  // empty when the layout has none (BED)
};
