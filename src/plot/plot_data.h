// What a picture of one run shows, as plain data: every marker read, the
// reported peaks, the panels of the peaks seen closely and the significant
// loci.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/gene.h"

// strength = -log10 p of a marker read
struct PlotPoint {
  int32_t pos;
  float strength;
};

// One per chromosome label, in order of first appearance; points in file
// order (they need not be sorted).
struct PlotChromosome {
  std::string label;
  std::vector<PlotPoint> points;
};

// row = place in the results table, the first peak row is 1.
struct PlotPeak {
  int64_t row;
  std::string chrom;
  int32_t from, to;
  double max, gqs;
  std::string gene = {};  // the gene nearest its lead marker (-genes); empty: none
};

// One reported peak seen closely.
struct PlotPanel {
  int64_t row;
  std::string chrom;
  int32_t from, to;
  double max;
  std::vector<int32_t>
      pos;                  // the peak's markers and up to two markers' margin each side, ascending
  std::vector<double> raw;  // their strength as read (-log10 p)
  std::vector<double> smooth;  // the smoothed working profile at the same markers
  double background;           // background level of the chromosome (NaN when none)
  bool hasSlope;
  int32_t slopePos;   // steepest slope (strength per bp) found at slopePos,
  double slopeValue;  // passing through slopeValue there
  double slope;
  std::vector<Gene> genes = {};  // those in its window (-genes), by start
};

// The genes of one reported peak (-genes): the name of the gene nearest its
// lead marker (empty when its chromosome has none) and the genes in its
// panel's window.
struct PlotPeakGenes {
  std::string nearest;
  std::vector<Gene> window;
};

// A genome-wide significant locus; those without a peak get a visible mark.
// chrom views a label the picture holds for as long as it is drawn.
struct PlotLocus {
  std::string_view chrom;
  int32_t start, end;
  bool hasPeak;
  double leadStrength;
  // Loci of its kind in its pixel column, which this one, the strongest,
  // stands for.
  size_t count = 1;
};

struct PlotSettings {
  double minStrength;  // -log10 of the inclusion limit: the y axis starts here
  double peakLimit;
  std::string title;
  size_t maxPanels = 60;
  bool genes = false;  // the peaks are named by their nearest gene, the panels get a gene track
  // The genomic inflation factor as written (4 decimals or "."), shown in the
  // heading; empty when it was not asked for.
  std::string lambdaText;
};
