/*
 * Writes the QQ picture once the input is read, and adds lambda GC and the counted-row total to
 * the summary line. lambda() is computed on its first call and then reused.
 */
#include "outputs/qq_output.h"

#include "io/results_contract.h"
#include "plot/qq_svg.h"
#include "stats/qq_points.h"

void QqOutput::addSummary(std::string& line) const {
  appendSummaryField(line, kLambdaKey, lambda().text());
  appendSummaryField(line, kQqRowsKey, std::to_string(tally_.rows()));
}

void QqOutput::writeEnd() {
  QqPicture p;
  p.title = input_;
  p.rows = tally_.rows();
  p.lambdaText = lambda().text();
  p.note = lambda().reason();
  // With no counted rows, the grid is built from zeros and no cells or band are set.
  if (p.rows > 0) {
    p.grid = qqPictureGrid(qqExpected(1, p.rows), tally_.maxStrength());
    p.cells = qqCells(tally_.descendingRuns(), p.grid);
    p.band = qqBand(p.rows);
  } else {
    p.grid = qqPictureGrid(0, 0);
  }
  std::string svg;
  appendQqSvg(svg, p);
  file_.write(svg);
}
