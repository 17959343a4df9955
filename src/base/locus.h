// A locus as users count them: a run of genome-wide significant markers of
// one chromosome label, with its lead marker and the reported peaks that
// overlap it. Plain data: the analysis finds the loci, the outputs format them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct Locus {
  std::string chrom;
  int32_t start = 0, end = 0;  // first and last significant position
  int64_t markers = 0;         // significant markers in it
  // The strongest of them, the first in file order on ties.
  int32_t leadPos = 0;
  double leadStrength = 0;
  std::string leadP, leadId;   // texts as read; leadId empty without a name column
  std::vector<int64_t> peaks;  // places in the results table (from 1) of the overlapping peaks
  double maxPeak = 0;          // the largest max among them
};
