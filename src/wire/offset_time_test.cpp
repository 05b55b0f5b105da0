#include "wire/offset_time.h"

#include <chrono>

#include <gtest/gtest.h>

#include "testutil/scoped_time_zone.h"

namespace vintu::wire {
namespace {

using namespace std::chrono;
using namespace std::chrono_literals;

constexpr sys_days kMarch5 = 2024y / March / 5;

TEST(ParseRFC3339, KeepsTheInstantAndTheOffset) {
  struct Case {
    const char* text;
    Time seconds;
    int32_t nanos;
    int32_t offset;
  };
  const Case cases[] = {
      {"2024-03-05T11:00:00Z", kMarch5 + 11h, 0, 0},
      {"2024-03-05T11:00:00+01:00", kMarch5 + 10h, 0, 3600},
      {"2024-03-05T01:15:00-05:30", kMarch5 + 6h + 45min, 0, -19800},
      {"2024-03-05T00:30:00+01:00", kMarch5 - 30min, 0, 3600},
      {"2024-03-05t11:00:00.5z", kMarch5 + 11h, 500'000'000, 0},
      {"2024-03-05T11:00:00.123456789+00:00", kMarch5 + 11h, 123'456'789, 0},
      {"2024-03-05T11:00:00.123456789987-00:00", kMarch5 + 11h, 123'456'789, 0},
      {"2024-02-29T23:59:59Z", sys_days{2024y / February / 29} + 23h + 59min + 59s, 0, 0},
      {"9999-12-31T23:59:59+23:59", sys_days{9999y / December / 31} + 59s, 0, 86340},
      {"0000-01-01T00:00:00Z", sys_days{0y / January / 1}, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    auto got = ParseRFC3339(c.text);
    ASSERT_TRUE(got) << got.error().text;
    EXPECT_EQ(c.seconds, got->Seconds);
    EXPECT_EQ(c.nanos, got->Nanos);
    EXPECT_EQ(c.offset, got->OffsetSeconds);
  }
}

TEST(ParseRFC3339, TheZeroInstantIsUnsetAtAnyOffset) {
  EXPECT_TRUE(OffsetTime{}.IsUnset());
  for (const char* text : {"0001-01-01T00:00:00Z", "0001-01-01T01:00:00+01:00"}) {
    SCOPED_TRACE(text);
    auto got = ParseRFC3339(text);
    ASSERT_TRUE(got) << got.error().text;
    EXPECT_TRUE(got->IsUnset());
  }
  EXPECT_FALSE(ParseRFC3339("0001-01-01T00:00:00.000000001Z")->IsUnset());
}

TEST(ParseRFC3339, RejectsTextOutsideTheGrammar) {
  for (const char* text : {"",
                           "2024-03-05",
                           "2024-03-05T11:00:00",
                           "2024-03-05 11:00:00Z",
                           "2024-03-05T11:00Z",
                           "2024-3-05T11:00:00Z",
                           "24-03-05T11:00:00Z",
                           " 2024-03-05T11:00:00Z",
                           "2024-03-05T11:00:00Z ",
                           "2024-03-05T11:00:00ZZ",
                           "2024-03-05T11:00:00.Z",
                           "2024-03-05T11:00:00,5Z",
                           "2024-03-05T11:00:00+0100",
                           "2024-03-05T11:00:00+01",
                           "2024-03-05T11:00:00+1:00",
                           "2024-03-05T11:00:00+01:00:00",
                           "2024-03-05T11:00:00UTC",
                           "2024-03-05T11:00:00+01:00\n",
                           "+2024-03-05T11:00:00Z",
                           "２０２４-03-05T11:00:00Z"}) {
    SCOPED_TRACE(text);
    auto got = ParseRFC3339(text);
    ASSERT_FALSE(got);
    EXPECT_TRUE(got.error().text.starts_with("parsing time ")) << got.error().text;
  }
}

TEST(ParseRFC3339, RejectsFieldsOutOfRange) {
  for (const char* text : {"2023-02-29T11:00:00Z", "2024-04-31T11:00:00Z", "2024-00-05T11:00:00Z",
                           "2024-13-05T11:00:00Z", "2024-03-00T11:00:00Z", "2024-03-05T24:00:00Z",
                           "2024-03-05T11:60:00Z", "2024-03-05T11:00:60Z",
                           "2024-03-05T11:00:00+24:00", "2024-03-05T11:00:00-01:60"}) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(ParseRFC3339(text));
  }
}

TEST(FormatClock12, PrintsTheTimeOfDayAtItsOwnOffset) {
  struct Case {
    const char* text;
    const char* want;
  };
  const Case cases[] = {
      {"2024-03-05T09:05:00Z", "9:05AM"},       {"2024-03-05T12:30:00Z", "12:30PM"},
      {"2024-03-05T00:00:00Z", "12:00AM"},      {"2024-03-05T23:59:59.999Z", "11:59PM"},
      {"2024-03-05T11:00:00+01:00", "11:00AM"}, {"2024-03-05T13:07:00-09:30", "1:07PM"},
      {"0001-01-01T00:00:00Z", "12:00AM"},      {"9999-12-31T23:59:00-23:59", "11:59PM"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    auto t = ParseRFC3339(c.text);
    ASSERT_TRUE(t) << t.error().text;
    EXPECT_EQ(c.want, FormatClock12(*t));
  }
}

TEST(FormatRFC3339, WritesTheFieldsAtTheTimesOwnOffset) {
  struct Case {
    OffsetTime time;
    const char* want;
  };
  const Time midnight{kMarch5};
  const Case cases[] = {
      {AtOffset(midnight + 11h, 1h), "2024-03-05T12:00:00+01:00"},
      {AtOffset(midnight, 0s), "2024-03-05T00:00:00+00:00"},
      {AtOffset(midnight + 8h, -150min), "2024-03-05T05:30:00-02:30"},
      {AtOffset(midnight, 14h), "2024-03-05T14:00:00+14:00"},
      {OffsetTime{midnight, 5, 0}, "2024-03-05T00:00:00.000000005+00:00"},
      {OffsetTime{midnight + 59s, 999'999'999, 20700}, "2024-03-05T05:45:59.999999999+05:45"},
      {AtOffset(Time{sys_days{0y / January / 1}}, 0s), "0000-01-01T00:00:00+00:00"},
      {AtOffset(Time{sys_days{9999y / December / 31}} + 23h + 59min + 59s, 0s),
       "9999-12-31T23:59:59+00:00"},
      // An offset of whole seconds (local mean time) is written in whole
      // minutes, towards zero; the fields are shown at the full offset.
      {AtOffset(midnight, 3208s), "2024-03-05T00:53:28+00:53"},
      {AtOffset(midnight, -3208s), "2024-03-04T23:06:32-00:53"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.want);
    EXPECT_EQ(c.want, FormatRFC3339(c.time));
    if (c.time.OffsetSeconds % 60 != 0) continue;
    auto back = ParseRFC3339(c.want);
    ASSERT_TRUE(back) << back.error().text;
    EXPECT_EQ(c.time, *back);
    EXPECT_EQ(c.time.OffsetSeconds, back->OffsetSeconds);
  }
}

TEST(OffsetTime, ComparesInstantsWhateverTheOffsets) {
  OffsetTime utc = *ParseRFC3339("2024-03-05T10:00:00Z");
  OffsetTime paris = *ParseRFC3339("2024-03-05T11:00:00+01:00");
  OffsetTime later = *ParseRFC3339("2024-03-05T10:00:00.000000001Z");
  EXPECT_EQ(utc, paris);
  EXPECT_LT(paris, later);
  EXPECT_EQ(Duration{1}, Sub(later, paris));
}

TEST(OffsetTime, AddAndSubCarryNanosecondsAndKeepTheOffset) {
  OffsetTime t = *ParseRFC3339("2024-03-05T11:00:00.9+01:00");
  OffsetTime later = Add(t, 200ms);
  EXPECT_EQ(kMarch5 + 10h + 1s, later.Seconds);
  EXPECT_EQ(100'000'000, later.Nanos);
  EXPECT_EQ(3600, later.OffsetSeconds);
  OffsetTime earlier = Add(t, -1000ms - 1ns);
  EXPECT_EQ(kMarch5 + 10h - 1s, earlier.Seconds);
  EXPECT_EQ(899'999'999, earlier.Nanos);
  EXPECT_EQ(Duration{1'000'000'001}, Sub(t, earlier));
  EXPECT_EQ(-1'000'000'001ns, Sub(earlier, t));
}

TEST(OffsetTime, SubSaturatesBeyondTheRangeOfDurations) {
  OffsetTime first = *ParseRFC3339("0001-01-01T00:00:00Z");
  OffsetTime last = *ParseRFC3339("9999-12-31T23:59:59Z");
  EXPECT_EQ(Duration::max(), Sub(last, first));
  EXPECT_EQ(Duration::min(), Sub(first, last));
}

TEST(InLocalZone, TakesTheLocalOffsetOfThatInstant) {
  testutil::ScopedTimeZone zone("VTZ-05:30");
  OffsetTime t = InLocalZone(kMarch5 + 3h);
  EXPECT_EQ(kMarch5 + 3h, t.Seconds);
  EXPECT_EQ(19800, t.OffsetSeconds);
  EXPECT_EQ("8:30AM", FormatClock12(t));
}

}  // namespace
}  // namespace vintu::wire
