// The results table: one tab-separated text file per input, a header row and
// one row of twenty values per reported peak. All formatting of the table
// lives here.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "base/gene.h"
#include "base/peak_row.h"
#include "io/output_file.h"
#include "io/results_contract.h"

// Appends the header row (kResultsHeader); with leadHeader the lead marker's
// columns, then with genesHeader the gene columns end it.
void appendResultsHeader(std::string& out, std::string_view leadHeader = {},
                         std::string_view genesHeader = {});

struct LeadColumns {
  int32_t pos = 0;
  std::string_view ptext, id;
};

// known is false when the annotation has no gene on the chromosome: every
// column is then ".". inRange holds the names comma-separated ("." for none).
struct GeneColumns {
  bool known = false;
  std::string_view nearest;
  int64_t distance = 0;
  std::string_view inRange;
};
// The columns of a peak's (or locus's) genes, viewed where they are held.
inline GeneColumns geneColumnsOf(const PeakGenes& g) {
  return GeneColumns{g.known, g.nearest, g.distance, g.inRange};
}

// Appends one peak row, line feed included, with the lead marker's columns
// when lead is given and the gene columns when genes is. File name and label
// are written byte for byte, without quoting, but for a tab, line feed or
// carriage return (written as \t, \n, \r).
void appendPeakRow(std::string& out, std::string_view filename, std::string_view label,
                   const PeakRow& row, const LeadColumns* lead = nullptr,
                   const GeneColumns* genes = nullptr);

// One line of the BED file of the peaks (-bed yes), line feed included: the
// chromosome, the range start - 1 (at least 0) and end, the name peak_N with
// N the row's place in the table from 1, the score max rounded and capped at
// 1000, and no strand.
void appendBedLine(std::string& out, std::string_view label, const PeakRow& row, int64_t n);

// One row of the loci table (-loci yes, kLociHeader).
struct LocusColumns {
  std::string_view chrom;
  int32_t start = 0, end = 0;
  int64_t markers = 0;
  int32_t leadPos = 0;
  std::string_view leadP, leadId;               // leadId "." when empty
  const std::vector<int64_t>* peaks = nullptr;  // "-" when none
  double maxPeak = 0;
  const GeneColumns* genes = nullptr;  // the gene columns after the others (-genes)
};
// The loci header with the gene columns after its own (line feed included).
std::string lociHeaderWithGenes(std::string_view header);
void appendLocusRow(std::string& out, const LocusColumns& l);

// A results file being written (under a temporary name until commit()).
// Rows are buffered; a write error is kept and reported by flush() and
// commit(), so a full disk is never silent.
class ResultsFile {
 public:
  // False when the file cannot be opened (errorReason() tells why).
  bool open(const std::string& path) { return file_.open(path); }
  void writeHeader() { file_.write(kResultsHeader); }
  // The header row with the lead marker's columns.
  void writeHeader(std::string_view leadHeader);
  void writeRow(std::string_view filename, std::string_view label, const PeakRow& row,
                const LeadColumns* lead = nullptr);
  // False once any write has failed.
  bool flush() { return file_.flush(); }
  // Writes everything and puts the file in place; false when anything was
  // not written completely.
  bool commit() { return file_.commit(); }
  // Removes the file being written.
  void discard() { file_.discard(); }
  bool failed() const { return file_.failed(); }
  const std::string& errorReason() const { return file_.errorReason(); }

 private:
  OutputFile file_;
  std::string row_;
};
