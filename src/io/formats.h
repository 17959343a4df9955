// Presets for the files association programs write, so that such files can be
// read without naming columns: how fields are split, where the header is, and
// which columns hold the chromosome, the position and the p-value.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// How a line is cut into fields.
enum class FieldSplit {
  Tab,         // every tab separates
  Blank,       // every single blank separates
  Whitespace,  // runs of blanks and tabs separate, leading and trailing ones ignored
};

// Where the header line is.
enum class HeaderRule {
  FirstLine,       // the first line is the header
  AfterMetaLines,  // leading lines starting "##" are skipped; the next line is the header
};

// One possible p-value column.
struct PColumn {
  std::string_view name;
  bool log10 = false;  // the column holds -log10 p
};

// Column names are the exact header text, case included; a leading "#" is part
// of the name ("#CHROM"), so look them up with resolveColumns rather than with
// findColumn (which drops that "#").
struct FormatPreset {
  std::string_view name{};
  FieldSplit split = FieldSplit::Tab;
  HeaderRule header = HeaderRule::FirstLine;
  std::string_view chrColumn{}, posColumn{};
  // Alternatives in order of preference: the first one the header has is used.
  std::span<const PColumn> pColumns{};
  // When the header has this column, only rows whose value there is the test
  // asked for (-test) are association rows of the variant; the others are
  // covariate or other-model rows. Empty: the format has no such column.
  std::string_view testColumn{};
  // Non-empty: the p-value is not a column but this key of the VCF FORMAT
  // column, its value taken from the first sample column (right after FORMAT).
  std::string_view vcfKey{};
  // Texts the format writes for a missing value (p-value or position).
  std::span<const std::string_view> missing{};
};

// The value of -format that asks for recogniseFormat instead of a preset.
inline constexpr std::string_view kAutoFormat = "auto";

// The preset called name (exact, lower case), or nullptr; "auto" is no preset.
const FormatPreset* findFormat(std::string_view name);
// Every preset, in a fixed order (their names are what findFormat knows).
std::span<const FormatPreset> allFormats();
// "regenie, plink2, ..., vcf, auto": the accepted -format values, for messages.
std::string formatNameList();

// The fields of a line as the preset's split rule cuts it.
std::vector<std::string_view> splitPresetFields(std::string_view line, FieldSplit split);

// The index in lines of the header line under rule, or nullopt when lines
// end before it (for AfterMetaLines: all given lines start "##").
std::optional<size_t> headerLineIndex(HeaderRule rule, std::span<const std::string_view> lines);

// Recognises the format from the first lines of an input, given without their
// line ends: the lines up to and including the first one that does not start
// with "##" (more lines are ignored). nullptr when no format fits.
const FormatPreset* recogniseFormat(std::span<const std::string_view> lines);

// The columns of a file that no program layout fits, found by their usual
// names (CHR, BP, P, LOG10P, ...; any letter case, a leading "#" ignored) in
// its header line.
struct NamedColumns {
  // How the line was cut: the separator given, else tabs when the line has
  // any, else commas when it has any, else runs of blanks.
  std::string separator = "\t";
  bool whitespace = false;
  int32_t chr = 0, pos = 0, p = 0;  // counted from 1; 0 for a role given by a switch
  bool pLog10 = false;              // the p-value column holds -log10 p
};

// Which roles the switches fill; those are not looked for.
struct GivenColumns {
  bool chr = false, pos = false, p = false;
};

// Finds the chromosome, position and p-value columns by name, the line cut at
// separator (runs of blanks with whitespace) unless separator is null. A
// p-value column is preferred to a -log10 p one. On failure returns false and
// sets problem to what went wrong and what to give instead: "no p-value column
// (names accepted: P, PVAL, ...); give -pcolumn", "two chromosome columns, CHR
// and CHROM; give -chrcolumn".
bool recogniseColumnNames(std::string_view headerLine, const std::string* separator,
                          bool whitespace, GivenColumns given, NamedColumns& out,
                          std::string& problem);

// Columns of a preset located in a header line, counted from 1 (0: none).
struct PresetColumns {
  int32_t chr = 0, pos = 0;
  int32_t p = 0;  // 0 for VCF presets
  bool pLog10 = false;
  int32_t test = 0;                // 0: no test column in this header, every row counts
  int32_t format = 0, sample = 0;  // VCF presets: FORMAT and the first sample column
};

// Locates the preset's columns in its header line (exact names). On failure
// returns false and sets missing to the column not found (for the p-value:
// the alternatives joined with " or ").
bool resolveColumns(const FormatPreset& preset, std::string_view headerLine, PresetColumns& out,
                    std::string& missing);

// The value of key in a VCF sample field whose keys the FORMAT field lists,
// both ":"-separated: formatValue("ES:SE:LP:AF:ID", "0.0026:0.0082:5.3:0.42:rs1", "LP")
// is "5.3". nullopt when FORMAT has no such key or the sample field ends
// before it (VCF lets trailing values be dropped). A "." value is returned as
// it is: it is the format's missing marker.
std::optional<std::string_view> formatValue(std::string_view format, std::string_view sample,
                                            std::string_view key);
