#include "stats/tables.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

namespace {

// The first `places` (at most 22) decimal places of p in [0, 1), cut (not
// rounded), as a whole number: exact, from p = m * 2^-k with m of 53 bits.
constexpr auto kPowersOfTen = [] {
  std::array<unsigned __int128, 23> t{};
  t[0] = 1;
  for (size_t i = 1; i < t.size(); ++i) t[i] = t[i - 1] * 10;
  return t;
}();

unsigned __int128 decimalPlaces(double p, int places) {
  if (p <= 0) return 0;
  const auto bits = std::bit_cast<uint64_t>(p);
  const int exponent = static_cast<int>(bits >> 52);
  const uint64_t fraction = bits & ((uint64_t{1} << 52) - 1);
  // Normal: m = 1.fraction in 53 bits; subnormal: m = fraction.
  const uint64_t m = exponent ? fraction | (uint64_t{1} << 52) : fraction;
  const int k = 1075 - (exponent ? exponent : 1);
  return k >= 128 ? 0 : (m * kPowersOfTen[static_cast<size_t>(places)]) >> k;
}

// p kept to `places` decimal places, halves up (the digit after them
// decides), as a whole number of units of 10^-places.
uint64_t roundPlaces(double p, int places) {
  const unsigned __int128 t = decimalPlaces(p, places + 1);
  return static_cast<uint64_t>(t / 10 + (t % 10 >= 5 ? 1 : 0));
}

// That many whole units of 10^-places as the double nearest to them.
double fromPlaces(uint64_t units, int places) {
  double scale = 1;
  for (int i = 0; i < places; ++i) scale *= 10;  // exact up to 10^22
  return static_cast<double>(units) / scale;     // both exact: one rounding
}

// Zeros after the decimal point before the first other digit.
int leadingZeros(double p) {
  int zeros = 0;
  while (zeros < 21 && decimalPlaces(p, zeros + 1) == 0) ++zeros;
  return zeros;
}

// The normal distribution function at z, rounded in decimal digits of its
// exact binary value: 3 significant digits below 0.0001, 7 from 0.001.
double roundedPhi(double z) {
  const double phi = 0.5 * std::erfc(-z / std::sqrt(2.0));
  if (phi < 0.0001) {
    const int places = leadingZeros(phi) + 3;
    return fromPlaces(roundPlaces(phi, places), places);
  }
  if (phi < 0.001) {
    // Two steps on purpose: the table carries this double rounding.
    const uint64_t ten = roundPlaces(phi, 10);
    return fromPlaces(ten / 10 + (ten % 10 >= 5 ? 1 : 0), 9);
  }
  const int places = leadingZeros(phi) + 7;
  return fromPlaces(roundPlaces(phi, places), places);
}

}  // namespace

void kolmogorov005(RefTables& t) {
  static const struct {
    int32_t n;
    double v;
  } rows[] = {
      {0, 1.0},    {1, 0.975},  {2, 0.842},  {3, 0.708},  {4, 0.624},  {5, 0.565},  {6, 0.521},
      {7, 0.486},  {8, 0.457},  {9, 0.432},  {10, 0.41},  {11, 0.391}, {12, 0.375}, {13, 0.361},
      {14, 0.349}, {15, 0.338}, {16, 0.328}, {17, 0.318}, {18, 0.309}, {19, 0.301}, {20, 0.294},
      {25, 0.27},  {30, 0.24},  {35, 0.23},  {40, 0.21},  {45, 0.2},   {50, 0.19},
  };
  for (const auto& r : rows) {
    t.KolmoN.push_back(r.n);
    t.KolmoV.push_back(r.v);
  }
}

void setZ(RefTables& t) {
  t.Zscore.reserve(t.Zscore.size() + 10001);
  t.Fx.reserve(t.Fx.size() + 10001);
  for (int i = 0; i <= 10000; ++i) {
    const double z = (i - 5000) / 1000.0;  // the double nearest to the decimal step
    t.Zscore.push_back(z);
    t.Fx.push_back(roundedPhi(z));
  }
}

double lookupFx(const RefTables& t, double z) {
  const auto& Z = t.Zscore;
  const auto& F = t.Fx;
  if (Z.empty() || std::isnan(z)) return std::numeric_limits<double>::quiet_NaN();
  // Beyond the table ends: fixed tail values, not the outermost entries.
  if (z > Z.back()) return 0.9999999;
  if (z < Z.front()) return 0.0000001;
  // The first entry strictly above z, never index 0.
  const size_t j = static_cast<size_t>(std::upper_bound(Z.begin() + 1, Z.end(), z) - Z.begin());
  if (j >= Z.size()) return F.back();  // z is the last tabulated value
  return F[j - 1] - (F[j - 1] - F[j]) * (z - Z[j - 1]) / (Z[j] - Z[j - 1]);
}

double lookupKolmoV(const RefTables& t, int32_t N) {
  const auto& KN = t.KolmoN;
  const auto& KV = t.KolmoV;
  if (KN.empty()) return std::numeric_limits<double>::quiet_NaN();
  if (N > KN.back()) return 1.36 / std::sqrt(static_cast<double>(N));
  for (size_t i = 0; i < KN.size(); ++i)
    if (KN[i] == N) return KV[i];
  for (size_t i = 1; i < KN.size(); ++i) {
    if (KN[i - 1] < N && N < KN[i]) {
      const double lo = KV[i - 1], hi = KV[i];
      return lo - (lo - hi) * static_cast<double>(N - KN[i - 1]) /
                      static_cast<double>(KN[i] - KN[i - 1]);
    }
  }
  return KV.front();  // below the first size: only a negative count gets here
}
