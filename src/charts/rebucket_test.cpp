/*
 * Tests of ReBucket's range starts, interval and extremes, and of ListToBucketLists and MaxOfMap.
 */
#include "charts/rebucket.h"

#include <chrono>
#include <limits>

#include <gtest/gtest.h>

namespace vintu::charts {
namespace {

using std::chrono::hours;

// Key k holds one duration of k hours, so a bucket's contents show which keys it gathered.
DurationBuckets Keys(std::initializer_list<int64_t> keys) {
  DurationBuckets data;
  for (int64_t k : keys) data[k].push_back(hours(k));
  return data;
}

// Starts come out ascending because Buckets is a std::map.
std::vector<int64_t> Starts(const ReBucketed& r) {
  std::vector<int64_t> starts;
  for (const auto& [start, values] : r.Buckets) starts.push_back(start);
  return starts;
}

TEST(ReBucket, RangesOfConsecutiveKeys) {
  struct Case {
    DurationBuckets data;
    std::vector<int64_t> starts;
    int64_t interval;
  } cases[] = {
      {Keys({1, 2, 3, 4, 5}), {1, 2, 3, 4, 5}, 0},
      {Keys({1, 2, 3, 4, 5, 6, 7, 8, 9, 10}), {1, 3, 5, 7, 9}, 1},
      {Keys({0, 6}), {0, 6}, 1},      // diff 6: ranges 0-1 … 10-11, the empty ones dropped
      {Keys({3, 100}), {3, 83}, 19},  // ranges of 20 keys: 3-22 … 83-102
      {Keys({7}), {7}, 0},            // equal keys: one range
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.interval);
    ReBucketed r = ReBucket(c.data);
    EXPECT_EQ(c.starts, Starts(r));
    EXPECT_EQ(c.interval, r.Interval);
  }
  // With interval 1, keys 1 … 10 pair up, so the range at 9 holds keys 9 and 10 in key order.
  ReBucketed pairs = ReBucket(Keys({1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
  EXPECT_EQ((std::vector<Duration>{hours(9), hours(10)}), pairs.Buckets[9]);
  EXPECT_EQ(9, pairs.Diff);
  EXPECT_EQ(1, pairs.Min);
  EXPECT_EQ(10, pairs.Max);
}

TEST(ReBucket, SpreadsOverTheWholeIntegerRangeQuickly) {
  const int64_t max = std::numeric_limits<int64_t>::max();
  const int64_t min = std::numeric_limits<int64_t>::min();
  // Keys at both int64 ends give a Diff of 2⁶⁴ − 1, which only unsigned arithmetic holds; all
  // three durations must still land in some range.
  DurationBuckets data{{min, {hours(1)}}, {0, {hours(2)}}, {max, {hours(3)}}};
  ReBucketed r = ReBucket(data);
  size_t values = 0;
  for (const auto& [start, list] : r.Buckets) values += list.size();
  EXPECT_EQ(3u, values);
  EXPECT_EQ(max, r.Diff);  // saturated
  EXPECT_TRUE(ReBucket({}).Buckets.empty());
}

TEST(ReBucket, ListsAndMaximum) {
  // Difficulty 2 keeps its input order, 1 hour then 3 hours, while the maximum of 5 hours sits
  // under another key.
  DurationBuckets lists = ListToBucketLists({{2, hours(1)}, {1, hours(5)}, {2, hours(3)}});
  EXPECT_EQ((std::vector<Duration>{hours(1), hours(3)}), lists[2]);
  EXPECT_EQ(hours(5), MaxOfMap(lists));
  // With only negative durations the result is the largest of them, not the initial 0.
  EXPECT_EQ(Duration{-4}, MaxOfMap({{1, {Duration{-7}, Duration{-4}}}}));
  EXPECT_EQ(Duration{0}, MaxOfMap({}));
}

}  // namespace
}  // namespace vintu::charts
