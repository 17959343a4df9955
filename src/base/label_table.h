// Chromosome labels numbered in order of first appearance, found again
// through a small open-addressing index, so that a million labels cost a few
// bytes each beyond their text.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <deque>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

// An index of labels kept elsewhere, numbered from 0: labelAt(id) gives a
// label's text.
class LabelIndex {
 public:
  static constexpr uint32_t kNone = UINT32_MAX;
  // The number of label, or kNone.
  template <class LabelAt>
  uint32_t find(std::string_view label, const LabelAt& labelAt) const {
    if (slots_.empty()) return kNone;
    for (size_t k = slotOf(label);; k = (k + 1) & (slots_.size() - 1)) {
      if (slots_[k] == 0) return kNone;
      if (labelAt(slots_[k] - 1) == label) return slots_[k] - 1;
    }
  }
  // Adds the label numbered count(), which must not be there yet.
  template <class LabelAt>
  void insert(std::string_view label, const LabelAt& labelAt) {
    if (2 * (count_ + 1) > slots_.size()) {
      slots_.assign(slots_.empty() ? 64 : 2 * slots_.size(), 0);
      for (uint32_t id = 0; id < count_; ++id) place(labelAt(id), id);
    }
    place(label, static_cast<uint32_t>(count_++));
  }
  size_t count() const { return count_; }

 private:
  size_t slotOf(std::string_view label) const {
    return std::hash<std::string_view>{}(label) & (slots_.size() - 1);
  }
  void place(std::string_view label, uint32_t id) {
    size_t k = slotOf(label);
    while (slots_[k] != 0) k = (k + 1) & (slots_.size() - 1);
    slots_[k] = id + 1;
  }

  std::vector<uint32_t> slots_;  // id + 1 of the label hashed there; 0: empty
  size_t count_ = 0;
};

// Texts kept in blocks that never move, each found by the number push gave
// it: growing never copies them, nor holds room for twice as many.
class TextStore {
 public:
  uint64_t push(std::string_view text) {
    const size_t need = sizeof(uint32_t) + text.size();
    if (blocks_.empty() || used_ + need > kBlock) {
      blocks_.push_back(std::make_unique_for_overwrite<char[]>(std::max(kBlock, need)));
      used_ = 0;
    }
    char* at = blocks_.back().get() + used_;
    const auto size = static_cast<uint32_t>(text.size());
    std::memcpy(at, &size, sizeof size);
    // An empty text may have no data at all (an empty view's is null).
    if (!text.empty()) std::memcpy(at + sizeof size, text.data(), text.size());
    const uint64_t handle = (uint64_t{blocks_.size() - 1} << 32) | used_;
    used_ += need;
    return handle;
  }
  std::string_view at(uint64_t handle) const {
    const char* p = blocks_[handle >> 32].get() + (handle & 0xffffffffu);
    uint32_t size;
    std::memcpy(&size, p, sizeof size);
    return std::string_view(p + sizeof size, size);
  }

 private:
  static constexpr size_t kBlock = size_t{1} << 20;
  std::vector<std::unique_ptr<char[]>> blocks_;
  size_t used_ = 0;  // in the last block
};

// Labels numbered in order of first appearance, with their index.
class LabelTable {
 public:
  static constexpr uint32_t kNone = LabelIndex::kNone;
  // The number of label; a label not seen before gets the next one.
  uint32_t add(std::string_view label) {
    const uint32_t id = find(label);
    if (id != kNone) return id;
    index_.insert(label, [&](uint32_t i) { return at(i); });
    text_.push_back(store_.push(label));
    return static_cast<uint32_t>(text_.size() - 1);
  }
  // The number of label, or kNone when it was not seen.
  uint32_t find(std::string_view label) const {
    return index_.find(label, [&](uint32_t i) { return at(i); });
  }
  std::string_view at(uint32_t id) const { return store_.at(text_[id]); }
  size_t size() const { return text_.size(); }

 private:
  TextStore store_;
  std::deque<uint64_t> text_;  // by number
  LabelIndex index_;
};
