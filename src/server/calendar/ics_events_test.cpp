/*
 * Checks EventsOnDay against a fixture day with one VEVENT per case. Results are rendered through
 * the same wire JSON the server sends, so the expectations read as the answer a client gets. Each
 * test pins the process zone with ScopedTimeZone, because day bounds and floating times depend on
 * it.
 */
#include "server/calendar/ics_events.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "server/calendar/wire_events.h"
#include "testutil/scoped_time_zone.h"
#include "wire/calendar_events.h"

namespace vintu::server::calendar {
namespace {

using testutil::ScopedTimeZone;

std::string Calendar(const std::string& body) {
  std::string text = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//vintu//test//EN\r\n" + body +
                     "END:VCALENDAR\r\n";
  // iCalendar lines end in CRLF; the bodies below are written with LF.
  std::string out;
  for (char c : text) {
    // Adds CR only before a bare LF, so "A\nB\r\n" becomes "A\r\nB\r\n" and an existing CRLF is
    // not doubled.
    if (c == '\n' && (out.empty() || out.back() != '\r')) out += '\r';
    out += c;
  }
  return out;
}

// The calendar wait's answer for `events`.
std::string EventsJson(const std::vector<CalendarEvent>& events) {
  // Goes through ToWireEvents and the wire renderer, just as the server's answer does.
  return wire::RenderEventsJson(ToWireEvents(events));
}

std::string Event(const std::string& lines) { return "BEGIN:VEVENT\n" + lines + "END:VEVENT\n"; }

// A zone defined in the file itself, -05:00 in winter and -04:00 from the second Sunday of March.
// The NY call at 08:00 on 6 May is therefore 12:00Z, which is 14:00 in Berlin.
const std::string kEastern = R"(BEGIN:VTIMEZONE
TZID:Custom/Eastern
BEGIN:STANDARD
DTSTART:19701101T020000
RRULE:FREQ=YEARLY;BYMONTH=11;BYDAY=1SU
TZOFFSETFROM:-0400
TZOFFSETTO:-0500
END:STANDARD
BEGIN:DAYLIGHT
DTSTART:19700308T020000
RRULE:FREQ=YEARLY;BYMONTH=3;BYDAY=2SU
TZOFFSETFROM:-0500
TZOFFSETTO:-0400
END:DAYLIGHT
END:VTIMEZONE
)";

// Monday 6 May 2024 as seen from Berlin (+02:00), with events of every kind.
const std::string kDay = Calendar(
    kEastern +
    Event("UID:a\nSUMMARY:Standup\nDTSTART;TZID=Europe/Berlin:20240101T091500\n"
          "DTEND;TZID=Europe/Berlin:20240101T093000\nRRULE:FREQ=WEEKLY;BYDAY=MO,WE\n") +
    Event("UID:b\nSUMMARY:Call with NY\nDTSTART;TZID=Custom/Eastern:20240506T080000\n"
          "DTEND;TZID=Custom/Eastern:20240506T090000\n") +
    Event("UID:c\nSUMMARY:Lunch\nDTSTART:20240506T120000\nDTEND:20240506T130000\n") +
    Event("UID:d\nSUMMARY:Review\nDTSTART:20240506T150000Z\nDTEND:20240506T153000Z\n") +
    Event("UID:e\nSUMMARY:Holiday\nDTSTART;VALUE=DATE:20240506\nDTEND;VALUE=DATE:20240507\n") +
    Event("UID:f\nSUMMARY:Conference\nDTSTART;VALUE=DATE:20240505\nDTEND;VALUE=DATE:20240508\n") +
    Event("UID:g\nSUMMARY:Birthday\nDTSTART;VALUE=DATE:19900506\nRRULE:FREQ=YEARLY\n") +
    Event("UID:h\nSUMMARY:Night shift\nDTSTART:20240505T230000\nDTEND:20240506T010000\n") +
    Event("UID:i\nSUMMARY:Tomorrow\nDTSTART:20240507T090000\nDTEND:20240507T100000\n") +
    Event("UID:j\nSUMMARY:Cancelled\nSTATUS:CANCELLED\nDTSTART:20240506T100000\n"
          "DTEND:20240506T110000\n") +
    Event("UID:k\nSUMMARY:Daily sync\nDTSTART:20240501T100000Z\nDTEND:20240501T101500Z\n"
          "RRULE:FREQ=DAILY;COUNT=10\nEXDATE:20240506T100000Z\n") +
    Event("UID:l\nSUMMARY:Weekly 1:1\nDTSTART:20240415T130000Z\nDTEND:20240415T133000Z\n"
          "RRULE:FREQ=WEEKLY\n") +
    Event("UID:l\nRECURRENCE-ID:20240506T130000Z\nSUMMARY:Weekly 1:1 (moved)\n"
          "DTSTART:20240506T160000Z\nDTEND:20240506T163000Z\n") +
    Event("UID:m\nSUMMARY:Ended series\nDTSTART:20240101T080000Z\nDTEND:20240101T090000Z\n"
          "RRULE:FREQ=DAILY;UNTIL=20240301T000000Z\n") +
    Event("UID:n\nSUMMARY:Milestone\nDTSTART:20240506T060000Z\n") +
    Event("UID:o\nSUMMARY:Early bird\nDTSTART:20240506T053000\nDURATION:PT30M\n"));

TEST(EventsOnDay, ListsTheDaysOccurrencesInOrderOfStart) {
  ScopedTimeZone berlin("Europe/Berlin");
  // 6 May 2024 is a Monday, so Standup's weekly Monday and Wednesday rule from 1 January yields an
  // instance, and so does Birthday's yearly rule from 1990.
  auto events = EventsOnDay(kDay, LocalDay{2024, 5, 6});
  ASSERT_TRUE(events) << events.error().text;
  auto timed = [](const char* summary, const char* start, const char* end) {
    return std::string(R"({"kind":"calendar#event","summary":")") + summary +
           R"(","start":{"dateTime":")" + start + R"("},"end":{"dateTime":")" + end + R"("}})";
  };
  auto all_day = [](const char* summary, const char* start, const char* end) {
    return std::string(R"({"kind":"calendar#event","summary":")") + summary + R"(","start":{"date":")" +
           start + R"("},"end":{"date":")" + end + R"("}})";
  };
  // Left out are Tomorrow (next day), Cancelled, Daily sync (its EXDATE removes 6 May), Ended
  // series (UNTIL in March) and the 13:00Z Weekly 1:1, which its moved override replaces.
  // Conference sorts first from its 5 May midnight and Night shift next from 23:00 the day before.
  // Holiday precedes Birthday at the same midnight by file order.
  std::string want = "[" +
      all_day("Conference", "2024-05-05", "2024-05-08") + "," +
      timed("Night shift", "2024-05-05T23:00:00+02:00", "2024-05-06T01:00:00+02:00") + "," +
      all_day("Holiday", "2024-05-06", "2024-05-07") + "," +
      all_day("Birthday", "2024-05-06", "2024-05-07") + "," +
      timed("Early bird", "2024-05-06T05:30:00+02:00", "2024-05-06T06:00:00+02:00") + "," +
      timed("Milestone", "2024-05-06T08:00:00+02:00", "2024-05-06T08:00:00+02:00") + "," +
      timed("Standup", "2024-05-06T09:15:00+02:00", "2024-05-06T09:30:00+02:00") + "," +
      timed("Lunch", "2024-05-06T12:00:00+02:00", "2024-05-06T13:00:00+02:00") + "," +
      timed("Call with NY", "2024-05-06T14:00:00+02:00", "2024-05-06T15:00:00+02:00") + "," +
      timed("Review", "2024-05-06T17:00:00+02:00", "2024-05-06T17:30:00+02:00") + "," +
      timed("Weekly 1:1 (moved)", "2024-05-06T18:00:00+02:00", "2024-05-06T18:30:00+02:00") + "]";
  // Comparing the whole array checks the order and every field.
  EXPECT_EQ(want, EventsJson(*events));
}

TEST(EventsOnDay, TodayIsTheServersLocalDay) {
  // In Los Angeles (-07:00) the instants of the file fall at other local
  // times: the Berlin evening review is Monday morning, the milestone (06:00Z)
  // Sunday evening. Floating times stay local wherever the server runs.
  ScopedTimeZone los_angeles("America/Los_Angeles");
  // Standup at 09:15 in Berlin is 07:15Z, which is 00:15 at -07:00. Lunch is floating, so it stays
  // at 12:00.
  auto events = EventsOnDay(kDay, LocalDay{2024, 5, 6});
  ASSERT_TRUE(events) << events.error().text;
  std::string json = EventsJson(*events);
  EXPECT_NE(std::string::npos,
            json.find(R"("summary":"Review","start":{"dateTime":"2024-05-06T08:00:00-07:00"})"));
  EXPECT_NE(std::string::npos,
            json.find(R"("summary":"Lunch","start":{"dateTime":"2024-05-06T12:00:00-07:00"})"));
  EXPECT_NE(std::string::npos,
            json.find(R"("summary":"Standup","start":{"dateTime":"2024-05-06T00:15:00-07:00"})"));
  // Milestone at 06:00Z is 23:00 on Sunday in Los Angeles, outside the day.
  EXPECT_EQ(std::string::npos, json.find(R"("summary":"Milestone")"));
  EXPECT_EQ(std::string::npos, json.find(R"("summary":"Tomorrow")"));
}

TEST(EventsOnDay, AnEmptyCalendarOrAnotherDayHasNoEvents) {
  ScopedTimeZone utc("UTC");
  // A calendar with no VEVENT is still valid and gives an empty array.
  auto none = EventsOnDay(Calendar(""), LocalDay{2024, 5, 6});
  ASSERT_TRUE(none) << none.error().text;
  EXPECT_EQ("[]", EventsJson(*none));
  // This Tuesday in 2023 comes before every series' start and misses the birthday, so nothing
  // falls on it.
  auto other_day = EventsOnDay(kDay, LocalDay{2023, 2, 7});
  ASSERT_TRUE(other_day);
  EXPECT_EQ(0u, other_day->size());
}

TEST(EventsOnDay, RejectsTextThatIsNotICalendar) {
  // Empty text, plain text and a VCARD all give the same kMalformed error, whichever of the two
  // rejection paths they take.
  for (const char* text : {"", "hello world", "BEGIN:VCARD\r\nEND:VCARD\r\n"}) {
    SCOPED_TRACE(text);
    auto got = EventsOnDay(text, LocalDay{2024, 5, 6});
    ASSERT_FALSE(got);
    EXPECT_EQ(ErrorCode::kMalformed, got.error().code);
    EXPECT_EQ("not an iCalendar file", got.error().text);
  }
}

}  // namespace
}  // namespace vintu::server::calendar
