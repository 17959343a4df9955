// The QQ plot of one input as an SVG 1.1 document: observed against expected
// -log10 p, one mark per occupied pixel, the diagonal, the 95% band of the
// order statistics, and the genomic inflation factor in the heading. Plain
// data in, text out.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/qq_records.h"

struct QqPicture {
  std::string title;       // names the input
  uint64_t rows = 0;       // p-values behind the plot
  std::string lambdaText;  // lambda GC with 4 decimals, or "." when not computed
  std::string note;        // why lambda is not computed, one line; empty when it is
  QqGrid grid;             // from qqPictureGrid: one cell per pixel of the plotting area
  std::vector<QqCell> cells;
  std::vector<QqBandPoint> band;  // ranks from the strongest
};

// The plotting area's pixel grid for these largest expected and observed
// strengths: each axis ends on the first tick at or above its largest value,
// and the y axis reaches the x axis's end so that the diagonal is whole.
QqGrid qqPictureGrid(double maxExpected, double maxObserved);

// Appends the whole document (XML declaration included) to out.
void appendQqSvg(std::string& out, const QqPicture& p);
