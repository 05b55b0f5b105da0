// Duration syntax: spans typed as "4h30m", "1w2d" or "-45m", measured in a
// working calendar (a day of HoursPerDay hours, a week of DaysPerWeek days),
// and the two printed forms: the exact "1w1d4h" and the summary "1.3w".
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "types/error.h"
#include "types/time.h"

namespace vintu::parsers {

// A duration split into units. The unit fields hold whole, non-negative
// numbers; the sign lives in Sign alone. DaysPerWeek and HoursPerDay are
// never 0 (nor negative) in a record made by New.
struct EnhancedDuration {
  int64_t DaysPerWeek = 7;
  int64_t HoursPerDay = 24;
  double Weeks = 0;
  double Days = 0;
  double Hours = 0;
  double Minutes = 0;
  double Seconds = 0;
  bool Sign = false;  // true when the duration is negative

  // The seconds in `weeks` (`days`, ...) of this record's calendar, computed
  // in double precision and truncated toward zero; values beyond the 64-bit
  // range saturate at its ends.
  int64_t Weeks2Seconds(double weeks) const;
  int64_t Days2Seconds(double days) const;
  int64_t Hours2Seconds(double hours) const;
  int64_t Minutes2Seconds(double minutes) const;

  // (sec / unit, sec % unit) in 64-bit integers, for the unit of the name.
  std::pair<int64_t, int64_t> Seconds2Weeks(int64_t sec) const;
  std::pair<int64_t, int64_t> Seconds2Days(int64_t sec) const;
  std::pair<int64_t, int64_t> Seconds2Hours(int64_t sec) const;
  std::pair<int64_t, int64_t> Seconds2Minutes(int64_t sec) const;

  // The signed nanosecond count: the whole seconds of each unit field, summed,
  // negated when Sign is set. A total beyond the range of a nanosecond count
  // saturates at its ends (ParseDuration never returns such a record).
  Duration GetDuration() const;

  // The exact form: "-" when Sign is set, then each non-zero unit field with
  // its letter in the order w, d, h, m, s ("1w1d4h", "-1h30m"); "0s" (never
  // "-0s") when every unit field is 0.
  std::string String() const;
  // String() appended to `out`.
  void AppendTo(std::string& out) const;
};

// A zero record with DaysPerWeek = `dpw` and HoursPerDay = `hpd`; a value of
// 0 or less stands for the default, 7 days per week and 24 hours per day.
EnhancedDuration New(int64_t dpw, int64_t hpd);

// Parses `dur` in the grammar: an optional "-", then optional digit runs with
// the units "w", "d", "h", "m", "s" in this order, each at most once, lower
// case, with nothing else around them. The record is not normalised ("90m"
// gives Minutes 90). The empty text and a lone "-" are zero durations.
// Errors: "ambiguous duration" for any other text outside the grammar; the
// decimal-conversion error for a digit run too large for a double; "duration
// out of range" when the total does not fit a signed 64-bit nanosecond count.
// Logs the input and the match at trace level.
Result<EnhancedDuration> ParseDuration(std::string_view dur, int64_t dpw, int64_t hpd);

// `duration` split into units of New(dpw, hpd): normalised (Days < DaysPerWeek,
// Hours < HoursPerDay, Minutes < 60, Seconds < 60), sub-second parts dropped,
// Sign set for a negative duration.
EnhancedDuration Duration2EnhancedDuration(Duration duration, int64_t dpw, int64_t hpd);

// The summary form: the whole duration in its largest non-zero unit with one
// decimal ("1.3w", "-1.5h", "60.0m"), or in seconds with two ("45.00s",
// "0.40s"); "0s" for zero. Ties round to even. Weeks and days are those of
// `week` (0 or less: the default).
std::string DurationSummaryString(Duration duration, const WorkWeek& week);
// The same with the calendar given as numbers.
std::string DurationSummaryString(Duration duration, int64_t dpw, int64_t hpd);

// `dur` divided by `interval` as doubles.
double DurationDecimal(double dur, int64_t interval);

}  // namespace vintu::parsers
