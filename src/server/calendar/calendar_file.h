// The calendars of accounts: one iCalendar file per account, named
// "<e-mail>.ics", in the server's calendar directory.
#pragma once

#include <ctime>
#include <string>
#include <string_view>
#include <vector>

#include "server/calendar/calendar_event.h"
#include "types/error.h"

namespace vintu::server::calendar {

// The local date (process TZ) at instant `now`.
LocalDay LocalDayAt(std::time_t now);

// The path of the calendar file of `email` in `dir`. An address that could
// leave the directory (containing "/" or "\", starting with ".", or empty):
// kMalformed "invalid e-mail address".
Result<std::string> CalendarPath(std::string_view dir, std::string_view email);

// The events of `email`'s calendar on `day` (EventsOnDay). No file: no
// events. An unreadable file: error "read <path>: <reason>"; a file that is
// not iCalendar: kMalformed. Safe to call from several threads.
Result<std::vector<CalendarEvent>> LoadEventsOnDay(std::string_view dir, std::string_view email,
                                                   const LocalDay& day);

}  // namespace vintu::server::calendar
