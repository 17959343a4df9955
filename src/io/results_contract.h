// What the files of a run are named and hold, written once here and used by
// everything that writes or reads them back (the outputs, the summary line,
// the report): the suffixes of the files beside a results table, the header
// rows of the tables and the names of their columns, and the keys of the
// summary line.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// The results table of an input named without -out or -outdir: INPUT.out.
inline constexpr std::string_view kResultsSuffix = ".out";
// The files beside a results table RESULTS: RESULTS followed by these.
inline constexpr std::string_view kBedSuffix = ".bed";
inline constexpr std::string_view kLociSuffix = ".loci.tsv";
inline constexpr std::string_view kPictureSuffix = ".svg";
inline constexpr std::string_view kSummarySuffix = ".summary.tsv";
inline constexpr std::string_view kQqSuffix = ".qq.svg";

// The results table's header row, line feed included. "range" is there
// twice (columns 3 and 12).
inline constexpr std::string_view kResultsHeader =
    "filename\tchrom\trange\tmax\tbestslope0\tbestslope\tmonot\tmultip\treps\tratio\tkolmo\t"
    "range\tcount\tspacing\tbalance\tskew\tvbal1\tvbal2\tmaxbyMean\tGQS\n";

// The lead marker's columns after the twenty (-lead yes): its position, its
// p-value text as read (-log10 p with -log10p yes) and its name ("." without
// a name column).
inline constexpr std::string_view kLeadHeader = "lead_pos\tlead_p\tlead_id";
inline constexpr std::string_view kLeadHeaderLog10 = "lead_pos\tlead_log10p\tlead_id";

// The gene columns after the twenty and the lead columns (-genes): the gene
// nearest the lead marker, its distance, and the genes overlapping the range.
inline constexpr std::string_view kGenesHeader =
    "nearest_gene\tnearest_gene_distance\tgenes_in_range";

// The loci table (-loci yes): one row per locus.
inline constexpr std::string_view kLociHeader =
    "chrom\tstart\tend\tmarkers\tlead_pos\tlead_p\tlead_id\tpeaks\tmax_peak\n";
inline constexpr std::string_view kLociHeaderLog10 =
    "chrom\tstart\tend\tmarkers\tlead_pos\tlead_log10p\tlead_id\tpeaks\tmax_peak\n";

// The place (from 0) of the first column named name in a header row (tab-
// separated, a line feed at its end ignored); npos when there is none.
constexpr size_t columnOf(std::string_view header, std::string_view name) {
  if (!header.empty() && header.back() == '\n') header.remove_suffix(1);
  size_t column = 0;
  for (size_t from = 0;; ++column) {
    const size_t tab = header.find('\t', from);
    if (header.substr(from, tab == std::string_view::npos ? tab : tab - from) == name)
      return column;
    if (tab == std::string_view::npos) return std::string_view::npos;
    from = tab + 1;
  }
}
// How many columns a header row has.
constexpr size_t columnsOf(std::string_view header) {
  if (!header.empty() && header.back() == '\n') header.remove_suffix(1);
  size_t n = 1;
  for (const char c : header) n += c == '\t';
  return n;
}

// The twenty columns every results table begins with.
inline constexpr size_t kResultsColumns = columnsOf(kResultsHeader);
// The columns of the results table that are read back, by name: the input,
// the chromosome label, the range (column 3, "first-last"; the first of the
// two of that name) and the peak's height.
inline constexpr std::string_view kInputColumn = "filename";
inline constexpr std::string_view kChromColumn = "chrom";
inline constexpr std::string_view kRangeColumn = "range";
inline constexpr std::string_view kMaxColumn = "max";
static_assert(columnOf(kResultsHeader, kInputColumn) == 0);
static_assert(columnOf(kResultsHeader, kChromColumn) == 1);
static_assert(columnOf(kResultsHeader, kRangeColumn) == 2);
static_assert(columnOf(kResultsHeader, kMaxColumn) == 3);

// The summary line of an input: tab-separated key=value fields, the run's
// own first (input, rows and kept, each reason a row was not kept with the
// line of the first such row, labels, peaks, the strongest marker outside
// every peak), then those of the outputs (the loci, lambda GC).
inline constexpr std::string_view kInputKey = "input";
inline constexpr std::string_view kRowsKey = "rows";
inline constexpr std::string_view kKeptKey = "kept";
// The reasons a row is not kept, in the order of NotKept; each is followed
// by the key with kFirstLineSuffix.
inline constexpr std::string_view kNotKeptKeys[] = {
    "too_few_fields",      "missing_value", "p_not_usable",
    "position_not_usable", "above_inlimit", "other_test",
};
inline constexpr std::string_view kFirstLineSuffix = "_first_line";
inline constexpr std::string_view kLabelsKey = "labels";
inline constexpr std::string_view kPeaksKey = "peaks";
inline constexpr std::string_view kOutsideChromKey = "strongest_outside_peaks_chrom";
inline constexpr std::string_view kOutsidePosKey = "strongest_outside_peaks_pos";
// A p-value text's key is its stem and pTextKey's ending.
inline constexpr std::string_view kOutsidePStem = "strongest_outside_peaks";
inline constexpr std::string_view kLociKey = "loci";
inline constexpr std::string_view kLocusWithoutPeakKey = "strongest_locus_without_peak";
inline constexpr std::string_view kLocusWithoutPeakPStem = kLocusWithoutPeakKey;
inline constexpr std::string_view kLambdaKey = "lambda_gc";
inline constexpr std::string_view kQqRowsKey = "qq_rows";

// The key of a p-value text: STEM_p, or STEM_log10p when the text is a
// -log10 p (-log10p yes).
std::string pTextKey(std::string_view stem, bool log10p);

// Appends the field key=value to a summary line, the value written as a
// cell of a table.
void appendSummaryField(std::string& line, std::string_view key, std::string_view value);
// The value of key in a summary line; empty when the key is missing.
std::string summaryValue(std::string_view line, std::string_view key);
// The p-value text of stem in a summary line, under whichever of its two
// keys the line has; log10p tells whether it is a -log10 p. Empty when it has
// neither.
std::string summaryPText(std::string_view line, std::string_view stem, bool& log10p);
