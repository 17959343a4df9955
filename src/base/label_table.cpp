/*
 * Numbers labels from 0 in order of first appearance. Each slot holds a label's number plus one,
 * with 0 meaning empty, and slots are found by linear probing from the label's hash.
 */
#include "base/label_table.h"

#include <functional>

namespace {

constexpr size_t kFirstSlots = 64;

}  // namespace

uint32_t LabelTable::add(std::string_view label) {
  // Grows before the table would be more than half full, so probing always reaches an empty slot.
  if (2 * (text_.size() + 1) > slots_.size()) grow();
  const size_t mask = slots_.size() - 1;
  for (size_t k = std::hash<std::string_view>{}(label)&mask;; k = (k + 1) & mask) {
    if (slots_[k] == 0) {
      text_.push(label);
      slots_[k] = static_cast<uint32_t>(text_.size());
      return slots_[k] - 1;
    }
    if (text_.at(slots_[k] - 1) == label) return slots_[k] - 1;
  }
}

uint32_t LabelTable::find(std::string_view label) const {
  if (slots_.empty()) return kNone;
  const size_t mask = slots_.size() - 1;
  for (size_t k = std::hash<std::string_view>{}(label)&mask;; k = (k + 1) & mask) {
    if (slots_[k] == 0) return kNone;
    if (text_.at(slots_[k] - 1) == label) return slots_[k] - 1;
  }
}

void LabelTable::grow() {
  // The slot count is 64 and then doubled each time, always a power of two, so masking with size −
  // 1 gives the slot.
  slots_.assign(slots_.empty() ? kFirstSlots : 2 * slots_.size(), 0);
  const size_t mask = slots_.size() - 1;
  for (uint32_t id = 0; id < text_.size(); ++id) {
    size_t k = std::hash<std::string_view>{}(text_.at(id)) & mask;
    while (slots_[k] != 0) k = (k + 1) & mask;
    slots_[k] = id + 1;
  }
}
