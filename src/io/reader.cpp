#include "io/reader.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "base/numtext.h"
#include "base/position_order.h"
#include "base/thread_start.h"
#include "io/formats.h"
#include "io/line_reader.h"
#include "io/piece_lines.h"
#include "io/pvalue.h"
#include "io/row_fields.h"
#include "io/source.h"

namespace {

// Memory for the label tracking stays bounded when the label column holds
// something else (a marker name): past this many labels it stops.
constexpr size_t kMaxTrackedLabels = 1 << 16;
// The first block of a file whose lines are then parsed in chunks.
constexpr size_t kHeaderBlock = size_t{64} << 10;

}  // namespace

// One open input and the state of its row loop.
struct InputState {
  InputState(ByteSourcePtr source, const ReadSettings& s, size_t block)
      : src(std::move(source)), lines(*src, block, s.maxLineBytes) {}

  ByteSourcePtr src;
  LineReader lines;
  InputLayout layout;
  std::unique_ptr<RowParser> parser;
  // Lines parsed side by side (with several read threads: plain files in
  // chunks, BGZF files in their inflated buffers), or by this thread into
  // one stretch at a time.
  std::unique_ptr<PieceLines> chunks;
  Stretch stretch;
  int64_t lineBase = 0;  // lines before the current chunk
  // No more lines are parsed: every one has been (endOfLines()), or an
  // error ended them.
  bool ended = false;
  ReadError error =
      ReadError::None;  // met while parsing, reported once the batches before it are out
  std::optional<ChromBatch> ready;  // the batch finished, not yet handed out
  ChromBatch pending;               // the batch being collected, pending.label its label
  // The batch handed out before the last one, when small: the room of the
  // next batch but one (a label per row then costs no allocation).
  ChromBatch spare;
  bool any = false;  // a row has been counted
  // The stretch whose runs are being joined to the batches (null when
  // none), its lines numbered from joinBase + 1, and its next run. It stays
  // valid until the next stretch is asked for.
  const Stretch* joining = nullptr;
  int64_t joinBase = 0;
  size_t nextJoin = 0;
  // Once the strengths may come in any order: how many rows above the limit
  // had each short p-value text (Stretch::shortAbove), handed out once every
  // line is parsed.
  std::vector<uint64_t> shortCounts;
  // Order checks and the label count.
  std::unordered_set<std::string> doneLabels, labels;
  bool labelWarned = false, positionWarned = false;
  // -sort yes: every batch of the input, gathered (sortedAt: the place of
  // each label's) and ordered, handed out in turn.
  std::vector<ChromBatch> sorted;
  std::unordered_map<std::string, size_t> sortedAt;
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
  errorReason_ = in_->src->error();
  return fail(ReadError::CannotRead);
}

SourceSizes AssocReader::sourceSizes() const {
  SourceSizes sizes;
  sizes.slotBytes = s_.decodedBytes;
  sizes.threads = s_.readThreads;
  sizes.chunkBytes = s_.chunkBytes;
  sizes.threadStarter = s_.threadStarter;
  return sizes;
}

bool AssocReader::open(const std::string& filename) {
  filename_ = filename;
  headerSkipped_ = false;
  error_ = ReadError::None;
  missingColumn_.clear();
  errorReason_.clear();
  counts_ = InputCounts{};
  handed_ = 0;
  counted_.clear();
  ByteSourcePtr src = filename == kStandardInput ? openStandardInput(s_.threadStarter)
                                                 : openSourceSized(filename, sourceSizes());
  if (!src) {
    errorReason_ = std::strerror(errno);
    return fail(ReadError::NotFound);
  }
  compression_ = formatName(src->format());
  if (src->lacksDecoder()) return fail(ReadError::NoDecoder);
  if (src->threadRefused()) warnings_ << threadsWarning(0, 1, filename_);
  // A source read in pieces side by side (a plain file in chunks, the BGZF
  // members of a gzip file inflated apart) is read here only up to its
  // header's end: a small first block is enough (it grows for a long line).
  const bool inPieces = src->inPieces();
  const size_t block = inPieces ? std::min(s_.blockBytes, kHeaderBlock) : s_.blockBytes;
  in_ = std::make_unique<InputState>(std::move(src), s_, block);
  if (!readHeader()) return false;
  InputState& in = *in_;
  in.layout.keepIds = in.layout.cols.idcolumn > 0;
  in.layout.countStrengths = counting_;
  in.parser = std::make_unique<RowParser>(in.layout, s_.inlimit);
  // The rest in pieces, parsed by the threads that make them.
  if (inPieces && in.lines.startBytes() && !in.lines.failed()) {
    if (PieceSource* pieces = in.src->pieces()) {
      in.lineBase = in.lines.lineNumber();
      in.chunks = std::make_unique<PieceLines>(*pieces, in.lines.unread(), *in.parser,
                                               s_.maxLineBytes, s_.readThreads, s_.threadStarter);
    }
  }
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
      if (first.back().starts_with("##")) return fail(ReadError::Unrecognised);
      return readNamedLayout(first.back());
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

// -format auto on a header that no program's layout fits: the columns by their
// usual names, those the switches give in their place.
bool AssocReader::readNamedLayout(const std::string& header) {
  InputLayout& layout = in_->layout;
  RowColumns& cols = layout.cols;
  const GivenColumns given{s_.chrcolumn || !s_.chrname.empty(), s_.lcolumn || !s_.lname.empty(),
                           s_.pcolumn || !s_.pname.empty()};
  NamedColumns nc;
  if (!recogniseColumnNames(header, s_.delimGiven ? &s_.separator : nullptr, s_.whitespace, given,
                            nc, errorReason_))
    return fail(ReadError::Unrecognised);
  layout.separator = nc.separator;
  layout.whitespace = nc.whitespace;
  if (!given.chr) cols.chrcolumn = nc.chr;
  if (!given.pos) cols.lcolumn = nc.pos;
  if (!given.p) cols.pcolumn = nc.p;
  if (!given.p && !s_.log10pGiven) layout.log10p = nc.pLog10;
  if (!named(s_.lname, header, layout, cols.lcolumn, missingColumn_) ||
      !named(s_.pname, header, layout, cols.pcolumn, missingColumn_) ||
      !named(s_.chrname, header, layout, cols.chrcolumn, missingColumn_) ||
      !named(s_.idname, header, layout, cols.idcolumn, missingColumn_))
    return fail(ReadError::ColumnNotFound);
  return true;
}

bool AssocReader::next(ChromBatch& batch) {
  while (step(batch)) {
    counted_.clear();
    if (!batch.empty()) return true;
  }
  counted_.clear();
  return false;
}

bool AssocReader::next(ChromBatch& batch, CountedStrengths& strengths) {
  strengths.clear();
  const bool more = step(batch);
  // Handed out, and the room of the caller's last ones kept for the next.
  std::swap(counted_, strengths);
  return more;
}

bool AssocReader::step(ChromBatch& batch) {
  if (!in_) return false;
  if (!s_.sort) {
    if (nextRun(batch)) return true;
    in_.reset();
    return false;
  }
  if (!in_->gathered) {
    if (!gatherSorted()) return false;
    if (!in_->gathered) {
      batch.clear();
      return true;
    }
  }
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
  const std::vector<size_t> order = positionOrder(b);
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
// are held, never the file. Counting strengths, it stops whenever they are
// due to be handed out, and goes on when called again.
bool AssocReader::gatherSorted() {
  InputState& in = *in_;
  ChromBatch run;
  while (nextRun(run)) {
    if (run.empty()) return true;  // strengths to hand out
    auto [at, added] = in.sortedAt.emplace(run.label, in.sorted.size());
    if (added)
      in.sorted.push_back(std::move(run));
    else
      append(in.sorted[at->second], run);
    run = ChromBatch{};
  }
  if (error_ != ReadError::None) return false;
  for (ChromBatch& b : in.sorted) orderByPosition(b);
  in.sortedAt.clear();
  in.gathered = true;
  return true;
}

// Parses the next stretch of lines and takes it for joinRuns(). False when
// every line has been parsed or after an error.
bool AssocReader::nextStretch() {
  InputState& in = *in_;
  if (in.ended) return false;
  if (in.chunks ? nextPiece() : nextLines()) return true;
  endOfLines();
  return false;
}

bool AssocReader::nextPiece() {
  InputState& in = *in_;
  Stretch* st = in.chunks->next();
  if (!st) {
    threadsRefused();
    return false;
  }
  const int64_t base = in.lineBase;
  in.lineBase += st->lines;
  merge(*st, base);
  if (st->tooLong) {
    longLine_ = base + st->tooLong;
    in.error = ReadError::LineTooLong;
  } else if (st->failed) {
    errorReason_ = st->why;
    in.error = ReadError::CannotRead;
  }
  if (in.error != ReadError::None) {
    in.ended = true;
    threadsRefused();
  }
  return true;
}

bool AssocReader::nextLines() {
  InputState& in = *in_;
  // One stretch at a time, ending where a run of another label begins, so
  // that batches come out as soon as they are complete.
  constexpr int64_t kStretchLines = 1 << 16;
  Stretch& st = in.stretch;
  st.clear();
  LineReader& lines = in.lines;
  std::string_view line;
  int64_t n = 0;
  while (st.used < 2 && n < kStretchLines && lines.next(line)) {
    in.parser->add(line, lines.lineNumber(), lines.readableEnd(), st);
    ++n;
  }
  merge(st, 0);
  if (lines.tooLong()) {
    longLine_ = lines.lineNumber() + 1;
    in.error = ReadError::LineTooLong;
  } else if (lines.failed()) {
    errorReason_ = in.src->error();
    in.error = ReadError::CannotRead;
  }
  if (in.error != ReadError::None) in.ended = true;
  return n > 0;
}

// Once the lines are read: whether some of the reading threads were refused
// (the lines were read all the same, by those started).
void AssocReader::threadsRefused() {
  PieceLines& chunks = *in_->chunks;
  if (chunks.threadRefused())
    warnings_ << threadsWarning(chunks.threadsStarted(), chunks.threadsWanted(), filename_);
}

void AssocReader::takeStrengths(const Stretch& st) {
  InputState& in = *in_;
  counted_.values.insert(counted_.values.end(), st.counted.begin(), st.counted.end());
  handed_ += st.counted.size();
  if (!st.shortAbove.empty()) {
    if (in.shortCounts.empty()) in.shortCounts.assign(PValueReader::kShortTexts, 0);
    for (const int32_t i : st.shortAbove) ++in.shortCounts[static_cast<size_t>(i)];
  }
  if (handed_ >= inOrder_) in.parser->countShortTextsApart();
}

void AssocReader::endOfLines() {
  InputState& in = *in_;
  in.ended = true;
  // After an error not every line was parsed: the input fails, and its
  // counts go nowhere.
  if (!counting_ || in.error != ReadError::None) return;
  for (size_t i = 0; i < in.shortCounts.size(); ++i)
    if (in.shortCounts[i] != 0)
      counted_.repeated.emplace_back(in.parser->shortStrength(static_cast<int32_t>(i)),
                                     in.shortCounts[i]);
  in.shortCounts.clear();
}

// Takes the counts of a stretch (its lines numbered from lineBase + 1); its
// runs are then joined to the batches by joinRuns().
void AssocReader::merge(Stretch& st, int64_t lineBase) {
  InputState& in = *in_;
  InputCounts& counts = counts_;
  const InputCounts& c = st.counts;
  counts.rows += c.rows;
  counts.kept += c.kept;
  for (int k = 0; k < kNotKeptReasons; ++k) {
    if (c.notKept[k] == 0) continue;
    if (counts.notKept[k] == 0) counts.firstLine[k] = lineBase + c.firstLine[k];
    counts.notKept[k] += c.notKept[k];
  }
  for (const std::string& t : c.otherTests) counts.addOtherTest(t);
  counts.otherTestsCapped |= c.otherTestsCapped;
  if (counting_) takeStrengths(st);
  in.joining = st.used > 0 ? &st : nullptr;
  in.joinBase = lineBase;
  in.nextJoin = 0;
}

// Joins the runs of the stretch taken last to the batches, until a batch is
// finished or its runs end: a run that goes on with the label of the batch
// being collected continues it, any other run ends it. A batch at a time,
// so that a stretch of many short runs (a label per row) never has all its
// batches made at once.
void AssocReader::joinRuns() {
  InputState& in = *in_;
  InputCounts& counts = counts_;
  const Stretch& st = *in.joining;
  const int64_t lineBase = in.joinBase;
  const auto countLabel = [&](const std::string& label) {
    if (in.labels.size() < kMaxTrackedLabels)
      counts.labels += in.labels.insert(label).second;
    else if (!counts.labelsCapped && !in.labels.count(label))
      counts.labelsCapped = true;
  };
  const bool warn = !s_.sort;
  ChromBatch& pending = in.pending;
  while (!in.ready && in.nextJoin < st.used) {
    const RowRun& run = st.runs[in.nextJoin++];
    if (!in.any) {
      pending.label = run.label;
      countLabel(pending.label);
      in.any = true;
    } else if (run.label != pending.label) {
      // A label that comes back after others is worth a warning; unsorted
      // input is still read as it comes.
      const bool track = warn && !in.labelWarned && in.doneLabels.size() < kMaxTrackedLabels;
      if (track) in.doneLabels.insert(pending.label);
      if (!pending.empty()) {
        in.ready = std::move(pending);
        pending = std::move(in.spare);
        pending.clear();
      }
      pending.label = run.label;
      countLabel(pending.label);
      if (track && in.doneLabels.count(pending.label)) {
        in.labelWarned = true;
        in.doneLabels.clear();
        warnings_ << "Warning: " << filename_ << " line " << lineBase + run.firstLine
                  << ": chromosome " << pending.label
                  << " appears again after other chromosomes; the input is not sorted by "
                     "chromosome (-sort yes orders it)\n";
      }
    }
    if (warn && !in.positionWarned) {
      int64_t at = run.firstDecrease;
      if (!pending.empty() && run.keptEnd > run.keptBegin &&
          st.kept.Lvec[run.keptBegin] < pending.Lvec.back())
        at = run.firstKeptLine;
      if (at) {
        in.positionWarned = true;
        warnings_ << "Warning: " << filename_ << " line " << lineBase + at
                  << ": positions decrease within chromosome " << pending.label
                  << "; the input is not sorted by position (-sort yes orders it)\n";
      }
    }
    appendRows(pending, st.kept, run.keptBegin, run.keptEnd);
  }
  if (in.nextJoin == st.used) in.joining = nullptr;
}

bool AssocReader::nextRun(ChromBatch& batch) {
  if (!in_) return false;
  InputState& in = *in_;
  while (!in.ready) {
    if (in.joining) {
      joinRuns();
      continue;
    }
    // Batches finished before a read error are handed out first; the batch
    // the error cuts short is not.
    if (in.error != ReadError::None) return fail(in.error);
    if (strengthsDue()) {
      batch.clear();
      return true;
    }
    if (!nextStretch()) {
      if (in.error != ReadError::None) continue;
      if (in.pending.empty()) return false;
      in.ready = std::move(in.pending);
      in.pending = ChromBatch{};
      in.pending.label = in.ready->label;
    }
  }
  std::swap(batch, *in.ready);
  // Rows a batch of a small chromosome (or a contig) may have.
  constexpr size_t kSpareRows = 4096;
  if (in.ready->Lvec.capacity() <= kSpareRows) in.spare = std::move(*in.ready);
  in.ready.reset();
  return true;
}
