#include "app/driver.h"

#include <sys/stat.h>

#include <filesystem>
#include <iostream>
#include <map>
#include <set>
#include <utility>

#include "analysis/gene_index.h"
#include "app/input_run.h"
#include "app/outputs.h"
#include "app/run_queue.h"
#include "app/run_report.h"
#include "app/settings.h"
#include "app/signals.h"
#include "io/list_file.h"
#include "io/output_file.h"
#include "io/reader.h"
#include "io/results_contract.h"
#include "io/temp_files.h"
#include "stats/tables.h"

namespace {

std::string baseName(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Whether the results go to the folder of -outdir: a list run's, and a
// single run's without -out.
bool resultsInOutdir(const Settings& settings) {
  return !settings.outdir.empty() && (settings.listrun || !settings.outGiven);
}

// The inputs of the run with their results files: the one file, or the
// names of the list file (empty lines skipped). Prints the message and
// returns false when the list file cannot be read.
bool collectJobs(const Settings& settings, std::vector<Job>& jobs) {
  const auto resultsOf = [&](const std::string& input) {
    if (resultsInOutdir(settings))
      return settings.outdir + "/" + baseName(input) + std::string(kResultsSuffix);
    return input + std::string(kResultsSuffix);
  };
  if (!settings.listrun) {
    jobs.push_back({settings.Filename,
                    resultsInOutdir(settings) ? resultsOf(settings.Filename) : settings.outname});
    return true;
  }
  ListFile list;
  if (!list.open(settings.listname)) {
    std::cout << "List file not found\n";
    std::cerr << "Error: " << settings.listname << ": " << list.reason() << "\n";
    return false;
  }
  for (std::string name; list.next(name);) {
    if (name.empty()) continue;
    // Standard input has no results name of its own, and one list holds many inputs.
    if (name == kStandardInput) {
      std::cout << "A list file may not name " << kStandardInput << "\n";
      return false;
    }
    jobs.push_back({name, resultsOf(name)});
  }
  if (list.failed()) {
    std::cout << "Cannot read list file " << settings.listname << "\n";
    return false;
  }
  return true;
}

// With -outdir two inputs of the same base name would write one results file.
bool resultsDoNotCollide(const std::vector<Job>& jobs) {
  std::map<std::string, const std::string*> seen;
  for (const Job& job : jobs) {
    auto [at, added] = seen.emplace(job.results, &job.input);
    if (!added && *at->second != job.input) {
      std::cout << "Results files collide: " << job.results << "\n";
      return false;
    }
  }
  return true;
}

// The files the run reads beside its inputs, named by switches: the list
// file and the gene annotation.
std::vector<std::string> filesReadBySwitches(const Settings& settings) {
  std::vector<std::string> read;
  if (settings.listrun) read.push_back(settings.listname);
  if (settings.genes) read.push_back(settings.genesFile);
  return read;
}

// What makes two names one file: its device and inode when it exists, and
// its absolute name without "." and ".." (a results file not yet made can
// still be an input the run will read later).
struct FileIdentity {
  std::set<std::pair<dev_t, ino_t>> inodes;
  std::set<std::string> names;

  void add(const std::string& path) {
    struct stat st;
    const int got = path == kStandardInput ? ::fstat(0, &st) : ::stat(path.c_str(), &st);
    if (got == 0) inodes.emplace(st.st_dev, st.st_ino);
    if (path != kStandardInput) names.insert(normalName(path));
  }
  bool holds(const std::string& path) const {
    struct stat st;
    if (::stat(path.c_str(), &st) == 0) {
      // Devices and pipes are written directly and replace nothing.
      if (!S_ISREG(st.st_mode)) return false;
      if (inodes.count({st.st_dev, st.st_ino})) return true;
    }
    return names.count(normalName(path)) > 0;
  }
  static std::string normalName(const std::string& path) {
    std::error_code ec;
    const std::filesystem::path full = std::filesystem::weakly_canonical(path, ec);
    return (ec ? std::filesystem::absolute(path, ec) : full).lexically_normal().string();
  }
};

// No file the run writes (a results table, a file beside it, a file of the
// whole run) may replace a file the run reads (an input, the list file, a
// file named by a switch), whatever name or link it is given. Checked before
// any file is opened; prints the message naming the file and returns false.
bool outputsSpareTheInputs(const Settings& settings, const std::vector<Job>& jobs) {
  FileIdentity read;
  for (const std::string& path : filesReadBySwitches(settings)) read.add(path);
  for (const Job& job : jobs) read.add(job.input);
  std::vector<std::string> written = plannedRunOutputs(settings);
  for (const Job& job : jobs)
    for (const PlannedOutput& p : plannedOutputs(settings, job.results)) written.push_back(p.path);
  for (const std::string& path : written) {
    if (read.holds(path)) {
      std::cout << "Results file " << path << " would overwrite an input file\n";
      return false;
    }
  }
  return true;
}

// The folder of -outdir is made when missing, as the report's is; prints the
// message and returns false when it cannot be, or no file can be made in it.
bool resultsFolderUsable(const Settings& settings) {
  if (!resultsInOutdir(settings)) return true;
  const std::string why = makeUsableFolder(settings.outdir);
  if (why.empty()) return true;
  std::cout << "Cannot write results folder " << settings.outdir << "\n";
  std::cerr << "Error: " << settings.outdir << ": " << why << "\n";
  return false;
}

// Reads the annotation of -genes into index, once for the whole run, and
// tells on standard error what it held. Prints the message and returns false
// when it cannot be used.
bool readGenes(const Settings& settings, GeneIndex& index) {
  const std::string& name = settings.genesFile;
  GenesFile file = readGenesFile(name, name, settings.geneTypes);
  if (!file.error.empty()) {
    std::cout << file.error << "\n";
    if (!file.reason.empty()) std::cerr << "Error: " << name << ": " << file.reason << "\n";
    return false;
  }
  std::cerr << genesSummaryLine(file, name) << "\n";
  const std::string skipped = skippedLinesWarning(file, name);
  if (!skipped.empty()) std::cerr << skipped << "\n";
  index = GeneIndex(std::move(file.genes));
  return true;
}

}  // namespace

RunOutcome peakloom(const std::vector<std::string>& Switches) {
  RefTables tables;
  kolmogorov005(tables);
  setZ(tables);

  // A report of finished results reads no input.
  if (auto results = switchValue(Switches, "-results")) {
    auto folder = switchValue(Switches, "-report");
    if (!folder) {
      std::cout << "Give -report with -results\n";
      return {1, false};
    }
    // Under the same signal handling as a run: a report stopped while it is
    // written leaves none of its temporary files.
    TempFiles temps;
    const SignalCleanup cleanup(temps);
    const int status = reportFromResults(*folder, *results, temps, std::cout, std::cerr);
    return {status, status == 0};
  }

  Settings settings;
  if (fixSettings(Switches, settings, std::cout, std::cerr) != 0) return {1, false};
  std::vector<Job> jobs;
  if (!collectJobs(settings, jobs)) return {1, false};
  if (!resultsDoNotCollide(jobs)) return {1, false};
  if (!outputsSpareTheInputs(settings, jobs)) return {1, false};
  if (!resultsFolderUsable(settings)) return {1, false};
  if (!settings.report.empty() && !reportFolderUsable(settings.report, std::cout, std::cerr))
    return {1, false};
  GeneIndex genes;
  if (settings.genes) {
    if (!readGenes(settings, genes)) return {1, false};
    settings.geneIndex = &genes;
  }
  TempFiles temps;
  const SignalCleanup cleanup(temps, settings.threadStarter);
  RunQueue queue(settings, tables, jobs, temps);
  if (settings.report.empty()) return queue.run();
  ReportSink report(settings.report, &temps);
  queue.reportTo(&report);
  RunOutcome outcome = queue.run();
  if (outcome.completed && !report.write(std::cout, std::cerr)) outcome.status = 1;
  return outcome;
}
