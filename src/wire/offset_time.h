// A point in time together with the UTC offset it is shown in, as an RFC 3339
// text carries it ("2024-03-05T11:00:00+01:00"). Covers the years 0000 to
// 9999 to the nanosecond; the offset changes only how the time is printed.
#pragma once

#include <chrono>
#include <compare>
#include <cstdint>
#include <string>
#include <string_view>

#include "types/error.h"
#include "types/time.h"

namespace vintu::wire {

struct OffsetTime {
  Time Seconds = kUnsetTime;  // the instant's whole seconds (UTC)
  int32_t Nanos = 0;          // the instant's fraction of a second, 0 to 999,999,999
  int32_t OffsetSeconds = 0;  // the offset east of UTC in which it is shown

  // True for the zero instant, 0001-01-01 00:00:00 UTC, whatever the offset.
  bool IsUnset() const { return Seconds == kUnsetTime && Nanos == 0; }

  // Instants are compared; the offsets play no part.
  friend std::strong_ordering operator<=>(const OffsetTime& a, const OffsetTime& b) {
    if (auto c = a.Seconds <=> b.Seconds; c != 0) return c;
    return a.Nanos <=> b.Nanos;
  }
  friend bool operator==(const OffsetTime& a, const OffsetTime& b) {
    return a.Seconds == b.Seconds && a.Nanos == b.Nanos;
  }
};

// `t` shown at the UTC offset that the local zone has at that instant.
OffsetTime InLocalZone(Time t);

// `t` shown at a fixed offset east of UTC.
OffsetTime AtOffset(Time t, std::chrono::seconds offset);

// `t` moved by `d`, shown at the same offset.
OffsetTime Add(const OffsetTime& t, Duration d);

// `a` - `b`, saturated at the limits of Duration (about 292 years).
Duration Sub(const OffsetTime& a, const OffsetTime& b);

// Parses an RFC 3339 date and time: "YYYY-MM-DDThh:mm:ss", an optional
// fraction of one or more digits (digits past the ninth are dropped), then
// "Z" or "+hh:mm" / "-hh:mm". "T" and "Z" may be lower case. Nothing may
// precede or follow. Errors: any other text, or a field out of range
// (month, day of that month, hour 00-23, minute 00-59, second 00-59,
// offset hours 00-23), with the text `parsing time "<text>": <reason>`.
Result<OffsetTime> ParseRFC3339(std::string_view text);

// `t` as RFC 3339 at its own offset: "YYYY-MM-DDThh:mm:ss", a fraction of
// nine digits when Nanos is not 0, then "+hh:mm" or "-hh:mm" ("+00:00" at
// UTC), e.g. "2024-05-06T09:00:00+02:00". The offset is written in whole
// minutes, towards zero, while the fields are shown at the full offset: for
// an offset that is a whole number of minutes, ParseRFC3339 gives `t` back.
// REQUIRES: the time shown falls in the years 0000 to 9999.
std::string FormatRFC3339(const OffsetTime& t);

// The time of day at the time's own offset on a 12-hour clock: the hour
// without a leading zero, ":", two-digit minutes and "AM" or "PM" ("9:05AM",
// "12:30PM", "12:00AM" for midnight).
std::string FormatClock12(const OffsetTime& t);

}  // namespace vintu::wire
