/*
 * Reports on each input for standard error. StrongestOutside::add is called once per batch with
 * that batch's peak rows, and its fields persist across calls, so after the last batch it holds
 * the strongest kept marker of the input that lies outside every peak. summaryLine joins the
 * input's counts, its peak count and that marker into key=value fields, with "." for an absent
 * value. noRowsWarning names one likely cause from the not-kept counts when an input kept no row.
 */
#include "app/summary.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <iterator>
#include <utility>

#include "base/numtext.h"
#include "io/results_contract.h"

void StrongestOutside::add(const ChromBatch& batch, const std::vector<PeakRow>& rows) {
  // Ranges as [low, high]: with unsorted input a level's first position can
  // lie above its last.
  std::vector<std::pair<int32_t, int32_t>> ranges;
  for (const PeakRow& r : rows) ranges.emplace_back(std::min(r.from, r.to), std::max(r.from, r.to));
  // Sorting by low end, then high end, puts overlapping ranges next to each other, so one pass can
  // merge them.
  std::sort(ranges.begin(), ranges.end());
  // Merged into disjoint ranges, so that one search answers each marker.
  size_t n = 0;
  for (const auto& r : ranges) {
    // The first n entries hold the merged ranges so far, written over the front of the vector. A
    // range that starts at or before the last merged end joins it, so touching ends merge too.
    // Example: [5,10], [8,12] and [20,25] become [5,12] and [20,25].
    if (n > 0 && r.first <= ranges[n - 1].second)
      ranges[n - 1].second = std::max(ranges[n - 1].second, r.second);
    else
      ranges[n++] = r;
  }
  ranges.resize(n);
  const auto inside = [&](int32_t p) {
    // Finds the first range that starts above p; only the range before it can hold p. With the
    // ranges above, p = 11 finds [20,25], and [5,12] before it ends at 12 >= 11, so 11 is inside.
    auto it = std::upper_bound(ranges.begin(), ranges.end(), std::make_pair(p, INT32_MAX));
    return it != ranges.begin() && std::prev(it)->second >= p;
  };
  for (size_t i = 0; i < batch.size(); ++i) {
    const double s = batch.Svec[i];
    // Only a strictly stronger marker replaces the one already found, so ties keep the earlier
    // marker. A NaN strength is never taken.
    if ((found && !(s > strength)) || std::isnan(s) || inside(batch.Lvec[i])) continue;
    found = true;
    strength = s;
    chrom = batch.label;
    pos = batch.Lvec[i];
    ptext.assign(batch.ptext.at(i));
  }
}

namespace {

// There is one key per not-kept reason, so indexing kNotKeptKeys by any reason stays in bounds.
static_assert(std::size(kNotKeptKeys) == static_cast<size_t>(kNotKeptReasons));

std::string number(int64_t v) { return std::to_string(v); }

}  // namespace

std::string summaryLine(const std::string& input, const InputCounts& c, int64_t peaks,
                        const StrongestOutside& outside, bool log10p) {
  const auto field = appendSummaryField;
  std::string out;
  field(out, kInputKey, input);
  field(out, kRowsKey, number(c.rows));
  field(out, kKeptKey, number(c.kept));
  for (int k = 0; k < kNotKeptReasons; ++k) {
    field(out, kNotKeptKeys[k], number(c.notKept[k]));
    // The reason's first-line field is "." when that reason never occurred.
    field(out, std::string(kNotKeptKeys[k]) + std::string(kFirstLineSuffix),
          c.notKept[k] ? number(c.firstLine[k]) : ".");
  }
  // A trailing + marks a label count that was capped.
  field(out, kLabelsKey, number(c.labels) + (c.labelsCapped ? "+" : ""));
  field(out, kPeaksKey, number(peaks));
  field(out, kOutsideChromKey, outside.found ? outside.chrom : ".");
  field(out, kOutsidePosKey, outside.found ? number(outside.pos) : ".");
  field(out, pTextKey(kOutsidePStem, log10p), outside.found ? outside.ptext : ".");
  return out;
}

std::string noRowsWarning(const std::string& input, const InputCounts& c, const ReadSettings& s) {
  if (c.kept > 0) return "";
  std::string why;
  // Not a row of the test asked for: the test names tell more than any cause.
  const int64_t otherTest = c.count(NotKept::OtherTest);
  // Applies only when every row with enough fields was of another test. Example: 100 rows, 10 of
  // them too short and 90 of another test, give this warning.
  if (otherTest > 0 && otherTest == c.rows - c.count(NotKept::TooFewFields)) {
    std::string seen;
    for (const std::string& t : c.otherTests) seen += (seen.empty() ? "" : ", ") + t;
    if (c.otherTestsCapped) seen += ", ...";
    return "Warning: no row of test " + s.test + " in " + input + " (tests seen: " + seen + ")\n";
  }
  // These are the rows that passed the field, missing-value and test checks; the above-limit case
  // needs every one of them to lie above the limit.
  const int64_t counted = c.rows - c.count(NotKept::TooFewFields) - c.count(NotKept::MissingValue) -
                          c.count(NotKept::OtherTest);
  if (c.rows == 0) {
    why = "it has no rows after its header lines";
  } else if (c.count(NotKept::TooFewFields) == c.rows) {
    why = "no row has the columns asked for when split at ";
    why += s.whitespace ? "runs of blanks" : s.separator == "\t" ? "tabs" : "'" + s.separator + "'";
    why += "; check -delim and the column switches";
  } else if (c.count(NotKept::MissingValue) == c.rows) {
    why = "every row has a missing-value marker (";
    for (size_t k = 0; k < s.missing.size(); ++k)
      why += (k ? " " : "") + ("'" + s.missing[k] + "'");
    why += ") in its position or p-value column";
  } else if (counted > 0 && c.count(NotKept::AboveLimit) == counted) {
    why = "every p-value lies above -inlimit " + formatReal(s.inlimit);
  } else {
    // The most frequent reason.
    int top = 0;
    // On a tie, the reason with the lower index is kept.
    for (int k = 1; k < kNotKeptReasons; ++k)
      if (c.notKept[k] > c.notKept[top]) top = k;
    switch (static_cast<NotKept>(top)) {
      case NotKept::TooFewFields:
        why = "most rows have fewer fields than the columns asked for; check -delim";
        break;
      case NotKept::MissingValue:
        why = "most rows have the missing-value marker in their position or p-value column";
        break;
      case NotKept::PValue:
        why = s.log10p ? "most values of the p-value column are not -log10 p values"
                       : "most values of the p-value column are not positive numbers; "
                         "check -pcolumn (or -log10p yes for -log10 p values)";
        break;
      case NotKept::Position:
        why = "most positions are not whole numbers in 0..2147483647; check -lcolumn";
        break;
      case NotKept::AboveLimit:
        why = "most p-values lie above -inlimit " + formatReal(s.inlimit);
        break;
      case NotKept::OtherTest:
        why = "most rows are of another test than -test " + s.test;
        break;
    }
  }
  return "Warning: " + input + ": no row was kept: " + why + "\n";
}
