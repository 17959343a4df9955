/*
 * Sorts label indexes into genome order under the numbering chosen for the whole set. Unlike
 * chromosomesOf, it does not merge labels that name one chromosome, so every index appears exactly
 * once.
 */
#include "base/genome_order.h"

#include <algorithm>
#include <numeric>
#include <string_view>

#include "base/chromosome.h"

std::vector<size_t> genomeOrder(const std::vector<std::string>& labels) {
  return genomeOrder(labels.size(), [&](size_t i) { return std::string_view(labels[i]); });
}

std::vector<size_t> genomeOrder(size_t count,
                                const std::function<std::string_view(size_t)>& labelAt) {
  const Numbering numbering = numberingOf(count, labelAt);
  std::vector<Chromosome> chroms(count);
  for (size_t i = 0; i < count; ++i) chroms[i] = chromosomeOf(labelAt(i), numbering);
  std::vector<size_t> order(count);
  std::iota(order.begin(), order.end(), size_t{0});
  // A stable sort keeps equal ranks, such as "1" and "01", in their given order.
  std::stable_sort(order.begin(), order.end(),
                   [&](size_t a, size_t b) { return chroms[a].before(chroms[b]); });
  return order;
}
