// The association file reader: opens one input, skips its header lines,
// finds the three needed fields of every row, keeps the rows whose p-value
// passes the inclusion limit and hands them out one chromosome batch at a
// time: a batch is a run of consecutive rows with the same label.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <unordered_set>
#include <vector>

#include "base/batch.h"
#include "base/counted_strengths.h"
#include "base/defaults.h"
#include "io/line_reader.h"
#include "io/row_parser.h"
#include "io/source_sizes.h"

class ThreadStarter;

struct ReadSettings {
  std::string separator = "\t";
  // Fields are separated by runs of blanks and tabs; leading and trailing ones
  // are ignored (the separator text is then unused).
  bool whitespace = false;
  int32_t lcolumn = 0, pcolumn = 0, chrcolumn = 0;  // counted from 1
  // Column of the marker names kept with each row (-idcolumn); 0 for none.
  int32_t idcolumn = 0;
  // Column names, looked up in the last header line of every input; a
  // non-empty name replaces the column number.
  std::string lname, pname, chrname, idname;
  // The p-value column holds -log10 p.
  bool log10p = false;
  bool header = false;
  int32_t header_size = kDefaultHeaderSize;
  // Rows whose position or p-value is one of these are skipped.
  std::vector<std::string> missing{kDefaultMissing};
  double inlimit = kDefaultInlimit;

  // The layout of a program's files (-format): empty for none, "auto" to
  // recognise it per input. The switches given next to it replace the parts
  // of the layout they name; the others are not used then.
  std::string format;
  bool delimGiven = false, log10pGiven = false, missingGiven = false;
  // Rows of programs that write one row per test keep only this test's.
  std::string test = kDefaultTest;
  // The kept rows of each chromosome label are gathered over the whole input
  // and ordered by position before the scan (-sort yes).
  bool sort = false;

  // Threads that parse a plain file's lines side by side (1: the reading
  // thread alone). Compressed inputs and standard input are read by one.
  int readThreads = 1;
  // Buffer sizes; small ones let tests and fuzzing cross every boundary.
  size_t chunkBytes = size_t{1} << 20;            // lines parsed as one piece by one thread
  size_t blockBytes = LineReader::kDefaultBlock;  // read at a time
  size_t maxLineBytes = LineReader::kMaxLine;     // longer lines end the input with an error
  size_t decodedBytes = SourceSizes{}.slotBytes;  // decoded bytes handed over at a time
  // Starts the reading and decoding threads; null for the system.
  const ThreadStarter* threadStarter = nullptr;
};

// The name that reads standard input.
inline constexpr std::string_view kStandardInput = "-";

enum class ReadError {
  None,
  NotFound,        // the input cannot be opened
  ColumnNotFound,  // a column name is not in the header line (missingColumn())
  CannotRead,      // a read or decode error
  NoDecoder,       // compressed in a format this build cannot read (compression())
  LineTooLong,     // line longLine() is longer than maxLineBytes
  Unrecognised,    // -format auto found no layout it knows
};

struct InputState;

class AssocReader {
 public:
  // Warnings about the order of the rows go to warnings.
  AssocReader(const ReadSettings& settings, std::ostream& warnings);
  ~AssocReader();
  AssocReader(const AssocReader&) = delete;
  AssocReader& operator=(const AssocReader&) = delete;

  // Opens the input (standard input for "-"), skips its header lines and
  // finds named columns. False on an error (error()); headerSkipped() tells
  // whether header lines were read by -header, also when a column name is
  // then missing.
  bool open(const std::string& filename);
  // Counts the strengths of every counted row (asked before open): the
  // next(batch, strengths) calls hand them out. The first inOrder of them
  // come in file order; after those, the rows above the limit with a short
  // p-value text ("0.d" to "0.ddddd") are counted by their text instead, on
  // the reading threads (CountedStrengths::repeated). Rows above the limit
  // are converted too, which reading without counting does not do.
  void countStrengths(uint64_t inOrder = UINT64_MAX) {
    counting_ = true;
    inOrder_ = inOrder;
  }
  bool headerSkipped() const { return headerSkipped_; }

  // The next batch with at least one kept row; false at the end of the input
  // or after an error. Strengths counted meanwhile are dropped.
  bool next(ChromBatch& batch);
  // The same, with the strengths counted since the call before in strengths.
  // Counting, it may hand out strengths alone, the batch empty, so that they
  // are never held by the million while a batch is gathered (with -sort yes,
  // the whole input); the call at the end of the input (false) hands out the
  // last of them.
  bool next(ChromBatch& batch, CountedStrengths& strengths);

  ReadError error() const { return error_; }
  const std::string& missingColumn() const { return missingColumn_; }
  // The system's reason for NotFound or CannotRead; for Unrecognised, what
  // the column names lacked (empty when none was looked for).
  const std::string& errorReason() const { return errorReason_; }
  const InputCounts& counts() const { return counts_; }
  int64_t longLine() const { return longLine_; }
  // "gzip" or "zstd" for a compressed input, "plain" otherwise.
  const char* compression() const { return compression_; }

 private:
  SourceSizes sourceSizes() const;
  bool fail(ReadError e);
  bool readFailed();
  bool readHeader();
  bool readNamedLayout(const std::string& header);
  // A batch, or with strengths to hand out first, an empty one.
  bool step(ChromBatch& batch);
  bool nextRun(ChromBatch& batch);
  // True with every batch gathered, or with strengths to hand out first.
  bool gatherSorted();
  // The end of the lines is met here alone, whichever way they are read.
  bool nextStretch();
  // A stretch of the lines parsed side by side (InputState::chunks), or of
  // those parsed by this thread; false when no line is left.
  bool nextPiece();
  bool nextLines();
  void merge(Stretch& s, int64_t lineBase);
  void joinRuns();
  // The warning when reading threads were refused.
  void threadsRefused();
  // The strengths of a stretch's counted rows, to be handed out.
  void takeStrengths(const Stretch& st);
  // Every line is parsed: the strengths counted by short text are handed
  // out, once, whatever stretch was the last and whether it kept a row.
  void endOfLines();
  // So many strengths wait to be handed out that no more lines are read
  // before they are.
  bool strengthsDue() const { return counted_.values.size() >= kStrengthsAtOnce; }

  const ReadSettings& s_;
  std::ostream& warnings_;
  std::unique_ptr<InputState> in_;
  std::string filename_;
  bool headerSkipped_ = false;
  ReadError error_ = ReadError::None;
  std::string missingColumn_, errorReason_;
  InputCounts counts_;
  const char* compression_ = "plain";
  int64_t longLine_ = 0;
  // Counting strengths: the first inOrder_ in file order; how many have been
  // counted so far, and those waiting to be handed out.
  static constexpr size_t kStrengthsAtOnce = size_t{1} << 16;
  bool counting_ = false;
  uint64_t inOrder_ = UINT64_MAX;
  uint64_t handed_ = 0;
  CountedStrengths counted_;
};
