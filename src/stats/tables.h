// Fixed reference tables: the standard normal distribution function and the
// 5% critical values of the one-sample Kolmogorov-Smirnov test.
#pragma once

#include <cstdint>
#include <vector>

struct RefTables {
  std::vector<int32_t> KolmoN;
  std::vector<double> KolmoV;
  std::vector<double> Zscore;
  std::vector<double> Fx;
};

void kolmogorov005(RefTables& t);
void setZ(RefTables& t);
double lookupFx(const RefTables& t, double z);
double lookupKolmoV(const RefTables& t, int32_t N);
