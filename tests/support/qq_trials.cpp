#include "support/qq_trials.h"

#include <algorithm>
#include <boost/math/distributions/chi_squared.hpp>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <utility>

namespace {

// A fixed generator, the same on every platform.
struct Draws {
  uint64_t x;
  uint64_t next() {
    x = x * 6364136223846793005ULL + 1442695040888963407ULL;
    return x >> 33;
  }
  // Uniform in (0, 1].
  double unit() { return static_cast<double>(next() + 1) * 0x1p-31; }
};

struct Row {
  std::string line;  // without its line feed
  bool counts = false;
};

// A p-value above the limit: a short text ("0.d" to "0.ddddd", at least 0.1)
// or a long one.
std::string weakP(Draws& d) {
  char buf[32];
  if (d.next() % 8 < 5) {
    const int digits = 1 + static_cast<int>(d.next() % 5);
    int low = 1;
    for (int k = 1; k < digits; ++k) low *= 10;
    std::snprintf(buf, sizeof buf, "0.%d", low + static_cast<int>(d.next() % (9 * low)));
  } else {
    std::snprintf(buf, sizeof buf, "%.9g", 0.002 + 0.998 * d.unit());
  }
  return buf;
}

// Any row: mostly above the limit, some kept, some not counted.
Row anyRow(Draws& d, const std::string& prefix) {
  const uint64_t kind = d.next() % 100;
  char buf[32];
  if (kind < 80) return {prefix + weakP(d), true};
  if (kind < 85) {
    // Short texts of any size, kept ones ("0.0004") too.
    std::snprintf(buf, sizeof buf, "0.%05d", 1 + static_cast<int>(d.next() % 99999));
    return {prefix + buf, true};
  }
  if (kind < 93) {
    std::snprintf(buf, sizeof buf, "%de-%d", 1 + static_cast<int>(d.next() % 9),
                  4 + static_cast<int>(d.next() % 20));
    return {prefix + buf, true};
  }
  if (kind == 93) return {prefix + "1", true};
  // Rows that do not count, a short text among them.
  const std::string label = prefix.substr(0, prefix.find('\t') + 1);
  const char* const kNot[] = {"NA", "1.5", "0", "0.0", "-0.3"};
  if (kind < 99) return {prefix + kNot[kind - 94], false};
  return {d.next() % 2 ? label + "x\t0.5" : label + "100", false};
}

std::string prefixOf(const std::string& label, int64_t position) {
  return label + "\t" + std::to_string(position) + "\t";
}

}  // namespace

QqTrial qqTrial(QqShape shape, int rows) {
  Draws d{static_cast<uint64_t>(shape) * 7919 + 20260101};
  std::vector<Row> all;
  const int perLabel = rows / 3 + 1;
  const int lastLabelRows = 50;
  QqTrial t;
  switch (shape) {
    case QqShape::WeakTail:
      t.name = "weak_tail";
      for (int i = 0; i < rows; ++i) {
        const std::string prefix = prefixOf(std::to_string(1 + i / perLabel), 1000 + 10 * i);
        // The last 30 % of the rows.
        all.push_back(i >= rows / 10 * 7 ? Row{prefix + weakP(d), true} : anyRow(d, prefix));
      }
      break;
    case QqShape::WeakLastLabel:
    case QqShape::Shuffled:
      t.name = shape == QqShape::Shuffled ? "shuffled" : "weak_last_label";
      for (int i = 0; i < rows - lastLabelRows; ++i)
        all.push_back(anyRow(d, prefixOf(std::to_string(1 + i / perLabel), 1000 + 10 * i)));
      for (int i = 0; i < lastLabelRows; ++i)
        all.push_back({prefixOf("MT", 100 + i) + weakP(d), true});
      if (shape == QqShape::Shuffled) {
        // The last row stays one of the last chromosome's.
        for (size_t i = all.size() - 2; i > 0; --i) std::swap(all[i], all[d.next() % (i + 1)]);
      }
      break;
    case QqShape::AllAbove:
      t.name = "all_above";
      for (int i = 0; i < rows; ++i) all.push_back({prefixOf("1", 1000 + i) + weakP(d), true});
      break;
  }
  for (const Row& r : all) {
    t.text += r.line + "\n";
    if (!r.counts) continue;
    const std::string p = r.line.substr(r.line.rfind('\t') + 1);
    char* end = nullptr;
    const double v = std::strtod(p.c_str(), &end);
    if (*end != '\0' || !(v > 0 && v <= 1)) throw std::logic_error("not a p-value: " + r.line);
    t.counted.push_back(v);
  }
  return t;
}

std::string exactLambda(std::vector<double> p) {
  if (p.empty()) return ".";
  const boost::math::chi_squared_distribution<double> chi(1);
  const auto quantile = [&](double v) {
    return boost::math::quantile(boost::math::complement(chi, v));
  };
  // The quantile falls as p grows: the middle p-values give the middle quantiles.
  std::sort(p.begin(), p.end());
  const size_t n = p.size();
  const double median = (quantile(p[(n - 1) / 2]) + quantile(p[n / 2])) / 2;
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.4f", median / boost::math::median(chi));
  return buf;
}
