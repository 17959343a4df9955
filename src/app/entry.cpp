#include "app/entry.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "app/driver.h"
#include "app/settings.h"
#include "base/defaults.h"
#include "base/numtext.h"

namespace {

const char* const kContact = "peakloom-maintainers@users.noreply.example";

void printBanner() { std::printf("\nPeakloom v. 0.1\nInfo: %s\n\n", kContact); }

// One switch of the usage text: its name column and its text, lines apart
// at line feeds; "{}" stands for the default that fallback gives.
struct SwitchHelp {
  const char* name;
  const char* text;
  std::string (*fallback)() = nullptr;
};

const SwitchHelp kSwitchHelp[] = {
    {"-file FILE",
     "association file to read (plain, gzip, bgzip or zstd);\n"
     "- reads standard input (then -out is needed)"},
    {"-list LISTFILE", "file naming one input per line; each gets INPUT.out"},
    {"-out FILE", "results file of a single run (default: FILE.out)"},
    {"-delim SEP",
     "field separator: tab, space, comma, semicolon, colon, bslash,\n"
     "slash, dash, quote, squote, whitespace (runs of blanks and\n"
     "tabs, as in aligned columns), or the text itself (default: {})",
     [] { return std::string(kDefaultDelim); }},
    {"-lcolumn N|NAME", "column of the base-pair position, from 1 (required)"},
    {"-pcolumn N|NAME", "column of the p-value, from 1 (required)"},
    {"-chrcolumn N|NAME",
     "column of the chromosome label, from 1 (required)\n"
     "with -header yes a NAME is looked up in each input's last\n"
     "header line (exact, else ignoring case; a leading # is ignored)"},
    {"-header yes|no",
     "the input starts with header lines; only yes turns it on\n"
     "(default: no)"},
    {"-header-size N", "number of header lines (default: {})",
     [] { return std::to_string(kDefaultHeaderSize); }},
    {"-shrink X", "position shrink factor, at least 0 (default: {})",
     [] { return formatReal(kDefaultShrink); }},
    {"-dots N", "a reported peak has at least N+2 markers, N >= 1 (default: {})",
     [] { return std::to_string(kDefaultDots); }},
    {"-peak-limit X",
     "a reported peak's smoothed -log10 p profile rises above X,\n"
     "at least 0; single markers may be lower (default: {})",
     [] { return formatReal(kDefaultPeakLimit); }},
    {"-missing TEXT",
     "missing-value marker in the position and p-value columns\n"
     "(default: {})",
     [] { return std::string(kDefaultMissing); }},
    {"-inlimit X", "largest p-value read, above 0 (default: {})",
     [] { return formatReal(kDefaultInlimit); }},
    {"-log10p yes|no", "the p-value column holds -log10 p (default: no)"},
    {"-threads N",
     "inputs of a list worked on at once (default: the processors\n"
     "this process may use, as nproc counts them)"},
    {"-keep-going yes|no",
     "a failing input of a list is reported and skipped; the exit\n"
     "status is 1 at the end (default: the first failure ends the run)"},
    {"-outdir DIR",
     "results files go to DIR/BASENAME.out instead of beside each\n"
     "input (default: beside each input)"},
    {"-plot yes|no",
     "RESULTS.svg beside each results file: a Manhattan plot with\n"
     "the peaks marked and a panel per peak (default: no)"},
    {"-lead yes|no",
     "three more columns: lead_pos, lead_p, lead_id of the\n"
     "strongest marker in each peak's range (default: no)"},
    {"-bed yes|no", "RESULTS.bed beside each results file (default: no)"},
    {"-idcolumn N|NAME", "column of the marker names, for lead_id (default: none)"},
    {"-format NAME",
     "the layout a program writes: regenie, plink2, plink1, saige,\n"
     "bolt, fastgwa, ssf, vcf, or auto to recognise each input's\n"
     "layout, else its columns by their usual names (CHR, BP, P, ...);\n"
     "the column switches are then not needed (default: none)"},
    {"-test NAME",
     "with a format that has one row per test, the test kept\n"
     "(default: {})",
     [] { return std::string(kDefaultTest); }},
    {"-sort yes|no",
     "gather each chromosome's rows over the whole input and order\n"
     "them by position (default: the input is read as it comes)"},
    {"-loci yes|no",
     "RESULTS.loci.tsv beside each results file: genome-wide\n"
     "significant loci, each tied to the peaks that cover it"},
    {"-loci-p X", "loci are made of markers with p below X (default: {})",
     [] { return formatReal(kDefaultLociP); }},
    {"-loci-window N",
     "a gap of N base pairs or more starts a new locus\n"
     "(default: {})",
     [] { return std::to_string(kDefaultLociWindow); }},
    {"-genes FILE",
     "gene annotation (GTF, GFF3 or BED, plain or compressed): three\n"
     "more columns nearest_gene, nearest_gene_distance, genes_in_range;\n"
     "genes in the picture (default: none)"},
    {"-gene-types LIST",
     "gene types kept from a GTF or GFF3 file, comma-separated, or all\n"
     "(default: protein_coding)"},
    {"-report DIR",
     "after the run, DIR holds peaks.tsv (every input's peaks),\n"
     "hotspots.tsv (places where several inputs peak) and index.html"},
    {"-results LIST",
     "with -report: the report of finished results files named in\n"
     "LIST, one a line, without reading any input"},
    {"-summary yes", "RESULTS.summary.tsv beside each results file (default: no)"},
    {"-qq yes|no",
     "the genomic inflation factor (lambda_gc in the summary line)\n"
     "and RESULTS.qq.svg, a QQ plot, for each input (default: no)"},
    {"-h, --help", "this text"},
    {"--version", "the version line"},
};

void printUsage() {
  std::fputs(
      "Usage: peakloom -file FILE | -list LISTFILE  -lcolumn N -pcolumn N -chrcolumn N [switches]\n"
      "\n"
      "Every switch takes the next argument as its value; yes|no switches take\n"
      "yes or no in any letter case.\n",
      stdout);
  for (const SwitchHelp& h : kSwitchHelp) {
    std::string text = h.text;
    if (h.fallback) text.replace(text.find("{}"), 2, h.fallback());
    // The name in a column of its own, the text's further lines under the first.
    std::printf("  %-20s", h.name);
    for (size_t from = 0, to; from < text.size(); from = to + 1) {
      to = std::min(text.find('\n', from), text.size());
      std::printf("%s%.*s\n", from ? "                      " : "", static_cast<int>(to - from),
                  text.data() + from);
    }
  }
  std::fputs(
      "\n"
      "Example:\n"
      "  peakloom -file gwas.tsv -header yes -chrcolumn 1 -lcolumn 2 -pcolumn 8\n"
      "    writes the peaks of gwas.tsv to gwas.tsv.out\n"
      "  peakloom -file step2.regenie.gz -delim whitespace -header yes -chrcolumn CHROM\n"
      "           -lcolumn GENPOS -pcolumn LOG10P -log10p yes\n"
      "    a whitespace-separated file with -log10 p-values, columns by name\n",
      stdout);
}

void printClock(const char* label) {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  std::printf("%s%s, ", label, formatTimeOfDay(local).c_str());
  std::printf("%s\n\n", formatDate(local).c_str());
}

}  // namespace

std::string formatTimeOfDay(const std::tm& t) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", t.tm_hour, t.tm_min, t.tm_sec);
  return buf;
}

std::string formatDate(const std::tm& t) {
  static const char* const days[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                       "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  char buf[32];
  std::snprintf(buf, sizeof buf, "%s %s %d %d", days[(t.tm_wday % 7 + 7) % 7],
                months[(t.tm_mon % 12 + 12) % 12], t.tm_mday, t.tm_year + 1900);
  return buf;
}

std::string formatElapsed(int64_t e) {
  // Truncating divisions, each part taken from what the larger parts leave.
  int64_t h = e / 3600000;
  int64_t min = e / 60000 - 60 * h;
  int64_t sec = e / 1000 - 60 * min - 3600 * h;
  int64_t ms = e - 1000 * sec - 60000 * min - 3600000 * h;
  char buf[128];
  if (h > 0)
    std::snprintf(buf, sizeof buf, "DONE in %lld h %lld min %lld sec %lld msec\n\n", (long long)h,
                  (long long)min, (long long)sec, (long long)ms);
  else if (min > 0)
    std::snprintf(buf, sizeof buf, "DONE in %lld min %lld sec %lld msec\n\n", (long long)min,
                  (long long)sec, (long long)ms);
  else if (sec > 0)
    std::snprintf(buf, sizeof buf, "DONE in %lld sec %lld msec\n\n", (long long)sec, (long long)ms);
  else
    std::snprintf(buf, sizeof buf, "DONE in %lld msec\n\n", (long long)ms);
  return buf;
}

int runMain(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    std::string_view a = argv[i];
    if (a == "-h" || a == "--help") {
      printBanner();
      printUsage();
      return std::fflush(stdout) == 0 ? 0 : 1;
    }
  }
  for (int i = 1; i < argc; ++i) {
    if (std::string_view(argv[i]) == "--version") {
      std::printf("Peakloom v. 0.1\n");
      return std::fflush(stdout) == 0 ? 0 : 1;
    }
  }

  printBanner();
  for (int i = 1; i < argc; ++i) std::printf("%d  %s\n", i, argv[i]);
  std::vector<std::string> Switches = collectSwitches(argc, argv);
  warnUnknownSwitches(argc, argv, std::cerr);

  auto started = std::chrono::steady_clock::now();
  printClock("\nSTART TIME: ");
  std::fflush(stdout);

  const RunOutcome run = peakloom(Switches);
  std::cout.flush();
  if (!run.completed) {
    std::fflush(stdout);
    return run.status;
  }

  printClock("END TIME: ");
  auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::steady_clock::now() - started);
  std::fputs(formatElapsed(elapsed.count()).c_str(), stdout);
  // A run whose report could not be written is not reported as a success.
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) return 1;
  return run.status;
}
