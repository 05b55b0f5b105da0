#include "charts/rebucket.h"

#include <algorithm>
#include <limits>

namespace vintu::charts {
namespace {

constexpr int kRanges = 6;

// The distance of `key` from `min` (key >= min), which fits 64 unsigned bits.
uint64_t offsetOf(int64_t key, int64_t min) {
  return static_cast<uint64_t>(key) - static_cast<uint64_t>(min);
}

int64_t saturatedSigned(uint64_t v) {
  constexpr auto kMax = static_cast<uint64_t>(std::numeric_limits<int64_t>::max());
  return static_cast<int64_t>(std::min(v, kMax));
}

}  // namespace

DurationBuckets ListToBucketLists(const std::vector<EstDiffStat>& stats) {
  DurationBuckets out;
  for (const EstDiffStat& s : stats) out[s.Difficulty].push_back(s.Estimate);
  return out;
}

Duration MaxOfMap(const DurationBuckets& data) {
  bool any = false;
  Duration max{0};
  for (const auto& [key, values] : data) {
    for (Duration d : values) {
      if (!any || d > max) max = d;
      any = true;
    }
  }
  return max;
}

ReBucketed ReBucket(const DurationBuckets& data) {
  ReBucketed out;
  if (data.empty()) return out;
  // Keys are handled as offsets from the smallest, so no sum overflows.
  const int64_t min = data.begin()->first;
  const int64_t max = data.rbegin()->first;
  const uint64_t diff = offsetOf(max, min);
  // ⌈diff / 5⌉ − 1, never below 0 so that equal keys keep their one range.
  const uint64_t ceil_fifth = diff / 5 + (diff % 5 != 0 ? 1 : 0);
  const uint64_t interval = ceil_fifth == 0 ? 0 : ceil_fifth - 1;
  const uint64_t step = interval + 1;
  uint64_t offset = 0;  // of the range's start
  for (int i = 0; i < kRanges; ++i) {
    if (i > 0) {
      if (diff - offset < step) break;  // this range and the later ones lie beyond max
      offset += step;
    }
    const uint64_t last = diff - offset <= interval ? diff : offset + interval;
    const int64_t start = static_cast<int64_t>(static_cast<uint64_t>(min) + offset);
    std::vector<Duration> values;
    for (auto it = data.lower_bound(start); it != data.end() && offsetOf(it->first, min) <= last;
         ++it) {
      values.insert(values.end(), it->second.begin(), it->second.end());
    }
    if (!values.empty()) out.Buckets[start] = std::move(values);
  }
  out.Interval = saturatedSigned(interval);
  out.Diff = saturatedSigned(diff);
  out.Min = min;
  out.Max = max;
  return out;
}

}  // namespace vintu::charts
