// One chromosome batch: the kept rows of one run of rows with the same label,
// in file order, as the reader hands them to the scan.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct ChromBatch {
  std::string label;
  std::vector<int32_t> Lvec;  // positions as read
  std::vector<double> Svec;   // association strength of each row: -log10 p
  void clear() {
    label.clear();
    Lvec.clear();
    Svec.clear();
  }
  size_t size() const { return Lvec.size(); }
  bool empty() const { return Lvec.empty(); }
};
