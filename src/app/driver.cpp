#include "app/driver.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <iostream>
#include <set>
#include <utility>

#include "analysis/scan.h"
#include "app/settings.h"
#include "app/summary.h"
#include "io/list_file.h"
#include "io/reader.h"
#include "io/results.h"
#include "stats/tables.h"

namespace {

// An input and the results file it gets.
struct Job {
  std::string input, results;
};

int cannotWrite(ResultsFile& out, const std::string& outname, const std::string& reason) {
  out.close();
  std::cout << "Cannot write results file " << outname << "\n";
  std::cerr << "Error: " << outname << ": " << reason << "\n";
  return 1;
}

int lineTooLong(ResultsFile& out, const AssocReader& reader, const Settings& settings,
                const std::string& filename) {
  out.close();
  std::cout << "Line " << reader.longLine() << " of " << filename << " is longer than "
            << (settings.read.maxLineBytes >> 20) << " MiB\n";
  return 1;
}

// One input and its results file: the header row, then the rows of every
// batch's reported peaks. Returns the exit status.
int runInput(const Settings& settings, const RefTables& tables, const Job& job) {
  const std::string& filename = job.input;
  ResultsFile out;
  if (!out.open(job.results)) return cannotWrite(out, job.results, std::strerror(errno));
  out.writeHeader();
  // The header row reaches the file before the input is looked at, so it is
  // there even when the input turns out to be missing.
  if (!out.flush()) return cannotWrite(out, job.results, out.errorReason());

  AssocReader reader(settings.read, std::cerr);
  const bool opened = reader.open(filename);
  if (reader.headerSkipped())
    std::cout << "extract header of size " << settings.read.header_size << "\n";
  if (!opened) {
    out.close();
    switch (reader.error()) {
      case ReadError::NotFound:
        std::cout << "Input file not found\n";
        std::cerr << "Error: " << filename << ": " << reader.errorReason() << "\n";
        break;
      case ReadError::NoDecoder:
        std::cout << filename << " is " << reader.compression()
                  << "-compressed, and this build reads no " << reader.compression()
                  << " (rebuild with "
                  << (std::string(reader.compression()) == "zstd" ? "libzstd" : "zlib") << ")\n";
        break;
      case ReadError::ColumnNotFound:
        std::cout << "Column " << reader.missingColumn() << " not found in " << filename << "\n";
        break;
      case ReadError::LineTooLong:
        return lineTooLong(out, reader, settings, filename);
      default:
        std::cout << "Cannot read input file " << filename << "\n";
        std::cerr << "Error: " << filename << ": " << reader.errorReason() << "\n";
        break;
    }
    return 1;
  }

  Scanner scanner(settings.scan, tables);
  StrongestOutside outside;
  int64_t peaks = 0;
  ChromBatch batch;
  while (reader.next(batch)) {
    const std::vector<PeakRow>& rows = scanner.scan(batch);
    for (const PeakRow& row : rows) out.writeRow(filename, batch.label, row);
    if (out.failed()) return cannotWrite(out, job.results, out.errorReason());
    peaks += static_cast<int64_t>(rows.size());
    outside.add(batch, rows);
  }
  if (reader.error() == ReadError::CannotRead) {
    out.close();
    std::cout << "Cannot read input file " << filename << "\n";
    std::cerr << "Error: " << filename << ": " << reader.errorReason() << "\n";
    return 1;
  }
  if (reader.error() == ReadError::LineTooLong) return lineTooLong(out, reader, settings, filename);
  if (!out.close()) return cannotWrite(out, job.results, out.errorReason());
  std::cerr << noRowsWarning(filename, reader.counts(), settings.read)
            << summaryLine(filename, reader.counts(), peaks, outside);
  return 0;
}

// The inputs of the run with their results files: the one file, or the
// names of the list file (empty lines skipped). Prints the message and
// returns false when the list file cannot be read.
bool collectJobs(const Settings& settings, std::vector<Job>& jobs) {
  if (!settings.listrun) {
    jobs.push_back({settings.Filename, settings.outname});
    return true;
  }
  ListFile list;
  if (!list.open(settings.listname)) {
    std::cout << "List file not found\n";
    return false;
  }
  for (std::string name; list.next(name);)
    if (!name.empty()) jobs.push_back({name, name + ".out"});
  if (list.failed()) {
    std::cout << "Cannot read list file " << settings.listname << "\n";
    return false;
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
    if (::stat(path.c_str(), &st) == 0) inputs.emplace(st.st_dev, st.st_ino);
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

}  // namespace

int peakloom(const std::vector<std::string>& Switches) {
  RefTables tables;
  kolmogorov005(tables);
  setZ(tables);

  Settings settings;
  if (fixSettings(Switches, settings, std::cout, std::cerr) != 0) return 1;
  std::vector<Job> jobs;
  if (!collectJobs(settings, jobs)) return 1;
  if (!resultsSpareTheInputs(settings, jobs)) return 1;
  for (const Job& job : jobs)
    if (int status = runInput(settings, tables, job)) return status;
  return 0;
}
