// The calendar wait's occurrences as the calendar events JSON carries them
// (wire/calendar_events.h): a timed event by its instants at the local
// zone's offset, an all-day event by its dates.
#pragma once

#include <vector>

#include "server/calendar/calendar_event.h"
#include "wire/calendar_events.h"

namespace vintu::server::calendar {

// `events` in their order, each of kind "calendar#event" with its summary.
// A timed event's start and end are shown at the offset the process's local
// zone (TZ) has at each instant; an all-day event's are its StartDate and
// EndDate as "YYYY-MM-DD".
std::vector<wire::GoogleCalEvent> ToWireEvents(const std::vector<CalendarEvent>& events);

}  // namespace vintu::server::calendar
