/*
 * Writes the results table header, then one row per peak of each batch. Lead and gene records are
 * requested only when those columns are on, and with keepText the same text also builds up in
 * kept_. BedOutput writes each batch's peaks as BED lines.
 */
#include "outputs/results_output.h"

#include "io/results.h"

void ResultsOutput::addNeeds(RecordNeeds& needs) const {
  needs.leads |= lead_;
  needs.genes |= genes_;
}

void ResultsOutput::writeHead() {
  text_.clear();
  const std::string_view lead = !lead_ ? "" : log10p_ ? kLeadHeaderLog10 : kLeadHeader;
  appendResultsHeader(text_, lead, genes_ ? kGenesHeader : "");
  file_.write(text_);
  if (keepText_) kept_ = text_;
}

void ResultsOutput::add(const BatchRecord& r) {
  const std::vector<PeakRow>& rows = *r.rows;
  for (size_t k = 0; k < rows.size(); ++k) {
    text_.clear();
    LeadColumns lead;
    // r.leads and r.genes are read only when their columns are on, matching what addNeeds
    // requested.
    if (lead_) lead = LeadColumns{r.leads[k].pos, r.leads[k].ptext, r.leads[k].id};
    GeneColumns gene;
    if (genes_) gene = geneColumnsOf(r.genes[k]);
    appendPeakRow(text_, input_, r.batch->label, rows[k], lead_ ? &lead : nullptr,
                  genes_ ? &gene : nullptr);
    file_.write(text_);
    if (keepText_) kept_ += text_;
  }
}

void BedOutput::add(const BatchRecord& r) {
  lines_.clear();
  const std::vector<PeakRow>& rows = *r.rows;
  for (size_t k = 0; k < rows.size(); ++k)
    appendBedLine(lines_, r.batch->label, rows[k], r.firstRow + static_cast<int64_t>(k));
  file_.write(lines_);
}
