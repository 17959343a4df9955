// Generated chromosome batches for comparing the scan with its straightforward
// form: position patterns (dense, sparse, repeated, unsorted, huge gaps, at the
// ends of the 32-bit range) mixed with value patterns (flat, noise, towers,
// p-values of 0, strengths beyond the double range).
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <utility>
#include <vector>

#include "base/batch.h"
#include "base/series.h"

namespace scan_batches {

constexpr int32_t kTop = std::numeric_limits<int32_t>::max();
constexpr int32_t kBottom = std::numeric_limits<int32_t>::min();

inline int32_t clamp32(int64_t v) {
  return static_cast<int32_t>(std::clamp<int64_t>(v, kBottom, kTop));
}

// Generated batches: a position pattern and a value pattern, mixed freely.
class BatchMaker {
 public:
  explicit BatchMaker(uint32_t seed) : rng_(seed) {}

  uint32_t below(uint32_t n) { return static_cast<uint32_t>(rng_() % n); }
  double unit() { return std::uniform_real_distribution<double>(0.0, 1.0)(rng_); }

  ChromBatch make(int m, double inlimit) {
    const IntSeries pos = positions(m);
    return assemble(pos, strengths(m), inlimit);
  }

  // Positions out of order or repeated, as unsorted files give them: any
  // pattern above shuffled, in shuffled blocks, backwards, from a few distinct
  // positions, all one position, or evenly spaced (in order or shuffled).
  ChromBatch makeUnsorted(int m, double inlimit) {
    IntSeries pos = positions(m);
    const auto shuffle = [this](IntSeries& v) { std::shuffle(v.begin(), v.end(), rng_); };
    switch (below(7)) {
      case 0:
        shuffle(pos);
        break;
      case 1: {
        // Sorted blocks in a random order.
        std::sort(pos.begin(), pos.end());
        std::vector<IntSeries> blocks;
        for (size_t i = 0, size = 1 + below(50); i < pos.size(); i += size)
          blocks.emplace_back(
              pos.begin() + static_cast<std::ptrdiff_t>(i),
              pos.begin() + static_cast<std::ptrdiff_t>(std::min(pos.size(), i + size)));
        std::shuffle(blocks.begin(), blocks.end(), rng_);
        pos.clear();
        for (const IntSeries& block : blocks) pos.insert(pos.end(), block.begin(), block.end());
        break;
      }
      case 2:
        std::sort(pos.rbegin(), pos.rend());
        break;
      case 3: {
        const size_t repeat = 2 + below(30);
        std::sort(pos.begin(), pos.end());
        for (size_t i = 0; i < pos.size(); ++i) pos[i] = pos[i - i % repeat];
        if (below(2)) shuffle(pos);
        break;
      }
      case 4:
        std::fill(pos.begin(), pos.end(), pos.empty() ? 0 : pos.front());
        break;
      default: {
        const int64_t widths[] = {1, 2, 50, 101, 128, 1000};
        const int64_t w = widths[below(6)];
        const int64_t base = below(5000000);
        for (size_t i = 0; i < pos.size(); ++i)
          pos[i] = clamp32(base + static_cast<int64_t>(i) * w);
        if (below(2)) shuffle(pos);
        break;
      }
    }
    return assemble(pos, strengths(m), inlimit);
  }

 private:
  ChromBatch assemble(const IntSeries& pos, const DoubleSeries& strength, double inlimit) {
    ChromBatch b;
    const int m = static_cast<int>(pos.size());
    for (int i = 0; i < m; ++i) {
      // Strengths straight from the input (any size) or from a p-value, which
      // the reader keeps only at or below the inclusion limit.
      double s = strength[i];
      double p = s >= 0 ? std::pow(10.0, -s) : 0.0;
      if (p > inlimit) continue;
      if (p == 0.0) s = strength[i] > 0 ? strength[i] : 0.0;
      b.Lvec.push_back(pos[i]);
      b.Svec.push_back(s);
    }
    return b;
  }

  IntSeries positions(int m) {
    IntSeries pos;
    const uint32_t kind = below(12);
    int64_t at;
    switch (below(4)) {
      case 0:
        at = kTop - static_cast<int64_t>(below(200000));
        break;  // at the top
      case 1:
        at = kBottom + static_cast<int64_t>(below(2000));
        break;  // at the bottom
      default:
        at = below(5000000);
        break;
    }
    for (int i = 0; i < m; ++i) {
      int64_t step;
      switch (kind) {
        case 0:
          step = 1 + below(40);
          break;  // dense
        case 1:
          step = 1000 + below(100000);
          break;  // sparse
        case 2:
          step = below(3) == 0 ? 0 : below(3000);
          break;  // repeated
        case 3:
          step = static_cast<int64_t>(below(6000)) - 2000;
          break;  // unsorted
        case 4:
          step = below(50) == 0 ? 100000000 + below(900000000) : 1 + below(5000);
          break;
        case 5:
          step = below(2) == 0 ? 1 : 20 + below(300);
          break;  // runs of neighbours
        case 6:
          step = below(20) == 0 ? -static_cast<int64_t>(below(3000000)) : below(20000);
          break;
        default:
          step = 200 + below(2000);
          break;
      }
      at += step;
      // Near the ends of the range positions pile up, as in the input.
      pos.push_back(clamp32(at));
    }
    if (below(10) == 0) std::reverse(pos.begin(), pos.end());
    return pos;
  }

  // Association strengths (-log10 p); a negative entry stands for a p-value of 0.
  DoubleSeries strengths(int m) {
    DoubleSeries s(static_cast<size_t>(m));
    const uint32_t kind = below(7);
    const double flat = 2.0 + below(100) / 10.0;
    // Towers of strong markers on a weak background.
    std::vector<std::pair<int, double>> towers;
    for (uint32_t t = 0, n = 1 + below(1 + m / 30); t < n; ++t)
      towers.emplace_back(static_cast<int>(below(static_cast<uint32_t>(m) + 1)),
                          4.0 + below(400) / 10.0);
    const double width = 2.0 + below(40);
    for (int i = 0; i < m; ++i) {
      double v;
      switch (kind) {
        case 0:
          v = flat;
          break;  // every value equal
        case 1:
          v = unit() * 12.0;
          break;  // noise
        case 2:
          v = below(8) == 0 ? -1.0 : 3.0 + unit() * 2.0;
          break;  // p-values of 0
        case 3:
          v = 7.3 + unit() * 30.0;
          break;  // all significant: no background
        default: {
          v = 3.0 + unit() * 1.5;
          for (const auto& [at, h] : towers)
            v = std::max(v, h - std::abs(i - at) * h / width + unit() * 1.2);
          if (kind == 4 && below(50) == 0) v = 320.0 + below(200);  // beyond the double range
          if (kind == 5 && below(3) == 0) v = std::round(v);        // ties
          break;
        }
      }
      s[static_cast<size_t>(i)] = v;
    }
    return s;
  }

  std::mt19937 rng_;
};

}  // namespace scan_batches
