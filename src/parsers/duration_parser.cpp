/*
 * Parses durations such as "-1w2d3h4m5s" into an EnhancedDuration whose week and day lengths
 * follow a configurable work week, and turns durations back into parts and text. GetDuration sums
 * the parts into seconds and then nanoseconds with overflow checks; Duration2EnhancedDuration
 * splits a nanosecond count into whole units, largest first; AppendTo and DurationSummaryString
 * write the text. Unit sizes in seconds all derive from DaysPerWeek and HoursPerDay, which New
 * sets to 7 and 24 when not positive.
 */
#include "parsers/duration_parser.h"

#include <charconv>
#include <cmath>
#include <iterator>
#include <limits>
#include <optional>
#include <system_error>

#include <fmt/format.h>
#include <re2/re2.h>

#include "logger/logger.h"

namespace vintu::parsers {

namespace {

constexpr int64_t kDefaultDaysPerWeek = 7;
constexpr int64_t kDefaultHoursPerDay = 24;
constexpr int64_t kNanosPerSecond = 1'000'000'000;

// Groups 2, 4, 6, 8 and 10 are the digit runs of weeks, days, hours, minutes, seconds.
constexpr char kDurationPattern[] =
    R"((?m)\-?((\d+)w){0,1}((\d+)d){0,1}((\d+)h){0,1}((\d+)m){0,1}((\d+)s){0,1})";
constexpr int kDurationGroups = 11;  // the whole match and its ten groups

const RE2& durationExpression() {
  static const RE2 kExpression(kDurationPattern);
  return kExpression;
}

std::string_view view(const re2::StringPiece& piece) { return {piece.data(), piece.size()}; }

// `v` truncated toward zero, saturating at the ends of the 64-bit range.
int64_t truncToInt64(double v) {
  constexpr double kTwoTo63 = 9223372036854775808.0;
  if (std::isnan(v)) return 0;
  // 2^63 is exactly representable as a double while INT64_MAX is not, so these bounds keep the
  // cast below in range; NaN gives 0.
  if (v >= kTwoTo63) return std::numeric_limits<int64_t>::max();
  if (v <= -kTwoTo63) return std::numeric_limits<int64_t>::min();
  return static_cast<int64_t>(v);
}

// The nanosecond count of `d`, or nullopt when it does not fit 64 bits.
std::optional<int64_t> exactNanoseconds(const EnhancedDuration& d) {
  int64_t seconds = 0;
  for (int64_t term : {d.Weeks2Seconds(d.Weeks), d.Days2Seconds(d.Days), d.Hours2Seconds(d.Hours),
                       d.Minutes2Seconds(d.Minutes), truncToInt64(d.Seconds)}) {
    // A sum that overflows makes the whole duration unrepresentable instead of saturating;
    // fractional Seconds are dropped by the truncation.
    if (__builtin_add_overflow(seconds, term, &seconds)) return std::nullopt;
  }
  if (d.Sign && __builtin_sub_overflow(int64_t{0}, seconds, &seconds)) return std::nullopt;
  int64_t nanos = 0;
  // With the defaults, 1w is 604800 s or 604800000000000 ns; the limit is about 292 years of
  // 24-hour days.
  if (__builtin_mul_overflow(seconds, kNanosPerSecond, &nanos)) return std::nullopt;
  return nanos;
}

std::pair<int64_t, int64_t> divide(int64_t sec, int64_t unit) {
  // A unit of zero or less would divide by zero or give a meaningless quotient, so all the seconds
  // stay in the remainder.
  if (unit <= 0) return {0, sec};
  return {sec / unit, sec % unit};
}

}  // namespace

int64_t EnhancedDuration::Weeks2Seconds(double weeks) const {
  // With a 5-day week of 8-hour days, one week is 5*8*3600 = 144000 seconds.
  return truncToInt64(weeks * static_cast<double>(DaysPerWeek) * static_cast<double>(HoursPerDay) *
                      60 * 60);
}

int64_t EnhancedDuration::Days2Seconds(double days) const {
  return truncToInt64(days * static_cast<double>(HoursPerDay) * 60 * 60);
}

int64_t EnhancedDuration::Hours2Seconds(double hours) const {
  return truncToInt64(hours * 60 * 60);
}

int64_t EnhancedDuration::Minutes2Seconds(double minutes) const {
  return truncToInt64(minutes * 60);
}

std::pair<int64_t, int64_t> EnhancedDuration::Seconds2Weeks(int64_t sec) const {
  // Weeks and days use the configured lengths; hours and minutes are fixed at 3600 and 60 seconds.
  return divide(sec, Weeks2Seconds(1));
}

std::pair<int64_t, int64_t> EnhancedDuration::Seconds2Days(int64_t sec) const {
  return divide(sec, Days2Seconds(1));
}

std::pair<int64_t, int64_t> EnhancedDuration::Seconds2Hours(int64_t sec) const {
  return divide(sec, 3600);
}

std::pair<int64_t, int64_t> EnhancedDuration::Seconds2Minutes(int64_t sec) const {
  return divide(sec, 60);
}

Duration EnhancedDuration::GetDuration() const {
  if (auto nanos = exactNanoseconds(*this)) return Duration{*nanos};
  // Too large for nanoseconds: clamps to the end of the Duration range on the side of the sign.
  return Sign ? Duration::min() : Duration::max();
}

std::string EnhancedDuration::String() const {
  std::string out;
  AppendTo(out);
  return out;
}

namespace {

// `value` as "{:.0f}" writes it, then `unit`. A whole number in the range of
// int64_t (every split of a stored duration) is written as an integer,
// which gives the same digits without the floating-point formatting.
void appendField(std::string& out, double value, char unit) {
  constexpr double kLimit = 9.2e18;
  // 9.2e18 is below 2^63, so the cast cannot overflow; fractional or larger values go to fmt,
  // which rounds to no decimals.
  if (value == std::trunc(value) && std::fabs(value) < kLimit) {
    char digits[24];
    auto end = std::to_chars(digits, digits + sizeof digits, static_cast<int64_t>(value)).ptr;
    out.append(digits, end);
    out += unit;
  } else {
    fmt::format_to(std::back_inserter(out), "{:.0f}{}", value, unit);
  }
}

}  // namespace

void EnhancedDuration::AppendTo(std::string& out) const {
  // All-zero parts print "0s" with no sign, even when Sign is set.
  if (Weeks == 0 && Days == 0 && Hours == 0 && Minutes == 0 && Seconds == 0) {
    out += "0s";
    return;
  }
  if (Sign) out += '-';
  if (Weeks != 0) appendField(out, Weeks, 'w');
  if (Days != 0) appendField(out, Days, 'd');
  if (Hours != 0) appendField(out, Hours, 'h');
  if (Minutes != 0) appendField(out, Minutes, 'm');
  if (Seconds != 0) appendField(out, Seconds, 's');
}

EnhancedDuration New(int64_t dpw, int64_t hpd) {
  EnhancedDuration d;
  d.DaysPerWeek = dpw > 0 ? dpw : kDefaultDaysPerWeek;
  d.HoursPerDay = hpd > 0 ? hpd : kDefaultHoursPerDay;
  return d;
}

Result<EnhancedDuration> ParseDuration(std::string_view dur, int64_t dpw, int64_t hpd) {
  logger::Tracef("Duration given: {}", dur);
  EnhancedDuration d = New(dpw, hpd);
  if (dur.empty()) return d;

  re2::StringPiece groups[kDurationGroups];
  // Anchored at both ends, so the units must come in the order w, d, h, m, s, each at most once:
  // "3h2d" fails while "2d3h" gives 2 days and 3 hours.
  if (!durationExpression().Match(dur, 0, dur.size(), RE2::ANCHOR_BOTH, groups, kDurationGroups)) {
    logger::Tracef(
        "Ambiguous duration given. Usually this is because the duration has been typed out of "
        "order.");
    return Fail("ambiguous duration");
  }
  // The pattern allows only one leading '-', so the first character alone decides the sign.
  if (dur.front() == '-') {
    logger::Tracef("Setting sign to negative.");
    d.Sign = true;
  }
  logger::Tracef("{}: {}", 0, view(groups[0]));

  // Maps each digit-run group to its field; the odd groups, a number with its unit letter, stay
  // null and are skipped.
  double* fields[kDurationGroups] = {};
  fields[2] = &d.Weeks;
  fields[4] = &d.Days;
  fields[6] = &d.Hours;
  fields[8] = &d.Minutes;
  fields[10] = &d.Seconds;
  for (int idx = 1; idx < kDurationGroups; ++idx) {
    std::string_view group = view(groups[idx]);
    logger::Tracef("{} {}", idx, group);
    if (group.empty() || fields[idx] == nullptr) continue;
    // The digit run is all digits, so the conversion fails only when the
    // number is too large for a double.
    auto converted = std::from_chars(group.data(), group.data() + group.size(), *fields[idx]);
    if (converted.ec != std::errc()) {
      return Fail(
          fmt::format("parsing \"{}\": {}", group, std::make_error_code(converted.ec).message()));
    }
  }
  // Rejects at parse time any duration that GetDuration would have to clamp; "300000w" is about
  // 1.8e20 ns and fails.
  if (!exactNanoseconds(d)) return std::unexpected(DurationOutOfRange());
  return d;
}

EnhancedDuration Duration2EnhancedDuration(Duration duration, int64_t dpw, int64_t hpd) {
  EnhancedDuration d = New(dpw, hpd);
  if (duration.count() == 0) return d;
  // Sub-second nanoseconds are dropped, and the split works on the magnitude, with the sign kept
  // apart in Sign.
  int64_t s = duration.count() / kNanosPerSecond;
  if (s < 0) s = -s;
  // With the defaults, 90061 s is 0 weeks, then 1 day (86400) leaving 3661, then 1 hour, 1 minute
  // and 1 second.
  auto [weeks, after_weeks] = d.Seconds2Weeks(s);
  auto [days, after_days] = d.Seconds2Days(after_weeks);
  auto [hours, after_hours] = d.Seconds2Hours(after_days);
  auto [minutes, seconds] = d.Seconds2Minutes(after_hours);
  d.Weeks = static_cast<double>(weeks);
  d.Days = static_cast<double>(days);
  d.Hours = static_cast<double>(hours);
  d.Minutes = static_cast<double>(minutes);
  d.Seconds = static_cast<double>(seconds);
  d.Sign = duration.count() < 0;
  return d;
}

std::string DurationSummaryString(Duration duration, const WorkWeek& week) {
  return DurationSummaryString(duration, week.DaysPerWeek, week.HoursPerDay);
}

std::string DurationSummaryString(Duration duration, int64_t dpw, int64_t hpd) {
  if (duration.count() == 0) return "0s";
  EnhancedDuration split = Duration2EnhancedDuration(duration, dpw, hpd);
  double secs = std::fabs(static_cast<double>(duration.count())) / 1e9;
  std::string_view prefix = split.Sign ? "-" : "";
  // Only the largest nonzero unit is shown, as a decimal of the whole magnitude: 36 hours with the
  // defaults splits into 1 day 12 hours and shows "1.5d".
  if (split.Weeks != 0) {
    return fmt::format("{}{:.1f}w", prefix, DurationDecimal(secs, split.Weeks2Seconds(1)));
  }
  if (split.Days != 0) {
    return fmt::format("{}{:.1f}d", prefix, DurationDecimal(secs, split.Days2Seconds(1)));
  }
  if (split.Hours != 0) {
    return fmt::format("{}{:.1f}h", prefix, DurationDecimal(secs, split.Hours2Seconds(1)));
  }
  if (split.Minutes != 0) {
    return fmt::format("{}{:.1f}m", prefix, DurationDecimal(secs, split.Minutes2Seconds(1)));
  }
  // Under a minute, seconds take two decimals: 1.5 seconds gives "1.50s".
  return fmt::format("{}{:.2f}s", prefix, secs);
}

double DurationDecimal(double dur, int64_t interval) { return dur / static_cast<double>(interval); }

}  // namespace vintu::parsers
