#include "io/formats.h"

#include <algorithm>
#include <array>

#include "base/text.h"
#include "io/row_fields.h"

namespace {

constexpr std::string_view kNA[] = {"NA"};
constexpr std::string_view kSsfMissing[] = {"#NA", "NA"};
constexpr std::string_view kVcfMissing[] = {"."};

// -log10 p columns: regenie always; PLINK 2 with --glm log10, named LOG10_P
// before alpha 5 and NEG_LOG10_P since.
constexpr PColumn kRegenieP[] = {{"LOG10P", true}};
constexpr PColumn kPlink2P[] = {{"P", false}, {"NEG_LOG10_P", true}, {"LOG10_P", true}};
constexpr PColumn kPlainP[] = {{"P", false}};
constexpr PColumn kSaigeP[] = {{"p.value", false}};
// The Bayesian mixed-model p-value when it was computed (not with
// --lmmInfOnly), else the infinitesimal one; P_LINREG is never preferred.
constexpr PColumn kBoltP[] = {{"P_BOLT_LMM", false}, {"P_BOLT_LMM_INF", false}};
constexpr PColumn kSsfP[] = {{"p_value", false}, {"neg_log_10_p_value", true}};

constexpr std::array<FormatPreset, 8> kPresets = {{
    {.name = "regenie",
     .split = FieldSplit::Blank,
     .header = HeaderRule::AfterMetaLines,
     .chrColumn = "CHROM",
     .posColumn = "GENPOS",
     .pColumns = kRegenieP,
     .testColumn = "TEST",
     .missing = kNA},
    {.name = "plink2",
     .chrColumn = "#CHROM",
     .posColumn = "POS",
     .pColumns = kPlink2P,
     .testColumn = "TEST",
     .missing = kNA},
    {.name = "plink1",
     .split = FieldSplit::Whitespace,
     .chrColumn = "CHR",
     .posColumn = "BP",
     .pColumns = kPlainP,
     .testColumn = "TEST",
     .missing = kNA},
    // SAIGE 1.x writes tabs, 0.x single blanks; neither leaves a field empty.
    {.name = "saige",
     .split = FieldSplit::Whitespace,
     .chrColumn = "CHR",
     .posColumn = "POS",
     .pColumns = kSaigeP,
     .missing = kNA},
    {.name = "bolt", .chrColumn = "CHR", .posColumn = "BP", .pColumns = kBoltP, .missing = kNA},
    {.name = "fastgwa",
     .chrColumn = "CHR",
     .posColumn = "POS",
     .pColumns = kPlainP,
     .missing = kNA},
    {.name = "ssf",
     .chrColumn = "chromosome",
     .posColumn = "base_pair_location",
     .pColumns = kSsfP,
     .missing = kSsfMissing},
    {.name = "vcf",
     .header = HeaderRule::AfterMetaLines,
     .chrColumn = "#CHROM",
     .posColumn = "POS",
     .vcfKey = "LP",
     .missing = kVcfMissing},
}};

const FormatPreset& preset(std::string_view name) { return *findFormat(name); }

bool startsWithMeta(std::string_view line) { return line.starts_with("##"); }

int32_t indexOf(const std::vector<std::string_view>& fields, std::string_view name) {
  const auto it = std::find(fields.begin(), fields.end(), name);
  return it == fields.end() ? 0 : static_cast<int32_t>(it - fields.begin()) + 1;
}

// The first of the preset's p-value columns the header has.
const PColumn* pColumnOf(const FormatPreset& p, const std::vector<std::string_view>& fields) {
  for (const PColumn& c : p.pColumns)
    if (indexOf(fields, c.name)) return &c;
  return nullptr;
}

// Whether the fields begin with the non-empty entries of lead; an entry "A|B"
// accepts either name.
template <size_t N>
bool startsWith(const std::vector<std::string_view>& fields,
                const std::array<std::string_view, N>& lead) {
  for (size_t i = 0; i < N && !lead[i].empty(); ++i) {
    if (i >= fields.size()) return false;
    const std::string_view want = lead[i];
    bool ok = false;
    for (size_t b = 0;;) {
      const size_t e = std::min(want.find('|', b), want.size());
      ok = ok || fields[i] == want.substr(b, e - b);
      if (e == want.size()) break;
      b = e + 1;
    }
    if (!ok) return false;
  }
  return true;
}

// Recognition rules. A format is known by the exact names, in order, of its
// leading columns, after cutting the header the way the format cuts its rows,
// and by a p-value column (plus one more telling column for some):
//   vcf      #CHROM POS ID REF ALT QUAL FILTER INFO FORMAT, and a sample column (tabs)
//   plink2   #CHROM POS ID …, and A1 and P, NEG_LOG10_P or LOG10_P        (tabs)
//   regenie  CHROM GENPOS ID ALLELE0 ALLELE1 …, and LOG10P                (single blanks)
//   plink1   CHR SNP BP …, and P                                          (aligned)
//   fastgwa  CHR SNP POS A1 A2 …, and AF1 and P                           (tabs)
//   saige    CHR POS MarkerID|SNPID Allele1 Allele2 …, and p.value        (tabs or blanks)
//   bolt     SNP CHR BP GENPOS ALLELE1 ALLELE0 …, and P_BOLT_LMM or P_BOLT_LMM_INF (tabs)
//   ssf      chromosome base_pair_location effect_allele other_allele …, and p_value or
//            neg_log_10_p_value                                           (tabs)
// Names are case-sensitive. Only vcf and plink2 share leading names; vcf is
// tried first and needs QUAL FILTER INFO FORMAT, which a --glm report never
// has. A file whose separator differs from what the program writes, or
// without the p-value column (PLINK .frq, regenie --no-split), is refused
// rather than misread. A file that starts "##fileformat=VCF" is VCF or nothing.
struct Recognition {
  std::string_view format;
  std::array<std::string_view, 9> lead;
  std::string_view alsoNeeded;  // one more column the header must have, or empty
};

constexpr Recognition kRules[] = {
    {"vcf", {"#CHROM", "POS", "ID", "REF", "ALT", "QUAL", "FILTER", "INFO", "FORMAT"}, {}},
    {"plink2", {"#CHROM", "POS", "ID"}, "A1"},
    {"regenie", {"CHROM", "GENPOS", "ID", "ALLELE0", "ALLELE1"}, {}},
    {"plink1", {"CHR", "SNP", "BP"}, {}},
    {"fastgwa", {"CHR", "SNP", "POS", "A1", "A2"}, "AF1"},
    {"saige", {"CHR", "POS", "MarkerID|SNPID", "Allele1", "Allele2"}, {}},
    {"bolt", {"SNP", "CHR", "BP", "GENPOS", "ALLELE1", "ALLELE0"}, {}},
    {"ssf", {"chromosome", "base_pair_location", "effect_allele", "other_allele"}, {}},
};

bool fits(const Recognition& r, const FormatPreset& p, std::string_view header) {
  const std::vector<std::string_view> f = splitPresetFields(header, p.split);
  if (!startsWith(f, r.lead)) return false;
  if (!r.alsoNeeded.empty() && !indexOf(f, r.alsoNeeded)) return false;
  // VCF: the p-value is in the first sample column, which must be there.
  if (!p.vcfKey.empty()) return f.size() > 9;
  return pColumnOf(p, f) != nullptr;
}

}  // namespace

const FormatPreset* findFormat(std::string_view name) {
  for (const FormatPreset& p : kPresets)
    if (p.name == name) return &p;
  return nullptr;
}

std::span<const FormatPreset> allFormats() { return kPresets; }

std::string formatNameList() {
  std::string s;
  for (const FormatPreset& p : kPresets) {
    s += p.name;
    s += ", ";
  }
  s += kAutoFormat;
  return s;
}

std::vector<std::string_view> splitPresetFields(std::string_view line, FieldSplit split) {
  return splitFields(line, split == FieldSplit::Tab ? "\t" : " ", split == FieldSplit::Whitespace);
}

std::optional<size_t> headerLineIndex(HeaderRule rule, std::span<const std::string_view> lines) {
  if (rule == HeaderRule::FirstLine) return lines.empty() ? std::nullopt : std::optional<size_t>(0);
  for (size_t i = 0; i < lines.size(); ++i)
    if (!startsWithMeta(lines[i])) return i;
  return std::nullopt;
}

const FormatPreset* recogniseFormat(std::span<const std::string_view> lines) {
  if (lines.empty()) return nullptr;
  const bool declaredVcf = lines.front().starts_with("##fileformat=VCF");
  for (const Recognition& r : kRules) {
    const FormatPreset& p = preset(r.format);
    if (declaredVcf && p.vcfKey.empty()) continue;
    const std::optional<size_t> h = headerLineIndex(p.header, lines);
    // Only the meta lines given: the declaration is enough.
    if (!h) {
      if (declaredVcf) return &p;
      continue;
    }
    if (fits(r, p, lines[*h])) return &p;
  }
  return nullptr;
}

namespace {

// Usual column names of each role, upper case, without a leading "#".
constexpr std::string_view kChrNames[] = {"CHR", "CHROM", "CHROMOSOME", "CHR_NAME"};
constexpr std::string_view kPosNames[] = {"BP",     "POS", "POSITION", "BASE_PAIR_LOCATION",
                                          "GENPOS", "PS"};
constexpr std::string_view kPNames[] = {"P",       "PVAL",    "P_VALUE",    "PVALUE",
                                        "P.VALUE", "P-VALUE", "P_BOLT_LMM", "P_LINREG"};
constexpr std::string_view kLog10PNames[] = {"LOG10P", "LOG10_P", "NEG_LOG10_P", "MLOG10P", "LP"};

bool sameName(std::string_view field, std::string_view name) {
  if (field.starts_with('#')) field.remove_prefix(1);
  return sameIgnoringCase(field, name);
}

std::string joined(std::span<const std::string_view> names) {
  std::string s;
  for (std::string_view n : names) {
    if (!s.empty()) s += ", ";
    s += n;
  }
  return s;
}

// The column of a role: 0 when none has one of names, -1 after a second one
// (problem then names both).
int32_t roleColumn(const std::vector<std::string_view>& fields,
                   std::span<const std::string_view> names, const char* role, const char* sw,
                   std::string& problem) {
  int32_t found = 0;
  for (size_t i = 0; i < fields.size(); ++i) {
    if (std::none_of(names.begin(), names.end(),
                     [&](std::string_view n) { return sameName(fields[i], n); }))
      continue;
    if (found) {
      problem = std::string("two ") + role + " columns, " + std::string(fields[found - 1]) +
                " and " + std::string(fields[i]) + "; give " + sw;
      return -1;
    }
    found = static_cast<int32_t>(i) + 1;
  }
  return found;
}

}  // namespace

bool recogniseColumnNames(std::string_view headerLine, const std::string* separator,
                          bool whitespace, GivenColumns given, NamedColumns& out,
                          std::string& problem) {
  out = NamedColumns{};
  if (separator) {
    out.separator = *separator;
    out.whitespace = whitespace;
  } else if (headerLine.find('\t') == std::string_view::npos) {
    out.whitespace = headerLine.find(',') == std::string_view::npos;
    out.separator = out.whitespace ? " " : ",";
  }
  const std::vector<std::string_view> f = splitFields(headerLine, out.separator, out.whitespace);
  const auto fill = [&](bool isGiven, std::span<const std::string_view> names, const char* role,
                        const char* sw, int32_t& col) {
    if (isGiven) return true;
    col = roleColumn(f, names, role, sw, problem);
    if (col == 0)
      problem =
          std::string("no ") + role + " column (names accepted: " + joined(names) + "); give " + sw;
    return col > 0;
  };
  if (!fill(given.chr, kChrNames, "chromosome", "-chrcolumn", out.chr) ||
      !fill(given.pos, kPosNames, "position", "-lcolumn", out.pos))
    return false;
  if (given.p) return true;
  // A p-value column wins over a -log10 p one, as in PLINK 2's files.
  out.p = roleColumn(f, kPNames, "p-value", "-pcolumn", problem);
  if (out.p < 0) return false;
  if (out.p > 0) return true;
  out.p = roleColumn(f, kLog10PNames, "-log10 p", "-pcolumn", problem);
  if (out.p < 0) return false;
  if (out.p == 0) {
    std::vector<std::string_view> names(std::begin(kPNames), std::end(kPNames));
    names.insert(names.end(), std::begin(kLog10PNames), std::end(kLog10PNames));
    problem = "no p-value column (names accepted: " + joined(names) + "); give -pcolumn";
    return false;
  }
  out.pLog10 = true;
  return true;
}

bool resolveColumns(const FormatPreset& preset, std::string_view headerLine, PresetColumns& out,
                    std::string& missing) {
  const std::vector<std::string_view> f = splitPresetFields(headerLine, preset.split);
  out = PresetColumns{};
  const auto need = [&](std::string_view name, int32_t& col) {
    col = indexOf(f, name);
    if (!col) missing.assign(name);
    return col != 0;
  };
  if (!need(preset.chrColumn, out.chr) || !need(preset.posColumn, out.pos)) return false;
  if (!preset.vcfKey.empty()) {
    if (!need("FORMAT", out.format)) return false;
    if (out.format >= static_cast<int32_t>(f.size())) {
      missing = "sample column after FORMAT";
      return false;
    }
    out.sample = out.format + 1;
  } else if (const PColumn* c = pColumnOf(preset, f)) {
    out.p = indexOf(f, c->name);
    out.pLog10 = c->log10;
  } else {
    missing.clear();
    for (const PColumn& c : preset.pColumns) {
      if (!missing.empty()) missing += " or ";
      missing += c.name;
    }
    return false;
  }
  if (!preset.testColumn.empty()) out.test = indexOf(f, preset.testColumn);
  return true;
}

std::optional<std::string_view> formatValue(std::string_view format, std::string_view sample,
                                            std::string_view key) {
  // Position of key among the FORMAT keys.
  size_t index = 0;
  for (size_t b = 0;; ++index) {
    const size_t e = std::min(format.find(':', b), format.size());
    if (format.substr(b, e - b) == key) break;
    if (e == format.size()) return std::nullopt;
    b = e + 1;
  }
  if (sample.empty()) return std::nullopt;
  size_t b = 0;
  for (size_t i = 0; i < index; ++i) {
    const size_t e = sample.find(':', b);
    if (e == std::string_view::npos) return std::nullopt;
    b = e + 1;
  }
  return sample.substr(b, std::min(sample.find(':', b), sample.size()) - b);
}
