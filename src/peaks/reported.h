// The peaks already reported on a chromosome, by the base-pair positions of
// their first and last marker, asked whether a run of markers spans one.
#pragma once

#include <cstdint>
#include <map>

class ReportedPeaks {
 public:
  void clear() { steps_.clear(); }
  void add(int32_t left, int32_t right);
  // Whether some peak has left >= from and right <= to.
  bool spanned(int32_t from, int32_t to) const;

 private:
  // Only peaks that no other one beats on both sides (a left end as far right
  // and a right end as far left): their right ends then rise with their left
  // ends, and the first peak from a given left end has the smallest right end.
  std::map<int32_t, int32_t> steps_;
};
