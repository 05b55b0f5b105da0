// The calendar events JSON, the answer of GET /calendar_wait, written by the
// account server and read by the autoscheduler: an array of event objects
// with "kind", "summary", "start" and "end", the part of a Google Calendar
// event resource that the day plan reads. A start or end is an object with
// "date" ("YYYY-MM-DD", all-day events), "dateTime" (RFC 3339) and
// "timeZone".
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "types/error.h"
#include "wire/offset_time.h"

namespace vintu::wire {

// A start or end of an event. All-day events carry only Date.
struct EventTime {
  std::string Date;      // "date", read and not used by the day plan
  OffsetTime DateTime;   // "dateTime"; unset when the key is missing or null
  std::string TimeZone;  // "timeZone", read and not used by the day plan
};

struct GoogleCalEvent {
  std::string Kind;     // "kind", read and not used by the day plan
  std::string Summary;  // "summary", the title shown in the day view
  EventTime Start;      // "start"
  EventTime End;        // "end"
};

// Writes `events` in their order, each object's keys in the order "kind",
// "summary", "start", "end", e.g.
// [{"kind":"calendar#event","summary":"Standup","start":{"dateTime":"2024-05-06T09:00:00+02:00"},
//   "end":{"dateTime":"2024-05-06T09:15:00+02:00"}}]. A start or end object
// holds "date" when Date is not empty, "dateTime" (FormatRFC3339) when
// DateTime is set and "timeZone" when TimeZone is not empty, in that order.
// Invalid UTF-8 in a text becomes U+FFFD. DecodeGoogleCalEvents reads back
// the same records, given valid UTF-8 and offsets of whole minutes.
std::string RenderEventsJson(const std::vector<GoogleCalEvent>& events);

// Decodes `json`, an array of event objects, into records in array order.
// Object keys match the fields whatever their letter case; other keys are
// ignored, whatever their values; a missing key or a null leaves its field
// empty or unset; a null array, or a null element, gives an empty list or an
// empty record. Errors (nothing is returned): text that is not one JSON
// value, including every strict prefix of an array; a value of the wrong
// type for its field (the top level not an array, a summary that is not a
// string, "start" not an object...); a "dateTime" that is not an RFC 3339
// date and time (ParseRFC3339). Nothing beyond the end of `json` is read.
Result<std::vector<GoogleCalEvent>> DecodeGoogleCalEvents(std::string_view json);

}  // namespace vintu::wire
