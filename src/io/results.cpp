#include "io/results.h"

#include "base/numtext.h"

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

}  // namespace

void appendPeakRow(std::string& out, std::string_view filename, std::string_view label,
                   const PeakRow& row) {
  out.append(filename);
  tab(out);
  out.append(label);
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
  out.push_back('\n');
}

void ResultsFile::writeRow(std::string_view filename, std::string_view label, const PeakRow& row) {
  row_.clear();
  appendPeakRow(row_, filename, label, row);
  file_.write(row_);
}
