/*
 * Checks both duration printers against fixed texts, including unit changes and the most negative
 * count.
 */
#include "parsers/standard_duration.h"

#include <gtest/gtest.h>

namespace vintu::parsers {
namespace {

// INT64_MIN is 9223372036.854775808 s, which is 2562047 hours, 47 minutes and 16.854775808 s.
TEST(StandardDurationString, PrintsHoursMinutesSecondsOrSubsecondUnits) {
  using std::chrono::nanoseconds;
  struct Case {
    int64_t ns;
    const char* text;
  };
  const Case cases[] = {
      {0, "0s"},
      {90LL * 60 * 1'000'000'000, "1h30m0s"},
      {2'500'000'000, "2.5s"},
      {60'000'000'000, "1m0s"},
      {3'600'000'000'000, "1h0m0s"},
      {1'500'000, "1.5ms"},
      {1'500, "1.5µs"},
      {999, "999ns"},
      {-1'000'000'000, "-1s"},
      {61'000'000'001, "1m1.000000001s"},
      {INT64_MIN, "-2562047h47m16.854775808s"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(c.text, StandardDurationString(nanoseconds(c.ns)));
  }
}

// Negative input and anything under a minute both read "0m". The minutes and hours after the first
// unit are zero-padded to two digits.
TEST(ElapsedString, WholeMinutesHoursAndDays) {
  using namespace std::chrono_literals;
  const std::pair<Duration, const char*> cases[] = {
      {-5min, "0m"},        {59s, "0m"},
      {12min + 59s, "12m"}, {1h, "1h00m"},
      {1h + 5min, "1h05m"}, {23h + 59min, "23h59m"},
      {24h, "1d00h"},       {51h + 59min, "2d03h"},
  };
  for (const auto& [d, text] : cases) {
    SCOPED_TRACE(text);
    EXPECT_EQ(text, ElapsedString(d));
  }
}

}  // namespace
}  // namespace vintu::parsers
