#include "io/reader.h"

#include <cerrno>
#include <cmath>
#include <cstring>
#include <string_view>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "base/numtext.h"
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

// One open input and the state of its row loop.
struct InputState {
  InputState(ByteSourcePtr source, const ReadSettings& s)
      : src(std::move(source)),
        lines(*src, s.blockBytes, s.maxLineBytes),
        pvalues(s.inlimit, s.log10p) {}

  ByteSourcePtr src;
  LineReader lines;
  RowSplitter split{"\t", RowColumns{}};
  PValueReader pvalues;
  ChromBatch pending;  // the batch being collected, pending.label its label
  bool any = false;    // a row has been counted
  // Order checks and the label count.
  std::unordered_set<std::string> doneLabels, labels;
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
  ByteSourcePtr src = openSource(filename);
  if (!src) {
    errorReason_ = std::strerror(errno);
    return fail(ReadError::NotFound);
  }
  compression_ = formatName(sourceFormat(*src));
  if (sourceLacksDecoder(*src)) return fail(ReadError::NoDecoder);
  in_ = std::make_unique<InputState>(std::move(src), s_);
  LineReader& lines = in_->lines;

  std::string_view line;
  std::string lastHeader;
  if (s_.header && lines.next(line)) {
    headerSkipped_ = true;
    lastHeader.assign(line);
    for (int32_t k = 1; k < s_.header_size && lines.next(line); ++k) lastHeader.assign(line);
  }
  if (lines.failed()) return readFailed();
  RowColumns cols{s_.lcolumn, s_.pcolumn, s_.chrcolumn};
  cols.idcolumn = s_.idcolumn;
  // Named columns are looked up in every input's own header; an input without
  // any line has no rows to read them from.
  if (headerSkipped_) {
    const std::pair<const std::string*, int32_t*> named[] = {{&s_.lname, &cols.lcolumn},
                                                             {&s_.pname, &cols.pcolumn},
                                                             {&s_.chrname, &cols.chrcolumn},
                                                             {&s_.idname, &cols.idcolumn}};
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
  InputCounts& counts = counts_;
  const std::string& missing = s_.missing;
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
    if (sameText(f.pvalue, missing) || sameText(f.position, missing)) {
      notKept(NotKept::MissingValue);
      continue;
    }
    double strength = 0.0;
    const PValueFate fate = in.pvalues.read(f.pvalue, lines.readableEnd(), strength);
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
      const bool track = !in.labelWarned && in.doneLabels.size() < kMaxTrackedLabels;
      if (track) in.doneLabels.insert(pending.label);
      pending.label.assign(f.label);
      countLabel(pending.label);
      if (track && in.doneLabels.count(pending.label)) {
        in.labelWarned = true;
        in.doneLabels.clear();
        warnings_ << "Warning: " << filename_ << " line " << lines.lineNumber() << ": chromosome "
                  << pending.label
                  << " appears again after other chromosomes; the input is not sorted by "
                     "chromosome\n";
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
    if (!in.positionWarned && !pending.empty() && pos < pending.Lvec.back()) {
      in.positionWarned = true;
      warnings_ << "Warning: " << filename_ << " line " << lines.lineNumber()
                << ": positions decrease within chromosome " << pending.label
                << "; the input is not sorted by position\n";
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
  in_.reset();
  return false;
}
