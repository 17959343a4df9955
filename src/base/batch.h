// One chromosome batch: the kept rows of one run of rows with the same label,
// in file order, as the reader hands them to the scan.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// A text per row, stored back to back.
class TextColumn {
 public:
  void push(std::string_view text) {
    bytes_.append(text);
    ends_.push_back(bytes_.size());
  }
  std::string_view at(size_t i) const {
    const size_t begin = i == 0 ? 0 : ends_[i - 1];
    return std::string_view(bytes_).substr(begin, ends_[i] - begin);
  }
  size_t size() const { return ends_.size(); }
  // Appends texts [from, to) of other.
  void append(const TextColumn& other, size_t from, size_t to) {
    if (from == to) return;
    const size_t first = from == 0 ? 0 : other.ends_[from - 1];
    const size_t base = bytes_.size();
    bytes_.append(other.bytes_, first, other.ends_[to - 1] - first);
    for (size_t i = from; i < to; ++i) ends_.push_back(base + (other.ends_[i] - first));
  }
  void clear() {
    bytes_.clear();
    ends_.clear();
  }

 private:
  std::string bytes_;
  std::vector<size_t> ends_;
};

struct ChromBatch {
  std::string label;
  std::vector<int32_t> Lvec;  // positions as read
  std::vector<double> Svec;   // association strength of each row: -log10 p
  TextColumn ptext;           // the p-value column's text of each row, as written
  TextColumn ids;             // the marker name of each row, when asked for
  void clear() {
    label.clear();
    Lvec.clear();
    Svec.clear();
    ptext.clear();
    ids.clear();
  }
  size_t size() const { return Lvec.size(); }
  bool empty() const { return Lvec.empty(); }
};
