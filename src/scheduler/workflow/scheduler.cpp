/*
 * Runs the day-scheduling command. ScheduleDay gets the calendar through the Seams callbacks,
 * decodes it and filters it to the working day, then loads and predicts the queue. With `commit`
 * it writes the predictions through CommitPredictions, then arranges and prints the day and asks
 * the save question. Failures before any plan output come back as FatalFailure through fatal;
 * queue and prediction failures are logged and give exit status 1. CommitPredictions resolves
 * every item before it writes, so a resolve failure leaves the database untouched.
 */
#include "scheduler/workflow/scheduler.h"

#include <algorithm>
#include <cctype>
#include <memory>

#include <fmt/format.h>

#include "config/config.h"
#include "interactions/node/node.h"
#include "interactions/q/q.h"
#include "libs/safetext/safetext.h"
#include "logger/logger.h"
#include "scheduler/day_view.h"
#include "types/tree_record.h"
#include "wire/calendar_events.h"

namespace vintu::interactions::scheduler {
namespace {

namespace sched = libs::scheduler;

constexpr char kQuestion[] = "Save schedule back to Google Calendar? (y/N): ";

// Copies the cause and runs only its text through Printable, so the code and other fields stay as
// they were while server-quoted text loses its control characters.
std::unexpected<FatalFailure> fatal(std::string message, const Error& cause) {
  Error shown = cause;
  shown.text = libs::safetext::Printable(cause.text);
  return std::unexpected(FatalFailure{std::move(message), std::move(shown)});
}

void logCount(std::string_view message, std::string_view key, size_t count) {
  // Returns before building the key and count strings, so they cost nothing when debug logging is
  // off.
  if (!logger::Enabled(logger::Level::kDebug)) return;
  logger::Log(logger::Level::kDebug, message, {{std::string(key), std::to_string(count)}});
}

}  // namespace

std::expected<int, FatalFailure> ScheduleDay(localdb::Db& db, std::string_view calendar_url,
                                             bool force, bool commit, const Seams& seams) {
  // Printed before any network wait, so the address is on screen even when a fatal failure
  // follows.
  seams.Print(fmt::format("{}\n", calendar_url));

  auto received = seams.WaitForCalendar();
  if (!received) return fatal("Failed to receive calendar data.", received.error());
  auto body = seams.ReadCalendarBody();
  if (!body) return fatal("Could not read response body.", body.error());
  auto calendar = wire::DecodeGoogleCalEvents(*body);
  if (!calendar) return fatal("Error parsing JSON calendar data.", calendar.error());
  logger::Debugf("Got data!");

  Time day_start = seams.DayStart();
  Time day_end = seams.DayEnd();
  auto events = sched::FilterAndTransformGoogleEvents(*calendar, wire::InLocalZone(day_start),
                                                      wire::InLocalZone(day_end));
  logCount("Filtered events.", "Length", events.size());

  // ListQ fills `trace` even when it fails, so the trace is handed to Trace before the failure is
  // checked.
  std::string trace;
  auto queue = q::ListQ(db, trace);
  seams.Trace(trace);
  if (!queue) {
    logger::LogError("Could not fetch queued work.", queue.error());
    return 1;
  }
  // Returns 1 rather than a FatalFailure, because the calendar is already fetched and these
  // failures end the command through its exit status.
  auto predicted = sched::TransformQItemsIntoSchedulerItems(**queue, force, commit, seams.Predict);
  if (!predicted) {
    logger::LogError("Could not predict items in Q.", predicted.error());
    return 1;
  }
  logCount("Predicted length.", "Predicted len", predicted->size());
  auto ordered = sched::OrderPredictedItems(std::move(*predicted));

  // The short-circuit skips CommitPredictions entirely without `commit`, so `written` is then true
  // and nothing touches the database.
  bool written = !commit || CommitPredictions(db, ordered);

  // Planning never starts before now: at 10:07 with a 9:00 day start the plan begins at 10:07.
  Time start = std::max(day_start, seams.Now());
  auto plan = sched::ArrangeDay(std::move(ordered), std::move(events), wire::InLocalZone(start),
                                wire::InLocalZone(day_end), sched::kSchedulerTolerance);
  logCount("Events arranged.", "Arranged len", plan.Events.size());
  seams.Print(fmt::format("{}\n{}", display::DisplayAbstractEvents(plan.Events),
                          display::DisplayNotPlanned(plan.LeftOut)));

  seams.Print(kQuestion);
  LineRead answer = seams.ReadLine();
  if (answer.Failure) logger::LogError("stdin error", *answer.Failure);
  // The answer only decides this log line; the exit status comes from `written` alone.
  if (IsYes(answer.Text)) logger::Debugf("Save integration.");
  return written ? 0 : 1;
}

bool CommitPredictions(localdb::Db& db, const std::vector<sched::PredictedItem>& items) {
  // The item address behind each entry, resolved before anything is written.
  std::vector<std::vector<std::string>> targets;
  // Resolving every entry first means one unresolvable entry returns false before any estimate is
  // written.
  targets.reserve(items.size());
  for (const sched::PredictedItem& item : items) {
    auto resolved = q::ResolveRefs(db, {item.Item->Id});
    if (!resolved) {
      logger::LogError("Could not resolve references in Q.", resolved.error());
      return false;
    }
    targets.push_back(std::move(*resolved));
  }
  bool all_written = true;
  for (size_t i = 0; i < items.size(); ++i) {
    for (const std::string& id : targets[i]) {
      logger::Debugf("Resolved addr: {}", id);
      TreeRecord estimate;
      estimate.Id = id;
      estimate.Estimate = items[i].Length;
      // Duration{0} adds no logged time; only the estimate carried in `estimate` changes.
      auto updated = node::UpdateNodeWithAddress(db, id, Duration{0}, estimate);
      if (!updated) {
        logger::LogError(fmt::format("Error updating node \"{}\".",
                                     libs::safetext::Printable(items[i].Item->Title)),
                         updated.error());
        // Keeps going, so one failed node does not stop the other items from being written.
        all_written = false;
      }
    }
  }
  return all_written;
}

std::optional<std::string> EmptyDayWindow(Time now, Time day_start, Time day_end) {
  // Equal times count as empty: now 17:00 and day_end 17:00 give the message, 16:59 gives none.
  if (std::max(now, day_start) < day_end) return std::nullopt;
  return fmt::format(
      "No working time left today: plans run from the later of "
      "now ({}) and day_start ({}) "
      "to day_end ({}); change day_start and day_end (hours "
      "from 0 to 23) in {}.",
      wire::FormatClock12(wire::InLocalZone(now)),
      wire::FormatClock12(wire::InLocalZone(day_start)),
      wire::FormatClock12(wire::InLocalZone(day_end)), config::kConfigFileName);
}

bool IsYes(std::string_view answer) {
  while (answer.ends_with('\n')) answer.remove_suffix(1);
  return answer.size() == 1 && std::tolower(static_cast<unsigned char>(answer[0])) == 'y';
}

}  // namespace vintu::interactions::scheduler
