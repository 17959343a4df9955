#include "peaks/slope.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

TEST(Linreg, SlopeOfWindow) {
  const struct {
    IntSeries x;
    DoubleSeries y;
    double slope;
  } cases[] = {
      {{10, 20, 30, 40, 50}, {1, 2, 3, 4, 10}, 0.2},
      {{}, {}, 0.0},
      {{7, 7, 7}, {1, 2, 3}, 0.0},   // zero denominator
      {{-1, 0, 1}, {0, 1, 2}, 0.0},  // positions sum to 0
      {{5}, {3}, 0.0},
      {{1, 3}, {0, 1}, 0.5},
  };
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(linreg(c.x, c.y), c.slope) << c.x.size();
  // Positions near the top of the int range: no integer overflow.
  EXPECT_NEAR(linreg({2000000000, 2100000000, 2140000000}, {0, 1, 2}), 4.2e8 / 3.12e16, 1e-20);
}

// Positions near 2e8 square to about 4e16, beyond a double's integer range:
// a plain double fit loses the low bits and gets the slope wrong. The expected
// value comes from exact integer sums over positions shifted to the window's
// start (the slope does not change), divided once in double.
TEST(Linreg, ExtendedSumsForLargePositions) {
  const struct {
    IntSeries x;
    DoubleSeries y;
    double plainDouble;  // what an all-double evaluation gives, for contrast
  } cases[] = {
      {{200000615, 200000616, 200000619, 200000623, 200000627},
       {1, 3, 7, 8, 8},
       0.72916666666666663},
      {{200000631, 200000632, 200000635, 200000638, 200000642}, {7, 0, 2, 8, 0}, -0.27734375},
      {{200000343, 200000347, 200000349, 200000350, 200000354}, {2, 1, 1, 7, 5}, 0.953125},
  };
  for (const auto& c : cases) {
    const int64_t n = static_cast<int64_t>(c.x.size());
    int64_t sx = 0, sxx = 0, sy = 0, sxy = 0;
    for (size_t i = 0; i < c.x.size(); ++i) {
      const int64_t xi = int64_t{c.x[i]} - c.x[0];
      const int64_t yi = static_cast<int64_t>(c.y[i]);
      sx += xi, sxx += xi * xi, sy += yi, sxy += xi * yi;
    }
    const double exact =
        static_cast<double>(n * sxy - sx * sy) / static_cast<double>(n * sxx - sx * sx);
    EXPECT_NE(exact, c.plainDouble);
    EXPECT_EQ(linreg(c.x, c.y), exact) << c.x[0];
    DoubleSeries profile = derivative(5, c.x, c.y, DoubleSeries(5, 0.0));
    EXPECT_EQ(profile[2], exact);
  }
}

TEST(LinregVal, FittedLineAtIndex) {
  const IntSeries x{10, 20, 30, 40, 50};
  const DoubleSeries y{1, 2, 3, 4, 10};
  const struct {
    int index;
    double value;
  } cases[] = {{2, 4.0}, {0, 0.0}, {4, 8.0}, {1, 2.0}};
  for (const auto& c : cases) EXPECT_NEAR(linreg_val(x, y, c.index), c.value, 1e-12) << c.index;

  // No slope: the mean of the values at every index.
  for (int i = 0; i < 3; ++i) {
    EXPECT_DOUBLE_EQ(linreg_val({7, 7, 7}, {1, 2, 6}, i), 3.0) << i;
    EXPECT_DOUBLE_EQ(linreg_val({-1, 0, 1}, {1, 2, 6}, i), 3.0) << i;
  }
  EXPECT_EQ(linreg_val({100}, {2.5}, 0), 2.5);
  // Unequal spacing: the line read off at the centre marker, not the mean.
  EXPECT_NEAR(linreg_val({0, 1, 2, 3, 10}, {0, 1, 2, 3, 10}, 2), 2.0, 1e-12);
}

TEST(Derivative, WindowSlopesAtCentres) {
  const IntSeries x{10, 20, 30, 40, 50, 60, 70};
  const DoubleSeries y{1, 2, 3, 4, 10, 10, 10};

  const DoubleSeries four = derivative(5, x, {1, 2, 3, 4}, {9, 9, 9, 9});
  EXPECT_EQ(four, (DoubleSeries{9, 9, 9, 9}));

  const DoubleSeries five = derivative(5, x, {1, 2, 3, 4, 10}, {9, 9, 9, 9, 9});
  EXPECT_EQ(five[0], 9);
  EXPECT_EQ(five[1], 9);
  EXPECT_DOUBLE_EQ(five[2], 0.2);
  EXPECT_EQ(five[3], 9);
  EXPECT_EQ(five[4], 9);

  const DoubleSeries seven = derivative(5, x, y, DoubleSeries(7, 0.0));
  const IntSeries xs{30, 40, 50, 60, 70};
  const DoubleSeries ys{3, 4, 10, 10, 10};
  EXPECT_EQ(seven[0], 0.0);
  EXPECT_EQ(seven[1], 0.0);
  EXPECT_EQ(seven[2], linreg({10, 20, 30, 40, 50}, {1, 2, 3, 4, 10}));
  EXPECT_EQ(seven[3], linreg({20, 30, 40, 50, 60}, {2, 3, 4, 10, 10}));
  EXPECT_EQ(seven[4], linreg(xs, ys));
  EXPECT_EQ(seven[5], 0.0);
  EXPECT_EQ(seven[6], 0.0);

  // An even window writes at i + window/2.
  const DoubleSeries even = derivative(2, {0, 1, 3}, {0, 1, 5}, {9, 9, 9});
  EXPECT_EQ(even, (DoubleSeries{9, 1, 2}));
}

TEST(SameSign, ForcesSign) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const DoubleSeries in{-1.5, 0, 2};
  EXPECT_EQ(samesign(in, 1), (DoubleSeries{1.5, 0, 2}));
  EXPECT_EQ(samesign(in, 7), (DoubleSeries{1.5, 0, 2}));
  EXPECT_EQ(samesign(in, -1), (DoubleSeries{-1.5, 0, -2}));
  EXPECT_EQ(samesign(in, 0), in);
  const DoubleSeries z = samesign({-0.0, nan}, 1);
  EXPECT_TRUE(std::signbit(z[0]));  // zeros stay as they are
  EXPECT_TRUE(std::isnan(z[1]));
}
