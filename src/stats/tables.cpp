#include "stats/tables.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace {

// Digits of a probability in [0, 1): ip is the integer part, frac[0..len) the
// decimal places. Rounding works on these digits, not on binary values.
struct Decimal {
  int ip = 0;
  char frac[80] = {};
  int len = 0;
};

Decimal toDecimal(double p) {
  // glibc prints the exact binary value, so 70 places hold every digit that matters.
  char buf[96];
  std::snprintf(buf, sizeof buf, "%.70f", p);
  Decimal d;
  d.ip = buf[0] - '0';
  d.len = static_cast<int>(std::strlen(buf + 2));
  std::memcpy(d.frac, buf + 2, static_cast<size_t>(d.len));
  return d;
}

// Keep `places` decimal places, halves up.
void roundPlaces(Decimal& d, int places) {
  if (places >= d.len) return;
  const bool up = d.frac[places] >= '5';
  d.len = places;
  if (!up) return;
  int i = places - 1;
  for (; i >= 0; --i) {
    if (d.frac[i] == '9') {
      d.frac[i] = '0';
    } else {
      ++d.frac[i];
      break;
    }
  }
  if (i < 0) ++d.ip;
}

void roundSignificant(Decimal& d, int digits) {
  int lead = 0;
  while (lead < d.len && d.frac[lead] == '0') ++lead;
  roundPlaces(d, lead + digits);
}

double toDouble(const Decimal& d) {
  char buf[96];
  buf[0] = static_cast<char>('0' + d.ip);
  buf[1] = '.';
  std::memcpy(buf + 2, d.frac, static_cast<size_t>(d.len));
  buf[2 + d.len] = '\0';
  return std::strtod(buf, nullptr);
}

double roundedPhi(double z) {
  const double phi = 0.5 * std::erfc(-z / std::sqrt(2.0));
  Decimal d = toDecimal(phi);
  if (phi < 0.0001) {
    roundSignificant(d, 3);
  } else if (phi < 0.001) {
    // Two steps on purpose: the table carries this double rounding.
    roundPlaces(d, 10);
    roundPlaces(d, 9);
  } else {
    roundSignificant(d, 7);
  }
  return toDouble(d);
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
