// The run's report (-report DIR): every input gathered as it is published,
// in list order, and the report's files written once the run is over; or the
// same report made from finished results (-report DIR -results LIST).
#pragma once

#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "report/report.h"

class TempFiles;

// The files of a report folder, in the order they are written.
std::vector<std::string> reportFiles(const std::string& folder);

// Makes the folder when needed and checks that a file can be made in it
// (listed in temps while it exists, when given); prints "Cannot write report
// folder DIR" and returns false otherwise.
bool reportFolderUsable(const std::string& folder, std::ostream& out, std::ostream& err,
                        TempFiles* temps = nullptr);

class ReportSink {
 public:
  // The report's files are written under temporary names listed in temps,
  // when given, so that a run ended by a signal leaves none of them.
  explicit ReportSink(std::string folder, TempFiles* temps = nullptr)
      : folder_(std::move(folder)), temps_(temps) {}

  // One input, its files already in place: read back from them, so that a
  // report made later from the same files is the same. A failed input is
  // listed by its results file's name.
  void add(const std::string& input, const std::string& results, bool failed,
           const std::string& summary);
  // An input the run has just put in place: its results table as written
  // and the paths of every file it wrote, so that nothing is read back.
  void addWritten(const std::string& input, const std::string& results, bool failed,
                  const std::string& summary, std::string text,
                  const std::vector<std::string>& written);
  // An input of a finished run known by its results file alone: its summary
  // line is read from RESULTS.summary.tsv. A results file that is missing,
  // is not a regular file (never opened then) or does not hold a results
  // table is listed as failed: the reason is returned (empty when listed
  // with its rows).
  std::string addFinished(const std::string& results);
  // Writes the report's files, all of them before any is put in place, so
  // that a failure leaves an earlier report as it was; prints the message
  // and returns false when they cannot be written.
  bool write(std::ostream& out, std::ostream& err);

 private:
  std::string relativeTo(const std::string& target);
  // The reason when the table is not listed with its rows.
  std::string addTable(const std::string& input, const std::string& results, bool failed,
                       const std::string& summary, std::string* text,
                       const std::vector<std::string>* written);
  void addFailed(const std::string& results, std::string reason);
  // The union of the tables' columns after the twenty as the header, and
  // each table's rows under it.
  void mergeColumns();

  std::string folder_;
  TempFiles* temps_;
  RunReport run_;
  // The columns after the twenty of each input's table (none for a failed
  // input), by its place in run_.inputs.
  std::vector<std::vector<std::string>> extraColumns_;
  // Folder of a file -> its path from the report's folder ("." for that
  // folder itself; empty when there is none).
  std::map<std::string, std::string> relativeDirs_;
};

// peakloom -report DIR -results LIST: the exit status. The report's files
// are listed in temps while they are written.
int reportFromResults(const std::string& folder, const std::string& list, TempFiles& temps,
                      std::ostream& out, std::ostream& err);
