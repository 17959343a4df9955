/*
 * Writes the loci table and gathers what the summary line tells of the loci. Rows build up in
 * text_ and go to the file each time they reach kPiece bytes, and whatever is left goes out in
 * writeEnd.
 */
#include "outputs/loci_output.h"

#include "io/results.h"

void LociSummary::add(const Locus& l) {
  ++count;
  // Every locus counts, but only those without peaks compete. A strength must be strictly greater
  // to replace the one found, so with strengths 5, 7 and 7 the first 7 stays.
  if (!l.peaks.empty() || (found && !(l.leadStrength > strength))) return;
  found = true;
  strength = l.leadStrength;
  where = l.chrom + ":" + std::to_string(l.start) + "-" + std::to_string(l.end);
  leadP = l.leadP;
}

void appendLociFields(std::string& out, const LociSummary& loci, bool log10p) {
  appendSummaryField(out, kLociKey, std::to_string(loci.count));
  // "." marks that every locus had a peak, or that there were no loci.
  appendSummaryField(out, kLocusWithoutPeakKey, loci.found ? loci.where : ".");
  appendSummaryField(out, pTextKey(kLocusWithoutPeakPStem, log10p), loci.found ? loci.leadP : ".");
}

void LociOutput::addNeeds(RecordNeeds& needs) const {
  needs.loci = true;
  needs.lociGenes |= genes_;
}

void LociOutput::writeHead() {
  const std::string_view header = log10p_ ? kLociHeaderLog10 : kLociHeader;
  file_.write(genes_ ? lociHeaderWithGenes(header) : std::string(header));
}

void LociOutput::addLocus(const LocusRecord& r) {
  const Locus& l = r.locus;
  summary_.add(l);
  GeneColumns columns;
  // Gene columns are filled only when genes are asked for.
  if (genes_) columns = geneColumnsOf(r.genes);
  appendLocusRow(text_, LocusColumns{l.chrom, l.start, l.end, l.markers, l.leadPos, l.leadP,
                                     l.leadId, &l.peaks, l.maxPeak, genes_ ? &columns : nullptr});
  // Writes the text once it reaches 1 MiB (1 << 20 bytes), so memory use stays bounded for long
  // tables.
  if (text_.size() >= kPiece) {
    file_.write(text_);
    text_.clear();
  }
}

void LociOutput::writeEnd() {
  file_.write(text_);
  text_ = std::string();
}
