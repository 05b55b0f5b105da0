/*
 * Converts the day's occurrences into wire event structs. A timed event gets a DateTime and an
 * all-day event gets Date strings, so the other field of each stays unset.
 */
#include "server/calendar/wire_events.h"

#include <string>
#include <utility>

#include <fmt/format.h>

#include "types/time.h"
#include "wire/offset_time.h"

namespace vintu::server::calendar {
namespace {

std::string DateText(const LocalDay& d) { return fmt::format("{:04d}-{:02d}-{:02d}", d.Year, d.Month, d.Day); }

wire::EventTime TimedAt(std::time_t t) {
  wire::EventTime out;
  // The offset is the process zone's at that very instant, so a start and an end on either side of
  // a DST change carry different offsets.
  out.DateTime = wire::InLocalZone(FromUnixSeconds(t));
  return out;
}

}  // namespace

std::vector<wire::GoogleCalEvent> ToWireEvents(const std::vector<CalendarEvent>& events) {
  std::vector<wire::GoogleCalEvent> out;
  out.reserve(events.size());
  for (const CalendarEvent& e : events) {
    wire::GoogleCalEvent item;
    item.Kind = "calendar#event";
    item.Summary = e.Summary;
    if (e.AllDay) {
      item.Start.Date = DateText(e.StartDate);
      item.End.Date = DateText(e.EndDate);
    } else {
      item.Start = TimedAt(e.Start);
      item.End = TimedAt(e.End);
    }
    out.push_back(std::move(item));
  }
  return out;
}

}  // namespace vintu::server::calendar
