/*
 * Checks BucketFloat64 on spread-out x values, on equal x values and on empty input, and checks
 * both interval tests.
 */
#include "libs/bucketed_data/bucketed_data.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

namespace vintu::libs::bucketed_data {
namespace {

TEST(BucketFloat64, FiveEqualBucketsTheLastClosed) {
  BucketedData b = BucketFloat64({{1, 10}, {2, 20}, {3, 30}, {5, 50}, {8, 80}});
  std::vector<std::string> starts;
  for (double s : b.BucketList()) starts.push_back(fmt::format("{:.1f}", s));
  // Starts are compared at one decimal because 1 + j × 1.4 is not exact in doubles.
  EXPECT_EQ((std::vector<std::string>{"1.0", "2.4", "3.8", "5.2", "6.6"}), starts);
  EXPECT_DOUBLE_EQ(1.4, b.Interval);
  std::vector<std::vector<double>> ys;
  for (const auto& [start, values] : b.Buckets) ys.push_back(values);
  // The 5.2 bucket exists even though it is empty, and x = 8 falls into the closed last bucket.
  EXPECT_EQ((std::vector<std::vector<double>>{{10, 20}, {30}, {50}, {}, {80}}), ys);
  EXPECT_EQ(1, b.XMin);
  EXPECT_EQ(8, b.XMax);
  EXPECT_EQ(10, b.YMin);
  EXPECT_EQ(80, b.YMax);
}

TEST(BucketFloat64, EqualXsShareOneBucket) {
  BucketedData b = BucketFloat64({{4, 1}, {4, 2}, {4, 3}});
  // All five starts equal 4, so the map holds one bucket with the y values in input order.
  ASSERT_EQ(1u, b.Buckets.size());
  EXPECT_EQ(4, b.Buckets.begin()->first);
  EXPECT_EQ((std::vector<double>{1, 2, 3}), b.Buckets.begin()->second);
  EXPECT_TRUE(BucketFloat64({}).Buckets.empty());
}

TEST(BucketFloat64, IntervalTests) {
  EXPECT_TRUE(InIntervalIE(1, 1, 2));
  EXPECT_FALSE(InIntervalIE(2, 1, 2));
  EXPECT_TRUE(InIntervalII(2, 1, 2));
  EXPECT_FALSE(InIntervalII(2.5, 1, 2));
}

}  // namespace
}  // namespace vintu::libs::bucketed_data
