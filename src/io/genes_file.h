// A gene annotation (GTF, GFF3 or BED, plain or compressed) read into genes
// in 1-based inclusive coordinates. The layout is recognised from the first
// line that is not a comment. Lines of other features are only screened for
// their feature field: an annotation of a few million lines holds a few ten
// thousand genes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/gene.h"

enum class GeneLayout { Unknown, Gtf, Gff3, Bed };

// "GTF", "GFF3", "BED" (or "unknown").
const char* geneLayoutName(GeneLayout layout);

// The gene types kept (-gene-types): every type, or those listed. BED has no
// types and keeps every line.
struct GeneTypes {
  bool all = false;
  std::vector<std::string> names;

  bool keeps(std::string_view type) const;
  // As the user writes them: "all" or the comma-separated list.
  std::string text() const;
};

// The types kept without -gene-types (kDefaultGeneTypes).
GeneTypes defaultGeneTypes();
// "all" or a comma-separated list of types (blanks around an item do not
// count); false for an empty list or an empty item.
bool parseGeneTypes(std::string_view text, GeneTypes& types);

struct GenesFile {
  // The message that stops the run; empty when the file was read.
  std::string error;
  // Why the file could not be read, for "Cannot read genes file NAME": the
  // system's or the decoder's reason, or which line is over the limit.
  std::string reason;
  GeneLayout layout = GeneLayout::Unknown;
  GeneTable genes;  // those of the kept types, in file order
  // Lines after the first that do not fit the layout, and the first of them.
  int64_t skippedLines = 0;
  int64_t firstSkippedLine = 0;  // its line number, from 1
  std::string firstSkipped;      // its text, cut to kSkippedTextMax bytes
  static constexpr size_t kSkippedTextMax = 120;
};

// Reads the annotation at path (name is how messages call it). The errors:
//   "Cannot read genes file NAME" (and the reason)
//   "Cannot recognise the genes in NAME (expected GTF, GFF3 or BED)"
//   "No genes of type TYPES in NAME (give -gene-types all)"
//   "No genes in NAME" (with -gene-types all, or BED)
//
// The lines of a compressed file are screened with comparisons of up to
// vectorBytes bytes at once (64, 32 or 16) as far as the processor has them;
// a smaller width only serves to test the narrower ones.
GenesFile readGenesFile(const std::string& path, const std::string& name, const GeneTypes& types,
                        size_t vectorBytes = 64);

// "genes_file=NAME<TAB>genes=N<TAB>skipped_lines=M".
std::string genesSummaryLine(const GenesFile& file, const std::string& name);
// The warning about lines that do not fit the layout; empty when none.
std::string skippedLinesWarning(const GenesFile& file, const std::string& name);

// The lines of an annotation, one at a time: what readGenesFile does with
// the file's lines once they are decoded.
class GenesParser {
 public:
  explicit GenesParser(const GeneTypes& types) : types_(types) {}

  // The next line, without its line end.
  void line(std::string_view text);
  // No further line matters: the layout was not recognised, or a GFF3
  // file's sequences begin.
  bool done() const { return done_; }
  // Whether a line whose feature field (the third) starts with none of the
  // letters of a gene feature may be passed by with otherLine(): it has
  // nothing to give but its number. So in GTF and GFF3, once recognised.
  bool passesOtherFeatures() const {
    return !done_ && (out_.layout == GeneLayout::Gtf || out_.layout == GeneLayout::Gff3);
  }
  void otherLines(int64_t n) { lines_ += n; }
  // Lines handed over so far, those passed by included.
  int64_t lines() const { return lines_; }
  // The genes read, or the error for a file called name.
  GenesFile finish(const std::string& name);

 private:
  void recognise(std::string_view text);
  bool readGtf(std::string_view text);
  bool readGff3(std::string_view text);
  bool readBed(std::string_view text);
  void skip(std::string_view text);

  GeneTypes types_;
  GenesFile out_;
  int64_t lines_ = 0;
  bool bedOnSpaces_ = false;  // a BED file whose fields are separated by spaces
  bool unrecognised_ = false;
  bool done_ = false;
  int64_t typed_ = 0;  // gene lines read, of any type
  std::vector<std::string_view> fields_;
  std::string name_, type_;  // a gene's GFF3 attributes decoded, or a BED gene's made name
};
