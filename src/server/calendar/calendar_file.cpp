#include "server/calendar/calendar_file.h"

#include <cerrno>
#include <fstream>
#include <mutex>
#include <sstream>

#include <fmt/format.h>

#include "server/calendar/ics_events.h"

namespace vintu::server::calendar {

LocalDay LocalDayAt(std::time_t now) {
  std::tm local{};
  localtime_r(&now, &local);
  return LocalDay{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
}

Result<std::string> CalendarPath(std::string_view dir, std::string_view email) {
  if (email.empty() || email.front() == '.' || email.find_first_of("/\\") != std::string_view::npos) {
    return std::unexpected(Error{ErrorCode::kMalformed, "invalid e-mail address"});
  }
  return fmt::format("{}/{}.ics", dir, email);
}

Result<std::vector<CalendarEvent>> LoadEventsOnDay(std::string_view dir, std::string_view email,
                                                   const LocalDay& day) {
  auto path = CalendarPath(dir, email);
  if (!path) return std::unexpected(path.error());
  std::ifstream in(*path, std::ios::binary);
  if (!in) {
    if (errno == ENOENT) return std::vector<CalendarEvent>{};
    return std::unexpected(ErrnoError("read", *path, errno));
  }
  std::stringstream text;
  text << in.rdbuf();
  // libical's zone cache is shared by all threads.
  static std::mutex parse_mutex;
  std::lock_guard lock(parse_mutex);
  return EventsOnDay(text.str(), day);
}

}  // namespace vintu::server::calendar
