// Run settings: the switch list collected from the command line, turned into
// checked settings with the tool's fixed messages (each switch's check is in
// its row of the switch table, app/switches.h).
#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/scan.h"
#include "app/switches.h"
#include "base/defaults.h"
#include "io/genes_file.h"
#include "io/reader.h"

class GeneIndex;
class ThreadStarter;

// The processors this process may use, as nproc counts them.
int32_t defaultThreads();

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

// Fixes the settings from Switches (name, value, name, value, ...: as
// collectSwitches gives them, or as a binding lists its options), printing
// the tool's messages to out and a warning for each value that does not
// convert to warnings. Returns 0, or 1 after a settings error (its message
// already printed).
int fixSettings(const std::vector<std::string>& Switches, Settings& settings, std::ostream& out,
                std::ostream& warnings);
