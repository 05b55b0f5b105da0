// The calendar wait's answer: a JSON array of event objects, each with
// "kind", "summary", "start" and "end"; a time is {"dateTime": RFC 3339 with
// the local zone's numeric offset}, an all-day date is {"date": "YYYY-MM-DD"}.
#pragma once

#include <string>
#include <vector>

#include "server/calendar/calendar_event.h"

namespace vintu::server::calendar {

// Renders `events` in their order, e.g.
// [{"kind":"calendar#event","summary":"Standup","start":{"dateTime":"2024-05-06T09:00:00+02:00"},
//   "end":{"dateTime":"2024-05-06T09:15:00+02:00"}}]. Times are written in the
// process's local zone (TZ). Invalid UTF-8 in a summary becomes U+FFFD.
std::string RenderEventsJson(const std::vector<CalendarEvent>& events);

// `t` as RFC 3339 in local time with its numeric offset, "2024-05-06T09:00:00+02:00".
std::string Rfc3339Local(std::time_t t);

}  // namespace vintu::server::calendar
