// Inputs for the QQ tally's trials: more rows than the tally keeps as they
// come, most of them above the inclusion limit with short p-value texts
// ("0.d" to "0.ddddd"), in the shapes whose rows are easiest to lose; with the
// p-values of the rows that count, as the test reads them, and lambda GC
// straight from its definition.
#pragma once

#include <string>
#include <vector>

enum class QqShape {
  WeakTail,       // the last rows of the last chromosome are all above the limit
  WeakLastLabel,  // the last chromosome's rows are all above the limit: its batch keeps none
  Shuffled,       // the rows of WeakLastLabel in random order, but for the last
  AllAbove,       // every row above the limit: no row kept
};

struct QqTrial {
  std::string name;
  // Rows "label<TAB>position<TAB>p-value" without a header, for the default
  // limit (0.001); some of them do not count (a missing, zero, negative or
  // too large p-value, a position that is not a number, too few fields).
  std::string text;
  // The p-values of the rows that count (a usable position, 0 < p <= 1), in
  // file order.
  std::vector<double> counted;
};

QqTrial qqTrial(QqShape shape, int rows);

// lambda GC of the p-values from its definition: the median of their 1-df
// chi-square quantiles over the median of that distribution, with 4
// decimals.
std::string exactLambda(std::vector<double> p);
