// Chromosome labels numbered in order of first appearance, stored back to
// back with a small open-addressing index, so that a million labels cost a
// few bytes each beyond their text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "base/batch.h"

class LabelTable {
 public:
  // The number of label; a label not seen before gets the next one.
  uint32_t add(std::string_view label);
  // The number of label, or kNone when it was not seen.
  static constexpr uint32_t kNone = UINT32_MAX;
  uint32_t find(std::string_view label) const;
  std::string_view at(uint32_t id) const { return text_.at(id); }
  size_t size() const { return text_.size(); }

 private:
  void grow();

  TextColumn text_;
  std::vector<uint32_t> slots_;  // id + 1 of the label hashed there; 0: empty
};
