// Points in time and spans of time as the whole program carries them:
// whole Unix seconds for points, signed nanosecond counts for spans.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

namespace vintu {

using Time = std::chrono::sys_seconds;
using Duration = std::chrono::nanoseconds;

// The zero point in time, 0001-01-01 00:00:00 UTC, which stands for "unset".
inline constexpr std::chrono::seconds kUnsetUnixSeconds{-62135596800};
inline constexpr Time kUnsetTime{kUnsetUnixSeconds};

inline bool IsUnset(Time t) { return t == kUnsetTime; }

// The calendar durations are written in: weeks of DaysPerWeek days of
// HoursPerDay hours (the settings days_per_week and hours_per_day).
struct WorkWeek {
  int64_t DaysPerWeek = 0;
  int64_t HoursPerDay = 0;
};

// The current time truncated to the second.
Time Now();

inline int64_t UnixSeconds(Time t) { return t.time_since_epoch().count(); }
inline Time FromUnixSeconds(int64_t s) { return Time{std::chrono::seconds{s}}; }

// `a` + `b`, or nothing when the sum lies outside the nanosecond range (the
// error callers show is "duration out of range").
std::optional<Duration> AddDurations(Duration a, Duration b);

// "2006-01-02 15:04:05" in the local zone; "0001-01-01 00:00:00 +0000 UTC" for the unset time.
std::string FormatLocal(Time t);

}  // namespace vintu
