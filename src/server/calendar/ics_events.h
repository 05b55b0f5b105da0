// Reading the events of one day from an iCalendar file (RFC 5545) with
// libical: recurrences expanded, cancelled and excluded instances left out.
#pragma once

#include <string_view>
#include <vector>

#include "server/calendar/calendar_event.h"
#include "types/error.h"

namespace vintu::server::calendar {

// The occurrences of the VEVENTs of `ics` that fall on `day` of the process's
// local time zone (TZ), in ascending order of start (an all-day event starts
// at the local midnight of its first day); ties keep the file's order.
// - A timed occurrence falls on the day when it overlaps it: it starts
//   before the day's end and ends after its start (a zero-length one: starts
//   within the day). Times with a TZID use that zone (a VTIMEZONE of the file
//   or a known Olson name); times without zone ("floating") use local time.
// - An all-day occurrence (DTSTART;VALUE=DATE) falls on the day when its
//   dates, DTSTART up to the exclusive DTEND (one day without DTEND), include
//   it.
// - RRULE and RDATE add occurrences and EXDATE removes them; an instance
//   overridden by a VEVENT with the same UID and a RECURRENCE-ID is replaced by
//   that VEVENT. STATUS:CANCELLED events are left out.
// Not an iCalendar object: kMalformed "not an iCalendar file". Safe to call
// from several threads (libical's shared zone cache is used by one at a time).
Result<std::vector<CalendarEvent>> EventsOnDay(std::string_view ics, const LocalDay& day);

// The number of VEVENTs in the VCALENDARs of `ics`, as EventsOnDay reads
// them. Not an iCalendar object: kMalformed "not an iCalendar file".
Result<size_t> CountEvents(std::string_view ics);

}  // namespace vintu::server::calendar
