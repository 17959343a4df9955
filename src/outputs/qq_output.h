// The genomic inflation factor and the QQ picture (-qq yes), from the
// strengths of the counted rows, which the reader hands out beside the
// batches (those hold the kept rows alone).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "base/counted_strengths.h"
#include "outputs/output.h"
#include "stats/inflation.h"

class QqOutput : public Output {
 public:
  // The tally needs the first values in file order; once it has them, the
  // later ones may come in any order.
  static constexpr uint64_t kInOrder = StrengthTally::kWarmValues;

  QqOutput(const std::string& path, const std::string& input) : Output(path), input_(input) {}

  void count(const CountedStrengths& strengths) {
    for (const double s : strengths.values) tally_.add(s);
    for (const auto& [strength, count] : strengths.repeated) tally_.addRepeated(strength, count);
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
