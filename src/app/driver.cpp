#include "app/driver.h"

#include <sys/stat.h>

#include <iostream>
#include <map>
#include <set>
#include <utility>

#include "app/input_run.h"
#include "app/run_queue.h"
#include "app/run_report.h"
#include "app/settings.h"
#include "io/list_file.h"
#include "io/reader.h"
#include "stats/tables.h"

namespace {

std::string baseName(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The inputs of the run with their results files: the one file, or the
// names of the list file (empty lines skipped). Prints the message and
// returns false when the list file cannot be read.
bool collectJobs(const Settings& settings, std::vector<Job>& jobs) {
  const auto resultsOf = [&](const std::string& input) {
    if (!settings.outdir.empty()) return settings.outdir + "/" + baseName(input) + ".out";
    return input + ".out";
  };
  if (!settings.listrun) {
    jobs.push_back({settings.Filename, settings.outGiven || settings.outdir.empty()
                                           ? settings.outname
                                           : resultsOf(settings.Filename)});
    return true;
  }
  ListFile list;
  if (!list.open(settings.listname)) {
    std::cout << "List file not found\n";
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

// A results file must never replace an input of the run or the list file,
// whatever name it is given (./a.txt, a hard link). Checked before any
// results file is opened; prints the message and returns false.
bool resultsSpareTheInputs(const Settings& settings, const std::vector<Job>& jobs) {
  std::set<std::pair<dev_t, ino_t>> inputs;
  struct stat st;
  const auto add = [&](const std::string& path) {
    const int got = path == kStandardInput ? ::fstat(0, &st) : ::stat(path.c_str(), &st);
    if (got == 0) inputs.emplace(st.st_dev, st.st_ino);
  };
  if (settings.listrun) add(settings.listname);
  for (const Job& job : jobs) add(job.input);
  for (const Job& job : jobs) {
    if (::stat(job.results.c_str(), &st) == 0 && inputs.count({st.st_dev, st.st_ino})) {
      std::cout << "Results file " << job.results << " would overwrite an input file\n";
      return false;
    }
  }
  return true;
}

// The report's files are checked like results files.
bool reportSparesTheInputs(const Settings& settings, const std::vector<Job>& jobs) {
  std::set<std::pair<dev_t, ino_t>> inputs;
  struct stat st;
  if (settings.listrun && ::stat(settings.listname.c_str(), &st) == 0)
    inputs.emplace(st.st_dev, st.st_ino);
  for (const Job& job : jobs)
    if (job.input != kStandardInput && ::stat(job.input.c_str(), &st) == 0)
      inputs.emplace(st.st_dev, st.st_ino);
  for (const std::string& path : reportFiles(settings.report)) {
    if (::stat(path.c_str(), &st) == 0 && inputs.count({st.st_dev, st.st_ino})) {
      std::cout << "Results file " << path << " would overwrite an input file\n";
      return false;
    }
  }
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
    const int status = reportFromResults(*folder, *results, std::cout, std::cerr);
    return {status, status == 0};
  }

  Settings settings;
  if (fixSettings(Switches, settings, std::cout, std::cerr) != 0) return {1, false};
  std::vector<Job> jobs;
  if (!collectJobs(settings, jobs)) return {1, false};
  if (!resultsDoNotCollide(jobs)) return {1, false};
  if (!resultsSpareTheInputs(settings, jobs)) return {1, false};
  if (settings.report.empty()) return RunQueue(settings, tables, jobs).run();

  if (!reportSparesTheInputs(settings, jobs)) return {1, false};
  if (!reportFolderUsable(settings.report, std::cout, std::cerr)) return {1, false};
  ReportSink report(settings.report);
  RunQueue queue(settings, tables, jobs);
  queue.reportTo(&report);
  RunOutcome outcome = queue.run();
  if (outcome.completed && !report.write(std::cout, std::cerr)) outcome.status = 1;
  return outcome;
}
