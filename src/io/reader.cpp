#include "io/reader.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <string_view>
#include <unordered_map>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "base/numtext.h"
#include "io/formats.h"
#include "io/line_reader.h"
#include "io/pvalue.h"
#include "io/row_fields.h"
#include "io/source.h"

namespace {

// Memory for the label tracking stays bounded when the label column holds
// something else (a marker name): past this many labels it stops.
constexpr size_t kMaxTrackedLabels = 1 << 16;

bool sameText(std::string_view a, const std::string& b) {
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size()) == 0;
}

// Positions are mostly short runs of digits; anything else takes the general way.
inline bool readPosition(std::string_view text, int32_t& value) {
  if (text.size() - 1 < 9) {  // 1 to 9 characters
    int32_t v = 0;
    for (char c : text) {
      const unsigned d = static_cast<unsigned char>(c) - unsigned{'0'};
      if (d > 9) return parsePosition(text, value);
      v = v * 10 + static_cast<int32_t>(d);
    }
    value = v;
    return true;
  }
  return parsePosition(text, value);
}

// Whether a position text is usable, without its value: rows above the
// inclusion limit only need to know which reason they count under. The bytes
// up to readableEnd may be read.
inline bool positionUsable(std::string_view text, const char* readableEnd) {
#if defined(__SSE2__)
  const size_t n = text.size();
  if (n - 1 < 9 && readableEnd - text.data() >= 16) {
    // 1 to 9 digits: always a whole number in range.
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data()));
    const __m128i offset = _mm_sub_epi8(bytes, _mm_set1_epi8('0'));
    const __m128i digit = _mm_cmpeq_epi8(_mm_min_epu8(offset, _mm_set1_epi8(9)), offset);
    const auto live = static_cast<unsigned>((1u << n) - 1);
    if ((static_cast<unsigned>(_mm_movemask_epi8(digit)) & live) == live) return true;
  }
#else
  (void)readableEnd;
#endif
  int32_t v = 0;
  return parsePosition(text, v);
}

}  // namespace

// How the rows of one input are read: the settings as given, or the layout
// of a program's files with the switches given next to it.
struct InputLayout {
  std::string separator;
  bool whitespace = false;
  RowColumns cols;
  bool log10p = false;
  std::vector<std::string> missing;
  std::string test;         // with cols.testcolumn: the test whose rows are kept
  std::string_view vcfKey;  // non-empty: the p-value is this FORMAT key of the sample
};

// One open input and the state of its row loop.
struct InputState {
  InputState(ByteSourcePtr source, const ReadSettings& s)
      : src(std::move(source)), lines(*src, s.blockBytes, s.maxLineBytes) {}

  ByteSourcePtr src;
  LineReader lines;
  InputLayout layout;
  RowSplitter split{"\t", RowColumns{}};
  std::unique_ptr<PValueReader> pvalues;
  ChromBatch pending;  // the batch being collected, pending.label its label
  bool any = false;    // a row has been counted
  // Order checks and the label count.
  std::unordered_set<std::string> doneLabels, labels;
  bool labelWarned = false, positionWarned = false;
  // -sort yes: every batch of the input, gathered and ordered, handed out in turn.
  std::vector<ChromBatch> sorted;
  size_t nextSorted = 0;
  bool gathered = false;
};

AssocReader::AssocReader(const ReadSettings& settings, std::ostream& warnings)
    : s_(settings), warnings_(warnings) {}

AssocReader::~AssocReader() = default;

bool AssocReader::fail(ReadError e) {
  error_ = e;
  in_.reset();
  return false;
}

bool AssocReader::readFailed() {
  if (in_->lines.tooLong()) {
    longLine_ = in_->lines.lineNumber() + 1;
    return fail(ReadError::LineTooLong);
  }
  errorReason_ = sourceError(*in_->src);
  return fail(ReadError::CannotRead);
}

bool AssocReader::open(const std::string& filename) {
  filename_ = filename;
  headerSkipped_ = false;
  error_ = ReadError::None;
  missingColumn_.clear();
  errorReason_.clear();
  counts_ = InputCounts{};
  ByteSourcePtr src = filename == kStandardInput ? openStandardInput() : openSource(filename);
  if (!src) {
    errorReason_ = std::strerror(errno);
    return fail(ReadError::NotFound);
  }
  compression_ = formatName(sourceFormat(*src));
  if (sourceLacksDecoder(*src)) return fail(ReadError::NoDecoder);
  in_ = std::make_unique<InputState>(std::move(src), s_);
  if (!readHeader()) return false;
  InputLayout& layout = in_->layout;
  in_->split = layout.whitespace ? RowSplitter::onWhitespace(layout.cols)
                                 : RowSplitter(layout.separator, layout.cols);
  in_->pvalues = std::make_unique<PValueReader>(s_.inlimit, layout.log10p);
  return true;
}

namespace {

// Looks a named column up in a header line; false when it is not there.
bool named(const std::string& name, std::string_view header, const InputLayout& layout,
           int32_t& column, std::string& missing) {
  if (name.empty()) return true;
  column = findColumn(header, layout.separator, layout.whitespace, name);
  if (column != 0) return true;
  missing = name;
  return false;
}

}  // namespace

// The header lines, and the layout they tell (named columns, a program's
// layout). False after an error.
bool AssocReader::readHeader() {
  InputLayout& layout = in_->layout;
  LineReader& lines = in_->lines;
  layout.separator = s_.separator;
  layout.whitespace = s_.whitespace;
  layout.cols = RowColumns{s_.lcolumn, s_.pcolumn, s_.chrcolumn};
  layout.cols.idcolumn = s_.idcolumn;
  layout.log10p = s_.log10p;
  layout.missing = s_.missing;

  std::string_view line;
  std::string header;
  bool haveHeader = false;
  const FormatPreset* preset = nullptr;
  if (!s_.format.empty()) {
    // A program's layout: "##" lines before the header line where it has them.
    std::vector<std::string> first;
    while (lines.next(line)) {
      first.emplace_back(line);
      if (line.substr(0, 2) != "##") break;
    }
    if (lines.failed()) return readFailed();
    std::vector<std::string_view> views(first.begin(), first.end());
    preset = s_.format == kAutoFormat ? recogniseFormat(views) : findFormat(s_.format);
    if (!preset) {
      // An input without any line has no rows: nothing to recognise.
      if (first.empty()) return true;
      return fail(ReadError::Unrecognised);
    }
    const std::optional<size_t> at = headerLineIndex(preset->header, views);
    if (!at) return true;  // only meta lines: no rows
    header = first[*at];
    haveHeader = true;
    // Lines after the header that were read to find it are rows: none, as
    // the header is the first line that does not start "##".
    if (!s_.delimGiven) {
      layout.whitespace = preset->split == FieldSplit::Whitespace;
      layout.separator = preset->split == FieldSplit::Blank ? " " : "\t";
      if (layout.whitespace) layout.separator = " ";
    }
    PresetColumns pc;
    std::string missingName;
    if (!resolveColumns(*preset, header, pc, missingName)) {
      // A column the switches name instead needs not be there.
      const bool replaced =
          (missingName == preset->chrColumn && (s_.chrcolumn || !s_.chrname.empty())) ||
          (missingName == preset->posColumn && (s_.lcolumn || !s_.lname.empty()));
      if (!replaced) {
        missingColumn_ = missingName;
        return fail(ReadError::ColumnNotFound);
      }
    }
    if (!s_.chrcolumn && s_.chrname.empty()) layout.cols.chrcolumn = pc.chr;
    if (!s_.lcolumn && s_.lname.empty()) layout.cols.lcolumn = pc.pos;
    if (!s_.pcolumn && s_.pname.empty()) {
      layout.cols.pcolumn = pc.p;
      if (!s_.log10pGiven) layout.log10p = pc.pLog10;
      if (!preset->vcfKey.empty()) {
        layout.vcfKey = preset->vcfKey;
        layout.cols.formatcolumn = pc.format;
        layout.cols.samplecolumn = pc.sample;
        layout.cols.pcolumn = pc.format;  // located, unused: the value comes from the sample
        if (!s_.log10pGiven) layout.log10p = true;
      }
    }
    if (pc.test) {
      layout.cols.testcolumn = pc.test;
      layout.test = s_.test;
    }
    if (!s_.missingGiven) layout.missing.assign(preset->missing.begin(), preset->missing.end());
  } else if (s_.header && lines.next(line)) {
    headerSkipped_ = true;
    header.assign(line);
    haveHeader = true;
    for (int32_t k = 1; k < s_.header_size && lines.next(line); ++k) header.assign(line);
  }
  if (lines.failed()) return readFailed();
  // Named columns are looked up in every input's own header; an input without
  // any line has no rows to read them from.
  if (haveHeader) {
    RowColumns& cols = layout.cols;
    if (!named(s_.lname, header, layout, cols.lcolumn, missingColumn_) ||
        !named(s_.pname, header, layout, cols.pcolumn, missingColumn_) ||
        !named(s_.chrname, header, layout, cols.chrcolumn, missingColumn_) ||
        !named(s_.idname, header, layout, cols.idcolumn, missingColumn_))
      return fail(ReadError::ColumnNotFound);
  }
  // A program's layout read from an input without a header: nothing to read.
  if (preset && !haveHeader) layout.cols = RowColumns{};
  return true;
}

bool AssocReader::next(ChromBatch& batch) {
  if (!in_) return false;
  if (!s_.sort) {
    if (nextRun(batch)) return true;
    in_.reset();
    return false;
  }
  if (!in_->gathered && !gatherSorted()) return false;
  InputState& in = *in_;
  if (in.nextSorted == in.sorted.size()) {
    in_.reset();
    return false;
  }
  batch = std::move(in.sorted[in.nextSorted++]);
  return true;
}

namespace {

// The batch's rows ordered by position, equal positions in file order.
void orderByPosition(ChromBatch& b) {
  std::vector<size_t> order(b.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(),
                   [&](size_t x, size_t y) { return b.Lvec[x] < b.Lvec[y]; });
  ChromBatch o;
  o.label = b.label;
  for (size_t i : order) {
    o.Lvec.push_back(b.Lvec[i]);
    o.Svec.push_back(b.Svec[i]);
    o.ptext.push(b.ptext.at(i));
    if (b.ids.size()) o.ids.push(b.ids.at(i));
  }
  b = std::move(o);
}

void append(ChromBatch& to, const ChromBatch& from) {
  to.Lvec.insert(to.Lvec.end(), from.Lvec.begin(), from.Lvec.end());
  to.Svec.insert(to.Svec.end(), from.Svec.begin(), from.Svec.end());
  for (size_t i = 0; i < from.size(); ++i) {
    to.ptext.push(from.ptext.at(i));
    if (from.ids.size()) to.ids.push(from.ids.at(i));
  }
}

}  // namespace

// Reads the whole input, gathering the kept rows of every label (labels in
// order of first appearance) and ordering each by position. Only kept rows
// are held, never the file.
bool AssocReader::gatherSorted() {
  InputState& in = *in_;
  std::unordered_map<std::string, size_t> index;
  ChromBatch run;
  while (nextRun(run)) {
    auto [at, added] = index.emplace(run.label, in.sorted.size());
    if (added)
      in.sorted.push_back(std::move(run));
    else
      append(in.sorted[at->second], run);
    run = ChromBatch{};
  }
  if (error_ != ReadError::None) return false;
  for (ChromBatch& b : in.sorted) orderByPosition(b);
  in.gathered = true;
  return true;
}

bool AssocReader::nextRun(ChromBatch& batch) {
  if (!in_) return false;
  InputState& in = *in_;
  const InputLayout& layout = in.layout;
  const bool warn = !s_.sort;
  LineReader& lines = in.lines;
  ChromBatch& pending = in.pending;
  InputCounts& counts = counts_;
  const std::vector<std::string>& missing = layout.missing;
  const auto isMissing = [&](std::string_view field) {
    for (const std::string& m : missing)
      if (sameText(field, m)) return true;
    return false;
  };
  const bool vcf = !layout.vcfKey.empty();
  const bool testRows = layout.cols.testcolumn > 0;
  std::string_view line;
  RowFields f;
  const auto notKept = [&](NotKept why) {
    const int k = static_cast<int>(why);
    if (counts.notKept[k]++ == 0) counts.firstLine[k] = lines.lineNumber();
  };
  const auto countLabel = [&](const std::string& label) {
    if (in.labels.size() < kMaxTrackedLabels)
      counts.labels += in.labels.insert(label).second;
    else if (!in.labels.count(label))
      counts.labelsCapped = true;
  };
  const bool keepIds = s_.idcolumn > 0 || !s_.idname.empty();
  bool ready = false;  // batch holds a finished batch
  while (!ready && lines.next(line)) {
    if (line.empty()) continue;
    ++counts.rows;
    if (!in.split.locate(line, lines.readableEnd(), f)) {
      notKept(NotKept::TooFewFields);
      continue;
    }
    // A VCF row's p-value is one of its sample's values, found by key.
    if (vcf) {
      const std::optional<std::string_view> v = formatValue(f.format, f.sample, layout.vcfKey);
      f.pvalue = v ? *v : std::string_view();
      if (!v) {
        notKept(NotKept::MissingValue);
        continue;
      }
    }
    // Rows of another test (covariates, other models) are not the marker's.
    if (isMissing(f.pvalue) || isMissing(f.position) ||
        (testRows && !sameText(f.test, layout.test))) {
      notKept(NotKept::MissingValue);
      continue;
    }
    double strength = 0.0;
    const PValueFate fate = in.pvalues->read(f.pvalue, lines.readableEnd(), strength);
    int32_t pos = 0;
    const bool positionOk = fate == PValueFate::Kept
                                ? readPosition(f.position, pos)
                                : positionUsable(f.position, lines.readableEnd());
    // Every counted row takes part in the batching, kept or not: a row that is
    // not kept still ends the batch when its label changes.
    if (!in.any) {
      pending.label.assign(f.label);
      countLabel(pending.label);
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
      const bool track = warn && !in.labelWarned && in.doneLabels.size() < kMaxTrackedLabels;
      if (track) in.doneLabels.insert(pending.label);
      pending.label.assign(f.label);
      countLabel(pending.label);
      if (track && in.doneLabels.count(pending.label)) {
        in.labelWarned = true;
        in.doneLabels.clear();
        warnings_ << "Warning: " << filename_ << " line " << lines.lineNumber() << ": chromosome "
                  << pending.label
                  << " appears again after other chromosomes; the input is not sorted by "
                     "chromosome (-sort yes orders it)\n";
      }
    }
    if (fate == PValueFate::Unusable) {
      notKept(NotKept::PValue);
      continue;
    }
    if (!positionOk) {
      notKept(NotKept::Position);
      continue;
    }
    if (fate == PValueFate::AboveLimit) {
      notKept(NotKept::AboveLimit);
      continue;
    }
    if (warn && !in.positionWarned && !pending.empty() && pos < pending.Lvec.back()) {
      in.positionWarned = true;
      warnings_ << "Warning: " << filename_ << " line " << lines.lineNumber()
                << ": positions decrease within chromosome " << pending.label
                << "; the input is not sorted by position (-sort yes orders it)\n";
    }
    ++counts.kept;
    pending.Lvec.push_back(pos);
    pending.Svec.push_back(strength);
    pending.ptext.push(f.pvalue);
    if (keepIds) pending.ids.push(f.id);
  }
  if (ready) return true;
  if (lines.failed()) return readFailed();
  if (!pending.empty()) {
    batch.clear();
    std::swap(batch, pending);
    pending.label = batch.label;
    return true;
  }
  return false;
}
