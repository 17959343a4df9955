// Which chromosome a chromosome label names: the one rule by which labels are
// compared and ordered everywhere (genome order, the gene lookup, the report's
// map and hotspots). Labels are still written as they were read.
//
// Two labels name the same chromosome when they are equal; else when they are
// equal once a leading "chr" (in any letter case, with something after it) is
// taken off both; else, for labels that match nothing else, in the human
// numbering of genotype files: 23 = X, 24 = Y, 25 = XY, 26 = MT, and M = MT.
// The rest of a label is compared as written: "x" is not X, "01" is not 1.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

// label without a leading "chr" in any letter case; "chr" alone stays.
std::string_view withoutChr(std::string_view label);

// Whether 23 to 26 stand for X, Y, XY and MT, as in human genotype files, or
// are numbers of a genome's own (a cow's 1 to 29).
enum class Numbering { kHuman, kOwn };

// The numbering of the genome these labels name: its own when a whole number
// above 26 is among them, else the human one.
Numbering numberingOf(size_t count, const std::function<std::string_view(size_t)>& labelAt);

struct Chromosome {
  // The kinds in genome order: numbers ascending, then X, Y, XY and MT, then
  // every other chromosome.
  enum Kind : int { kNumber, kX, kY, kXY, kMT, kOther };
  Kind kind = kOther;
  // A number's value; one too long for 64 bits saturates (above every other).
  uint64_t number = 0;
  // What names it: "X", "Y", "XY" or "MT", else the label without "chr" (a
  // view of the label). Labels name the same chromosome when their names are
  // equal.
  std::string_view name;

  // Genome order: by kind, numbers by value. Chromosomes of one place ("1"
  // and "01") are neither before the other.
  bool before(const Chromosome& other) const {
    if (kind != other.kind) return kind < other.kind;
    return number < other.number;
  }
};

// The chromosome label names: with the human numbering, "23" to "26" (after
// any "chr") are X, Y, XY and MT; "M" is MT in either numbering.
Chromosome chromosomeOf(std::string_view label, Numbering numbering = Numbering::kHuman);

// The chromosomes that count labels (distinct, in order of first appearance)
// name, in the numbering of the whole set: the chromosome of every label,
// numbered from 0 in order of first appearance, the first label of each, and
// the chromosomes in genome order (those of one place in order of first
// appearance). The texts labelAt gives must stay valid through the call.
struct LabelChromosomes {
  std::vector<size_t> of;     // by label
  std::vector<size_t> first;  // by chromosome: the first label naming it
  std::vector<size_t> order;  // the chromosomes in genome order
};
LabelChromosomes chromosomesOf(size_t count,
                               const std::function<std::string_view(size_t)>& labelAt);
