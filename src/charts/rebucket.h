// Integer-keyed data (a difficulty or a priority → durations) regrouped into
// at most six ranges of consecutive keys, for the columns of a bar chart.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "types/time.h"
#include "types/types.h"

namespace vintu::charts {

using DurationBuckets = std::map<int64_t, std::vector<Duration>>;

// Difficulty → the estimates with that difficulty, in input order.
DurationBuckets ListToBucketLists(const std::vector<EstDiffStat>& stats);

// The largest single duration in any list; 0 when there is none.
Duration MaxOfMap(const DurationBuckets& data);

struct ReBucketed {
  DurationBuckets Buckets;  // range start → the durations of its keys
  int64_t Interval = 0;     // a range covers its start … start + Interval
  int64_t Diff = 0;         // Max − Min
  int64_t Min = 0;
  int64_t Max = 0;
};

// Regroups `data` into six ranges of Interval + 1 consecutive keys, where
// Interval = ⌈Diff / 5⌉ − 1, starting at Min + i × (Interval + 1), i = 0 … 5;
// each range holds the lists of its keys in key order, and empty ranges are
// left out. Keys 1 … 5 keep one range per key (Interval 0); keys 1 … 10 give
// ranges starting at 1, 3, 5, 7 and 9 (Interval 1). When every key is equal
// (Diff 0), Interval is 0 and that key is the one range. No data: no ranges.
// Values beyond the 64-bit range (Diff of keys of opposite signs) saturate.
ReBucketed ReBucket(const DurationBuckets& data);

}  // namespace vintu::charts
