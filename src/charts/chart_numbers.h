// Real-valued chart quantities made whole: bar heights and durations, which
// saturate at the ends of their ranges instead of overflowing.
#pragma once

#include <cstdint>

#include "types/time.h"

namespace vintu::charts {

// value / max × total_ticks rounded half away from zero, truncated, and
// clamped to −1 … total_ticks (heights outside that range draw the same);
// 0 when `max` is 0 or the ratio is NaN.
int BarHeight(double value, double max, int total_ticks);

// `v` truncated toward zero; beyond the 64-bit range it saturates at the
// nearer end; NaN gives 0.
int64_t SaturatingInt64(double v);

// SaturatingInt64(ns) nanoseconds.
Duration SaturatingNanoseconds(double ns);

// `seconds` whole seconds, saturating at the ends of the nanosecond range.
Duration SaturatingSeconds(int64_t seconds);

}  // namespace vintu::charts
