// The bottom of the picture: a grid of small panels, one per reported peak,
// each showing the peak's markers, its smoothed profile, the background level
// and the steepest slope.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "plot/plot_data.h"

namespace plot {

// The strongest panels up to maxPanels, as indexes in table order.
std::vector<size_t> choosePanels(const std::vector<PlotPanel>& panels, size_t maxPanels);

// The section's heading, note and legend from top down, then the chosen
// panels in a grid. Nothing when there are no panels at all.
void drawPanels(std::string& out, const std::vector<PlotPanel>& panels,
                const std::vector<size_t>& chosen, double top);
// The height of that section.
double panelsHeight(size_t chosen);

}  // namespace plot
