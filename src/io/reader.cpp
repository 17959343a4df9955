#include "io/reader.h"

#include <cfloat>
#include <cmath>
#include <cstring>
#include <string_view>
#include <utility>

#include "base/numtext.h"
#include "io/line_reader.h"
#include "io/pvalue.h"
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

}  // namespace

// One open input and the state of its row loop.
struct InputState {
  InputState(ByteSourcePtr source, double inlimit)
      : src(std::move(source)), lines(*src), screen(inlimit) {}

  ByteSourcePtr src;
  LineReader lines;
  RowSplitter split{"\t", RowColumns{}};
  PValueScreen screen;
  ChromBatch pending;  // the batch being collected, pending.label its label
  bool any = false;    // a row has been counted
  // Order checks.
  std::unordered_set<std::string> doneLabels;
  bool labelWarned = false, positionWarned = false;
};

AssocReader::AssocReader(const ReadSettings& settings, std::ostream& warnings)
    : s_(settings), warnings_(warnings) {}

AssocReader::~AssocReader() = default;

bool AssocReader::fail(ReadError e) {
  error_ = e;
  in_.reset();
  return false;
}

bool AssocReader::open(const std::string& filename) {
  filename_ = filename;
  headerSkipped_ = false;
  error_ = ReadError::None;
  missingColumn_.clear();
  ByteSourcePtr src = openSource(filename);
  if (!src) return fail(ReadError::NotFound);
  in_ = std::make_unique<InputState>(std::move(src), s_.inlimit);
  LineReader& lines = in_->lines;

  std::string_view line;
  std::string lastHeader;
  if (s_.header && lines.next(line)) {
    headerSkipped_ = true;
    lastHeader.assign(line);
    for (int32_t k = 1; k < s_.header_size && lines.next(line); ++k) lastHeader.assign(line);
  }
  RowColumns cols{s_.lcolumn, s_.pcolumn, s_.chrcolumn};
  // Named columns are looked up in every input's own header; an input without
  // any line has no rows to read them from.
  if (headerSkipped_) {
    const std::pair<const std::string*, int32_t*> named[] = {
        {&s_.lname, &cols.lcolumn}, {&s_.pname, &cols.pcolumn}, {&s_.chrname, &cols.chrcolumn}};
    for (const auto& [name, column] : named) {
      if (name->empty()) continue;
      *column = findColumn(lastHeader, s_.separator, s_.whitespace, *name);
      if (*column == 0) {
        missingColumn_ = *name;
        return fail(ReadError::ColumnNotFound);
      }
    }
  }
  in_->split = s_.whitespace ? RowSplitter::onWhitespace(cols) : RowSplitter(s_.separator, cols);
  return true;
}

bool AssocReader::next(ChromBatch& batch) {
  if (!in_) return false;
  InputState& in = *in_;
  LineReader& lines = in.lines;
  ChromBatch& pending = in.pending;
  const std::string& missing = s_.missing;
  const double minStrength = -std::log10(s_.inlimit);
  std::string_view line;
  RowFields f;
  bool ready = false;  // batch holds a finished batch
  while (!ready && lines.next(line)) {
    if (line.empty()) continue;
    if (!in.split.locate(line, lines.readableEnd(), f)) continue;
    if (sameText(f.pvalue, missing) || sameText(f.position, missing)) continue;
    const bool above = !s_.log10p && in.screen.surelyAbove(f.pvalue, lines.readableEnd());
    const double value = above ? HUGE_VAL : readPValue(f.pvalue);
    // Every counted row takes part in the batching, kept or not: a row above
    // the inclusion limit still ends the batch when its label changes.
    if (!in.any) {
      pending.label.assign(f.label);
      in.any = true;
    } else if (!sameText(f.label, pending.label)) {
      if (!pending.empty()) {
        batch.clear();
        std::swap(batch, pending);
        pending.label = batch.label;
        ready = true;
      }
      // A label that comes back after others is worth a warning; unsorted
      // input is still read as it comes.
      const bool track = !in.labelWarned && in.doneLabels.size() < kMaxTrackedLabels;
      if (track) in.doneLabels.insert(pending.label);
      pending.label.assign(f.label);
      if (track && in.doneLabels.count(pending.label)) {
        in.labelWarned = true;
        in.doneLabels.clear();
        warnings_ << "Warning: " << filename_ << " line " << lines.lineNumber() << ": chromosome "
                  << pending.label
                  << " appears again after other chromosomes; the input is not sorted by "
                     "chromosome\n";
      }
    }
    double strength = 0.0;
    if (s_.log10p) {
      if (!(value >= minStrength)) continue;
      strength = value > 0 ? value : 0.0;
    } else {
      if (!(value <= s_.inlimit)) continue;
      strength = strengthOf(value, f.pvalue);
    }
    const int32_t pos = toInt(f.position);
    if (!in.positionWarned && !pending.empty() && pos < pending.Lvec.back()) {
      in.positionWarned = true;
      warnings_ << "Warning: " << filename_ << " line " << lines.lineNumber()
                << ": positions decrease within chromosome " << pending.label
                << "; the input is not sorted by position\n";
    }
    pending.Lvec.push_back(pos);
    pending.Svec.push_back(strength);
  }
  if (ready) return true;
  if (lines.failed()) return fail(ReadError::CannotRead);
  if (!pending.empty()) {
    batch.clear();
    std::swap(batch, pending);
    pending.label = batch.label;
    return true;
  }
  in_.reset();
  return false;
}
