// The run's report (-report DIR): every input gathered as it is published,
// in list order, and the report's files written once the run is over; or the
// same report made from finished results (-report DIR -results LIST).
#pragma once

#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "report/report.h"

// The files of a report folder, in the order they are written.
std::vector<std::string> reportFiles(const std::string& folder);

// Makes the folder when needed and checks that a file can be made in it;
// prints "Cannot write report folder DIR" and returns false otherwise.
bool reportFolderUsable(const std::string& folder, std::ostream& out, std::ostream& err);

class ReportSink {
 public:
  explicit ReportSink(std::string folder) : folder_(std::move(folder)) {}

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
  // line is read from RESULTS.summary.tsv; a missing results file is listed
  // as failed.
  void addFinished(const std::string& results);
  // Writes the report's files; prints the message and returns false when
  // they cannot be written.
  bool write(std::ostream& out, std::ostream& err);

 private:
  std::string relativeTo(const std::string& target);
  void addTable(const std::string& input, const std::string& results, bool failed,
                const std::string& summary, std::string* text,
                const std::vector<std::string>* written);

  std::string folder_;
  RunReport run_;
  // Folder of a file -> its path from the report's folder ("." for that
  // folder itself; empty when there is none).
  std::map<std::string, std::string> relativeDirs_;
};

// peakloom -report DIR -results LIST: the exit status.
int reportFromResults(const std::string& folder, const std::string& list, std::ostream& out,
                      std::ostream& err);
