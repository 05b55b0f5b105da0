#include "parsers/standard_duration.h"

#include <gtest/gtest.h>

namespace vintu::parsers {
namespace {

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

}  // namespace
}  // namespace vintu::parsers
