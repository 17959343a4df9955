// Run settings: the switch list collected from the command line, turned into
// checked settings with the tool's fixed messages.
#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/scan.h"
#include "base/defaults.h"
#include "io/genes_file.h"
#include "io/reader.h"

class GeneIndex;
class ThreadStarter;

// The recognised switch names; each takes the following argument as its value.
inline constexpr const char* kSwitchNames[] = {
    "-file",      "-list",    "-out",         "-delim",       "-lcolumn",    "-pcolumn",
    "-chrcolumn", "-header",  "-header-size", "-shrink",      "-dots",       "-peak-limit",
    "-missing",   "-inlimit", "-log10p",      "-threads",     "-keep-going", "-outdir",
    "-plot",      "-lead",    "-bed",         "-idcolumn",    "-format",     "-test",
    "-sort",      "-loci",    "-loci-p",      "-loci-window", "-genes",      "-gene-types",
    "-report",    "-results", "-summary",     "-qq",
};

// The yes/no switches: each takes yes or no in any letter case, and any other
// value stops the run ("Incorrect plot: give yes or no"), checked in this
// order after the other settings. A new yes/no switch belongs here.
inline constexpr const char* kYesNoSwitches[] = {
    "-log10p", "-plot", "-bed", "-loci", "-lead", "-sort", "-keep-going", "-summary", "-qq",
};

// Whether text is yes, or no, in any letter case; none for anything else.
std::optional<bool> parseYesNo(std::string_view text);

// Every argument that has a following argument and is exactly a switch name is
// collected together with that following argument. The last argument is never
// a switch name; a switch name standing as another switch's value is
// collected again in its own turn.
std::vector<std::string> collectSwitches(int argc, const char* const* argv);

// The processors this process may use, as nproc counts them.
int32_t defaultThreads();

// A warning for every argument that looks like a switch (starts with '-') but
// is none and is not the value of the switch before it, naming the closest
// known switch.
void warnUnknownSwitches(int argc, const char* const* argv, std::ostream& warnings);

// Value of the first occurrence of name in Switches; none when the name is
// missing or its first occurrence is the last element.
std::optional<std::string> switchValue(const std::vector<std::string>& Switches,
                                       std::string_view name);

struct Settings {
  std::string Filename;  // input of a single run
  std::string listname;  // list file; used when listrun
  bool listrun = false;
  std::string outname;           // results file of a single run
  bool outGiven = false;         // by -out
  int32_t threads = 1;           // inputs (and later ranges) worked on at once
  bool keepGoing = false;        // a failing input of a list does not end the run
  std::string outdir;            // folder of the results files; beside each input when empty
  bool plot = false;             // RESULTS.svg beside each results file
  bool lead = false;             // the lead marker's three columns in the results table
  bool bed = false;              // RESULTS.bed beside each results file
  bool loci = false;             // RESULTS.loci.tsv beside each results file
  bool qq = false;               // lambda GC and RESULTS.qq.svg for each input
  double lociP = kDefaultLociP;  // markers below this p-value make the loci
  int64_t lociWindow = kDefaultLociWindow;  // a gap this long or longer starts a new locus
  std::string report;                       // folder of the run's report; none when empty
  bool summary = false;                     // RESULTS.summary.tsv beside each results file
  ReadSettings read;
  ScanSettings scan;
  bool genes = false;     // -genes: the gene columns and the picture's genes
  std::string genesFile;  // the annotation, as named
  GeneTypes geneTypes = defaultGeneTypes();
  // The annotation once the driver has read it (before any input); shared
  // read-only by every input and thread.
  const GeneIndex* geneIndex = nullptr;
  // Starts every thread of the run; null for the system (tests refuse some).
  const ThreadStarter* threadStarter = nullptr;
};

// Fixes the settings from Switches, printing the tool's messages to out and
// a warning for each value that does not convert to warnings. Returns 0, or
// 1 after a settings error (its message already printed).
int fixSettings(const std::vector<std::string>& Switches, Settings& settings, std::ostream& out,
                std::ostream& warnings);
