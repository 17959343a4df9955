// What the outputs of an input are told, as plain records: each scanned batch
// with what is known of its reported peaks, and the input's loci once it is
// read. The analysis fills them, each piece once and only when an output asks
// for it; the outputs only format them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "base/batch.h"
#include "base/gene.h"
#include "base/locus.h"
#include "base/peak_detail.h"
#include "base/peak_row.h"

// What the outputs of an input ask to be told; each output adds its own.
struct RecordNeeds {
  bool leads = false;        // each peak's lead marker
  bool genes = false;        // each peak's genes: nearest its lead marker, and in its range
  bool details = false;      // each peak's working series
  bool windowGenes = false;  // the annotation's genes of the batch's chromosome, by window
  bool loci = false;         // the input's loci, once it is read
  bool lociGenes = false;    // the genes of each locus: nearest its lead marker, and in it
};

// The lead marker of a reported peak: the strongest kept marker within the
// peak's range (column 3), the first in file order on ties.
struct LeadMarker {
  size_t index = 0;  // in the batch
  int32_t pos = 0;
  std::string_view ptext, id;  // viewed in the batch; id empty without a name column
};

// One scanned batch: its kept rows, the rows of its reported peaks, and for
// each of those what the outputs asked for (the other lists are empty).
// Valid until the next batch is told.
struct BatchRecord {
  const ChromBatch* batch = nullptr;
  const std::vector<PeakRow>* rows = nullptr;
  int64_t firstRow = 1;             // the place of the first row in the results table (from 1)
  std::vector<LeadMarker> leads;    // RecordNeeds::leads (and genes, measured from them)
  std::vector<PeakGenes> genes;     // RecordNeeds::genes
  std::vector<PeakDetail> details;  // RecordNeeds::details
  // RecordNeeds::windowGenes: null when there is no annotation.
  const ChromGenes* chromGenes = nullptr;
};

// One locus, and its genes with RecordNeeds::lociGenes.
struct LocusRecord {
  Locus locus;
  PeakGenes genes;
};
