// The day view of the autoscheduler: the plan as a column of boxes 40
// characters wide, each holding an entry's wrapped summary and its times.
#pragma once

#include <string>
#include <vector>

#include "libs/wordwrap/wordwrap.h"
#include "scheduler/plan/scheduler.h"

namespace vintu::display {

// Each line's words joined with single spaces in "|{:<40}|": padded on the
// right with spaces to 40 code points; a longer line is not cut.
std::vector<std::string> CalLines(const std::vector<libs::wordwrap::Line>& wrapped_lines);

// The plan without its last entry (the day-end marker): a border line
// "+" 40 "-" "+", then for each entry its summary wrapped at 40 bytes
// (kCalendarWWOpts) through CalLines, the line "start - end" in the same
// frame with both times on the 12-hour clock at their own offsets, and a
// border line. Lines are joined with "\n", with none after the last; a plan
// of only the marker gives "". Summaries are shown with control characters
// replaced (libs/safetext).
std::string DisplayAbstractEvents(const std::vector<libs::scheduler::AbstractEvent>& events);

// The items a plan could not hold, or "" when there are none: the line
// "Not planned today:" and one line per item, "  <title> (<length>)", or
// "  <title> (<rest> of <length>)" when part of it is planned or logged;
// lengths as standard durations ("1h15m0s"), each line ending in "\n".
std::string DisplayNotPlanned(const std::vector<libs::scheduler::PredictedItem>& items);

}  // namespace vintu::display
