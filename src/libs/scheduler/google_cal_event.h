// The calendar events the account server relays: the part of a Google
// Calendar event resource that the day plan reads.
#pragma once

#include <string>

#include "libs/scheduler/offset_time.h"

namespace vintu::libs::scheduler {

// A start or end of an event. All-day events carry only Date.
struct EventTime {
  std::string Date;      // "date", read and not used
  OffsetTime DateTime;   // "dateTime"; unset when the key is missing or null
  std::string TimeZone;  // "timeZone", read and not used
};

struct GoogleCalEvent {
  std::string Kind;     // "kind", read and not used
  std::string Summary;  // "summary", the title shown in the day view
  EventTime Start;      // "start"
  EventTime End;        // "end"
};

}  // namespace vintu::libs::scheduler
