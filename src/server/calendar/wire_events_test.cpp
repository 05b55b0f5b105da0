/*
 * Checks ToWireEvents through the wire renderer and decoder. One test covers escaping and the
 * offset in one zone; the other round-trips a timed and an all-day event across zones whose
 * offsets differ between the two instants.
 */
#include "server/calendar/wire_events.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "testutil/scoped_time_zone.h"
#include "types/time.h"
#include "wire/calendar_events.h"

namespace vintu::server::calendar {
namespace {

using testutil::ScopedTimeZone;

constexpr std::time_t kMay6At8Utc = 1714982400;    // 2024-05-06T08:00:00Z
constexpr std::time_t kMarch30At8Utc = 1711785600;  // 2024-03-30T08:00:00Z

TEST(ToWireEvents, EscapesSummariesAndWritesTheOffset) {
  ScopedTimeZone kolkata("Asia/Kolkata");
  CalendarEvent e;
  // A quote and a newline must be escaped, and the lone trailing byte is invalid UTF-8, which the
  // renderer replaces.
  e.Summary = "Say \"hi\"\n\xff";
  e.Start = kMay6At8Utc;
  e.End = kMay6At8Utc + 60;
  // Asia/Kolkata is +05:30, so 08:00Z is written as 13:30.
  EXPECT_EQ(R"([{"kind":"calendar#event","summary":"Say \"hi\"\n)" "\xef\xbf\xbd"
            R"(","start":{"dateTime":"2024-05-06T13:30:00+05:30"},"end":{"dateTime":"2024-05-06T13:31:00+05:30"}}])",
            wire::RenderEventsJson(ToWireEvents({e})));
}

// What the autoscheduler reads back is each occurrence's instants, each at
// the offset the server's zone has then (here across a change of offset),
// or its dates.
TEST(ToWireEvents, TheReaderGetsBackTheInstantsAndDates) {
  CalendarEvent timed;
  timed.Summary = "Zeitumstellung \xe2\x8f\xb0";
  timed.Start = kMarch30At8Utc;
  timed.End = kMay6At8Utc;
  CalendarEvent all_day;
  all_day.Summary = "Feiertag";
  all_day.AllDay = true;
  all_day.StartDate = LocalDay{2024, 5, 6};
  all_day.EndDate = LocalDay{2024, 5, 7};

  struct Case {
    const char* tz;
    int32_t start_offset;
    int32_t end_offset;
  };
  // Each case gives the expected offsets on 30 March and 6 May. Berlin moves from +01:00 to +02:00
  // and Lord Howe from +11:00 to +10:30 between those dates, while St Johns keeps -02:30.
  for (const Case& c : {Case{"UTC", 0, 0}, Case{"America/St_Johns", -9000, -9000},
                        Case{"Europe/Berlin", 3600, 7200}, Case{"Australia/Lord_Howe", 39600, 37800},
                        Case{"VTZ-01", 3600, 3600}}) {
    SCOPED_TRACE(c.tz);
    ScopedTimeZone zone(c.tz);
    auto got = wire::DecodeGoogleCalEvents(wire::RenderEventsJson(ToWireEvents({timed, all_day})));
    ASSERT_TRUE(got) << got.error().text;
    ASSERT_EQ(2u, got->size());
    const wire::GoogleCalEvent& t = (*got)[0];
    EXPECT_EQ("calendar#event", t.Kind);
    EXPECT_EQ(timed.Summary, t.Summary);
    // The instants come back equal whatever offset was written, and that is what the reader relies
    // on.
    EXPECT_EQ(FromUnixSeconds(timed.Start), t.Start.DateTime.Seconds);
    EXPECT_EQ(FromUnixSeconds(timed.End), t.End.DateTime.Seconds);
    EXPECT_EQ(c.start_offset, t.Start.DateTime.OffsetSeconds);
    EXPECT_EQ(c.end_offset, t.End.DateTime.OffsetSeconds);
    EXPECT_EQ("", t.Start.Date);

    const wire::GoogleCalEvent& d = (*got)[1];
    EXPECT_EQ("Feiertag", d.Summary);
    EXPECT_EQ("2024-05-06", d.Start.Date);
    EXPECT_EQ("2024-05-07", d.End.Date);
    // An all-day event carries no DateTime at all.
    EXPECT_TRUE(d.Start.DateTime.IsUnset());
    EXPECT_TRUE(d.End.DateTime.IsUnset());
  }
}

}  // namespace
}  // namespace vintu::server::calendar
