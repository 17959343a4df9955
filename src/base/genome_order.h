// The order in which a genome's chromosomes are shown: numbers ascending, then
// the sex chromosomes and the mitochondrion, then everything else as it came.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

// The indexes of labels (distinct, in order of first appearance) in genome
// order: the chromosomes they name (base/chromosome.h, in the numbering of
// the whole set: 23 to 26 stand for X, Y, XY and MT unless a whole number is
// above 26) by Chromosome::before, whole numbers ascending, then X, Y, XY, MT,
// then every other label. Labels of the same rank keep their given order.
std::vector<size_t> genomeOrder(const std::vector<std::string>& labels);
// The same for count labels given one at a time, without copies of them.
std::vector<size_t> genomeOrder(size_t count,
                                const std::function<std::string_view(size_t)>& labelAt);
