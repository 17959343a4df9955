// The top of the picture: every marker by chromosome (blocks in genome order)
// and position, the reported peaks numbered by their results row, and the
// significant loci. Laid out first, so that the document knows how much room
// it takes, then drawn.
#pragma once

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "plot/labels.h"
#include "plot/layout.h"
#include "plot/page.h"
#include "plot/plot_data.h"

namespace plot {

// The chromosomes left to right, and their blocks as the plot lays them out
// (indexed like chroms).
std::vector<size_t> plotOrder(const std::vector<PlotChromosome>& chroms);
std::vector<ChromBlock> plotBlocks(const std::vector<PlotChromosome>& chroms,
                                   const std::vector<size_t>& order);
// The x of a locus's mark on its chromosome's block.
double locusX(const ChromBlock& block, int32_t start, int32_t end);

class Manhattan {
 public:
  Manhattan(const PlotSettings& s, const std::vector<PlotChromosome>& chroms,
            const std::vector<PlotPeak>& peaks, const std::vector<PlotLocus>& loci);
  // The y of the plot's bottom edge, below its last line of text.
  double bottom() const { return bottom_; }
  void draw(std::string& out) const;

 private:
  void layOutScale();
  void layOutMarkers();
  void layOutWords();
  void layOutGeneNames(const Skyline& sky);
  const ChromBlock* blockFor(std::string_view chrom) const;
  // The index of chrom (a peak's or a locus's) in chroms_, or chroms_.size()
  // when it has none.
  size_t chromOf(std::string_view chrom) const;
  // The y of what lies dy under the axis, below the chromosome labels.
  double below(double dy) const { return kDataBottom + shift_ + dy; }

  void drawHeading(std::string& out) const;
  void drawPeakBands(std::string& out) const;
  void drawMarkers(std::string& out) const;
  void drawLoci(std::string& out) const;
  void drawPeakNumbers(std::string& out) const;
  void drawPeakGenes(std::string& out) const;
  void drawAxes(std::string& out) const;
  void drawChromLabels(std::string& out) const;

  const PlotSettings& s_;
  const std::vector<PlotChromosome>& chroms_;
  const std::vector<PlotPeak>& peaks_;
  const std::vector<PlotLocus>& loci_;
  std::vector<size_t> order_;                             // chromosomes left to right
  std::vector<ChromBlock> blocks_;                        // indexed like chroms_
  std::vector<int> colour_;                               // 0 or 1, alternating left to right
  std::unordered_map<std::string_view, size_t> chromOf_;  // of the peaks' and loci's labels
  double lo_ = 0;                                         // the axis start
  YScale ys_;
  std::vector<double> ticks_;
  size_t total_ = 0, shown_ = 0;  // markers read, and those drawn
  std::vector<Pixel> px_[2];      // merged markers by colour
  ChromLabels labels_;
  std::vector<PeakNumber> numbers_;    // indexed like peaks_
  std::vector<PeakNumber> geneNames_;  // the nearest gene beside each number (-genes)
  std::vector<std::string> peakList_;  // lines naming peaks without room for their number
  double shift_ = 0;  // how much further down than usual the text under the axis starts
  double bottom_ = 0;
};

}  // namespace plot
