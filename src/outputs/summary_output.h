// The input's summary line as a file of its own (-summary yes), so that a
// report can be made later from the finished results.
#pragma once

#include <string>

#include "outputs/output.h"

class SummaryOutput : public Output {
 public:
  explicit SummaryOutput(const std::string& path) : Output(path) {}
  void takeSummary(const std::string& line) override { file_.write(line + "\n"); }
};
