// Decoding of the calendar data the account server answers with: a JSON
// array of event objects.
#pragma once

#include <string_view>
#include <vector>

#include "libs/scheduler/google_cal_event.h"
#include "types/error.h"

namespace vintu::libs::scheduler {

// Decodes `json`, an array of event objects, into records in array order.
// Object keys match the fields whatever their letter case; other keys are
// ignored, whatever their values; a missing key or a null leaves its field
// empty or unset; a null array, or a null element, gives an empty list or an
// empty record. Errors (nothing is returned): text that is not one JSON
// value; a value of the wrong type for its field (the top level not an
// array, a summary that is not a string, "start" not an object...); a
// "dateTime" that is not an RFC 3339 date and time (ParseRFC3339).
Result<std::vector<GoogleCalEvent>> DecodeGoogleCalEvents(std::string_view json);

}  // namespace vintu::libs::scheduler
