#include "stats/inflation.h"

#include <algorithm>
#include <bit>
#include <boost/math/constants/constants.hpp>
#include <boost/math/distributions/chi_squared.hpp>
#include <cmath>
#include <cstdio>
#include <functional>

namespace {

// The window stays where the chi-square quantile of a strength is finite.
constexpr int64_t kLastFirstCell = 20000000 - StrengthTally::kWindowCells;

const boost::math::chi_squared_distribution<double> kChi(1);

// The strength where lambda reaches l; the lower tail and log1p keep the
// precision near p = 1.
double strengthOfLambda(double l) {
  if (!(l > 0)) return 0;
  const double q = l * kChiSquareMedian;
  if (q < 1) return -std::log1p(-boost::math::cdf(kChi, q)) / std::log(10.0);
  return -std::log10(boost::math::cdf(boost::math::complement(kChi, q)));
}

// The 1-df chi-square quantile of p = 10^-strength, upper tail.
double chiSquareOfStrength(double strength) {
  if (strength < 300) {
    return boost::math::quantile(boost::math::complement(kChi, std::pow(10.0, -strength)));
  }
  const long double p = std::pow(10.0L, -static_cast<long double>(strength));
  if (!(p > 0)) return std::numeric_limits<double>::infinity();
  const boost::math::chi_squared_distribution<long double> chi(1);
  return static_cast<double>(boost::math::quantile(boost::math::complement(chi, p)));
}

double lambdaOfStrengths(double a, double b) {
  return (chiSquareOfStrength(a) + chiSquareOfStrength(b)) / 2 / kChiSquareMedian;
}

}  // namespace

std::string LambdaGC::text() const {
  if (state != State::Computed) return ".";
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.4f", value);
  return buf;
}

std::string LambdaGC::reason() const {
  switch (state) {
    case State::Computed:
      return {};
    case State::NoValues:
      return "lambda not computed: no p-values";
    case State::Filtered:
      return "lambda not computed: filtered input, largest p-value below 0.5";
  }
  return {};
}

StrengthTally::StrengthTally(size_t topCount) : hist_(kHistBins), topCount_(topCount) {
  top_.reserve(topCount_);
  warm_.reserve(kWarmValues);
  if (topCount_ == 0) topMin_ = std::numeric_limits<double>::infinity();
}

double StrengthTally::histLower(size_t bin) const {
  if (bin == 0) return 0;
  return std::bit_cast<double>((bin - 1 + kHistFirst) << kHistShift);
}

void StrengthTally::keepTop(double s) {
  const std::greater<double> minHeap;
  if (top_.size() < topCount_) {
    top_.push_back(s);
    std::push_heap(top_.begin(), top_.end(), minHeap);
    if (top_.size() == topCount_) topMin_ = top_.front();
    return;
  }
  std::pop_heap(top_.begin(), top_.end(), minHeap);
  top_.back() = s;
  std::push_heap(top_.begin(), top_.end(), minHeap);
  topMin_ = top_.front();
}

void StrengthTally::openWindow(int64_t firstCell) {
  firstCell_ = std::clamp<int64_t>(firstCell, 0, kLastFirstCell);
  validLo_ = firstCell_;
  validHi_ = firstCell_ + kWindowCells;
  edges_.resize(kWindowCells + 3);
  edges_[0] = -std::numeric_limits<double>::infinity();
  for (int32_t i = 1; i <= kWindowCells + 1; ++i) {
    edges_[i] = strengthOfLambda((static_cast<double>(firstCell_ + i - 1) - 0.5) * 1e-4);
  }
  edges_[kWindowCells + 2] = std::numeric_limits<double>::quiet_NaN();
  winLo_ = edges_[1];
  const double winHi = edges_[kWindowCells + 1];
  const auto steps = static_cast<size_t>((winHi - winLo_) * kGridPerUnit) + 1;
  gridEnd_ = static_cast<double>(steps);
  lut_.resize(steps + 2);
  lut_[0] = 0;
  uint16_t c = 1;
  for (size_t j = 0; j < steps; ++j) {
    // Half a step low: a strength converted to step j lies at or above it.
    const double x = winLo_ + (static_cast<double>(j) - 0.5) / kGridPerUnit;
    while (c < kWindowCells && edges_[c + 1] <= x) ++c;
    lut_[j + 1] = c;
  }
  lut_[steps + 1] = kWindowCells + 1;
  cells_.assign(kWindowCells + 2, Cell{});
}

void StrengthTally::settle() {
  std::vector<double> v(warm_);
  const auto mid = v.begin() + static_cast<ptrdiff_t>(v.size() / 2);
  std::nth_element(v.begin(), mid, v.end());
  const double estimate = chiSquareOfStrength(*mid) / kChiSquareMedian;
  // On a grid of 1024 cells, so that parts of one input read apart mostly
  // agree on their window; at least 3584 cells each side of the estimate.
  const auto cell = static_cast<int64_t>(std::min(estimate * 1e4, 1e12));
  openWindow(cell / 1024 * 1024 - 3584);
  for (const double s : warm_) inWindow(s);
  std::vector<double>().swap(warm_);
}

void StrengthTally::addRepeated(double strength, uint64_t count) {
  const double s = strength > 0 ? strength : 0.0;
  while (count > 0 && !settled()) {
    add(s);
    --count;
  }
  if (count == 0) return;
  rows_ += count;
  hist_[histBin(s)] += count;
  minS_ = s < minS_ ? s : minS_;
  maxS_ = s > maxS_ ? s : maxS_;
  for (uint64_t k = 0; k < count && s > topMin_; ++k) keepTop(s);
  inWindow(s, count);
}

void StrengthTally::merge(const StrengthTally& other) {
  rows_ += other.rows_;
  for (size_t i = 0; i < kHistBins; ++i) hist_[i] += other.hist_[i];
  minS_ = std::min(minS_, other.minS_);
  maxS_ = std::max(maxS_, other.maxS_);
  for (const double v : other.top_) {
    if (v > topMin_) keepTop(v);
  }
  if (!other.settled()) {
    for (const double s : other.warm_) place(s);
    return;
  }
  if (!settled()) {
    // Take the other's window and count the values kept here into it.
    std::vector<double> kept;
    kept.swap(warm_);
    firstCell_ = other.firstCell_;
    winLo_ = other.winLo_;
    gridEnd_ = other.gridEnd_;
    edges_ = other.edges_;
    lut_ = other.lut_;
    cells_.assign(kWindowCells + 2, Cell{});
    validLo_ = firstCell_;
    validHi_ = firstCell_ + kWindowCells;
    for (const double s : kept) inWindow(s);
  }
  // Only the cells both windows have stay exact; the other's values below
  // them are counted below.
  const int64_t lo = std::max(validLo_, other.validLo_);
  const int64_t hi = std::max(lo, std::min(validHi_, other.validHi_));
  uint64_t otherBelow = other.cells_[0].n;
  for (int64_t k = other.firstCell_; k < lo && k < other.firstCell_ + kWindowCells; ++k) {
    otherBelow += other.cellOf(k).n;
  }
  cells_[0].n += otherBelow;
  for (int64_t k = lo; k < hi; ++k) {
    const Cell& o = other.cellOf(k);
    Cell& c = cellOf(k);
    c.n += o.n;
    c.lo = std::min(c.lo, o.lo);
    c.hi = std::max(c.hi, o.hi);
  }
  validLo_ = lo;
  validHi_ = hi;
}

double StrengthTally::minStrength() const {
  return rows_ ? minS_ : std::numeric_limits<double>::quiet_NaN();
}

double StrengthTally::maxStrength() const {
  return rows_ ? maxS_ : std::numeric_limits<double>::quiet_NaN();
}

LambdaGC StrengthTally::lambda() const {
  LambdaGC g;
  if (rows_ == 0) return g;
  // The largest p-value below 0.5, as its strength (p as read, converted).
  if (minS_ > -std::log10(0.5)) {
    g.state = LambdaGC::State::Filtered;
    return g;
  }
  g.state = LambdaGC::State::Computed;
  // Ranks from the weakest: the median is the value of rank (n + 1) / 2, or
  // the mean of ranks n / 2 and n / 2 + 1.
  const uint64_t r1 = (rows_ + 1) / 2, r2 = rows_ / 2 + 1;
  if (!settled()) {
    std::vector<double> v(warm_);
    const auto at1 = v.begin() + static_cast<ptrdiff_t>(r1 - 1);
    std::nth_element(v.begin(), at1, v.end());
    const double b = r2 == r1 ? *at1 : *std::min_element(at1 + 1, v.end());
    g.value = lambdaOfStrengths(*at1, b);
    return g;
  }
  uint64_t seen = cells_[0].n;
  // (Windows merged without common cells leave none valid, maybe past this one.)
  const int64_t firstValid = std::min(validLo_, firstCell_ + kWindowCells);
  for (int64_t k = firstCell_; k < firstValid; ++k) seen += cellOf(k).n;
  if (seen >= r1) return fromHistogram(r1, r2);
  int64_t c1 = -1;
  for (int64_t k = validLo_; k < validHi_; ++k) {
    const Cell& c = cellOf(k);
    if (seen < r1 && seen + c.n >= r1) c1 = k;
    if (seen < r2 && seen + c.n >= r2) {
      if (c1 == k) {
        g.value = static_cast<double>(k) / 1e4;
      } else {
        // Rank n / 2 ends one cell, n / 2 + 1 starts the next.
        g.value = lambdaOfStrengths(cellOf(c1).hi, c.lo);
      }
      return g;
    }
    seen += c.n;
  }
  return fromHistogram(r1, r2);
}

LambdaGC StrengthTally::fromHistogram(uint64_t r1, uint64_t r2) const {
  LambdaGC g;
  g.state = LambdaGC::State::Computed;
  g.exact = false;
  // The values of a bin spread evenly over it.
  const auto valueOfRank = [&](uint64_t r) {
    uint64_t seen = 0;
    for (size_t b = 0; b < kHistBins; ++b) {
      if (seen + hist_[b] >= r) {
        const double lo = std::max(histLower(b), minS_);
        const double hi = b + 1 < kHistBins ? std::min(histLower(b + 1), maxS_) : maxS_;
        const double f = (static_cast<double>(r - seen) - 0.5) / static_cast<double>(hist_[b]);
        return lo + (hi - lo) * f;
      }
      seen += hist_[b];
    }
    return maxS_;
  };
  g.value = lambdaOfStrengths(valueOfRank(r1), valueOfRank(r2));
  return g;
}

std::vector<StrengthRun> StrengthTally::descendingRuns() const {
  std::vector<double> top(top_);
  std::sort(top.begin(), top.end(), std::greater<double>());
  std::vector<StrengthRun> runs;
  runs.reserve(top.size() + 4096);
  for (const double v : top) runs.push_back({1, v, v});
  uint64_t skip = top.size();  // the kept values are the largest of the bins too
  for (size_t b = kHistBins; b-- > 0;) {
    if (hist_[b] == 0) continue;
    const uint64_t taken = std::min(hist_[b], skip);
    skip -= taken;
    if (taken == hist_[b]) continue;
    double hi = b + 1 < kHistBins ? std::min(histLower(b + 1), maxS_) : maxS_;
    if (!top.empty()) hi = std::min(hi, top.back());
    runs.push_back({hist_[b] - taken, std::max(histLower(b), minS_), hi});
  }
  return runs;
}
