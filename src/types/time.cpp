/*
 * Implements the whole-second clock, local-zone formatting and overflow-checked addition of spans;
 * the three functions are independent of each other.
 */
#include "types/time.h"

#include <ctime>

#include <fmt/format.h>

namespace vintu {

Time Now() {
  return std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now());
}

std::string FormatLocal(Time t) {
  // The unset time is written out directly rather than converted through the C library's local
  // time.
  if (IsUnset(t)) return "0001-01-01 00:00:00 +0000 UTC";
  std::time_t raw = static_cast<std::time_t>(UnixSeconds(t));
  std::tm local{};
  localtime_r(&raw, &local);
  char buf[64];
  std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S %z %Z", &local);
  return buf;
}

std::optional<Duration> AddDurations(Duration a, Duration b) {
  Duration::rep sum = 0;
  // The builtin reports wrapping of the 64-bit count, so max plus one nanosecond yields nothing
  // instead of a negative span.
  if (__builtin_add_overflow(a.count(), b.count(), &sum)) return std::nullopt;
  return Duration{sum};
}

}  // namespace vintu
