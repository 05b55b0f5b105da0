// One occurrence of a calendar event on a given day, as the calendar wait
// answers it: a timed event (start and end instants) or an all-day event
// (start and exclusive end dates).
#pragma once

#include <ctime>
#include <string>

namespace vintu::server::calendar {

// A calendar date.
struct LocalDay {
  int Year = 0;
  int Month = 0;  // 1 to 12
  int Day = 0;    // 1 to 31
};

struct CalendarEvent {
  std::string Summary;
  bool AllDay = false;
  std::time_t Start = 0;  // timed events: Unix seconds
  std::time_t End = 0;
  LocalDay StartDate;  // all-day events: the first day
  LocalDay EndDate;    // all-day events: the day after the last
};

}  // namespace vintu::server::calendar
