// Planning the rest of the working day: queued items get a predicted length,
// the worthwhile ones are ordered, and they are laid into the free time
// between today's calendar events. Pure: predictions and the day's window
// come in as arguments.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "types/error.h"
#include "types/time.h"
#include "types/types.h"
#include "wire/calendar_events.h"
#include "wire/offset_time.h"

namespace vintu::libs::scheduler {

// The planning grid: predicted lengths are whole multiples of it.
inline constexpr Duration kPredictionUnit = std::chrono::minutes{15};
// Free time of at most this length is left empty by the autoscheduler.
inline constexpr Duration kSchedulerTolerance = std::chrono::minutes{15};
// The length of the marker that ends every plan; its summary is empty.
inline constexpr Duration kDayEndMarkerLength = std::chrono::minutes{1};
// Appended to the title of a chunk whose item goes on after an event.
inline constexpr char kContinuedSuffix[] = " (->...)";

// One entry of the day plan: a calendar event, a chunk of work or the day-end marker.
struct AbstractEvent {
  std::string Summary;
  wire::OffsetTime Start;
  wire::OffsetTime End;
};

// A queued item prepared for planning.
struct PredictedItem {
  // The item's node of the queue's display tree; borrowed, so the tree must
  // outlive the item.
  const DisplayTree* Item = nullptr;
  Duration Cursor{0};  // how much of the item counts as done or already placed
  Duration Length{0};  // the predicted total length

  // Length - Cursor, saturated at the limits of Duration.
  Duration Remaining() const;
};

// The predicted length of an item from its difficulty (in the program: the
// stored estimator). Errors are passed on unchanged.
using Predictor = std::function<Result<Duration>(int64_t difficulty)>;

// The calendar events that lie inside the working window, in the order
// given: each one whose start and end are both set, start is not before
// `day_start` and end is not after `day_end`, with its summary and times.
std::vector<AbstractEvent> FilterAndTransformGoogleEvents(
    const std::vector<wire::GoogleCalEvent>& events, const wire::OffsetTime& day_start,
    const wire::OffsetTime& day_end);

// One PredictedItem per child of `queue` (the queue listing's root), in order,
// with a Cursor of 0. An item without the estimate bit, or every item when
// `force` or `commit`, gets `predict(Difficulty)` rounded onto the planning
// grid: the prediction less its remainder modulo 15 minutes (the remainder
// taking the prediction's sign), plus 15 minutes, so 45m gives 1h and 1h
// gives 1h15m; the others keep their own Estimate. Errors: the first error of
// `predict` (no list). Logs "Predicted time: {}" at debug level per prediction.
Result<std::vector<PredictedItem>> TransformQItemsIntoSchedulerItems(const DisplayTree& queue,
                                                                     bool force, bool commit,
                                                                     const Predictor& predict);

// The items worth planning, in planning order: those with the priority or the
// difficulty bit (others are dropped with the debug line "Filtered item."),
// each with Cursor set to its logged time when the logged bit is set, sorted
// by ascending Prio, then ascending Remaining(). The sort is stable: items
// equal in both keep the order given.
std::vector<PredictedItem> OrderPredictedItems(std::vector<PredictedItem> items);

// Lays `items` (in order) into the free time from `start` to `end` around
// `events` (REQUIRES: ascending by start) and returns the plan: the events
// with their own times, chunks of work between them, and last the day-end
// marker (empty summary, from `end`, 1 minute long). A time cursor starts at
// `start`; before each event the free time (event start - cursor) is used:
//  - at most `tolerance` (REQUIRES: >= 0): left empty;
//  - shorter than the item's remaining time: a chunk up to the event titled
//    with kContinuedSuffix, and the item goes on after the event;
//  - up to `tolerance` more than the remaining time: the item's chunk, the
//    rest left empty;
//  - more: the item's chunk, and the next item is tried in the rest.
// After an event the cursor is the event's end, or stays where it is when
// the event ends before it. An item with nothing remaining (its logged time
// reaches its length) is skipped without a chunk. Items or rests of items
// that do not fit before the marker are left out. Chunks take the zone of
// the cursor they start at. Logs "Counters." and "Remaining." at debug level.
std::vector<AbstractEvent> ArrangeEvents(std::vector<PredictedItem> items,
                                         std::vector<AbstractEvent> events,
                                         const wire::OffsetTime& start, const wire::OffsetTime& end,
                                         Duration tolerance);

// A plan and what of the items it could not hold.
struct DayPlan {
  std::vector<AbstractEvent> Events;  // as ArrangeEvents returns them
  // The items, in planning order, with time left when the plan ends: each
  // with its Cursor past what the plan holds of it, so that Remaining() is
  // the unplanned rest.
  std::vector<PredictedItem> LeftOut;
};

// ArrangeEvents, also returning the items that did not fit.
DayPlan ArrangeDay(std::vector<PredictedItem> items, std::vector<AbstractEvent> events,
                   const wire::OffsetTime& start, const wire::OffsetTime& end, Duration tolerance);

}  // namespace vintu::libs::scheduler
