#include "plot/document.h"

#include "plot/manhattan.h"
#include "plot/page.h"
#include "plot/panels.h"
#include "plot/svg_text.h"

void appendPlotSvg(std::string& out, const PlotSettings& s,
                   const std::vector<PlotChromosome>& chroms, const std::vector<PlotPeak>& peaks,
                   const std::vector<PlotPanel>& panels, const std::vector<PlotLocus>& loci,
                   size_t droppedPanels) {
  using namespace plot;
  const Manhattan top(s, chroms, peaks, loci);
  const std::vector<size_t> chosen = choosePanels(panels, s.maxPanels);
  // The panels' section starts a little below the plot.
  const double panelsTop = top.bottom() + 20;
  const double height = panels.empty() && droppedPanels == 0
                            ? top.bottom()
                            : panelsTop + panelsHeight(chosen.size(), s.genes);

  // Room for the whole text at once (an upper bound: pages not written to
  // cost nothing), so that it is not copied as it grows.
  size_t points = 0;
  for (const auto& c : chroms) points += c.points.size();
  out.reserve(out.size() + (size_t{64} << 10) + 24 * points + 512 * peaks.size() +
              512 * loci.size());
  out += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  out += "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\"";
  attr(out, "width", kWidth);
  attr(out, "height", height);
  out += " viewBox=\"0 0 ";
  num(out, kWidth);
  out.push_back(' ');
  num(out, height);
  out += "\" font-family=\"sans-serif\" font-size=\"11\">\n";
  rect(out, 0, 0, kWidth, height, "fill=\"#fff\"");
  top.draw(out);
  drawPanels(out, panels, chosen, panelsTop, s.genes, droppedPanels);
  out += "</svg>\n";
}
