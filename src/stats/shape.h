// Shape and quality measures of one peak.
#pragma once

#include <string>

#include "analysis/series.h"

double monotony(const DoubleSeries& values, int m);
double peakmultiplicity(const DoubleSeries& values, double x);
double repetitions(const DoubleSeries& values);
double heighttowidth(const IntSeries& positions, double x);
std::string skew(const DoubleSeries& values, int m);          // "balance\tskew"
std::string verticalBalance(const DoubleSeries& values);     // "vbal1\tvbal2"
double maxByMean(const DoubleSeries& values, int m);
double GQS(double a, double b);
