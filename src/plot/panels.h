// The bottom of the picture: a grid of small panels, one per reported peak,
// each showing the peak's markers, its smoothed profile, the background level
// and the steepest slope.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "plot/plot_data.h"

namespace plot {

// The strongest panels up to maxPanels, as indexes in table order.
std::vector<size_t> choosePanels(const std::vector<PlotPanel>& panels, size_t maxPanels);

// Room for a new panel of strength max, coming after those kept, when only
// the strongest maxPanels are drawn (the first on ties): kPanelFits when it
// fits beside them, kPanelLost when it cannot be among the strongest, else the
// kept panel it pushes out. Kept this way, the panels are those choosePanels
// would choose from all of them.
inline constexpr size_t kPanelFits = SIZE_MAX;
inline constexpr size_t kPanelLost = SIZE_MAX - 1;
size_t panelRoom(const std::vector<PlotPanel>& kept, double max, size_t maxPanels);

// The section's heading, note and legend from top down, then the chosen
// panels in a grid, each with a gene track under it when geneTrack is set.
// dropped counts the peaks whose panels were let go before (they count in
// the note). Nothing when there are no panels at all.
void drawPanels(std::string& out, const std::vector<PlotPanel>& panels,
                const std::vector<size_t>& chosen, double top, bool geneTrack = false,
                size_t dropped = 0);
// The height of that section.
double panelsHeight(size_t chosen, bool geneTrack = false);

// Rows of a gene track: each gene (by start) goes to the first row where its
// line and name clear the one before by gap pixels; row -1 when none of rows
// has room. extents are the genes' pixel spans, line and name together.
std::vector<int> packRows(const std::vector<std::pair<double, double>>& extents, int rows,
                          double gap);
inline constexpr int kGeneRows = 3;

// The same rows filled one gene at a time.
class TrackRows {
 public:
  TrackRows(int rows, double gap);
  // The row of the next gene's pixel span x0..x1, or -1 (then nothing changes).
  int place(double x0, double x1);
  // The least x0 that some row has room for.
  double leastFree() const;

 private:
  std::vector<double> rightmost_;
  double gap_;
};

// The gene track of a panel (its markers and range set): the genes of its
// window are offered by start, each gets its row as drawPanels draws it, and
// only those with a row are kept, with the count of all. Genes that cannot
// get a row are passed over unseen where the order allows (a window of a
// million genes costs a few dozen lookups when its rows fill up).
void packGeneTrack(PlotPanel& panel, const PlotGenes& genes);

}  // namespace plot
