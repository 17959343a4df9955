/*
 * Formats the results table, its BED lines, the loci table and their header rows as tab-separated
 * text appended to a caller's string. Each row function writes its cells in the order of the
 * header constants, using small helpers that put a tab before a number or write "." for an empty
 * name or an unknown gene. ResultsFile reuses one buffer, clearing it before each header or row
 * and handing it whole to the output file.
 */
#include "io/results.h"

#include <algorithm>
#include <cmath>

#include "base/numtext.h"
#include "base/text.h"

namespace {

void tab(std::string& out) { out.push_back('\t'); }

void realField(std::string& out, double x) {
  tab(out);
  appendReal(out, x);
}

void intField(std::string& out, int64_t v) {
  tab(out);
  appendInt(out, v);
}

// The unknown case also writes three cells, so every row has as many columns as kGenesHeader.
void geneFields(std::string& out, const GeneColumns& g) {
  if (!g.known) {
    out.append("\t.\t.\t.");
    return;
  }
  tab(out);
  appendCell(out, g.nearest);
  intField(out, g.distance);
  tab(out);
  appendCell(out, g.inRange.empty() ? std::string_view(".") : g.inRange);
}

}  // namespace

// The range is one cell "from-to", written in stored order without swapping. The appends after it
// must follow kResultsHeader column by column.
void appendPeakRow(std::string& out, std::string_view filename, std::string_view label,
                   const PeakRow& row, const LeadColumns* lead, const GeneColumns* genes) {
  appendCell(out, filename);
  tab(out);
  appendCell(out, label);
  tab(out);
  appendInt(out, row.from);
  out.push_back('-');
  appendInt(out, row.to);
  realField(out, row.max);
  realField(out, row.bestslope0);
  realField(out, row.bestslope);
  realField(out, row.monot);
  realField(out, row.multip);
  realField(out, row.reps);
  realField(out, row.ratio);
  intField(out, row.kolmo);
  intField(out, row.range);
  intField(out, row.count);
  realField(out, row.spacing);
  realField(out, row.balance);
  realField(out, row.skew);
  realField(out, row.vbal1);
  realField(out, row.vbal2);
  realField(out, row.maxbyMean);
  realField(out, row.GQS);
  // Lead columns come before gene columns, which is the order appendResultsHeader gives their
  // headers.
  if (lead) {
    intField(out, lead->pos);
    tab(out);
    appendCell(out, lead->ptext);
    tab(out);
    appendCell(out, lead->id.empty() ? std::string_view(".") : lead->id);
  }
  if (genes) geneFields(out, *genes);
  out.push_back('\n');
}

void appendBedLine(std::string& out, std::string_view label, const PeakRow& row, int64_t n) {
  // BED ranges start at 0 and leave out their end; column 3 counts from 1
  // and holds both ends.
  const int64_t lo = std::min(row.from, row.to), hi = std::max(row.from, row.to);
  // A NaN max scores 0. Otherwise max 1234.6 rounds to 1235 and is capped at 1000, and a negative
  // score is raised to 0 where it is written.
  const double score = std::isnan(row.max) ? 0.0 : std::min(std::round(row.max), 1000.0);
  appendCell(out, label);
  tab(out);
  // For example, from 500 and to 100 give lo 100 and hi 500, written as 99 and 500. A start of 0
  // would give -1 and is raised to 0.
  appendInt(out, std::max<int64_t>(lo - 1, 0));
  tab(out);
  appendInt(out, hi);
  out.append("\tpeak_");
  appendInt(out, n);
  tab(out);
  appendInt(out, static_cast<int64_t>(std::max(score, 0.0)));
  out.append("\t.\n");
}

void appendLocusRow(std::string& out, const LocusColumns& l) {
  appendCell(out, l.chrom);
  intField(out, l.start);
  intField(out, l.end);
  intField(out, l.markers);
  intField(out, l.leadPos);
  tab(out);
  appendCell(out, l.leadP);
  tab(out);
  appendCell(out, l.leadId.empty() ? std::string_view(".") : l.leadId);
  tab(out);
  // Both the peaks cell and the max_peak cell become "-" when no peak list is given or the list is
  // empty.
  if (!l.peaks || l.peaks->empty()) {
    out.append("-\t-");
  } else {
    // Peak numbers share one cell, joined by commas, for example 3,7.
    for (size_t k = 0; k < l.peaks->size(); ++k) {
      if (k) out.push_back(',');
      appendInt(out, (*l.peaks)[k]);
    }
    realField(out, l.maxPeak);
  }
  if (l.genes) geneFields(out, *l.genes);
  out.push_back('\n');
}

std::string lociHeaderWithGenes(std::string_view header) {
  // The header's last byte is taken to be its line feed. It is dropped so the gene columns can
  // follow on the same line.
  std::string s(header.substr(0, header.size() - 1));
  s += '\t';
  s += kGenesHeader;
  s += '\n';
  return s;
}

void appendResultsHeader(std::string& out, std::string_view leadHeader,
                         std::string_view genesHeader) {
  if (leadHeader.empty() && genesHeader.empty()) {
    out += kResultsHeader;
    return;
  }
  // The line feed is removed so the extra headers can follow; each non-empty one gets a tab before
  // it, and the line feed is restored last.
  out += kResultsHeader.substr(0, kResultsHeader.size() - 1);
  for (std::string_view more : {leadHeader, genesHeader}) {
    if (more.empty()) continue;
    out += '\t';
    out += more;
  }
  out += '\n';
}

void ResultsFile::writeHeader(std::string_view leadHeader) {
  // appendResultsHeader only appends, so the shared buffer must be cleared first.
  row_.clear();
  appendResultsHeader(row_, leadHeader);
  file_.write(row_);
}

void ResultsFile::writeRow(std::string_view filename, std::string_view label, const PeakRow& row,
                           const LeadColumns* lead) {
  row_.clear();
  appendPeakRow(row_, filename, label, row, lead);
  file_.write(row_);
}
