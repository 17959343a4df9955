/*
 * Defines the table of every command-line switch: its name, kind, usage text with an optional
 * default filled into "{}", and a check that writes its value into Settings. SwitchCheck::run
 * walks the table and runs one stage's checks in table order. Before each check it sets current_
 * and value_, so refuse, replaced, real and column act on that switch. Some checks read what other
 * checks set: -out reads Filename, -loci-p reads the scan inlimit and -gene-types reads genes.
 * Their stages must therefore run after those checks. The same table also drives the usage text,
 * collectSwitches and the unknown-switch warning.
 */
#include "app/switches.h"

#include <algorithm>
#include <iterator>

#include "app/settings.h"
#include "base/defaults.h"
#include "base/numtext.h"
#include "base/text.h"
#include "io/formats.h"
#include "io/results_contract.h"

namespace {

// Gives the default text of the yes/no switches in the usage.
std::string no() { return "no"; }

// What a refused column value must be.
constexpr std::string_view kColumnValues =
    "a whole number of at least 1, or a column name with -header yes or -format";

// The keywords of -delim and the separators they stand for.
constexpr struct {
  std::string_view keyword;
  std::string_view separator;
} kSeparators[] = {
    {"tab", "\t"},    {"space", " "}, {"comma", ","}, {"semicolon", ";"}, {"colon", ":"},
    {"bslash", "\\"}, {"slash", "/"}, {"dash", "-"},  {"quote", "\""},    {"squote", "'"},
};

// A word that is not a keyword is the separator itself, so "|" gives "|". An empty value stays
// empty, and the -delim check refuses it.
std::string separatorFor(const std::string& delim) {
  for (const auto& row : kSeparators)
    if (delim == row.keyword) return std::string(row.separator);
  return delim;
}

// What -delim takes: the keywords, whitespace or the text itself.
std::string delimValues() {
  std::string valid;
  // Yields "tab, space, ..., squote, whitespace or the separator text itself (not empty)".
  for (const auto& row : kSeparators) (valid += row.keyword) += ", ";
  return valid + "whitespace or the separator text itself (not empty)";
}

// A column switch that -format may leave out: not given, the format's
// layout names the column.
bool formatColumn(SwitchCheck& c, int32_t& number, std::string& name) {
  // With -format and this switch absent, the column is left as it is, so the format's layout
  // supplies it.
  if (c.value("-format") && !c.given()) return true;
  // refuse prints its message and always returns false, so this is false only after the message
  // has been printed.
  return c.column(number, name) || c.refuse(kColumnValues);
}

// These shorthands give the part of the settings that a check fills in.
ReadSettings& reading(SwitchCheck& c) { return c.settings().read; }
ScanSettings& scanning(SwitchCheck& c) { return c.settings().scan; }

// Table order sets the order of checks within a stage, the order of the usage text, and the winner
// when two names are equally close to an unknown switch.
const Switch kSwitches[] = {
    {
        .name = "-file",
        .kind = SwitchKind::File,
        .usage = "association file to read (plain, gzip, bgzip or zstd);\n"
                 "- reads standard input (then -out is needed)",
        .check =
            [](SwitchCheck& c) {
              c.settings().Filename = c.given().value_or("");
              return true;
            },
        .stage = CheckStage::Inputs,
    },
    {
        .name = "-list",
        .kind = SwitchKind::File,
        .usage = "file naming one input per line; each gets INPUT.out",
        .check =
            [](SwitchCheck& c) {
              c.settings().listname = c.given().value_or("");
              // listrun follows presence alone, so -list with an empty value still makes a list
              // run.
              c.settings().listrun = c.given().has_value();
              return true;
            },
        .stage = CheckStage::Inputs,
        .placeholder = "LISTFILE",
    },
    {
        .name = "-out",
        .kind = SwitchKind::File,
        .usage = "results file of a single run (default: FILE.out)",
        .check =
            [](SwitchCheck& c) {
              Settings& run = c.settings();
              if (c.given()) {
                run.outname = *c.given();
                run.outGiven = true;
              } else {
                // Filename must already be set by the -file check, whose stage must come first.
                // Example: a.tsv gives a.tsv followed by kResultsSuffix.
                run.outname = run.Filename + std::string(kResultsSuffix);
                c.out() << "output name = input name + '.out'\n";
              }
              return true;
            },
        .stage = CheckStage::Early,
    },
    {
        .name = "-delim",
        .kind = SwitchKind::Keyword,
        .usage = "field separator: tab, space, comma, semicolon, colon, bslash,\n"
                 "slash, dash, quote, squote, whitespace (runs of blanks and\n"
                 "tabs, as in aligned columns), or the text itself (default: {})",
        .defaultText = [] { return std::string(kDefaultDelim); },
        .check =
            [](SwitchCheck& c) {
              // An empty separator would split nowhere: refuse it instead of guessing.
              ReadSettings& r = reading(c);
              const std::string delim = c.given().value_or(kDefaultDelim);
              r.whitespace = delim == "whitespace";
              // For whitespace the separator holds a single space, and the whitespace flag tells
              // how rows are actually split.
              r.separator = r.whitespace ? " " : separatorFor(delim);
              r.delimGiven = c.given().has_value();
              return !r.separator.empty() || c.refuse(delimValues());
            },
        .stage = CheckStage::Early,
        .placeholder = "SEP",
    },
    {
        .name = "-lcolumn",
        .kind = SwitchKind::Column,
        .usage = "column of the base-pair position, from 1 (required)",
        .check =
            [](SwitchCheck& c) { return formatColumn(c, reading(c).lcolumn, reading(c).lname); },
    },
    {
        .name = "-pcolumn",
        .kind = SwitchKind::Column,
        .usage = "column of the p-value, from 1 (required)",
        .check =
            [](SwitchCheck& c) { return formatColumn(c, reading(c).pcolumn, reading(c).pname); },
    },
    {
        .name = "-chrcolumn",
        .kind = SwitchKind::Column,
        .usage = "column of the chromosome label, from 1 (required)\n"
                 "with -header yes a NAME is looked up in each input's last\n"
                 "header line (exact, else ignoring case; a leading # is ignored)",
        .check =
            [](SwitchCheck& c) {
              return formatColumn(c, reading(c).chrcolumn, reading(c).chrname);
            },
    },
    {
        .name = "-header",
        .kind = SwitchKind::YesNo,
        .usage = "the input starts with header lines; only yes turns it on\n"
                 "(default: {})",
        .defaultText = no,
        .check =
            [](SwitchCheck& c) {
              // Only yes reads header lines, as it always did; a near miss is named.
              reading(c).header = c.given() == "yes";
              // Only the exact text yes turns headers on, unlike parseYesNo, which ignores case.
              // Example: -header YES warns and reads no header line. anyValue keeps yesNoValues
              // from refusing such a value.
              if (c.given() && *c.given() != "yes" && *c.given() != "no")
                c.warnings() << "Warning: -header " << *c.given()
                             << " is not yes: no header line is skipped\n";
              return true;
            },
        .stage = CheckStage::Early,
        .anyValue = true,
    },
    {
        .name = "-header-size",
        .kind = SwitchKind::Whole,
        .usage = "number of header lines (default: {})",
        .defaultText = [] { return std::to_string(kDefaultHeaderSize); },
        .check =
            [](SwitchCheck& c) {
              int32_t& size = reading(c).header_size;
              // The size is set to the default before parsing, so a refused value leaves the
              // default in place. The check returns true in every case and only warns.
              size = kDefaultHeaderSize;
              int32_t n = 0;
              if (!c.given()) return true;
              if (!parseInt(*c.given(), n))
                c.replaced("is not a whole number", formatReal(kDefaultHeaderSize));
              else if (n < 1)
                c.replaced("is below 1", formatReal(kDefaultHeaderSize));
              else
                size = n;
              return true;
            },
    },
    {
        .name = "-shrink",
        .kind = SwitchKind::Real,
        .usage = "position shrink factor, at least 0 (default: {})",
        .defaultText = [] { return formatReal(kDefaultShrink); },
        .check =
            [](SwitchCheck& c) {
              double& shrink = scanning(c).shrink;
              // A value that does not parse becomes 0, with a warning, and passes the check. A NaN
              // fails >= 0 and is refused.
              shrink = c.real(kDefaultShrink);
              // A value that is not a number is no more "at least 0" than a negative one.
              return shrink >= 0 || c.refuse("a number of at least 0");
            },
    },
    {
        .name = "-dots",
        .kind = SwitchKind::Whole,
        .usage = "a reported peak has at least N+2 markers, N >= 1 (default: {})",
        .defaultText = [] { return std::to_string(kDefaultDots); },
        .check =
            [](SwitchCheck& c) {
              int32_t& dots = scanning(c).dots;
              // No warning is given here; any result below 1 is refused.
              dots = c.given() ? toInt(*c.given()) : kDefaultDots;
              return dots >= 1 || c.refuse("a whole number of at least 1");
            },
    },
    {
        .name = "-peak-limit",
        .kind = SwitchKind::Real,
        .usage = "a reported peak's smoothed -log10 p profile rises above X,\n"
                 "at least 0; single markers may be lower (default: {})",
        .defaultText = [] { return formatReal(kDefaultPeakLimit); },
        .check =
            [](SwitchCheck& c) {
              double& limit = scanning(c).PeakThreshold;
              limit = c.real(kDefaultPeakLimit);
              // The message names peak_threshold, not peak-limit.
              return limit >= 0 || c.refuse("a number of at least 0", "peak_threshold");
            },
    },
    {
        .name = "-missing",
        .kind = SwitchKind::Text,
        .usage = "missing-value marker in the position and p-value columns\n"
                 "(default: {})",
        .defaultText = [] { return std::string(kDefaultMissing); },
        .check =
            [](SwitchCheck& c) {
              // The missing value is a list of one marker, given or default.
              reading(c).missing = {c.given().value_or(kDefaultMissing)};
              reading(c).missingGiven = c.given().has_value();
              return true;
            },
    },
    {
        .name = "-inlimit",
        .kind = SwitchKind::Real,
        .usage = "largest p-value read, above 0 (default: {})",
        .defaultText = [] { return formatReal(kDefaultInlimit); },
        .check =
            [](SwitchCheck& c) {
              double& inlimit = scanning(c).inlimit;
              inlimit = kDefaultInlimit;
              if (c.given()) {
                double x = 0.0;
                const bool number = parseDouble(*c.given(), x);
                // x > 0 rejects a value that did not parse, a value of 0 or below, and NaN. The
                // default then stays, and the warning tells which case it was. Example: -inlimit
                // -1 warns "is not above 0".
                if (x > 0)
                  inlimit = x;
                else
                  c.replaced(number ? "is not above 0" : "is not a number",
                             formatReal(kDefaultInlimit));
              }
              // The reader and the scanner both get the limit, and it is printed on every run.
              reading(c).inlimit = inlimit;
              c.out() << "inlimit = " << inlimit << "\n";
              return true;
            },
    },
    {
        .name = "-log10p",
        .kind = SwitchKind::YesNo,
        .usage = "the p-value column holds -log10 p (default: {})",
        .defaultText = no,
        .check =
            [](SwitchCheck& c) {
              reading(c).log10p = c.on();
              reading(c).log10pGiven = c.given().has_value();
              return true;
            },
    },
    {
        .name = "-threads",
        .kind = SwitchKind::Whole,
        .usage = "inputs of a list worked on at once (default: the processors\n"
                 "this process may use, as nproc counts them)",
        .defaultText = [] { return std::to_string(defaultThreads()); },
        .check =
            [](SwitchCheck& c) {
              int32_t& threads = c.settings().threads;
              threads = defaultThreads();
              // A given value is parsed straight into threads; a failed parse or a value below 1
              // is refused.
              return !c.given() || (parseInt(*c.given(), threads) && threads >= 1) ||
                     c.refuse("a whole number of at least 1");
            },
    },
    {
        .name = "-keep-going",
        .kind = SwitchKind::YesNo,
        .usage = "a failing input of a list is reported and skipped; the exit\n"
                 "status is 1 at the end (default: the first failure ends the run)",
        .defaultText = no,
        .check =
            [](SwitchCheck& c) {
              c.settings().keepGoing = c.on();
              return true;
            },
    },
    {
        .name = "-outdir",
        .kind = SwitchKind::Folder,
        .usage = "results files go to DIR/BASENAME.out instead of beside each\n"
                 "input (default: beside each input)",
        .check =
            [](SwitchCheck& c) {
              c.settings().outdir = c.given().value_or("");
              return true;
            },
    },
    {
        .name = "-plot",
        .kind = SwitchKind::YesNo,
        .usage = "RESULTS.svg beside each results file: a Manhattan plot with\n"
                 "the peaks marked and a panel per peak (default: {})",
        .defaultText = no,
        .check =
            [](SwitchCheck& c) {
              c.settings().plot = c.on();
              return true;
            },
    },
    {
        .name = "-lead",
        .kind = SwitchKind::YesNo,
        .usage = "three more columns: lead_pos, lead_p, lead_id of the\n"
                 "strongest marker in each peak's range (default: {})",
        .defaultText = no,
        .check =
            [](SwitchCheck& c) {
              c.settings().lead = c.on();
              return true;
            },
    },
    {
        .name = "-bed",
        .kind = SwitchKind::YesNo,
        .usage = "RESULTS.bed beside each results file (default: {})",
        .defaultText = no,
        .check =
            [](SwitchCheck& c) {
              c.settings().bed = c.on();
              return true;
            },
    },
    {
        .name = "-idcolumn",
        .kind = SwitchKind::Column,
        .usage = "column of the marker names, for lead_id (default: none)",
        .check =
            [](SwitchCheck& c) {
              ReadSettings& r = reading(c);
              // When the switch is absent, idcolumn is left untouched.
              return !c.given() || c.column(r.idcolumn, r.idname) || c.refuse(kColumnValues);
            },
    },
    {
        .name = "-format",
        .kind = SwitchKind::Keyword,
        .usage = "the layout a program writes: regenie, plink2, plink1, saige,\n"
                 "bolt, fastgwa, ssf, vcf, or auto to recognise each input's\n"
                 "layout, else its columns by their usual names (CHR, BP, P, ...);\n"
                 "the column switches are then not needed (default: none)",
        .check =
            [](SwitchCheck& c) {
              if (!c.given()) return true;
              const std::string& format = *c.given();
              // auto is accepted alongside every known format name.
              if (format != kAutoFormat && !findFormat(format)) {
                c.out() << "Unknown format " << format << "\n";
                c.warnings() << "-format must be one of " << formatNameList() << "\n";
                return false;
              }
              reading(c).format = format;
              return true;
            },
    },
    {
        .name = "-test",
        .kind = SwitchKind::Text,
        .usage = "with a format that has one row per test, the test kept\n"
                 "(default: {})",
        .defaultText = [] { return std::string(kDefaultTest); },
        .check =
            [](SwitchCheck& c) {
              reading(c).test = c.given().value_or(kDefaultTest);
              return true;
            },
        .placeholder = "NAME",
    },
    {
        .name = "-sort",
        .kind = SwitchKind::YesNo,
        .usage = "gather each chromosome's rows over the whole input and order\n"
                 "them by position (default: the input is read as it comes)",
        .defaultText = no,
        .check =
            [](SwitchCheck& c) {
              reading(c).sort = c.on();
              return true;
            },
    },
    {
        .name = "-loci",
        .kind = SwitchKind::YesNo,
        .usage = "RESULTS.loci.tsv beside each results file: genome-wide\n"
                 "significant loci, each tied to the peaks that cover it\n"
                 "(default: {})",
        .defaultText = no,
        .check =
            [](SwitchCheck& c) {
              c.settings().loci = c.on();
              return true;
            },
    },
    {
        .name = "-loci-p",
        .kind = SwitchKind::Real,
        .usage = "loci are made of markers with p below X (default: {})",
        .defaultText = [] { return formatReal(kDefaultLociP); },
        .check =
            [](SwitchCheck& c) {
              Settings& run = c.settings();
              // Outside -loci the value is ignored without a message.
              if (!run.loci || !c.given()) return true;
              // Loci of rows that are never kept would always be empty.
              double p = 0;
              // Example: with -inlimit 0.01, -loci-p 0.05 is refused. The negated test also
              // refuses NaN.
              if (!parseDouble(*c.given(), p) || !(p > 0) || p > run.scan.inlimit)
                return c.refuse("a number above 0 and at most -inlimit (" +
                                formatReal(run.scan.inlimit) + ")");
              run.lociP = p;
              return true;
            },
        .stage = CheckStage::Late,
    },
    {
        .name = "-loci-window",
        .kind = SwitchKind::Whole,
        .usage = "a gap of N base pairs or more starts a new locus\n"
                 "(default: {})",
        .defaultText = [] { return std::to_string(kDefaultLociWindow); },
        .check =
            [](SwitchCheck& c) {
              if (!c.settings().loci || !c.given()) return true;
              int32_t w = 0;
              // A window of 0 is accepted; only negative or unparsable values are refused.
              if (!parseInt(*c.given(), w) || w < 0)
                return c.refuse("a whole number of at least 0");
              c.settings().lociWindow = w;
              return true;
            },
        .stage = CheckStage::Late,
    },
    {
        .name = "-genes",
        .kind = SwitchKind::File,
        .usage = "gene annotation (GTF, GFF3 or BED, plain or compressed): three\n"
                 "more columns nearest_gene, nearest_gene_distance, genes_in_range;\n"
                 "genes in the picture (default: none)",
        .check =
            [](SwitchCheck& c) {
              // Giving the switch, even with an empty path, turns genes on.
              c.settings().genes = c.given().has_value();
              c.settings().genesFile = c.given().value_or("");
              return true;
            },
    },
    {
        .name = "-gene-types",
        .kind = SwitchKind::List,
        .usage = "gene types kept from a GTF or GFF3 file, comma-separated, or all\n"
                 "(default: {})",
        .defaultText = [] { return std::string(kDefaultGeneTypes); },
        .check =
            [](SwitchCheck& c) {
              Settings& run = c.settings();
              if (!c.given()) return true;
              // The Last stage lets -genes be settled first. Without it the types are only warned
              // about, and the run goes on.
              if (!run.genes) {
                c.warnings() << "Warning: -gene-types is ignored without -genes\n";
              } else if (!parseGeneTypes(*c.given(), run.geneTypes)) {
                return c.refuse("gene types separated by commas (none empty), or all");
              }
              return true;
            },
        .stage = CheckStage::Last,
    },
    {
        .name = "-report",
        .kind = SwitchKind::Folder,
        .usage = "after the run, DIR holds peaks.tsv (every input's peaks),\n"
                 "hotspots.tsv (places where several inputs peak) and index.html",
        .check =
            [](SwitchCheck& c) {
              c.settings().report = c.given().value_or("");
              return true;
            },
    },
    {
        .name = "-results",
        .kind = SwitchKind::File,
        .usage = "with -report: the report of finished results files named in\n"
                 "LIST, one a line, without reading any input",
        .placeholder = "LIST",
    },
    {
        .name = "-summary",
        .kind = SwitchKind::YesNo,
        .usage = "RESULTS.summary.tsv beside each results file (default: {})",
        .defaultText = no,
        .check =
            [](SwitchCheck& c) {
              c.settings().summary = c.on();
              return true;
            },
    },
    {
        .name = "-qq",
        .kind = SwitchKind::YesNo,
        .usage = "the genomic inflation factor (lambda_gc in the summary line)\n"
                 "and RESULTS.qq.svg, a QQ plot, for each input (default: {})",
        .defaultText = no,
        .check =
            [](SwitchCheck& c) {
              c.settings().qq = c.on();
              return true;
            },
    },
};

// Arguments that stand for themselves, without a value.
const struct {
  std::string_view synopsis;
  std::string_view usage;
  std::string_view names[2];
} kStandalone[] = {
    {"-h, --help", "this text", {"-h", "--help"}},
    {"--version", "the version line", {"--version"}},
};

// Returns true for -h, --help and --version.
bool isStandalone(std::string_view arg) {
  for (const auto& s : kStandalone)
    if (std::find(std::begin(s.names), std::end(s.names), arg) != std::end(s.names)) return true;
  return false;
}

// Computes the Levenshtein distance with a single row; diag holds the previous row's value at j -
// 1. Example: -plto and -plot are 2 apart.
size_t editDistance(std::string_view a, std::string_view b) {
  std::vector<size_t> row(b.size() + 1);
  for (size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (size_t i = 1; i <= a.size(); ++i) {
    size_t diag = row[0];
    row[0] = i;
    for (size_t j = 1; j <= b.size(); ++j) {
      const size_t up = row[j];
      // The three choices are deletion, insertion and substitution, where a match costs 0.
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diag + (a[i - 1] == b[j - 1] ? 0 : 1)});
      diag = up;
    }
  }
  return row[b.size()];
}

// One entry of the usage text: the synopsis in a column of its own, the
// text's further lines under its first.
void appendUsage(std::string& out, std::string_view synopsis, std::string_view text) {
  out += "  ";
  out += synopsis;
  // The synopsis is padded to 20 characters. A longer one gets no padding, and its text follows
  // right after it.
  if (synopsis.size() < 20) out.append(20 - synopsis.size(), ' ');
  for (size_t from = 0, to; from < text.size(); from = to + 1) {
    // A missing line feed gives npos, which is clipped to the end, so the last line is taken as
    // well.
    to = std::min(text.find('\n', from), text.size());
    // Lines after the first are indented 22 spaces: the 2 before the synopsis plus its 20.
    if (from) out += std::string(22, ' ');
    out.append(text, from, to - from);
    out += '\n';
  }
}

}  // namespace

// The span views the static table, so it stays valid for the whole program.
std::span<const Switch> switchTable() { return kSwitches; }

// Searches linearly; null means the name is not a switch.
const Switch* findSwitch(std::string_view name) {
  for (const Switch& sw : kSwitches)
    if (sw.name == name) return &sw;
  return nullptr;
}

std::string switchSynopsis(const Switch& sw) {
  // A placeholder, when set, replaces the word chosen by the kind.
  std::string_view value = sw.placeholder;
  if (value.empty()) {
    switch (sw.kind) {
      case SwitchKind::YesNo:
        value = "yes|no";
        break;
      case SwitchKind::Whole:
        value = "N";
        break;
      case SwitchKind::Real:
        value = "X";
        break;
      case SwitchKind::File:
        value = "FILE";
        break;
      case SwitchKind::Folder:
        value = "DIR";
        break;
      case SwitchKind::List:
        value = "LIST";
        break;
      case SwitchKind::Keyword:
        value = "NAME";
        break;
      case SwitchKind::Text:
        value = "TEXT";
        break;
      case SwitchKind::Column:
        value = "N|NAME";
        break;
    }
  }
  // Example: "-dots N", or "-list LISTFILE" from its placeholder.
  return std::string(sw.name) + " " + std::string(value);
}

std::string switchUsage() {
  std::string out;
  for (const Switch& sw : kSwitches) {
    std::string text(sw.usage);
    // Only the first "{}" is filled, and only when defaultText is set.
    if (const size_t at = text.find("{}"); at != std::string::npos && sw.defaultText)
      text.replace(at, 2, sw.defaultText());
    appendUsage(out, switchSynopsis(sw), text);
  }
  // The standalone arguments come after every switch.
  for (const auto& s : kStandalone) appendUsage(out, s.synopsis, s.usage);
  return out;
}

// Case is ignored: "YES" gives true, "No" gives false, and anything else gives nullopt.
std::optional<bool> parseYesNo(std::string_view text) {
  if (sameIgnoringCase(text, "yes")) return true;
  if (sameIgnoringCase(text, "no")) return false;
  return std::nullopt;
}

std::vector<std::string> collectSwitches(int argc, const char* const* argv) {
  std::vector<std::string> Switches;
  // The last argument is never taken as a name, since it would have no value. A known name takes
  // the next argument even when that argument starts with a dash, as in -missing -9.
  for (int k = 1; k + 1 < argc; ++k) {
    std::string_view arg = argv[k];
    if (findSwitch(arg)) {
      Switches.emplace_back(arg);
      Switches.emplace_back(argv[k + 1]);
    }
  }
  return Switches;
}

void warnUnknownSwitches(int argc, const char* const* argv, std::ostream& warnings) {
  for (int k = 1; k < argc; ++k) {
    const std::string_view arg = argv[k];
    // A lone "-" is skipped by its size, since it stands for standard input.
    if (arg.size() < 2 || arg.front() != '-' || findSwitch(arg) || isStandalone(arg)) continue;
    // The value of the switch before it (-missing -9, -delim -).
    if (k > 1 && findSwitch(argv[k - 1])) continue;
    // The comparison is strict, so on a tie the earlier table entry stays the closest.
    std::string_view closest = kSwitches[0].name;
    for (const Switch& sw : kSwitches)
      if (editDistance(arg, sw.name) < editDistance(arg, closest)) closest = sw.name;
    warnings << "Warning: unknown switch " << arg << " is ignored (the closest known switch is "
             << closest << ")\n";
  }
}

std::optional<std::string> switchValue(const std::vector<std::string>& Switches,
                                       std::string_view name) {
  // The first occurrence wins: -dots 3 -dots 5 gives 3.
  auto it = std::find(Switches.begin(), Switches.end(), name);
  if (it == Switches.end() || it + 1 == Switches.end()) return std::nullopt;
  return *(it + 1);
}

bool SwitchCheck::run(CheckStage stage) {
  for (const Switch& sw : kSwitches) {
    // Entries of other stages, and entries without a check such as -results, are skipped.
    if (sw.stage != stage || !sw.check) continue;
    current_ = &sw;
    value_ = value(sw.name);
    // The first failing check ends the stage, and no later check runs.
    if (!sw.check(*this)) return false;
  }
  return true;
}

bool SwitchCheck::yesNoValues() {
  const auto refused = [&](std::string_view name) {
    const std::optional<std::string> v = value(name);
    // An absent value, or one that parses as yes or no, is not refused.
    if (!v || parseYesNo(*v)) return false;
    // substr(1) drops the dash, giving for example "Incorrect plot: give yes or no".
    out_ << "Incorrect " << name.substr(1) << ": give yes or no\n";
    warnings_ << name << " must be yes or no\n";
    return true;
  };
  // kYesNoSwitches are checked first. Then come the table's YesNo entries that are not listed
  // there and lack anyValue, so each name is checked once.
  for (const char* name : kYesNoSwitches)
    if (refused(name)) return false;
  for (const Switch& sw : kSwitches) {
    if (sw.kind != SwitchKind::YesNo || sw.anyValue) continue;
    if (std::find(std::begin(kYesNoSwitches), std::end(kYesNoSwitches), sw.name) !=
        std::end(kYesNoSwitches))
      continue;
    if (refused(sw.name)) return false;
  }
  return true;
}

double SwitchCheck::real(double fallback) {
  // An absent value gives the fallback without a warning. A value that does not parse gives 0,
  // with a warning.
  if (!value_) return fallback;
  double x = 0.0;
  if (!parseDouble(*value_, x)) replaced("is not a number", "0");
  return x;
}

bool SwitchCheck::column(int32_t& number, std::string& name) {
  const ReadSettings& r = settings_.read;
  // The header flag is read here, so the -header check must already have run.
  const bool named = r.header || value("-format").has_value();
  number = 0;
  name.clear();
  if (!value_) return false;
  // Numeric text is always a number, even with header lines. Empty text goes through toInt.
  if (named && !value_->empty() && !isNumberText(*value_)) {
    name = *value_;
    return true;
  }
  number = toInt(*value_);
  // 0 and negative numbers are refused.
  return number >= 1;
}

bool SwitchCheck::refuse(std::string_view valid, std::string_view incorrectName) {
  const std::string_view name = current_->name;
  // incorrectName, when given, replaces the dashless switch name in the first message.
  out_ << "Incorrect " << (incorrectName.empty() ? name.substr(1) : incorrectName) << "\n";
  warnings_ << name << " must be " << valid << "\n";
  return false;
}

void SwitchCheck::replaced(std::string_view why, std::string_view used) {
  // An absent value prints as nothing between the name and the reason.
  warnings_ << "Warning: " << current_->name << " " << value_.value_or("") << " " << why << "; "
            << used << " is used\n";
}
