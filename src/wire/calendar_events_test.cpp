/*
 * Tests DecodeGoogleCalEvents on hand-written JSON and RenderEventsJson on records. It covers keys
 * in any case, ignored and null fields, failures that reject the whole input, deep nesting inside
 * ignored values, byte-exact output, and a round trip over kEvents in which every field must come
 * back, offsets included. The truncation test copies each prefix into a heap buffer of exact size,
 * so the address sanitizer sees any read past the end of the view.
 */
#include "wire/calendar_events.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

namespace vintu::wire {
namespace {

TEST(DecodeGoogleCalEvents, ReadsEventsWithKeysInAnyCase) {
  // The first object carries unknown keys with nested values, the second mixes letter cases, the
  // third uses nulls and the fourth is empty; all four must decode.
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
  EXPECT_EQ(3600, call.Start.DateTime.OffsetSeconds);
  EXPECT_EQ("11:00AM", FormatClock12(call.Start.DateTime));
  // Worked: "11:30:00.25+01:00" gives Nanos 250000000 (25 scaled by ten seven times) and stores
  // 10:30 UTC; FormatClock12 adds the 3600-second offset back and prints 11:30AM.
  EXPECT_EQ(250'000'000, call.End.DateTime.Nanos);
  EXPECT_EQ("11:30AM", FormatClock12(call.End.DateTime));

  const GoogleCalEvent& holiday = (*got)[1];
  EXPECT_EQ("k", holiday.Kind);
  EXPECT_EQ("Holiday", holiday.Summary);
  EXPECT_EQ("2024-03-05", holiday.Start.Date);
  EXPECT_EQ("2024-03-06", holiday.End.Date);
  EXPECT_TRUE(holiday.Start.DateTime.IsUnset());
  EXPECT_TRUE(holiday.End.DateTime.IsUnset());

  // Elements 2 and 3, the one made of nulls and the empty object, must both decode to the same
  // blank record.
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
  // A null element gives a default record rather than being dropped, so the list keeps one entry
  // per array element.
  auto one_null = DecodeGoogleCalEvents("[null]");
  ASSERT_TRUE(one_null);
  ASSERT_EQ(1u, one_null->size());
  EXPECT_TRUE((*one_null)[0].Start.DateTime.IsUnset());
}

TEST(DecodeGoogleCalEvents, FailsWholeOnBadInput) {
  for (const std::string& text : {
           // Each case fails for its own reason: empty text, an unclosed or doubled array, a
           // trailing comma, a top level that is not an array, a non-object element, a non-string
           // summary or date, a string "start", a numeric or offset-less or empty dateTime, or
           // invalid UTF-8. The case whose first event is good shows that one bad element fails
           // the whole list.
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
  // The 100000 nested brackets sit under an unknown key that decodeEvent never inspects; the test
  // requires the parse to succeed anyway.
  std::string deep = "[{\"x\": " + std::string(100000, '[') + std::string(100000, ']') + "}]";
  auto got = DecodeGoogleCalEvents(deep);
  ASSERT_TRUE(got) << got.error().text;
  EXPECT_EQ(1u, got->size());
}

// Dereferences the parse result, so `rfc3339` must be valid RFC 3339 text.
EventTime Timed(const char* rfc3339, std::string time_zone = "") {
  return EventTime{"", *ParseRFC3339(rfc3339), std::move(time_zone)};
}

EventTime OnDate(std::string date) { return EventTime{std::move(date), OffsetTime{}, ""}; }

// Every field, the offset included (OffsetTime's == compares instants only).
void ExpectSameTime(const EventTime& want, const EventTime& got) {
  EXPECT_EQ(want.Date, got.Date);
  EXPECT_EQ(want.TimeZone, got.TimeZone);
  EXPECT_EQ(want.DateTime.Seconds, got.DateTime.Seconds);
  EXPECT_EQ(want.DateTime.Nanos, got.DateTime.Nanos);
  EXPECT_EQ(want.DateTime.OffsetSeconds, got.DateTime.OffsetSeconds);
}

// Events of every shape the writer can be given: timed at offsets east,
// west and of UTC, with fractions of a second, all-day, with both kinds of
// time, empty, and summaries in several scripts and with characters JSON
// escapes.
const std::vector<GoogleCalEvent> kEvents = {
    {"calendar#event", "Caf\xc3\xa9 \xe2\x98\x95 \xf0\x9f\x93\x85 \"quoted\" \\ /\n\t\x01",
     Timed("2024-03-05T11:00:00+01:00", "Europe/Paris"), Timed("2024-03-05T11:30:00.25-07:00")},
    {"calendar#event", "\xe5\x85\xac\xe4\xbc\x91\xe6\x97\xa5", OnDate("2024-03-05"),
     OnDate("2024-03-06")},
    {"calendar#event", "Standup", Timed("2024-03-05T09:15:00.000000001Z"),
     Timed("2024-03-05T09:30:00+05:45")},
    {"k", "Both", EventTime{"2024-03-05", *ParseRFC3339("2024-03-05T00:00:00+14:00"), "Pacific/Kiritimati"},
     Timed("9999-12-31T23:59:59.999999999-12:00")},
    {"", "", EventTime{}, EventTime{}},
    {"calendar#event", "Far back", Timed("0000-01-01T00:00:00+01:00"), Timed("0001-01-01T00:00:01Z")},
};

// kEvents includes extremes: "9999-12-31T23:59:59.999999999-12:00" is stored as an instant in year
// 10000 UTC, and FormatRFC3339 adds the offset back so the text returns to year 9999.
TEST(RenderEventsJson, DecodingGivesBackTheEventsWritten) {
  // count runs from 0 to size inclusive, so the empty list and every prefix of kEvents are
  // round-tripped.
  for (size_t count = 0; count <= kEvents.size(); ++count) {
    SCOPED_TRACE(count);
    std::vector<GoogleCalEvent> events(kEvents.begin(), kEvents.begin() + count);
    std::string json = RenderEventsJson(events);
    auto got = DecodeGoogleCalEvents(json);
    ASSERT_TRUE(got) << got.error().text << "\n" << json;
    ASSERT_EQ(events.size(), got->size());
    for (size_t i = 0; i < events.size(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(events[i].Kind, (*got)[i].Kind);
      EXPECT_EQ(events[i].Summary, (*got)[i].Summary);
      ExpectSameTime(events[i].Start, (*got)[i].Start);
      ExpectSameTime(events[i].End, (*got)[i].End);
    }
  }
}

TEST(RenderEventsJson, WritesOnlyTheTimesFieldsThatAreSet) {
  EXPECT_EQ("[]", RenderEventsJson({}));
  // A default record still writes all four keys, with empty strings for the texts and empty
  // objects for the times.
  EXPECT_EQ(R"([{"kind":"","summary":"","start":{},"end":{}}])", RenderEventsJson({GoogleCalEvent{}}));
  // Worked: the parsed "...Z" time stores OffsetSeconds 0, which FormatRFC3339 writes back as
  // "+00:00", not "Z"; the start has only a date, so only "date" is written for it.
  EXPECT_EQ(R"([{"kind":"calendar#event","summary":"Holiday","start":{"date":"2024-03-05"},)"
            R"("end":{"date":"2024-03-06","dateTime":"2024-03-06T00:00:00+00:00","timeZone":"UTC"}}])",
            RenderEventsJson({{"calendar#event", "Holiday", OnDate("2024-03-05"),
                               EventTime{"2024-03-06", *ParseRFC3339("2024-03-06T00:00:00Z"), "UTC"}}}));
}

TEST(DecodeGoogleCalEvents, RefusesEveryTruncationOfAWrittenArray) {
  // Each prefix sits in a buffer of its own exact size, so that the address
  // sanitizer catches a read beyond it.
  const std::string json = RenderEventsJson(kEvents);
  // n stops below json.size(), so every strict prefix must fail, the empty one included; none is a
  // whole JSON value because the closing "]" is missing.
  for (size_t n = 0; n < json.size(); ++n) {
    SCOPED_TRACE(n);
    auto prefix = std::make_unique<char[]>(n);
    json.copy(prefix.get(), n);
    auto got = DecodeGoogleCalEvents(std::string_view(prefix.get(), n));
    ASSERT_FALSE(got);
    EXPECT_FALSE(got.error().text.empty());
  }
}

}  // namespace
}  // namespace vintu::wire
