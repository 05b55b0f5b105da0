// The operator's calendar files: an iCalendar file per account, named by the
// account's key fingerprint, in the server's calendar directory. An account's
// own upload (kept in the account storage) takes their place.
#pragma once

#include <ctime>
#include <optional>
#include <string>
#include <string_view>

#include "server/calendar/calendar_event.h"
#include "types/error.h"

namespace vintu::server::calendar {

// The local date (process TZ) at instant `now`.
LocalDay LocalDayAt(std::time_t now);

// The name of the calendar file of the key with `fingerprint` (the
// "SHA256:..." form ssh-keygen -l prints): the fingerprint with each "/"
// written as "_", then ".ics". A fingerprint of other characters than
// letters, digits, ":", "+", "/" and "=": kMalformed "invalid fingerprint".
Result<std::string> CalendarFileName(std::string_view fingerprint);

// The text of the calendar file of `fingerprint` in `dir`; nothing when there
// is no such file. Unreadable: error "read <path>: <reason>".
Result<std::optional<std::string>> ReadCalendarFile(std::string_view dir,
                                                    std::string_view fingerprint);

}  // namespace vintu::server::calendar
