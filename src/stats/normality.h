#pragma once

#include "analysis/series.h"
#include "stats/tables.h"

// 1 when the positions pass the 5% Kolmogorov-Smirnov normality test, else 0.
int doKolmogorov(const RefTables& t, const IntSeries& positions);
