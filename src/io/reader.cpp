#include "io/reader.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <iostream>
#include <string_view>
#include <unordered_set>

#include "base/numtext.h"
#include "io/line_reader.h"
#include "io/pvalue.h"
#include "io/results.h"
#include "io/row_fields.h"
#include "io/source.h"

namespace {

// Memory for the order check stays bounded when the label column holds
// something else (a marker name): past this many labels the check stops.
constexpr size_t kMaxTrackedLabels = 1 << 16;

bool sameText(std::string_view a, const std::string& b) {
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size()) == 0;
}

// -log10 p as the scan would take it, except below the normal double range,
// where the double has lost some or all of its digits and the text has not.
double strengthOf(double p, std::string_view text) {
  double strength = 0.0;
  if (p >= 0 && p < DBL_MIN && strengthBelowRange(text, strength)) return strength;
  return p > 0 ? -std::log10(p) : 0.0;
}

class InputLoop {
 public:
  InputLoop(const ReadSettings& s, const AnalyzeFn& analyze)
      : s_(s),
        analyze_(analyze),
        screen_(s.inlimit),
        minStrength_(-std::log10(s.inlimit)) {}

  // One input with its results file. Returns the exit status.
  int run(const std::string& filename, const std::string& outname);

 private:
  bool callAnalyze(const std::string& filename);
  void startLabel(std::string_view label, const std::string& filename, int64_t line);
  int cannotWrite(const std::string& outname);

  const ReadSettings& s_;
  const AnalyzeFn& analyze_;
  bool resolveColumns(std::string_view headerLine, const std::string& filename,
                      RowColumns& cols) const;

  PValueScreen screen_;
  // With -log10 p values: the smallest strength kept, the same rows as p <= inlimit.
  double minStrength_;
  ChromBatch batch_;
  // Label of the last counted row; it carries over from one input to the
  // next, so an input without rows closes with the previous input's label.
  std::string cur_;
  ResultsFile out_;
  RowWriter writer_;
  const std::string* writerFile_ = nullptr;
  // Order checks of the current input.
  std::unordered_set<std::string> doneLabels_;
  bool labelWarned_ = false, positionWarned_ = false;
};

int InputLoop::cannotWrite(const std::string& outname) {
  out_.close();
  std::cout << "Cannot write results file " << outname << "\n";
  return 1;
}

bool InputLoop::callAnalyze(const std::string& filename) {
  writerFile_ = &filename;
  analyze_(cur_, batch_, writer_);
  batch_.clear();
  return !out_.failed();
}

// A label change: cur_ still holds the label that ends. Unsorted input is
// analysed as it comes, but a label that comes back is worth a warning.
void InputLoop::startLabel(std::string_view label, const std::string& filename, int64_t line) {
  const bool track = !labelWarned_ && doneLabels_.size() < kMaxTrackedLabels;
  if (track && doneLabels_.find(cur_) == doneLabels_.end()) doneLabels_.insert(cur_);
  cur_.assign(label);
  if (track && doneLabels_.find(cur_) != doneLabels_.end()) {
    labelWarned_ = true;
    doneLabels_.clear();
    std::cerr << "Warning: " << filename << " line " << line << ": chromosome " << cur_
              << " appears again after other chromosomes; the input is not sorted by chromosome\n";
  }
}

bool InputLoop::resolveColumns(std::string_view headerLine, const std::string& filename,
                               RowColumns& cols) const {
  const std::pair<const std::string*, int32_t*> named[] = {
      {&s_.lname, &cols.lcolumn}, {&s_.pname, &cols.pcolumn}, {&s_.chrname, &cols.chrcolumn}};
  for (const auto& [name, column] : named) {
    if (name->empty()) continue;
    *column = findColumn(headerLine, s_.separator, s_.whitespace, *name);
    if (*column == 0) {
      std::cout << "Column " << *name << " not found in " << filename << "\n";
      return false;
    }
  }
  return true;
}

int InputLoop::run(const std::string& filename, const std::string& outname) {
  if (!out_.open(outname)) return 1;
  out_.writeHeader();
  // The header row reaches the file before the input is looked at, so it is
  // there even when the input turns out to be missing.
  if (!out_.flush()) return cannotWrite(outname);
  writer_ = [this](const PeakRow& row) { out_.writeRow(*writerFile_, cur_, row); };

  ByteSourcePtr src = openSource(filename);
  if (!src) {
    out_.close();
    std::cout << "Input file not found\n";
    return 1;
  }
  LineReader lines(*src);
  std::string_view line;

  std::string lastHeader;
  bool haveHeader = false;
  if (s_.header && lines.next(line)) {
    std::cout << "extract header of size " << s_.header_size << "\n";
    lastHeader.assign(line);
    haveHeader = true;
    for (int32_t k = 1; k < s_.header_size && lines.next(line); ++k) lastHeader.assign(line);
  }
  RowColumns cols{s_.lcolumn, s_.pcolumn, s_.chrcolumn};
  // Named columns are looked up in every input's own header; an input without
  // any line has no rows to read them from.
  if (haveHeader && !resolveColumns(lastHeader, filename, cols)) {
    out_.close();
    return 1;
  }
  const RowSplitter split =
      s_.whitespace ? RowSplitter::onWhitespace(cols) : RowSplitter(s_.separator, cols);

  doneLabels_.clear();
  labelWarned_ = positionWarned_ = false;
  bool first = true;
  const std::string& missing = s_.missing;
  RowFields f;
  while (lines.next(line)) {
    if (line.empty()) continue;
    if (!split.locate(line, lines.readableEnd(), f)) continue;
    if (sameText(f.pvalue, missing) || sameText(f.position, missing)) continue;
    const bool above = !s_.log10p && screen_.surelyAbove(f.pvalue, lines.readableEnd());
    const double value = above ? HUGE_VAL : readPValue(f.pvalue);
    if (first) {
      cur_.assign(f.label);
      first = false;
    } else if (!sameText(f.label, cur_)) {
      if (!callAnalyze(filename)) return cannotWrite(outname);
      startLabel(f.label, filename, lines.lineNumber());
    }
    double p = value, strength = 0.0;
    if (s_.log10p) {
      if (!(value >= minStrength_)) continue;
      strength = value > 0 ? value : 0.0;
      p = std::pow(10.0, -strength);
    } else {
      if (!(value <= s_.inlimit)) continue;
      strength = strengthOf(value, f.pvalue);
    }
    const int32_t pos = toInt(f.position);
    if (!positionWarned_ && !batch_.Lvec.empty() && pos < batch_.Lvec.back()) {
      positionWarned_ = true;
      std::cerr << "Warning: " << filename << " line " << lines.lineNumber()
                << ": positions decrease within chromosome " << cur_
                << "; the input is not sorted by position\n";
    }
    batch_.Pvec.push_back(p);
    batch_.Lvec.push_back(pos);
    batch_.Svec.push_back(strength);
  }
  if (lines.failed()) {
    out_.close();
    std::cout << "Cannot read input file " << filename << "\n";
    return 1;
  }
  if (!callAnalyze(filename)) return cannotWrite(outname);
  src.reset();
  if (!out_.close()) {
    std::cout << "Cannot write results file " << outname << "\n";
    return 1;
  }
  return 0;
}

}  // namespace

int runInputLoop(const ReadSettings& settings, const AnalyzeFn& analyze) {
  InputLoop loop(settings, analyze);
  if (!settings.listrun) return loop.run(settings.Filename, settings.outname);

  ByteSourcePtr list = openSource(settings.listname);
  if (!list) {
    std::cout << "List file not found\n";
    return 1;
  }
  LineReader names(*list, size_t{64} << 10);
  std::string_view line;
  std::string filename, outname;
  while (names.next(line)) {
    filename.assign(line);
    outname = filename + ".out";
    if (int status = loop.run(filename, outname)) return status;
  }
  if (names.failed()) {
    std::cout << "Cannot read list file " << settings.listname << "\n";
    return 1;
  }
  return 0;
}
