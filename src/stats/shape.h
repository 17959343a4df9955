// Shape and quality measures of one peak.
#pragma once

#include "base/series.h"

// The two numbers of the skew and vertical balance measures.
struct TwoNumbers {
  double first = 0, second = 0;
};

double monotony(const DoubleSeries& values, int m);
double peakmultiplicity(const DoubleSeries& values, double x);
double repetitions(const DoubleSeries& values);
double heighttowidth(const IntSeries& positions, double x);
TwoNumbers skew(const DoubleSeries& values, int m);      // balance, skew
TwoNumbers verticalBalance(const DoubleSeries& values);  // vbal1, vbal2
double maxByMean(const DoubleSeries& values, int m);
double GQS(double a, double b);
