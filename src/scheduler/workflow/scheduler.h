// The autoscheduler's workflow: fetch today's calendar events through the
// account server, predict and order the queued items, optionally write the
// predictions into their estimates, lay them into the day and show it. What
// lies outside the process (the server, the clock, the terminal, the
// estimator) comes in as functions, so a test can fix the day.
#pragma once

#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "scheduler/plan/scheduler.h"
#include "localdb/db_handle.h"
#include "types/error.h"
#include "types/time.h"

namespace vintu::interactions::scheduler {

// A line read from the terminal.
struct LineRead {
  std::string Text;              // what was read, with the line end when there was one
  std::optional<Error> Failure;  // set when the read failed (end of input included)
};

// The functions the workflow calls for everything outside the process.
struct Seams {
  // Sends the signed calendar request and waits for the server's answer.
  std::function<Result<>()> WaitForCalendar;
  // The whole body of that answer; called once, after WaitForCalendar succeeded.
  std::function<Result<std::string>()> ReadCalendarBody;
  std::function<Time()> Now;                    // the current time
  std::function<Time()> DayStart;               // today's start of the working day
  std::function<Time()> DayEnd;                 // today's end of the working day
  std::function<void(std::string_view)> Print;  // writes text to standard output
  std::function<void(std::string_view)> Trace;  // writes the queue's trace lines there
  std::function<LineRead()> ReadLine;           // reads one line of the user's answer
  libs::scheduler::Predictor Predict;           // an item's length from its difficulty
};

// A failure that ends the command: the handler logs Message at the fatal
// level with Cause attached.
struct FatalFailure {
  std::string Message;
  Error Cause;
};

// Runs the command after the calendar address is known:
//  1. prints `calendar_url` and a line end;
//  2. waits for the calendar data and decodes it (DecodeGoogleCalEvents);
//  3. keeps today's events between DayStart and DayEnd;
//  4. loads the queue (ListQ), predicts its items with `force` and `commit`
//     (TransformQItemsIntoSchedulerItems) and orders them;
//  5. with `commit`, writes the predictions (CommitPredictions);
//  6. arranges the day from the later of DayStart and Now to DayEnd with a
//     tolerance of 15 minutes and prints the day view, a line end and the
//     items that did not fit (display::DisplayNotPlanned);
//  7. prints "Save schedule back to Google Calendar? (y/N): " and reads the
//     answer; a failed read logs "stdin error" at the error level and the
//     text read is taken as the answer. Nothing is saved for any answer.
// Fatal failures, returned before anything of the plan is printed: "Failed
// to receive calendar data.", "Could not read response body.", "Error
// parsing JSON calendar data."; each Cause has its control characters
// replaced, since its text may quote what the server sent.
// Otherwise returns the command's exit status: 0 when the day was shown
// and, with `commit`, every prediction was written (the answer to the
// question plays no part); 1 when the queue could not be loaded or its items
// predicted (logged at the error level as "Could not fetch queued work." or
// "Could not predict items in Q.", with nothing more printed), or when a
// prediction could not be written (the day is still shown). Times are shown
// in the local zone, calendar times at the offsets they came with. Logs "Got
// data!", "Filtered events." (Length), "Predicted length." (Predicted len),
// "Events arranged." (Arranged len) and, for a yes, "Save integration." at
// debug level.
std::expected<int, FatalFailure> ScheduleDay(localdb::Db& db, std::string_view calendar_url,
                                             bool force, bool commit, const Seams& seams);

// Sets the estimate of the item behind each entry of `items` to its Length
// (UpdateNodeWithAddress with no logged time; other fields and the flags
// stay). The entries are resolved first (ResolveRefs, one per entry, "Resolved
// addr: {}" at debug level); if one cannot be, logs "Could not resolve
// references in Q." at the error level and writes nothing. A failed update
// logs "Error updating node \"{}\"." with the item's title at the error level
// and the next item is written. Returns true when every estimate was written.
bool CommitPredictions(localdb::Db& db,
                       const std::vector<libs::scheduler::PredictedItem>& items);

// When nothing can be planned today, because the later of `now` and
// `day_start` is not before `day_end`: the one line that says so, with the
// three times on the 12-hour clock in the local zone, the two settings and
// the file where they are changed. Else none.
std::optional<std::string> EmptyDayWindow(Time now, Time day_start, Time day_end);

// True when `answer`, without its trailing line feeds and in lower case, is
// exactly "y".
bool IsYes(std::string_view answer);

}  // namespace vintu::interactions::scheduler
