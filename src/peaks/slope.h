// Least-squares slope routines over (position, value) windows.
#pragma once

#include "base/series.h"

double linreg(const IntSeries& positions, const DoubleSeries& values);
double linreg_val(const IntSeries& positions, const DoubleSeries& values, int index);
// Each window's slope goes to its middle entry of profile. Entries that no window centres on keep
// their passed values.
DoubleSeries derivative(int window, const IntSeries& positions, const DoubleSeries& values,
                        DoubleSeries profile);
DoubleSeries samesign(DoubleSeries v, int sign);
