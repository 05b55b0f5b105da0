/*
 * Turns chart doubles into bar heights and durations without any out-of-range float-to-integer
 * conversion. SaturatingInt64 range-checks before it casts, SaturatingNanoseconds builds on it,
 * and SaturatingSeconds checks the multiplication bound before multiplying.
 */
#include "charts/chart_numbers.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace vintu::charts {
namespace {

// 2^63 is exact as a double, while INT64_MAX is not, so v >= 2^63 catches every value that would
// overflow the cast.
constexpr double kTwoTo63 = 9223372036854775808.0;
constexpr int64_t kNanosPerSecond = 1000000000;

}  // namespace

int BarHeight(double value, double max, int total_ticks) {
  if (max == 0) return 0;
  // With a value of 1h, a maximum of 2h and 5 ticks, the ratio 2.5 rounds to 3; NaN arises only
  // from NaN or infinite inputs.
  const double scaled = std::round(value / max * total_ticks);
  if (std::isnan(scaled)) return 0;
  return static_cast<int>(std::clamp(scaled, -1.0, static_cast<double>(total_ticks)));
}

int64_t SaturatingInt64(double v) {
  if (std::isnan(v)) return 0;
  if (v >= kTwoTo63) return std::numeric_limits<int64_t>::max();
  if (v < -kTwoTo63) return std::numeric_limits<int64_t>::min();
  return static_cast<int64_t>(v);
}

Duration SaturatingNanoseconds(double ns) { return Duration{SaturatingInt64(ns)}; }

Duration SaturatingSeconds(int64_t seconds) {
  // About 9.22e9 seconds; beyond that, multiplying by 1e9 would overflow int64.
  constexpr int64_t kMax = std::numeric_limits<int64_t>::max() / kNanosPerSecond;
  if (seconds > kMax) return Duration{std::numeric_limits<int64_t>::max()};
  if (seconds < -kMax) return Duration{std::numeric_limits<int64_t>::min()};
  return Duration{seconds * kNanosPerSecond};
}

}  // namespace vintu::charts
