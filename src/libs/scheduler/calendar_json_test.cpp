/*
 * Exercises DecodeGoogleCalEvents on mixed-case keys, ignored keys, nulls, malformed text and
 * wrong field types, and on deeply nested JSON inside a key the decoder never reads.
 */
#include "libs/scheduler/calendar_json.h"

#include <string>

#include <gtest/gtest.h>

namespace vintu::libs::scheduler {
namespace {

TEST(DecodeGoogleCalEvents, ReadsEventsWithKeysInAnyCase) {
  auto got = DecodeGoogleCalEvents(R"([
    {"kind": "calendar#event", "summary": "Team call", "id": "x1", "attendees": [{"a": 1}],
     "start": {"dateTime": "2024-03-05T11:00:00+01:00", "timeZone": "Europe/Paris"},
     "end": {"dateTime": "2024-03-05T11:30:00.25+01:00", "extra": null}},
    {"KIND": "k", "Summary": "Holiday", "START": {"Date": "2024-03-05"}, "End": {"DATE": "2024-03-06"}},
    {"summary": null, "start": {"datetime": null}, "end": null},
    {}
  ])");
  ASSERT_TRUE(got) << got.error().text;
  ASSERT_EQ(4u, got->size());

  const GoogleCalEvent& call = (*got)[0];
  EXPECT_EQ("calendar#event", call.Kind);
  EXPECT_EQ("Team call", call.Summary);
  EXPECT_EQ("Europe/Paris", call.Start.TimeZone);
  // "+01:00" is one hour east of UTC, so the offset is 3600 seconds.
  EXPECT_EQ(3600, call.Start.DateTime.OffsetSeconds);
  EXPECT_EQ("11:00AM", FormatClock12(call.Start.DateTime));
  // The fraction ".25" of a second is 250,000,000 nanoseconds.
  EXPECT_EQ(250'000'000, call.End.DateTime.Nanos);
  EXPECT_EQ("11:30AM", FormatClock12(call.End.DateTime));

  const GoogleCalEvent& holiday = (*got)[1];
  EXPECT_EQ("k", holiday.Kind);
  EXPECT_EQ("Holiday", holiday.Summary);
  EXPECT_EQ("2024-03-05", holiday.Start.Date);
  EXPECT_EQ("2024-03-06", holiday.End.Date);
  // The holiday carries only dates, so neither DateTime is set.
  EXPECT_TRUE(holiday.Start.DateTime.IsUnset());
  EXPECT_TRUE(holiday.End.DateTime.IsUnset());

  // Element 2 has a null summary, dateTime and end, and element 3 is empty; both decode to empty
  // records, not errors.
  for (size_t i : {2u, 3u}) {
    SCOPED_TRACE(i);
    EXPECT_EQ("", (*got)[i].Summary);
    EXPECT_TRUE((*got)[i].Start.DateTime.IsUnset());
    EXPECT_TRUE((*got)[i].End.DateTime.IsUnset());
  }
}

TEST(DecodeGoogleCalEvents, NullAndEmptyArraysGiveNoEvents) {
  for (const char* text : {"null", "[]", " [ ] \n"}) {
    SCOPED_TRACE(text);
    auto got = DecodeGoogleCalEvents(text);
    ASSERT_TRUE(got) << got.error().text;
    EXPECT_TRUE(got->empty());
  }
  // A null element still gives a record, so the list has one entry, not none.
  auto one_null = DecodeGoogleCalEvents("[null]");
  ASSERT_TRUE(one_null);
  ASSERT_EQ(1u, one_null->size());
  EXPECT_TRUE((*one_null)[0].Start.DateTime.IsUnset());
}

TEST(DecodeGoogleCalEvents, FailsWholeOnBadInput) {
  for (const std::string& text : {
           // Covers empty and truncated text, data after the array, a trailing comma, non-array
           // top levels, wrong types for summary, start, dateTime and date, and an invalid UTF-8
           // byte inside a string. It also covers dateTime values without a T separator, without
           // an offset, or empty; one list fails as a whole even though its first event is valid.
           std::string(""),
           std::string("["),
           std::string("[] []"),
           std::string("[{\"summary\": \"a\",}]"),
           std::string("{}"),
           std::string("\"events\""),
           std::string("[1]"),
           std::string("[{\"summary\": 5}]"),
           std::string("[{\"summary\": [\"a\"]}]"),
           std::string("[{\"start\": \"2024-03-05T11:00:00Z\"}]"),
           std::string("[{\"start\": {\"dateTime\": 1709636400}}]"),
           std::string("[{\"start\": {\"date\": 5}}]"),
           std::string("[{\"summary\": \"bad \xff byte\"}]"),
           std::string("[{\"summary\": \"ok\", \"start\": {\"dateTime\": "
                       "\"2024-03-05T11:00:00Z\"}},"
                       " {\"end\": {\"dateTime\": \"2024-03-05 11:30\"}}]"),
           std::string("[{\"end\": {\"dateTime\": \"2024-03-05T11:30:00\"}}]"),
           std::string("[{\"end\": {\"dateTime\": \"\"}}]"),
       }) {
    SCOPED_TRACE(text);
    auto got = DecodeGoogleCalEvents(text);
    ASSERT_FALSE(got);
    EXPECT_FALSE(got.error().text.empty());
  }
}

TEST(DecodeGoogleCalEvents, DeepNestingInIgnoredValuesIsDecoded) {
  // 100000 nested arrays under the unread key "x" must still decode to one event.
  std::string deep = "[{\"x\": " + std::string(100000, '[') + std::string(100000, ']') + "}]";
  auto got = DecodeGoogleCalEvents(deep);
  ASSERT_TRUE(got) << got.error().text;
  EXPECT_EQ(1u, got->size());
}

}  // namespace
}  // namespace vintu::libs::scheduler
