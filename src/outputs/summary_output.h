// The input's summary line: tab-separated key=value fields, the run's own
// first, then those of the outputs; and the same line as a file of its own
// (-summary yes), so that a report can be made later from the finished
// results.
#pragma once

#include <string>

#include "outputs/output.h"

// Appends the field key=value, the value written as a cell of a table.
void appendSummaryField(std::string& line, const char* key, const std::string& value);

class SummaryOutput : public Output {
 public:
  explicit SummaryOutput(const std::string& path) : Output(path) {}
  void takeSummary(const std::string& line) override { file_.write(line + "\n"); }
};
