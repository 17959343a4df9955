/*
 * Turns chromosome labels into a kind, a number and a name, and puts them in genome order.
 * numberingOf must see the whole set first, because a single whole number above 26 decides whether
 * 23 to 26 mean X, Y, XY and MT. chromosomeOf then sorts each label into a kind under that
 * numbering. chromosomesOf merges labels with equal names and orders the distinct chromosomes by
 * Chromosome::before.
 */
#include "base/chromosome.h"

#include <algorithm>
#include <numeric>
#include <unordered_map>

#include "base/text.h"

namespace {

bool allDigits(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The value of digits, saturating.
uint64_t valueOf(std::string_view digits) {
  uint64_t n = 0;
  for (char c : digits) {
    const uint64_t d = static_cast<uint64_t>(c - '0');
    // Saturates rather than wrapping: once n*10+d would pass UINT64_MAX, the value stays at
    // UINT64_MAX, so a very long number still sorts after every shorter one.
    n = n > (UINT64_MAX - d) / 10 ? UINT64_MAX : n * 10 + d;
  }
  return n;
}

// The human numbering of genotype files.
struct HumanNumber {
  std::string_view number;
  Chromosome::Kind kind;
  std::string_view name;
};
constexpr HumanNumber kHumanNumbers[] = {{"23", Chromosome::kX, "X"},
                                         {"24", Chromosome::kY, "Y"},
                                         {"25", Chromosome::kXY, "XY"},
                                         {"26", Chromosome::kMT, "MT"}};

}  // namespace

std::string_view withoutChr(std::string_view label) {
  if (label.size() > 3 && startsWithIgnoringCase(label, "chr")) label.remove_prefix(3);
  return label;
}

Numbering numberingOf(size_t count, const std::function<std::string_view(size_t)>& labelAt) {
  for (size_t i = 0; i < count; ++i) {
    const std::string_view bare = withoutChr(labelAt(i));
    // One label decides for the whole set: "chr29" gives 29 > 26, so a "23" elsewhere stays the
    // number 23.
    if (allDigits(bare) && valueOf(bare) > 26) return Numbering::kOwn;
  }
  return Numbering::kHuman;
}

Chromosome chromosomeOf(std::string_view label, Numbering numbering) {
  Chromosome c;
  c.name = withoutChr(label);
  const std::string_view bare = c.name;
  if (allDigits(bare)) {
    c.kind = Chromosome::kNumber;
    c.number = valueOf(bare);
    if (numbering == Numbering::kHuman) {
      for (const HumanNumber& h : kHumanNumbers) {
        if (bare != h.number) continue;
        // With the human numbering, "23" becomes kind X with number 0 and name "X", so it merges
        // with a label "X". The text "023" matches nothing here.
        c.kind = h.kind;
        c.number = 0;
        c.name = h.name;
      }
    }
  } else if (bare == "X") {
    c.kind = Chromosome::kX;
  } else if (bare == "Y") {
    c.kind = Chromosome::kY;
  } else if (bare == "XY") {
    c.kind = Chromosome::kXY;
  } else if (bare == "MT" || bare == "M") {
    c.kind = Chromosome::kMT;
    // Renamed so that "M" and "MT" share one name and count as one chromosome.
    c.name = "MT";
  }
  return c;
}

LabelChromosomes chromosomesOf(size_t count,
                               const std::function<std::string_view(size_t)>& labelAt) {
  const Numbering numbering = numberingOf(count, labelAt);
  LabelChromosomes out;
  out.of.resize(count);
  std::vector<Chromosome> chroms;
  std::unordered_map<std::string_view, size_t> byName;
  for (size_t i = 0; i < count; ++i) {
    const Chromosome c = chromosomeOf(labelAt(i), numbering);
    // emplace keeps the first index for a name, so a repeated name reuses its chromosome, and only
    // first appearances enter first.
    const auto [at, added] = byName.emplace(c.name, chroms.size());
    if (added) {
      chroms.push_back(c);
      out.first.push_back(i);
    }
    out.of[i] = at->second;
  }
  out.order.resize(chroms.size());
  std::iota(out.order.begin(), out.order.end(), size_t{0});
  std::stable_sort(out.order.begin(), out.order.end(),
                   [&](size_t a, size_t b) { return chroms[a].before(chroms[b]); });
  return out;
}
