/*
 * Renders a day's occurrences as a compact JSON array whose keys keep their insertion order. Timed
 * events are written as local RFC 3339 strings and all-day events as plain dates.
 */
#include "server/calendar/events_json.h"

#include <cstdlib>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

namespace vintu::server::calendar {
namespace {

std::string DateText(const LocalDay& d) { return fmt::format("{:04d}-{:02d}-{:02d}", d.Year, d.Month, d.Day); }

}  // namespace

std::string Rfc3339Local(std::time_t t) {
  std::tm local{};
  localtime_r(&t, &local);
  // tm_gmtoff counts seconds east of UTC. In minutes, its sign and magnitude give the suffix:
  // 19800 s gives 330 and "+05:30", -9000 s gives -150 and "-02:30", and UTC gives "+00:00".
  long offset = local.tm_gmtoff / 60;
  return fmt::format("{:04d}-{:02d}-{:02d}T{:02d}:{:02d}:{:02d}{}{:02d}:{:02d}", local.tm_year + 1900,
                     local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec,
                     offset < 0 ? '-' : '+', std::labs(offset) / 60, std::labs(offset) % 60);
}

std::string RenderEventsJson(const std::vector<CalendarEvent>& events) {
  nlohmann::ordered_json out = nlohmann::ordered_json::array();
  for (const CalendarEvent& e : events) {
    nlohmann::ordered_json item;
    item["kind"] = "calendar#event";
    item["summary"] = e.Summary;
    if (e.AllDay) {
      item["start"] = {{"date", DateText(e.StartDate)}};
      item["end"] = {{"date", DateText(e.EndDate)}};
    } else {
      item["start"] = {{"dateTime", Rfc3339Local(e.Start)}};
      item["end"] = {{"dateTime", Rfc3339Local(e.End)}};
    }
    out.push_back(std::move(item));
  }
  return out.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

}  // namespace vintu::server::calendar
