/*
 * Tests of the chart number helpers: bar heights rounded to an integer and held within the row
 * count, and duration conversions that stop at the int64 ends instead of overflowing.
 */
#include "charts/chart_numbers.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

namespace vintu::charts {
namespace {

TEST(ChartNumbers, HeightsRoundHalfAwayAndStayInRange) {
  EXPECT_EQ(3, BarHeight(1, 2, 5));  // 2.5
  EXPECT_EQ(1, BarHeight(1, 4, 5));  // 1.25
  EXPECT_EQ(5, BarHeight(9, 9, 5));
  EXPECT_EQ(0, BarHeight(1, 0, 5));  // no maximum
  EXPECT_EQ(0, BarHeight(0, 0, 5));  // NaN
  // Even an extreme ratio of the first two arguments is held at the top, 5 rows.
  EXPECT_EQ(5, BarHeight(1e300, 1e-300, 5));
  EXPECT_EQ(-1, BarHeight(-9e18, 1, 15));
}

TEST(ChartNumbers, DurationsSaturate) {
  const int64_t max = std::numeric_limits<int64_t>::max();
  const int64_t min = std::numeric_limits<int64_t>::min();
  // Fractions are cut toward zero, so 1500.9 and -1500.9 give 1500 and -1500 nanoseconds.
  EXPECT_EQ(Duration{1500}, SaturatingNanoseconds(1500.9));
  EXPECT_EQ(Duration{-1500}, SaturatingNanoseconds(-1500.9));
  EXPECT_EQ(Duration{max}, SaturatingNanoseconds(1e300));
  EXPECT_EQ(Duration{max}, SaturatingNanoseconds(INFINITY));
  EXPECT_EQ(Duration{min}, SaturatingNanoseconds(-1e300));
  // NaN has no order, so it maps to 0 rather than to either end.
  EXPECT_EQ(Duration{0}, SaturatingNanoseconds(NAN));
  EXPECT_EQ(Duration{3000000000}, SaturatingSeconds(3));
  // A second is 10⁹ ns, so max / 1000 seconds is far past the int64 nanosecond range and
  // saturates.
  EXPECT_EQ(Duration{max}, SaturatingSeconds(max / 1000));
  EXPECT_EQ(Duration{min}, SaturatingSeconds(min / 1000));
}

}  // namespace
}  // namespace vintu::charts
