/*
 * Tests the duration parser and its two printers in two calendars: the default of 7 days of 24
 * hours and a working one of 5 days of 8 hours. Each test calls the header's public functions and
 * checks printed text, unit fields, nanosecond totals or error text. ParseDuration results are
 * checked as Result values, and the error text is shown on failure. A round-trip test ties the
 * exact printer to the parser, so a change to either grammar shows up there.
 */
#include "parsers/duration_parser.h"

#include <chrono>
#include <string>
#include <utility>

#include <gtest/gtest.h>


namespace vintu::parsers {
namespace {

using std::chrono::hours;
using std::chrono::milliseconds;
using std::chrono::minutes;
using std::chrono::seconds;

// Worked row, hours(52): in 5/8, 52 / 8 gives 6 days and 4 hours, and 6 days are 1 week and 1 day,
// so the exact form is "1w1d4h". A week holds 40 hours, and 52 / 40 = 1.3, so the summary is
// "1.3w". In 7/24, 52 / 24 gives "2d4h" and 2.17 rounds to "2.2d". Sub-second parts vanish from
// the exact form ("1s" for 1500 ms) but stay in the two-decimal seconds summary. 3599 s stays in
// minutes, the largest non-zero unit, and rounds up to "60.0m".
TEST(DurationPrinters, WorkedExamplesInBothCalendars) {
  struct Case {
    Duration duration;
    const char* exact_default;
    const char* summary_default;
    const char* exact_working;  // 5 days of 8 hours
    const char* summary_working;
  } cases[] = {
      {Duration{0}, "0s", "0s", "0s", "0s"},
      {seconds(45), "45s", "45.00s", "45s", "45.00s"},
      {seconds(90), "1m30s", "1.5m", "1m30s", "1.5m"},
      {minutes(90), "1h30m", "1.5h", "1h30m", "1.5h"},
      {minutes(-90), "-1h30m", "-1.5h", "-1h30m", "-1.5h"},
      {hours(2) + seconds(30), "2h30s", "2.0h", "2h30s", "2.0h"},
      {hours(8), "8h", "8.0h", "1d", "1.0d"},
      {hours(26), "1d2h", "1.1d", "3d2h", "3.2d"},
      {hours(52), "2d4h", "2.2d", "1w1d4h", "1.3w"},
      {hours(200), "1w1d8h", "1.2w", "5w", "5.0w"},
      {milliseconds(1500), "1s", "1.50s", "1s", "1.50s"},
      {milliseconds(400), "0s", "0.40s", "0s", "0.40s"},
      {minutes(59) + seconds(59), "59m59s", "60.0m", "59m59s", "60.0m"},
  };
  // SCOPED_TRACE labels a failure with the nanosecond count of its row.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.duration.count());
    EXPECT_EQ(c.exact_default, Duration2EnhancedDuration(c.duration, 7, 24).String());
    EXPECT_EQ(c.summary_default, DurationSummaryString(c.duration, 7, 24));
    EXPECT_EQ(c.exact_working, Duration2EnhancedDuration(c.duration, 5, 8).String());
    EXPECT_EQ(c.summary_working, DurationSummaryString(c.duration, 5, 8));
  }
}

TEST(DurationPrinters, SummaryUsesTheGivenWorkWeek) {
  EXPECT_EQ("1.3w", DurationSummaryString(hours(52), WorkWeek{5, 8}));
  // Zero falls back to the default 7 days of 24 hours.
  EXPECT_EQ("2.2d", DurationSummaryString(hours(52), WorkWeek{0, 0}));
}

// In 5/8, 52 h splits to 1w1d4h and 61 s to 1m1s. The negative input leaves every unit field
// positive and sets only Sign. Duration::min() has a magnitude beyond the largest positive count,
// yet it still prints in full.
TEST(DurationPrinters, NormalisedSplitAndSignAtTheRangeEnds) {
  EnhancedDuration d = Duration2EnhancedDuration(-(hours(52) + seconds(61)), 5, 8);
  EXPECT_EQ(1, d.Weeks);
  EXPECT_EQ(1, d.Days);
  EXPECT_EQ(4, d.Hours);
  EXPECT_EQ(1, d.Minutes);
  EXPECT_EQ(1, d.Seconds);
  EXPECT_TRUE(d.Sign);
  // The most negative count has no positive counterpart; it still splits.
  EXPECT_EQ("-15250w1d23h47m16s", Duration2EnhancedDuration(Duration::min(), 7, 24).String());
}

// "-" and "-0s" set Sign but total zero. "007d" shows that leading zeros are accepted, and "90m"
// and "300s" keep their unit without carrying into hours. 1w2d3h4m5s is 168 + 48 + 3 = 219 hours
// plus 4m5s.
TEST(ParseDuration, AcceptsTheGrammarWithoutNormalising) {
  struct Case {
    const char* text;
    double weeks, days, hours, minutes, seconds;
    bool sign;
    Duration want;
  } cases[] = {
      {"", 0, 0, 0, 0, 0, false, Duration{0}},
      {"-", 0, 0, 0, 0, 0, true, Duration{0}},
      {"-0s", 0, 0, 0, 0, 0, true, Duration{0}},
      {"0s", 0, 0, 0, 0, 0, false, Duration{0}},
      {"1w2d3h4m5s", 1, 2, 3, 4, 5, false, hours(7 * 24 + 48 + 3) + minutes(4) + seconds(5)},
      {"4h30m", 0, 0, 4, 30, 0, false, minutes(270)},
      {"300s", 0, 0, 0, 0, 300, false, seconds(300)},
      {"90m", 0, 0, 0, 90, 0, false, minutes(90)},
      {"-1h30m", 0, 0, 1, 30, 0, true, minutes(-90)},
      {"007d", 0, 7, 0, 0, 0, false, hours(7 * 24)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    auto got = ParseDuration(c.text, 7, 24);
    ASSERT_TRUE(got) << got.error().text;
    EXPECT_EQ(c.weeks, got->Weeks);
    EXPECT_EQ(c.days, got->Days);
    EXPECT_EQ(c.hours, got->Hours);
    EXPECT_EQ(c.minutes, got->Minutes);
    EXPECT_EQ(c.seconds, got->Seconds);
    EXPECT_EQ(c.sign, got->Sign);
    EXPECT_EQ(c.want, got->GetDuration());
  }
}

// Covers a bare number without a unit, units out of order or repeated, upper case, "+", a doubled
// or trailing sign, whitespace or newline at either end, a decimal point, a unit without digits,
// an unknown unit, and a non-ASCII digit. All of them give the same single message.
TEST(ParseDuration, RejectsTextOutsideTheGrammar) {
  for (const char* text : {"5", "0", "2d1w", "1w1w", "1W", "+1h", "--1h", "1h-", " 1h", "1h ",
                           "1h\n", "\n1h", "1.5h", "1.5w3d", "h", "1x", "1h 30m", "１h"}) {
    SCOPED_TRACE(text);
    auto got = ParseDuration(text, 7, 24);
    ASSERT_FALSE(got);
    EXPECT_EQ("ambiguous duration", got.error().text);
  }
}

// Two different failures are checked here. A digit run past the largest double (about 1.8e308)
// fails inside the decimal conversion with its own message. A total past the range fails with
// "duration out of range".
TEST(ParseDuration, RejectsNumbersBeyondTheirRange) {
  std::string huge(400, '9');  // beyond the largest double
  auto got = ParseDuration(huge + "m", 7, 24);
  ASSERT_FALSE(got);
  EXPECT_EQ("parsing \"" + huge + "\": Numerical result out of range", got.error().text);

  // The total must fit a signed 64-bit nanosecond count (about 292 years).
  for (const char* text : {"20000w", "9223372037s", "-9223372037s", "1w99999999999999999999s"}) {
    SCOPED_TRACE(text);
    auto out_of_range = ParseDuration(text, 7, 24);
    ASSERT_FALSE(out_of_range);
    EXPECT_EQ("duration out of range", out_of_range.error().text);
    // The out-of-range error must also be recognised by IsOutOfRange, not just carry the text.
    EXPECT_TRUE(IsOutOfRange(out_of_range.error()));
  }
  // 9223372036 s is 9223372036000000000 ns, under INT64_MAX (9223372036854775807). One more
  // second, or 20000w = 12096000000 s, overflows. "1w" plus 20 nines fits a double but not the
  // total.
  auto largest = ParseDuration("9223372036s", 7, 24);
  ASSERT_TRUE(largest) << largest.error().text;
  EXPECT_EQ(seconds(9223372036), largest->GetDuration());
}

// "1w2d" is 9 days: 216 hours in 7/24 and 7 × 8 = 56 hours in 5/8. Hours and minutes do not depend
// on the calendar, so "-1h30m" gives -90 minutes in every row.
TEST(ParseDuration, WeeksAndDaysFollowTheCalendar) {
  struct Case {
    int64_t dpw, hpd;
    Duration week_and_two_days;
  } cases[] = {
      {7, 24, hours(216)},
      {5, 8, hours(56)},
      {0, 0, hours(216)},    // zero: the defaults
      {-5, -8, hours(216)},  // negative: the defaults
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.dpw << "/" << c.hpd);
    auto got = ParseDuration("1w2d", c.dpw, c.hpd);
    ASSERT_TRUE(got) << got.error().text;
    EXPECT_EQ(c.week_and_two_days, got->GetDuration());
    auto same = ParseDuration("-1h30m", c.dpw, c.hpd);
    ASSERT_TRUE(same);
    EXPECT_EQ(minutes(-90), same->GetDuration());
  }
  EnhancedDuration fallback = New(0, 0);
  EXPECT_EQ(7, fallback.DaysPerWeek);
  EXPECT_EQ(24, fallback.HoursPerDay);
}

// These durations have no sub-second part, so the exact form loses nothing and must parse back to
// the same count. For example, 5040 hours is 30 weeks in 7/24 and 126 weeks in 5/8.
TEST(ParseDuration, ExactFormParsesBackToTheSameDuration) {
  for (Duration d : {Duration{hours(52) + seconds(7)}, Duration{-minutes(1)},
                     Duration{hours(24 * 7 * 30) + seconds(59)}}) {
    for (auto [dpw, hpd] : {std::pair{7, 24}, std::pair{5, 8}}) {
      std::string text = Duration2EnhancedDuration(d, dpw, hpd).String();
      SCOPED_TRACE(text);
      auto back = ParseDuration(text, dpw, hpd);
      ASSERT_TRUE(back) << back.error().text;
      EXPECT_EQ(d, back->GetDuration());
    }
  }
}

// In 5/8, a week is 5 × 8 × 3600 = 144000 s and a day is 28800 s. 0.99 min is 59.4 s, which
// truncates to 59. 150000 s is 1 week with 6000 s left over. 187200 s (52 h) over a week gives
// 1.3.
TEST(EnhancedDuration, UnitConversionsTruncateTowardZero) {
  EnhancedDuration working = New(5, 8);
  EXPECT_EQ(144000, working.Weeks2Seconds(1));
  EXPECT_EQ(28800, working.Days2Seconds(1));
  EXPECT_EQ(72000, working.Weeks2Seconds(0.5));
  EXPECT_EQ(59, working.Minutes2Seconds(0.99));
  using Split = std::pair<int64_t, int64_t>;
  EXPECT_EQ(Split(1, 6000), working.Seconds2Weeks(150000));
  EXPECT_EQ(Split(2, 5), working.Seconds2Minutes(125));
  EXPECT_DOUBLE_EQ(1.3, DurationDecimal(187200, working.Weeks2Seconds(1)));
}

}  // namespace
}  // namespace vintu::parsers
