/*
 * Parses, formats and does arithmetic on OffsetTime values. Each holds an instant as UTC Seconds
 * plus Nanos, along with the zone offset it was written with. ParseRFC3339 reads the date, time,
 * fraction and offset strictly from left to right, then checks ranges and subtracts the offset
 * from the local clock reading. FormatRFC3339 and FormatClock12 add the offset back before
 * splitting the time into date and clock fields. Add and Sub carry whole seconds to keep Nanos in
 * [0, 1e9), and Add keeps the offset of its input.
 */
#include "wire/offset_time.h"

#include <ctime>
#include <limits>

#include <fmt/format.h>

namespace vintu::wire {
namespace {

using std::chrono::days;
using std::chrono::seconds;

constexpr int64_t kNanosPerSecond = 1'000'000'000;
// Whole seconds below which a difference in nanoseconds cannot overflow.
constexpr int64_t kMaxExactSeconds = std::numeric_limits<int64_t>::max() / kNanosPerSecond - 1;

// Reads `count` decimal digits at `*pos`, advancing it; false when one is not a digit.
bool readDigits(std::string_view text, size_t* pos, size_t count, int* value) {
  // *pos never passes text.size(), so the subtraction cannot wrap; a text that is too short fails
  // before any digit is read.
  if (text.size() - *pos < count) return false;
  int v = 0;
  for (size_t i = 0; i < count; ++i) {
    char c = text[*pos + i];
    if (c < '0' || c > '9') return false;
    v = v * 10 + (c - '0');
  }
  *pos += count;
  *value = v;
  return true;
}

bool readChar(std::string_view text, size_t* pos, char want) {
  if (*pos >= text.size()) return false;
  char c = text[*pos];
  // An upper-case letter also matches its lower-case form, so "t" and "z" are accepted for "T" and
  // "Z"; every other character must match exactly.
  if (c != want && !(want >= 'A' && want <= 'Z' && c == want - 'A' + 'a')) return false;
  ++*pos;
  return true;
}

std::unexpected<Error> parseError(std::string_view text, std::string_view reason) {
  return Fail(fmt::format("parsing time \"{}\": {}", text, reason));
}

}  // namespace

OffsetTime InLocalZone(Time t) {
  std::time_t raw = static_cast<std::time_t>(UnixSeconds(t));
  std::tm local{};
  // tm_gmtoff is the local offset east of UTC in seconds; when the conversion fails, the time is
  // given offset 0.
  if (localtime_r(&raw, &local) == nullptr) return AtOffset(t, seconds{0});
  return AtOffset(t, seconds{local.tm_gmtoff});
}

OffsetTime AtOffset(Time t, seconds offset) {
  return OffsetTime{t, 0, static_cast<int32_t>(offset.count())};
}

OffsetTime Add(const OffsetTime& t, Duration d) {
  // Division and % truncate toward zero, so a negative d leaves a negative remainder that is
  // borrowed from whole; worked: Nanos 200000000 plus d of -0.5 s gives whole 0 and nanos
  // -300000000, corrected to 700000000 with whole -1.
  int64_t whole = d.count() / kNanosPerSecond;
  int64_t nanos = t.Nanos + d.count() % kNanosPerSecond;
  if (nanos < 0) {
    nanos += kNanosPerSecond;
    --whole;
  } else if (nanos >= kNanosPerSecond) {
    nanos -= kNanosPerSecond;
    ++whole;
  }
  return OffsetTime{t.Seconds + seconds{whole}, static_cast<int32_t>(nanos), t.OffsetSeconds};
}

Duration Sub(const OffsetTime& a, const OffsetTime& b) {
  int64_t whole = (a.Seconds - b.Seconds).count();
  // Beyond about 292 years in either direction, the difference saturates to Duration's max or min
  // instead of overflowing.
  if (whole > kMaxExactSeconds) return Duration::max();
  if (whole < -kMaxExactSeconds) return Duration::min();
  return Duration{whole * kNanosPerSecond + (a.Nanos - b.Nanos)};
}

Result<OffsetTime> ParseRFC3339(std::string_view text) {
  size_t pos = 0;
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  if (!readDigits(text, &pos, 4, &year) || !readChar(text, &pos, '-') ||
      !readDigits(text, &pos, 2, &month) || !readChar(text, &pos, '-') ||
      !readDigits(text, &pos, 2, &day) || !readChar(text, &pos, 'T') ||
      !readDigits(text, &pos, 2, &hour) || !readChar(text, &pos, ':') ||
      !readDigits(text, &pos, 2, &minute) || !readChar(text, &pos, ':') ||
      !readDigits(text, &pos, 2, &second)) {
    return parseError(text, "not an RFC 3339 date and time");
  }
  int64_t nanos = 0;
  // The fraction is optional, but a '.' must be followed by at least one digit.
  if (pos < text.size() && text[pos] == '.') {
    ++pos;
    size_t digits = 0;
    while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
      // Digits past the ninth are consumed but dropped, so the value is truncated, not rounded, to
      // nanoseconds.
      if (digits < 9) nanos = nanos * 10 + (text[pos] - '0');
      ++digits;
      ++pos;
    }
    if (digits == 0) return parseError(text, "no digits after the decimal point");
    // Scales to nanoseconds; worked: ".25" reads 25 from two digits, and seven multiplications by
    // ten give 250000000.
    for (size_t d = digits; d < 9; ++d) nanos *= 10;
  }
  int offset_seconds = 0;
  if (readChar(text, &pos, 'Z')) {
    offset_seconds = 0;
  } else if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
    int sign = text[pos] == '-' ? -1 : 1;
    ++pos;
    int offset_hours = 0, offset_minutes = 0;
    if (!readDigits(text, &pos, 2, &offset_hours) || !readChar(text, &pos, ':') ||
        !readDigits(text, &pos, 2, &offset_minutes)) {
      return parseError(text, "bad zone offset");
    }
    // Offsets up to plus or minus 23:59 are accepted, and "-00:00" parses as offset 0.
    if (offset_hours > 23 || offset_minutes > 59) {
      return parseError(text, "zone offset out of range");
    }
    offset_seconds = sign * (offset_hours * 3600 + offset_minutes * 60);
  } else {
    return parseError(text, "missing zone offset");
  }
  if (pos != text.size()) return parseError(text, "extra text after the time");

  // Ranges are checked only after the whole text has been read, so a syntax error is reported
  // first; year_month_day::ok rejects month 13 or February 30, and second 60 is refused on the
  // next check.
  std::chrono::year_month_day date{std::chrono::year{year},
                                   std::chrono::month{static_cast<unsigned>(month)},
                                   std::chrono::day{static_cast<unsigned>(day)}};
  if (!date.ok()) return parseError(text, "date out of range");
  if (hour > 23 || minute > 59 || second > 59) return parseError(text, "time out of range");
  Time local = std::chrono::sys_days{date} + std::chrono::hours{hour} +
               std::chrono::minutes{minute} + seconds{second};
  // Worked: "2024-03-05T11:00:00+01:00" is stored as 10:00 UTC with OffsetSeconds 3600.
  return OffsetTime{local - seconds{offset_seconds}, static_cast<int32_t>(nanos), offset_seconds};
}

std::string FormatRFC3339(const OffsetTime& t) {
  Time local = t.Seconds + seconds{t.OffsetSeconds};
  // floor rather than truncation, so instants before 1970 still land on the right day with a
  // non-negative time of day.
  auto day = std::chrono::floor<days>(local);
  std::chrono::year_month_day date{day};
  std::chrono::hh_mm_ss<seconds> clock{local - day};
  // A nonzero fraction always gets nine digits, so 250000000 gives ".250000000"; a zero fraction
  // writes nothing.
  std::string fraction = t.Nanos == 0 ? "" : fmt::format(".{:09d}", t.Nanos);
  // Offsets are written in whole minutes and any leftover seconds are dropped; worked: -25200
  // becomes -420 minutes, written as "-07:00".
  int32_t offset_minutes = t.OffsetSeconds / 60;
  int32_t magnitude = offset_minutes < 0 ? -offset_minutes : offset_minutes;
  return fmt::format("{:04d}-{:02d}-{:02d}T{:02d}:{:02d}:{:02d}{}{}{:02d}:{:02d}",
                     static_cast<int>(date.year()), static_cast<unsigned>(date.month()),
                     static_cast<unsigned>(date.day()), clock.hours().count(),
                     clock.minutes().count(), clock.seconds().count(), fraction,
                     offset_minutes < 0 ? '-' : '+', magnitude / 60, magnitude % 60);
}

std::string FormatClock12(const OffsetTime& t) {
  Time local = t.Seconds + seconds{t.OffsetSeconds};
  auto of_day = local - std::chrono::floor<days>(local);
  int64_t hour = std::chrono::floor<std::chrono::hours>(of_day).count();
  int64_t minute = std::chrono::floor<std::chrono::minutes>(of_day).count() % 60;
  // Hour 0 shows as 12 AM and hour 12 as 12 PM; worked: 23:05 gives "11:05PM". Seconds are not
  // shown.
  int64_t hour12 = hour % 12 == 0 ? 12 : hour % 12;
  return fmt::format("{}:{:02}{}", hour12, minute, hour < 12 ? "AM" : "PM");
}

}  // namespace vintu::wire
