/*
 * Builds the run's report: the peaks table is the header followed by every input's rows, and each
 * row's chromosome, range and max columns are parsed into peaks for findHotspots and
 * peakChromosomes. The run is also turned into JSON arrays (inputs, columns, peaks, hotspots,
 * chroms, peakChroms) and an HTML summary table. These are joined with the page template pieces,
 * and the content security policy names the page's script and style by their SHA-256 hashes. The
 * helpers split text, parse ranges, escape JSON and HTML, and read numbers from summary lines.
 */
#include "report/report.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string_view>

#include "base/chromosome.h"
#include "base/numtext.h"
#include "io/results_contract.h"
#include "plot/svg_text.h"
#include "report/hotspots.h"
#include "report/page_template.h"
#include "report/sha256.h"

namespace {

// Always returns at least one part and keeps empty parts, e.g. "a\t\tb" gives "a", "", "b" and ""
// gives one empty part; the views point into text, which must outlive them.
std::vector<std::string_view> splitOn(std::string_view text, char sep) {
  std::vector<std::string_view> parts;
  size_t from = 0;
  for (size_t at; (at = text.find(sep, from)) != std::string_view::npos; from = at + 1)
    parts.push_back(text.substr(from, at - from));
  parts.push_back(text.substr(from));
  return parts;
}

// The lines of text without their line feeds (a last line without one too).
std::vector<std::string_view> linesOf(std::string_view text) {
  std::vector<std::string_view> lines;
  size_t from = 0;
  // Unlike splitOn, empty text gives no lines, and "a\n" gives just "a", with no empty last line.
  while (from < text.size()) {
    size_t at = text.find('\n', from);
    if (at == std::string_view::npos) at = text.size();
    lines.push_back(text.substr(from, at - from));
    from = at + 1;
  }
  return lines;
}

// Column 3, "first-last"; unsorted inputs can give first above last.
bool parseRange(std::string_view text, int64_t& start, int64_t& end) {
  // The search starts at index 1, so a dash as the first character is never taken as the
  // separator; "100-50" gives start 50 and end 100.
  const size_t dash = text.find('-', 1);
  if (dash == std::string_view::npos) return false;
  int32_t a = 0, b = 0;
  if (!parsePosition(text.substr(0, dash), a) || !parsePosition(text.substr(dash + 1), b))
    return false;
  start = std::min(a, b);
  end = std::max(a, b);
  return true;
}

// A JSON string that is safe inside a script element.
void appendJson(std::string& out, std::string_view text) {
  static const char* const hex = "0123456789abcdef";
  out += '"';
  // Bytes from 0x80 up pass unchanged, so UTF-8 text stays as it is.
  for (unsigned char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c == '\t') {
      out += "\\t";
    } else if (c < 0x20 || c == '<' || c == '>' || c == '&') {
      out += "\\u00";
      out += hex[c >> 4];
      out += hex[c & 15];
    } else {
      out += static_cast<char>(c);
    }
  }
  out += '"';
}

// A text for the page: characters that mean something in HTML escaped, as in
// the pictures.
std::string html(std::string_view text) {
  std::string out;
  appendXmlText(out, text);
  return out;
}

// An empty or "." value returns 0 and leaves present alone; present is only ever set to true, so
// across all inputs it says whether any of them had the key.
int64_t numberField(const std::string& summary, std::string_view key, bool& present) {
  const std::string v = summaryValue(summary, key);
  if (v.empty() || v == ".") return 0;
  present = true;
  return std::strtoll(v.c_str(), nullptr, 10);
}

}  // namespace

ReportFiles makeReport(const RunReport& run) {
  ReportFiles files;
  std::vector<std::string> names;
  for (const ReportInput& in : run.inputs) names.push_back(in.name);

  // Every peak, and the rows of the page with the input by its place.
  size_t peakBytes = run.header.size();
  // The peaks table is the header plus every input's rows, so this is its exact final size.
  for (const ReportInput& in : run.inputs) peakBytes += in.rows.size();
  files.peaks.reserve(peakBytes);
  files.peaks = run.header;
  std::vector<ReportPeak> peaks;
  std::string peakRows;
  std::vector<size_t> peakOfRow;  // the row's place in peaks, kNoPeak for a row without range
  constexpr size_t kNoPeak = SIZE_MAX;
  // The columns the report reads, found by name in the header.
  const size_t chromAt = columnOf(run.header, kChromColumn);
  const size_t rangeAt = columnOf(run.header, kRangeColumn);
  const size_t maxAt = columnOf(run.header, kMaxColumn);
  const size_t needed = std::max({chromAt, rangeAt, maxAt}) + 1;
  std::vector<int64_t> rowCounts(run.inputs.size(), 0);
  // NaN means no numeric max seen yet; strongestText stays empty for such an input.
  std::vector<double> strongest(run.inputs.size(), NAN);
  std::vector<std::string> strongestText(run.inputs.size());
  for (size_t i = 0; i < run.inputs.size(); ++i) {
    const ReportInput& in = run.inputs[i];
    files.peaks += in.rows;
    for (std::string_view line : linesOf(in.rows)) {
      const std::vector<std::string_view> cells = splitOn(line, '\t');
      // Every line is counted, including rows that are skipped below, so an input's row count can
      // exceed the peaks it contributes.
      ++rowCounts[i];
      if (!peakRows.empty()) peakRows += ',';
      // The input's place in place of its name, the first column.
      static_assert(columnOf(kResultsHeader, kInputColumn) == 0);
      std::string row = std::to_string(i);
      // Everything from the first tab on is kept, so input 3's "sampleA\tchr1\t..." becomes
      // "3\tchr1\t...".
      row.append(line.substr(std::min(line.size(), cells[0].size())));
      appendJson(peakRows, row);
      // Each page row gets one entry here, so peakOfRow stays aligned with peakRows; it stays
      // kNoPeak when the row is too short or its range does not parse.
      peakOfRow.push_back(kNoPeak);
      ReportPeak p;
      p.input = i;
      if (cells.size() < needed || !parseRange(cells[rangeAt], p.start, p.end)) continue;
      p.chrom = std::string(cells[chromAt]);
      p.maxText = std::string(cells[maxAt]);
      p.max = toDouble(cells[maxAt]);
      // A NaN max never becomes the strongest, and the strict > keeps the first of equal values.
      if (!std::isnan(p.max) && (std::isnan(strongest[i]) || p.max > strongest[i])) {
        strongest[i] = p.max;
        strongestText[i] = p.maxText;
      }
      // Taken before the push, so it is the index the peak gets in peaks.
      peakOfRow.back() = peaks.size();
      peaks.push_back(std::move(p));
    }
  }
  const std::vector<Hotspot> hotspots = findHotspots(peaks);
  files.hotspots = hotspotsTable(hotspots, names);

  // Chromosomes of the map in genome order, one column for each chromosome
  // however its labels are written, each as long as its last peak end; named
  // by its first label, and on the axis by that label without "chr". Every
  // row of the page gets its column's place in the map (-1 for none).
  const PeakChromosomes onChrom = peakChromosomes(peaks);
  // Indexed by the chromosome ids in onChrom.of; spanned lets a chromosome's first peak set its
  // span outright, so ends 500 then 300 give 500.
  std::vector<int64_t> span(onChrom.named.first.size());
  std::vector<bool> spanned(span.size(), false);
  for (size_t i = 0; i < peaks.size(); ++i) {
    const size_t c = onChrom.of[i];
    span[c] = spanned[c] ? std::max(span[c], peaks[i].end) : peaks[i].end;
    spanned[c] = true;
  }
  const std::vector<size_t>& order = onChrom.named.order;
  // Maps a chromosome id to its place in genome order, which peakChroms writes for each row.
  std::vector<size_t> column(order.size());
  std::string chroms;
  for (size_t k = 0; k < order.size(); ++k) {
    const size_t c = order[k];
    column[c] = k;
    const std::string_view label = onChrom.labels[onChrom.named.first[c]];
    if (!chroms.empty()) chroms += ',';
    chroms += '[';
    appendJson(chroms, label);
    chroms += ',' + std::to_string(span[c]) + ',';
    appendJson(chroms, withoutChr(label));
    chroms += ']';
  }
  std::string peakChroms;
  for (size_t at : peakOfRow) {
    if (!peakChroms.empty()) peakChroms += ',';
    peakChroms += at == kNoPeak ? "-1" : std::to_string(column[onChrom.of[at]]);
  }

  // The inputs, and the run's totals.
  std::string inputs;
  int64_t failed = 0, rows = 0, kept = 0, peakCount = 0, loci = 0;
  bool haveRows = false, haveKept = false, haveLoci = false;
  std::vector<double> lambdas;
  for (size_t i = 0; i < run.inputs.size(); ++i) {
    const ReportInput& in = run.inputs[i];
    if (in.failed) ++failed;
    // Each total sums only the inputs whose summary has the key.
    rows += numberField(in.summary, kRowsKey, haveRows);
    kept += numberField(in.summary, kKeptKey, haveKept);
    loci += numberField(in.summary, kLociKey, haveLoci);
    peakCount += rowCounts[i];
    const std::string lambda = summaryValue(in.summary, kLambdaKey);
    double l = 0;
    // Only finite values that parse are used for the median.
    if (!lambda.empty() && parseDouble(lambda, l) && std::isfinite(l)) lambdas.push_back(l);
    std::string outside;
    const std::string chrom = summaryValue(in.summary, kOutsideChromKey);
    if (!chrom.empty() && chrom != ".") {
      // Its p-value text under the key the run wrote: a -log10 p with -log10p yes.
      bool log10p = false;
      const std::string p = summaryPText(in.summary, kOutsidePStem, log10p);
      // For example "chr2" + ":" + "12345" + " p " + "1e-8".
      outside = chrom + ":" + summaryValue(in.summary, kOutsidePosKey) +
                (log10p ? " -log10 p " : " p ") + p;
    }
    if (!inputs.empty()) inputs += ',';
    // Each input's array holds its name, failed flag (1 or 0), row count, loci text, strongest max
    // text, outside text, lambda text, [label, href] links and reason.
    inputs += '[';
    appendJson(inputs, in.name);
    inputs += in.failed ? ",1," : ",0,";
    inputs += std::to_string(rowCounts[i]) + ',';
    appendJson(inputs, summaryValue(in.summary, kLociKey));
    inputs += ',';
    appendJson(inputs, strongestText[i]);
    inputs += ',';
    appendJson(inputs, outside);
    inputs += ',';
    appendJson(inputs, lambda);
    inputs += ",[";
    for (size_t k = 0; k < in.links.size(); ++k) {
      if (k) inputs += ',';
      inputs += '[';
      appendJson(inputs, in.links[k].label);
      inputs += ',';
      appendJson(inputs, in.links[k].href);
      inputs += ']';
    }
    inputs += "],";
    appendJson(inputs, in.reason);
    inputs += ']';
  }

  std::string spots;
  for (const Hotspot& h : hotspots) {
    // Tab-separated: chromosome, start, end, number of inputs, peak count, input indices joined by
    // ';', strongest input and its max text.
    std::string row = h.chrom + "\t" + std::to_string(h.start) + "\t" + std::to_string(h.end) +
                      "\t" + std::to_string(h.inputs.size()) + "\t" + std::to_string(h.peaks) +
                      "\t";
    for (size_t k = 0; k < h.inputs.size(); ++k)
      row += (k ? ";" : "") + std::to_string(h.inputs[k]);
    row += "\t" + std::to_string(h.strongestInput) + "\t" + h.strongestMax;
    if (!spots.empty()) spots += ',';
    appendJson(spots, row);
  }

  // The run's summary as a table of its own, written here so that it shows
  // without the script.
  std::vector<std::pair<std::string, std::string>> facts;
  facts.emplace_back("inputs", std::to_string(run.inputs.size()));
  if (failed) facts.emplace_back("failed inputs", std::to_string(failed));
  if (haveRows) facts.emplace_back("rows", std::to_string(rows));
  if (haveKept) facts.emplace_back("kept", std::to_string(kept));
  facts.emplace_back("peaks", std::to_string(peakCount));
  if (haveLoci) facts.emplace_back("loci", std::to_string(loci));
  facts.emplace_back("hotspots", std::to_string(hotspots.size()));
  if (!lambdas.empty()) {
    std::sort(lambdas.begin(), lambdas.end());
    const size_t n = lambdas.size();
    // With four values 1.02, 1.05, 1.10 and 1.20 the median is (1.05 + 1.10) / 2 = 1.075; with an
    // odd count it is the middle value.
    const double median = n % 2 ? lambdas[n / 2] : (lambdas[n / 2 - 1] + lambdas[n / 2]) / 2;
    std::string text = formatReal(median);
    if (n > 1)
      text += " (median of " + std::to_string(n) + "; " + formatReal(lambdas.front()) + " to " +
              formatReal(lambdas.back()) + ")";
    facts.emplace_back(
        "\xce\xbb"
        "GC",
        text);
  }
  std::string summary;
  for (const auto& [key, value] : facts)
    summary += "<tr><th>" + html(key) + "</th><td>" + html(value) + "</td></tr>";

  std::string columns;
  {
    std::string_view head = run.header;
    // Dropping the header's line feed keeps it out of the last column name.
    if (!head.empty() && head.back() == '\n') head.remove_suffix(1);
    for (std::string_view c : splitOn(head, '\t')) {
      if (!columns.empty()) columns += ',';
      appendJson(columns, c);
    }
  }

  // Put together in one piece: for thousands of inputs the page is megabytes.
  const std::string scriptHash = cspHashSource(kPageScript);
  const std::string styleHash = cspHashSource(kPageStyle);
  const std::string_view parts[] = {kPageOpen,
                                    scriptHash,
                                    kPagePolicyStyle,
                                    styleHash,
                                    kPagePolicyEnd,
                                    kPageStyle,
                                    kPageHead,
                                    summary,
                                    kPageMiddle,
                                    "{\"inputs\":[",
                                    inputs,
                                    "],\"columns\":[",
                                    columns,
                                    "],\"peaks\":[",
                                    peakRows,
                                    "],\"hotspots\":[",
                                    spots,
                                    "],\"chroms\":[",
                                    chroms,
                                    "],\"peakChroms\":[",
                                    peakChroms,
                                    "]}",
                                    kPageData,
                                    kPageScript,
                                    kPageTail};
  // The sizes are summed first so that the page is reserved once and each part is appended without
  // reallocating.
  size_t size = 0;
  for (std::string_view part : parts) size += part.size();
  files.page.reserve(size);
  for (std::string_view part : parts) files.page += part;
  return files;
}
