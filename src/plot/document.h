// A picture of a run as one SVG 1.1 document: a Manhattan plot of every marker
// with the reported peaks marked on it, and below it a grid of small panels,
// one per peak, seen closely. Plain data in, text out: the picture knows no
// statistics and no files.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "plot/plot_data.h"

// Appends the whole document (XML declaration included) to out.
// droppedPanels counts the peaks whose panels could not be among those drawn
// and were let go before.
void appendPlotSvg(std::string& out, const PlotSettings& s,
                   const std::vector<PlotChromosome>& chroms, const std::vector<PlotPeak>& peaks,
                   const std::vector<PlotPanel>& panels, const std::vector<PlotLocus>& loci,
                   size_t droppedPanels = 0);
