#include "charts/root_mean_squared_error.h"

#include <limits>

#include <gtest/gtest.h>

namespace vintu::charts {
namespace {

TEST(RootMeanSquaredError, IntegerRootOfTheMeanSquare) {
  const int64_t s = 1000000000;
  EXPECT_EQ(Duration{1414213562}, RootMeanSquaredError({{3 * s, s}, {s, s}}));
  EXPECT_EQ(Duration{1414213562}, RootMeanSquaredError({{s, 3 * s}, {s, s}}));
  EXPECT_EQ(Duration{0}, RootMeanSquaredError({}));
  EXPECT_EQ(Duration{2}, RootMeanSquaredError({{0, 3}, {0, 2}}));  // ⌊√6.5⌋ via ⌊13/2⌋
}

TEST(RootMeanSquaredError, NoOverflowAtTheEndsOfTheRange) {
  const int64_t max = std::numeric_limits<int64_t>::max();
  const int64_t min = std::numeric_limits<int64_t>::min();
  // Differences of 2⁶⁴ − 1: beyond a duration, so the result saturates.
  std::vector<std::pair<int64_t, int64_t>> pairs(100000, {max, min});
  EXPECT_EQ(Duration{max}, RootMeanSquaredError(pairs));
  // Squares beyond 64 bits whose root fits.
  std::vector<std::pair<int64_t, int64_t>> large(1000, {max, 0});
  EXPECT_EQ(Duration{max}, RootMeanSquaredError(large));
  EXPECT_EQ(Duration{max / 2}, RootMeanSquaredError({{max / 2, 0}, {0, max / 2}}));
  // The second square takes the sum past 128 bits; the root is below the
  // saturation point: ⌊√(2(2⁶⁴ − 1)² / 10)⌋.
  std::vector<std::pair<int64_t, int64_t>> two_large(10, {0, 0});
  two_large[0] = two_large[1] = {max, min};
  EXPECT_EQ(Duration{8249634742471189717}, RootMeanSquaredError(two_large));
}

}  // namespace
}  // namespace vintu::charts
