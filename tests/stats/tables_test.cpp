#include "stats/tables.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>

#include "support/ref_tables.h"

namespace {

// Reprints x with the given printf format and reads it back: equal when x is
// already the double nearest to a decimal of that many digits.
bool holdsDigits(double x, const char* format) {
  char buf[64];
  std::snprintf(buf, sizeof buf, format, x);
  return std::strtod(buf, nullptr) == x;
}

// The table's rounding done on printed digits: glibc prints a double's exact
// binary value, so 70 places hold every digit that decides. Kept places of
// the text, halves up; places 0 keeps the integer part only.
std::string roundPrinted(const std::string& digits, int places) {
  std::string kept = digits.substr(0, static_cast<size_t>(places));
  if (digits[static_cast<size_t>(places)] < '5') return kept;
  int i = places - 1;
  for (; i >= 0 && kept[static_cast<size_t>(i)] == '9'; --i) kept[static_cast<size_t>(i)] = '0';
  if (i < 0) return std::string(static_cast<size_t>(places), '0') + "+";  // carried into 1
  ++kept[static_cast<size_t>(i)];
  return kept;
}

double printedPhi(double z) {
  const double phi = 0.5 * std::erfc(-z / std::sqrt(2.0));
  char buf[96];
  std::snprintf(buf, sizeof buf, "%.70f", phi);
  const std::string digits(buf + 2);
  const size_t lead = digits.find_first_not_of('0');
  std::string kept;
  if (phi < 0.0001)
    kept = roundPrinted(digits, static_cast<int>(lead) + 3);
  else if (phi < 0.001)
    kept = roundPrinted(roundPrinted(digits, 10) + "0", 9);
  else
    kept = roundPrinted(digits, static_cast<int>(lead) + 7);
  if (!kept.empty() && kept.back() == '+') return 1.0;
  return std::strtod(("0." + kept).c_str(), nullptr);
}

}  // namespace

TEST(NormalTable, EveryEntryAsRoundedFromItsPrintedDigits) {
  const RefTables& t = tables();
  for (size_t i = 0; i < t.Fx.size(); ++i)
    ASSERT_EQ(t.Fx[i], printedPhi(t.Zscore[i])) << "z = " << t.Zscore[i];
}

TEST(NormalTable, SizesAndCentre) {
  const RefTables& t = tables();
  ASSERT_EQ(t.Zscore.size(), 10001u);
  ASSERT_EQ(t.Fx.size(), 10001u);
  EXPECT_EQ(t.Zscore[0], -5.0);
  EXPECT_EQ(t.Zscore[5000], 0.0);
  EXPECT_EQ(t.Zscore[10000], 5.0);
  EXPECT_EQ(t.Zscore[1], -4.999);
  EXPECT_EQ(t.Zscore[8645], 3.645);
  EXPECT_EQ(t.Fx[5000], 0.5);
}

TEST(NormalTable, SampleEntries) {
  const struct {
    int milliZ;
    double fx;
  } cases[] = {
      {-5000, 2.87e-07},
      {-4500, 3.4e-06},
      {-3720, 9.96e-05},
      {-3719, 0.000100007},
      {-3707, 0.000104865},  // double rounding: a single one gives 0.000104864
      {-3091, 0.000997418},
      {-3090, 0.001000782},
      {-1960, 0.0249979},
      {-1000, 0.1586553},
      {0, 0.5},
      {1, 0.5003989},
      {1000, 0.8413447},
      {1645, 0.9500151},
      {1960, 0.9750021},
      {3000, 0.9986501},
      {4000, 0.9999683},
      {4500, 0.9999966},
      {4961, 0.9999996},
      {4962, 0.9999997},
      {5000, 0.9999997},
  };
  const RefTables& t = tables();
  for (const auto& c : cases) {
    const size_t i = static_cast<size_t>(c.milliZ + 5000);
    EXPECT_EQ(t.Zscore[i], c.milliZ / 1000.0) << c.milliZ;
    EXPECT_EQ(t.Fx[i], c.fx) << "z = " << c.milliZ / 1000.0;
  }
}

TEST(NormalTable, MonotoneWithRoundedDigitsAndRepeats) {
  const RefTables& t = tables();
  int repeats = 0;
  for (size_t i = 1; i < t.Fx.size(); ++i) {
    ASSERT_LT(t.Zscore[i - 1], t.Zscore[i]) << i;
    ASSERT_LE(t.Fx[i - 1], t.Fx[i]) << i;
    if (t.Fx[i] == t.Fx[i - 1]) ++repeats;
  }
  EXPECT_EQ(repeats, 800);

  // Every entry carries exactly the digits its band keeps.
  for (size_t i = 0; i < t.Fx.size(); ++i) {
    const double f = t.Fx[i];
    const char* format = f < 0.0001 ? "%.2e" : f < 0.001 ? "%.9f" : "%.6e";
    EXPECT_TRUE(holdsDigits(f, format)) << "z = " << t.Zscore[i] << " Fx = " << f;
    // Within one unit of the last kept digit of the true probability.
    const double phi = 0.5 * std::erfc(-t.Zscore[i] / std::sqrt(2.0));
    const double unit = f < 0.0001  ? std::pow(10.0, std::floor(std::log10(phi)) - 2)
                        : f < 0.001 ? 1e-9
                                    : std::pow(10.0, std::floor(std::log10(phi)) - 6);
    EXPECT_LE(std::fabs(f - phi), unit) << "z = " << t.Zscore[i];
  }
}

TEST(NormalLookup, InterpolationAndTails) {
  const double inf = std::numeric_limits<double>::infinity();
  const struct {
    double z;
    double fx;
  } cases[] = {
      {0.0, 0.5},
      {-0.0, 0.5},
      {0.0005, 0.50019945},
      {1.0, 0.8413447},  // a tabulated z gets its own row
      {-3.707, 0.000104865},
      {-5.0, 2.87e-07},
      {-5.0001, 1e-07},  // below the table: fixed tail value
      {-inf, 1e-07},
      {5.0001, 0.9999999},  // above the table: not the last entry
      {inf, 0.9999999},
      {5.0, 0.9999997},  // the last tabulated value itself
      {4.9995, 0.9999997},
  };
  const RefTables& t = tables();
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(lookupFx(t, c.z), c.fx) << c.z;
  EXPECT_TRUE(std::isnan(lookupFx(t, std::numeric_limits<double>::quiet_NaN())));

  // Midway between rows: the mean of the two neighbouring entries.
  for (int milliZ : {-4999, -3708, -1, 1644, 4961}) {
    const size_t j = static_cast<size_t>(milliZ + 5000);
    const double z = (milliZ + 0.5) / 1000.0;
    EXPECT_NEAR(lookupFx(t, z), (t.Fx[j] + t.Fx[j + 1]) / 2, 1e-15) << z;
  }
}

TEST(CriticalTable, RowsInStorageOrder) {
  const RefTables& t = tables();
  const std::vector<int32_t> sizes{0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13,
                                   14, 15, 16, 17, 18, 19, 20, 25, 30, 35, 40, 45, 50};
  EXPECT_EQ(t.KolmoN, sizes);
  ASSERT_EQ(t.KolmoV.size(), 27u);
  EXPECT_EQ(t.KolmoV[9], 0.432);
  EXPECT_EQ(t.KolmoV[26], 0.19);
}

TEST(CriticalLookup, TabulatedInterpolatedAndAsymptotic) {
  const struct {
    int32_t n;
    double v;
  } cases[] = {
      {0, 1.0},
      {1, 0.975},
      {9, 0.432},
      {20, 0.294},
      {21, 0.2892},
      {22, 0.2844},
      {25, 0.27},
      {30, 0.24},
      {47, 0.196},
      {50, 0.19},
      {51, 1.36 / std::sqrt(51.0)},
      {64, 0.17},
      {100, 0.136},
  };
  const RefTables& t = tables();
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(lookupKolmoV(t, c.n), c.v) << c.n;
  EXPECT_NEAR(lookupKolmoV(t, 51), 0.1904381, 1e-7);
}
