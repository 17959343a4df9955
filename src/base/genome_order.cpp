#include "base/genome_order.h"

#include <algorithm>
#include <cstdint>
#include <numeric>
#include <string_view>

namespace {

// Ranks by kind: numbers first, then these named ones, then the rest.
enum Kind : int { kNumber, kX, kY, kXY, kMT, kOther };

struct Rank {
  int kind = kOther;
  uint64_t number = 0;
};

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool sameLetters(std::string_view a, std::string_view lowerCase) {
  if (a.size() != lowerCase.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (lower(a[i]) != lowerCase[i]) return false;
  return true;
}

Rank rankOf(std::string_view label) {
  if (label.size() > 3 && sameLetters(label.substr(0, 3), "chr")) label.remove_prefix(3);
  Rank r;
  if (!label.empty() &&
      std::all_of(label.begin(), label.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    r.kind = kNumber;
    // Saturates: a number too long for 64 bits is above every other anyway.
    for (char c : label) {
      const uint64_t d = static_cast<uint64_t>(c - '0');
      r.number = r.number > (UINT64_MAX - d) / 10 ? UINT64_MAX : r.number * 10 + d;
    }
  } else if (sameLetters(label, "x")) {
    r.kind = kX;
  } else if (sameLetters(label, "y")) {
    r.kind = kY;
  } else if (sameLetters(label, "xy")) {
    r.kind = kXY;
  } else if (sameLetters(label, "mt") || sameLetters(label, "m")) {
    r.kind = kMT;
  }
  return r;
}

}  // namespace

std::vector<size_t> genomeOrder(const std::vector<std::string>& labels) {
  return genomeOrder(labels.size(), [&](size_t i) { return std::string_view(labels[i]); });
}

std::vector<size_t> genomeOrder(size_t count,
                                const std::function<std::string_view(size_t)>& labelAt) {
  std::vector<Rank> ranks(count);
  uint64_t largest = 0;
  for (size_t i = 0; i < count; ++i) {
    ranks[i] = rankOf(labelAt(i));
    if (ranks[i].kind == kNumber) largest = std::max(largest, ranks[i].number);
  }
  if (largest <= 26) {
    for (Rank& r : ranks)
      if (r.kind == kNumber && r.number >= 23) r = Rank{kX + static_cast<int>(r.number - 23), 0};
  }
  std::vector<size_t> order(count);
  std::iota(order.begin(), order.end(), size_t{0});
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
    if (ranks[a].kind != ranks[b].kind) return ranks[a].kind < ranks[b].kind;
    return ranks[a].number < ranks[b].number;
  });
  return order;
}
