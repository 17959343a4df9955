// The genomic inflation factor and the QQ picture (-qq yes), from the
// strengths of the counted rows, which the reader hands apart from the
// batches (those hold the kept rows alone).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "io/reader.h"
#include "outputs/output.h"
#include "stats/inflation.h"

class QqOutput : public Output, public StrengthSink {
 public:
  QqOutput(const std::string& path, const std::string& input) : Output(path), input_(input) {}

  void take(const double* strengths, size_t count) override {
    for (size_t i = 0; i < count; ++i) tally_.add(strengths[i]);
  }
  bool orderFree() const override { return tally_.orderFree(); }
  void takeRepeated(double strength, uint64_t count) override {
    tally_.addRepeated(strength, count);
  }
  // Once the input is read.
  const LambdaGC& lambda() const {
    if (!lambda_) lambda_ = tally_.lambda();
    return *lambda_;
  }
  void addSummary(std::string& line) const override;

 private:
  void writeEnd() override;

  std::string input_;
  StrengthTally tally_;
  mutable std::optional<LambdaGC> lambda_;
};
