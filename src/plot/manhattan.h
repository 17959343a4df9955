// The top of the picture: every marker by chromosome and position, the
// reported peaks numbered by their results row, and the significant loci.
#pragma once

#include <string>
#include <vector>

#include "plot/plot_data.h"

namespace plot {

void drawManhattan(std::string& out, const PlotSettings& s,
                   const std::vector<PlotChromosome>& chroms, const std::vector<PlotPeak>& peaks,
                   const std::vector<PlotLocus>& loci);

}  // namespace plot
