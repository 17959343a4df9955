// Rows to kept markers: each line of a stretch of lines is located, judged
// and, when kept, converted; the counted rows form runs of one label. The
// runs of consecutive stretches are then joined into chromosome batches by
// the reader, so that stretches can be parsed side by side.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "base/batch.h"
#include "io/pvalue.h"
#include "io/row_fields.h"

// Why a row is not kept: the first that applies, in this order (OtherTest
// right after TooFewFields; it is last so that counts keep their places).
enum class NotKept {
  TooFewFields,  // fewer fields than the last needed column
  MissingValue,  // the position or p-value field is the missing-value marker
  PValue,        // the p-value is not a positive number (or not a -log10 p)
  Position,      // the position is not a whole number in 0..2147483647
  AboveLimit,    // the p-value lies above the inclusion limit
  OtherTest,     // a row of another test than -test's (covariates, other models)
};
inline constexpr int kNotKeptReasons = 6;
// Tests of OtherTest rows kept by name, in order of first appearance.
inline constexpr size_t kMaxOtherTests = 8;

// What became of the rows of one input (or of one stretch of its lines).
struct InputCounts {
  int64_t rows = 0;  // non-empty lines after the header lines
  int64_t kept = 0;
  int64_t notKept[kNotKeptReasons] = {};
  int64_t firstLine[kNotKeptReasons] = {};  // line of the first such row; 0 for none
  int64_t labels = 0;                       // distinct chromosome labels of counted rows
  bool labelsCapped = false;                // more labels than were tracked
  std::vector<std::string> otherTests;      // the first kMaxOtherTests tests of OtherTest rows
  bool otherTestsCapped = false;            // rows of more tests than were kept
  void addOtherTest(std::string_view test);
  int64_t count(NotKept r) const { return notKept[static_cast<int>(r)]; }
};

// How the rows of one input are read: the settings as given, or the layout
// of a program's files with the switches given next to it.
struct InputLayout {
  std::string separator = "\t";
  bool whitespace = false;
  RowColumns cols;
  bool log10p = false;
  std::vector<std::string> missing;
  std::string test;         // with cols.testcolumn: the test whose rows are kept
  std::string_view vcfKey;  // non-empty: the p-value is this FORMAT key of the sample
  bool keepIds = false;     // keep the marker name of each kept row
  // Gather the strengths of the counted rows (Stretch::counted).
  bool countStrengths = false;
};

// Whole numbers appended one per row: the append stays inline (a vector's
// push_back is a call), the room grows apart and is kept from stretch to
// stretch.
class RowIndexes {
 public:
  [[gnu::always_inline]] void push(int32_t v) {
    if (size_ == room_.size()) grow();
    room_[size_++] = v;
  }
  void clear() { size_ = 0; }
  bool empty() const { return size_ == 0; }
  size_t size() const { return size_; }
  const int32_t* begin() const { return room_.data(); }
  const int32_t* end() const { return room_.data() + size_; }

 private:
  [[gnu::noinline]] void grow() { room_.resize(std::max<size_t>(4096, 2 * room_.size())); }
  std::vector<int32_t> room_;
  size_t size_ = 0;
};

// A run of consecutive counted rows with one label. Lines are numbered
// within the stretch, from 1.
struct RowRun {
  std::string label;
  int64_t firstLine = 0;      // its first counted row
  int64_t firstKeptLine = 0;  // its first kept row; 0 when none
  // The first kept row whose position is below the kept one before it in
  // this run; 0 when none.
  int64_t firstDecrease = 0;
  // Its kept rows: [keptBegin, keptEnd) of the stretch's kept rows.
  size_t keptBegin = 0, keptEnd = 0;
};

// The rows of a stretch of lines. Runs are reused from stretch to stretch.
struct Stretch {
  std::vector<RowRun> runs;  // the first `used` hold this stretch's runs
  size_t used = 0;
  // The kept rows of all its runs, in line order (the label unused). One set
  // of columns whose room is kept from stretch to stretch: a stretch of many
  // short runs (a label per row) takes no memory per run, and its reading
  // thread allocates nothing for them.
  ChromBatch kept;
  InputCounts counts;  // firstLine numbered within the stretch; labels unused
  // With InputLayout::countStrengths, in line order, the strengths of the
  // rows kept and of those not kept only for lying above the inclusion limit
  // (a p-value of at most 1, a -log10 p of at least 0): the p-values of the
  // input's own test.
  std::vector<double> counted;
  // Once RowParser::countShortTextsApart() is asked: rows above the limit
  // whose p-value text is a short one ("0.d" to "0.ddddd"), by its place
  // among the short texts (PValueReader::shortStrength), in no order; they
  // are not in counted.
  RowIndexes shortAbove;
  int64_t lines = 0;  // lines of the stretch, empty ones included
  // A line longer than the limit ends the stretch: its number within the
  // stretch, else 0. A read error: failed, with the system's reason.
  int64_t tooLong = 0;
  bool failed = false;
  std::string why;
  // The fields of the row being parsed: kept here, not made anew for every
  // row (a stretch is parsed by one thread at a time).
  RowFields fields;
  void clear();
};

class RowParser {
 public:
  RowParser(const InputLayout& layout, double inlimit);

  // Line number lineNo of the stretch (its line end removed); the bytes up to
  // readableEnd may be read (never used).
  void add(std::string_view line, int64_t lineNo, const char* readableEnd, Stretch& s) const;

  // Line lineNo of a stretch, [b, e) (e at its line feed when it has one),
  // cut by the rules of io/line_rules.h: a line longer than maxLine ends the
  // stretch there (s.tooLong and s.lines set, false returned); else the row
  // is added. The bytes up to readableEnd may be read.
  bool addLine(const char* b, const char* e, bool lineFeed, int64_t lineNo, size_t maxLine,
               const char* readableEnd, Stretch& s) const;

  // The lines of [p, end) that end with a line feed and start before
  // startEnd, each as addLine takes it, numbered on from lineNo, which is
  // left at the last one; the bytes up to readableEnd may be read. A line
  // longer than maxLine ends the stretch there (s.tooLong and s.lines set,
  // nullptr returned). Returns
  // where it stopped: at startEnd or after it, or at the start of a line
  // without a line feed before end.
  const char* addLines(const char* p, const char* end, const char* startEnd,
                       const char* readableEnd, size_t maxLine, int64_t& lineNo, Stretch& s) const;

  // The strengths of later rows may come in any order (the tally has what it
  // needs from the first ones): rows above the limit with a short p-value
  // text go to Stretch::shortAbove from now on. Any thread may ask.
  void countShortTextsApart() const { shortsApart_.store(true, std::memory_order_relaxed); }
  static double shortStrength(int32_t i) { return PValueReader::shortStrength(i); }

 private:
  // addLine, inlined.
  bool takeLine(const char* b, const char* e, bool lineFeed, int64_t lineNo, size_t maxLine,
                const char* readableEnd, Stretch& s) const;
  // The rest of add, once the fields are located (located false: the row
  // has too few fields).
  void judge(std::string_view line, bool located, int64_t lineNo, const char* readableEnd,
             Stretch& s) const;
  bool isMissing(std::string_view field) const {
    // Most layouts have one marker, and most fields differ from it in length.
    if (missingOne_)
      return field.size() == missing_.size() &&
             std::memcmp(field.data(), missing_.data(), field.size()) == 0;
    return isMissingAny(field);
  }
  bool isMissingAny(std::string_view field) const;
  bool vcfValue(RowFields& f) const;
  RowRun& startRun(std::string_view label, int64_t lineNo, Stretch& s) const;
  void keep(RowRun& run, int32_t pos, double strength, const RowFields& f, int64_t lineNo,
            ChromBatch& kept) const;

  const InputLayout& layout_;
  // The marker name is looked for only in kept rows when a row that has the
  // other columns has it too (its column comes before the last of them).
  bool idLater_;
  RowSplitter split_;
  RowSplitter idSplit_;
  PValueReader pvalues_;
  bool missingOne_;
  std::string_view missing_;  // the one marker
  bool counting_;
  mutable std::atomic<bool> shortsApart_{false};
};

// Appends rows [begin, end) of from to to.
void appendRows(ChromBatch& to, const ChromBatch& from, size_t begin, size_t end);
