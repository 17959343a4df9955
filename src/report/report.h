// The report of a whole run: one table of every peak, the hotspots, and one
// self-contained page. Made from the text of the results files and the
// inputs' summary lines, so that a report made from finished results is the
// report of the run that made them.
#pragma once

#include <string>
#include <vector>

struct ReportLink {
  std::string label, href;  // href relative to the report folder
};

struct ReportInput {
  std::string name;     // the input as named (column 1 of its rows)
  bool failed = false;  // listed without results
  std::string reason;   // why it failed, when known
  std::string summary;  // its summary line without the line feed; empty when none
  std::string rows;     // its results rows after the header row, line feeds included
  std::vector<ReportLink> links;
};

struct RunReport {
  std::string header;  // the results header row, line feed included
  std::vector<ReportInput> inputs;
};

struct ReportFiles {
  std::string peaks, hotspots, page;
};

ReportFiles makeReport(const RunReport& run);
