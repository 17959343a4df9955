#include "app/driver.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <sstream>
#include <thread>
#include <utility>

#include "analysis/lead.h"
#include "analysis/loci.h"
#include "analysis/scan.h"
#include "app/settings.h"
#include "app/summary.h"
#include "io/list_file.h"
#include "io/output_file.h"
#include "io/reader.h"
#include "io/results.h"
#include "plot/plot_writer.h"
#include "stats/tables.h"

namespace {

// An input and the results file it gets.
struct Job {
  std::string input, results;
};

// Where one input's messages go: straight to the run's streams, or into
// buffers that are printed when the input's turn comes.
struct Console {
  std::ostream& out;
  std::ostream& err;
};

// What one input leaves behind: its status, its results file (written, not
// yet in place) and, in a parallel run, its messages.
struct Outcome {
  int status = 0;
  bool finished = false;  // the input was read to its end or to its error
  std::ostringstream out, err;
  ResultsFile results;
  // Files beside the results file (-bed yes, -plot yes), put in place with
  // it; the picture only once it is whole.
  OutputFile bed, svg, loci;
  bool svgWritten = false, lociWritten = false;
  // Puts the files in place; the name of one that could not be, else empty.
  std::string commit(const std::string& resultsPath) {
    std::string failedPath;
    if (!results.commit()) failedPath = resultsPath;
    if (!bed.commit() && failedPath.empty()) failedPath = bed.path();
    if (!svgWritten) {
      svg.discard();
    } else if (!svg.commit() && failedPath.empty()) {
      failedPath = svg.path();
    }
    if (!lociWritten) {
      loci.discard();
    } else if (!loci.commit() && failedPath.empty()) {
      failedPath = loci.path();
    }
    return failedPath;
  }
  const std::string& reasonOf(const std::string& path) const {
    return path == bed.path()   ? bed.errorReason()
           : path == svg.path() ? svg.errorReason()
                                : results.errorReason();
  }
  void discard() {
    results.discard();
    bed.discard();
    svg.discard();
    loci.discard();
  }
};

// Tells a running input that an earlier one has failed: its work is discarded.
using StopCheck = std::function<bool()>;

class InputRun {
 public:
  InputRun(const Settings& settings, const RefTables& tables, const Job& job, Console console,
           Outcome& outcome, int readThreads)
      : s_(settings),
        tables_(tables),
        job_(job),
        con_(console),
        o_(outcome),
        readThreads_(readThreads) {}

  // The header row, then the rows of every batch's reported peaks. Sets the
  // outcome's status; false when stopped.
  void run(const StopCheck& stopped);

 private:
  int cannotWrite(const std::string& reason) { return cannotWrite(reason, job_.results); }
  int cannotWrite(const std::string& reason, const std::string& path) {
    con_.out << "Cannot write results file " << path << "\n";
    con_.err << "Error: " << path << ": " << reason << "\n";
    return 1;
  }
  int lineTooLong(const AssocReader& reader) {
    con_.out << "Line " << reader.longLine() << " of " << job_.input << " is longer than "
             << (s_.read.maxLineBytes >> 20) << " MiB\n";
    return 1;
  }
  int readFailed(const AssocReader& reader);

  const Settings& s_;
  const RefTables& tables_;
  const Job& job_;
  Console con_;
  Outcome& o_;
  int readThreads_;
};

int InputRun::readFailed(const AssocReader& reader) {
  const std::string& name = job_.input;
  switch (reader.error()) {
    case ReadError::NotFound:
      con_.out << "Input file not found\n";
      con_.err << "Error: " << name << ": " << reader.errorReason() << "\n";
      break;
    case ReadError::NoDecoder: {
      const std::string format = reader.compression();
      con_.out << name << " is " << format << "-compressed, and this build reads no " << format
               << " (rebuild with " << (format == "zstd" ? "libzstd" : "zlib") << ")\n";
      break;
    }
    case ReadError::ColumnNotFound:
      con_.out << "Column " << reader.missingColumn() << " not found in " << name << "\n";
      break;
    case ReadError::LineTooLong:
      return lineTooLong(reader);
    case ReadError::Unrecognised:
      con_.out << "Cannot recognise the columns of " << name
               << "; give -chrcolumn, -lcolumn and -pcolumn\n";
      break;
    case ReadError::CannotRead:
    case ReadError::None:
      con_.out << "Cannot read input file " << name << "\n";
      con_.err << "Error: " << name << ": " << reader.errorReason() << "\n";
      break;
  }
  return 1;
}

void InputRun::run(const StopCheck& stopped) {
  o_.finished = false;
  ResultsFile& out = o_.results;
  const std::string& filename = job_.input;
  if (!out.open(job_.results)) {
    o_.status = cannotWrite(out.errorReason());
    o_.finished = true;
    return;
  }
  if (s_.lead)
    out.writeHeader(s_.read.log10p ? kLeadHeaderLog10 : kLeadHeader);
  else
    out.writeHeader();
  // The header row reaches the file before the input is looked at, so it is
  // there even when the input turns out to be missing.
  if (!out.flush()) {
    o_.status = cannotWrite(out.errorReason());
    o_.finished = true;
    return;
  }

  ReadSettings read = s_.read;
  read.readThreads = readThreads_;
  AssocReader reader(read, con_.err);
  const bool opened = reader.open(filename);
  if (reader.headerSkipped()) con_.out << "extract header of size " << s_.read.header_size << "\n";
  if (!opened) {
    o_.status = readFailed(reader);
    o_.finished = true;
    return;
  }

  // The files beside the results file.
  const auto openBeside = [&](OutputFile& f, const char* suffix) {
    if (f.open(job_.results + suffix)) return true;
    o_.status = cannotWrite(f.errorReason(), job_.results + suffix);
    o_.finished = true;
    return false;
  };
  if (s_.bed && !openBeside(o_.bed, ".bed")) return;
  if (s_.plot && !openBeside(o_.svg, ".svg")) return;
  if (s_.loci && !openBeside(o_.loci, ".loci.tsv")) return;
  std::unique_ptr<LociFinder> loci;
  if (s_.loci) loci = std::make_unique<LociFinder>(-std::log10(s_.lociP), s_.lociWindow);
  std::unique_ptr<PlotWriter> plot;
  if (s_.plot) {
    PlotSettings ps;
    ps.minStrength = -std::log10(s_.read.inlimit);
    ps.peakLimit = s_.scan.PeakThreshold;
    ps.title = filename;
    plot = std::make_unique<PlotWriter>(ps);
  }

  Scanner scanner(s_.scan, tables_);
  scanner.keepDetails(s_.plot);
  StrongestOutside outside;
  int64_t peaks = 0;
  ChromBatch batch;
  std::string bedLines;
  while (reader.next(batch)) {
    if (stopped()) return;
    const std::vector<PeakRow>& rows = scanner.scan(batch);
    if (s_.lead) {
      const std::vector<size_t> leads = leadMarkers(batch, rows);
      for (size_t k = 0; k < rows.size(); ++k) {
        const size_t i = leads[k];
        const LeadColumns lead{batch.Lvec[i], batch.ptext.at(i),
                               batch.ids.size() ? batch.ids.at(i) : std::string_view()};
        out.writeRow(filename, batch.label, rows[k], &lead);
      }
    } else {
      for (const PeakRow& row : rows) out.writeRow(filename, batch.label, row);
    }
    if (s_.bed) {
      bedLines.clear();
      for (size_t k = 0; k < rows.size(); ++k)
        appendBedLine(bedLines, batch.label, rows[k], peaks + 1 + static_cast<int64_t>(k));
      o_.bed.write(bedLines);
    }
    if (plot) plot->add(batch, rows, scanner.details(), peaks + 1);
    if (loci) loci->add(batch, rows, peaks + 1);
    if (!out.flush() || !o_.bed.flush()) {
      o_.status = cannotWrite(out.failed() ? out.errorReason() : o_.bed.errorReason(),
                              out.failed() ? job_.results : job_.results + ".bed");
      o_.finished = true;
      return;
    }
    peaks += static_cast<int64_t>(rows.size());
    outside.add(batch, rows);
  }
  o_.finished = true;
  if (reader.error() != ReadError::None) {
    o_.status = readFailed(reader);
    return;
  }
  std::vector<Locus> found;
  if (loci) {
    found = loci->loci();
    std::string text(s_.read.log10p ? kLociHeaderLog10 : kLociHeader);
    for (const Locus& l : found)
      appendLocusRow(text, LocusColumns{l.chrom, l.start, l.end, l.markers, l.leadPos, l.leadP,
                                        l.leadId, &l.peaks, l.maxPeak});
    o_.loci.write(text);
    o_.lociWritten = true;
    if (!o_.loci.flush()) {
      o_.status = cannotWrite(o_.loci.errorReason(), job_.results + ".loci.tsv");
      return;
    }
    if (plot) {
      std::vector<PlotLocus> marks;
      for (const Locus& l : found)
        marks.push_back(PlotLocus{l.chrom, l.start, l.end, !l.peaks.empty(), l.leadStrength});
      plot->addLoci(std::move(marks));
    }
  }
  if (plot) {
    o_.svg.write(plot->svg());
    o_.svgWritten = true;
    if (!o_.svg.flush()) {
      o_.status = cannotWrite(o_.svg.errorReason(), job_.results + ".svg");
      return;
    }
  }
  con_.err << noRowsWarning(filename, reader.counts(), s_.read)
           << summaryLine(filename, reader.counts(), peaks, outside, loci ? &found : nullptr);
  o_.status = 0;
}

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

// Runs the inputs, at most settings.threads at a time, and publishes each in
// list order: its messages, then its results file put in place. The first
// failure in list order ends the run exactly as a run of one input after the
// other would (unless -keep-going yes): later inputs leave nothing.
class RunQueue {
 public:
  RunQueue(const Settings& settings, const RefTables& tables, const std::vector<Job>& jobs)
      : s_(settings), tables_(tables), jobs_(jobs), outcomes_(jobs.size()) {
    for (auto& o : outcomes_) o = std::make_unique<Outcome>();
  }

  RunOutcome run();

 private:
  void work();
  // Prints what input i left, puts its results in place; its final status.
  int publish(size_t i);
  bool stopped(size_t i) const { return i > stopAt_.load(); }

  const Settings& s_;
  const RefTables& tables_;
  const std::vector<Job>& jobs_;
  std::vector<std::unique_ptr<Outcome>> outcomes_;
  bool buffered_ = false;
  size_t workers_ = 1;

  std::mutex mu_;
  std::condition_variable changed_;
  size_t nextJob_ = 0, published_ = 0;
  std::vector<char> done_;
  // Inputs after this one are not started, and dropped when running.
  std::atomic<size_t> stopAt_{SIZE_MAX};
  size_t window_ = 0;
};

int RunQueue::publish(size_t i) {
  Outcome& o = *outcomes_[i];
  const Job& job = jobs_[i];
  if (buffered_) {
    std::cout << o.out.str();
    std::cerr << o.err.str();
  }
  int status = o.status;
  if (status != 0 && s_.keepGoing) {
    // Nothing of a failed input stays that could pass for its results.
    o.discard();
    std::vector<std::string> paths{job.results};
    if (s_.bed) paths.push_back(job.results + ".bed");
    if (s_.plot) paths.push_back(job.results + ".svg");
    if (s_.loci) paths.push_back(job.results + ".loci.tsv");
    for (const std::string& path : paths) {
      struct stat st;
      if (::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) ::unlink(path.c_str());
    }
    std::cerr << "Failed: " << job.input << "\n";
    return status;
  }
  const std::string failedPath = o.commit(job.results);
  if (!failedPath.empty() && status == 0) {
    std::cout << "Cannot write results file " << failedPath << "\n";
    std::cerr << "Error: " << failedPath << ": " << o.reasonOf(failedPath) << "\n";
    status = 1;
  }
  return status;
}

void RunQueue::work() {
  for (;;) {
    size_t i;
    {
      std::unique_lock<std::mutex> lock(mu_);
      // Finished inputs wait for their turn; how far the workers run ahead
      // is bounded.
      changed_.wait(lock, [&] {
        return nextJob_ >= jobs_.size() || nextJob_ < published_ + window_ || stopped(nextJob_);
      });
      if (nextJob_ >= jobs_.size() || stopped(nextJob_)) return;
      i = nextJob_++;
    }
    Console console{outcomes_[i]->out, outcomes_[i]->err};
    // Threads go to inputs first; the last inputs of a list also get the
    // threads no other input needs, to read their lines side by side.
    const size_t inFlight = std::min(workers_, jobs_.size() - i);
    const int readThreads = std::max(1, s_.threads / static_cast<int>(inFlight));
    InputRun(s_, tables_, jobs_[i], console, *outcomes_[i], readThreads).run([&] {
      return stopped(i);
    });
    {
      std::lock_guard<std::mutex> lock(mu_);
      done_[i] = 1;
    }
    changed_.notify_all();
  }
}

RunOutcome RunQueue::run() {
  const size_t n = jobs_.size();
  const size_t workers = std::min<size_t>(static_cast<size_t>(s_.threads), n);
  int failures = 0;
  RunOutcome result;
  if (workers <= 1) {
    // One input after the other, its messages as they come.
    for (size_t i = 0; i < n; ++i) {
      Console console{std::cout, std::cerr};
      InputRun(s_, tables_, jobs_[i], console, *outcomes_[i], s_.threads).run([] { return false; });
      const int status = publish(i);
      outcomes_[i].reset();
      if (status != 0) {
        if (!s_.keepGoing) return {status, false};
        ++failures;
      }
    }
  } else {
    buffered_ = true;
    workers_ = workers;
    done_.assign(n, 0);
    window_ = 4 * workers + 16;
    std::vector<std::thread> pool;
    for (size_t w = 0; w < workers; ++w) pool.emplace_back(&RunQueue::work, this);
    int status = 0;
    for (size_t i = 0; i < n; ++i) {
      {
        std::unique_lock<std::mutex> lock(mu_);
        changed_.wait(lock, [&] { return done_[i] != 0; });
      }
      status = publish(i);
      outcomes_[i].reset();
      {
        std::lock_guard<std::mutex> lock(mu_);
        published_ = i + 1;
        if (status != 0 && !s_.keepGoing) stopAt_ = i;
      }
      changed_.notify_all();
      if (status != 0) {
        if (!s_.keepGoing) break;
        ++failures;
        status = 0;
      }
    }
    for (std::thread& t : pool) t.join();
    // Work started after a failure is dropped, temporary files with it.
    outcomes_.clear();
    if (status != 0) return {status, false};
  }
  if (failures > 0) {
    std::cout << "Failed inputs: " << failures << " of " << n << "\n";
    result.status = 1;
  }
  result.completed = true;
  return result;
}

}  // namespace

RunOutcome peakloom(const std::vector<std::string>& Switches) {
  RefTables tables;
  kolmogorov005(tables);
  setZ(tables);

  Settings settings;
  if (fixSettings(Switches, settings, std::cout, std::cerr) != 0) return {1, false};
  std::vector<Job> jobs;
  if (!collectJobs(settings, jobs)) return {1, false};
  if (!resultsDoNotCollide(jobs)) return {1, false};
  if (!resultsSpareTheInputs(settings, jobs)) return {1, false};
  return RunQueue(settings, tables, jobs).run();
}
