/*
 * Turns calendar events and queued items into a day plan. Events are filtered to the working
 * window, and items get a length from the predictor or their own estimate. OrderPredictedItems
 * filters and orders the items, and ArrangeDay then walks the events with a time cursor, filling
 * the gap before each one with chunks of work. Durations that may overflow are added and
 * subtracted with saturation.
 */
#include "scheduler/plan/scheduler.h"

#include <algorithm>
#include <limits>
#include <utility>

#include <fmt/format.h>

#include "logger/logger.h"

namespace vintu::libs::scheduler {
namespace {

using wire::GoogleCalEvent;
using wire::OffsetTime;

Duration saturatingAdd(Duration a, Duration b) {
  int64_t sum = 0;
  if (__builtin_add_overflow(a.count(), b.count(), &sum)) {
    // Overflow can only go in the direction of the sign of b, so b decides which limit to return.
    return b.count() > 0 ? Duration::max() : Duration::min();
  }
  return Duration{sum};
}

Duration saturatingSub(Duration a, Duration b) {
  int64_t difference = 0;
  if (__builtin_sub_overflow(a.count(), b.count(), &difference)) {
    // a - b overflows upward only when b is negative and downward only when it is positive.
    return b.count() < 0 ? Duration::max() : Duration::min();
  }
  return Duration{difference};
}

// `estimate` on the planning grid: its whole quarter hours plus one.
Duration roundToGrid(Duration estimate) {
  // The % operator of chrono keeps the dividend's sign: -20min % 15min is -5min, so whole is
  // -15min and the result is 0; 50min gives 45min and then 1h. Near Duration::max the added
  // quarter hour saturates.
  Duration whole = estimate - estimate % kPredictionUnit;
  return saturatingAdd(whole, kPredictionUnit);
}

int64_t wholeSeconds(Duration d) {
  return std::chrono::duration_cast<std::chrono::seconds>(d).count();
}

void logRemaining(std::string_view relation, Duration remaining) {
  if (!logger::Enabled(logger::Level::kDebug)) return;
  logger::Log(logger::Level::kDebug, "Remaining.",
              {{fmt::format("Remaining in item diff {} A", relation),
                std::to_string(wholeSeconds(remaining))}});
}

}  // namespace

Duration PredictedItem::Remaining() const { return saturatingSub(Length, Cursor); }

std::vector<AbstractEvent> FilterAndTransformGoogleEvents(const std::vector<GoogleCalEvent>& events,
                                                          const OffsetTime& day_start,
                                                          const OffsetTime& day_end) {
  std::vector<AbstractEvent> kept;
  for (const GoogleCalEvent& e : events) {
    const OffsetTime& start = e.Start.DateTime;
    const OffsetTime& end = e.End.DateTime;
    if (start.IsUnset() || end.IsUnset()) continue;
    // Both bounds are inclusive: an event running exactly from day_start to day_end is kept.
    if (start < day_start || end > day_end) continue;
    kept.push_back(AbstractEvent{e.Summary, start, end});
  }
  return kept;
}

Result<std::vector<PredictedItem>> TransformQItemsIntoSchedulerItems(const DisplayTree& queue,
                                                                     bool force, bool commit,
                                                                     const Predictor& predict) {
  std::vector<PredictedItem> items;
  items.reserve(queue.Children.size());
  for (const auto& child : queue.Children) {
    PredictedItem item;
    item.Item = child.get();
    if ((child->Flags & kFlagEstimate) == 0 || force || commit) {
      auto predicted = predict(child->Difficulty);
      // The first failing prediction ends the whole call, and the items built so far are dropped.
      if (!predicted) return std::unexpected(predicted.error());
      item.Length = roundToGrid(*predicted);
      logger::Debugf("Predicted time: {}", item.Length.count());
    } else {
      item.Length = child->Estimate;
    }
    items.push_back(item);
  }
  return items;
}

std::vector<PredictedItem> OrderPredictedItems(std::vector<PredictedItem> items) {
  std::vector<PredictedItem> kept;
  kept.reserve(items.size());
  for (PredictedItem& item : items) {
    if ((item.Item->Flags & (kFlagPrio | kFlagDifficulty)) == 0) {
      logger::Debugf("Filtered item.");
      continue;
    }
    // Logged time counts only when the logged bit is set; otherwise Cursor keeps its incoming
    // value.
    if ((item.Item->Flags & kFlagLogged) != 0) item.Cursor = item.Item->Logged;
    kept.push_back(item);
  }
  std::stable_sort(kept.begin(), kept.end(), [](const PredictedItem& a, const PredictedItem& b) {
    if (a.Item->Prio != b.Item->Prio) return a.Item->Prio < b.Item->Prio;
    return a.Remaining() < b.Remaining();
  });
  return kept;
}

std::vector<AbstractEvent> ArrangeEvents(std::vector<PredictedItem> items,
                                         std::vector<AbstractEvent> events, const OffsetTime& start,
                                         const OffsetTime& end, Duration tolerance) {
  return ArrangeDay(std::move(items), std::move(events), start, end, tolerance).Events;
}

DayPlan ArrangeDay(std::vector<PredictedItem> items, std::vector<AbstractEvent> events,
                   const OffsetTime& start, const OffsetTime& end, Duration tolerance) {
  // The marker at end is the last event, so the loop always ends either by placing it or by
  // appending it with the remaining events.
  events.push_back(AbstractEvent{"", end, Add(end, kDayEndMarkerLength)});
  OffsetTime cursor = start;
  size_t event_index = 0;
  size_t item_index = 0;
  std::vector<AbstractEvent> plan;
  plan.reserve(events.size() + items.size());

  // Places `event` and moves the cursor to its end, never backwards.
  auto placeEvent = [&](const AbstractEvent& event) {
    plan.push_back(event);
    if (event.End > cursor) cursor = event.End;
    ++event_index;
  };

  while (event_index < events.size()) {
    // Items with nothing remaining, such as negative lengths or a Cursor past Length, get no
    // chunk.
    while (item_index < items.size() && items[item_index].Remaining() <= Duration::zero()) {
      ++item_index;
    }
    if (item_index >= items.size()) {
      // With no work left, the rest of the events, marker included, go in unchanged, and nothing
      // is left out.
      plan.insert(plan.end(), events.begin() + static_cast<std::ptrdiff_t>(event_index),
                  events.end());
      return DayPlan{std::move(plan), {}};
    }
    const AbstractEvent& event = events[event_index];
    Duration gap = Sub(event.Start, cursor);
    if (logger::Enabled(logger::Level::kDebug)) {
      logger::Log(logger::Level::kDebug, "Counters.",
                  {{"Diff", std::to_string(wholeSeconds(gap))}, {"Cursor", FormatClock12(cursor)}});
    }
    // This also holds for a negative gap, when the event starts before the cursor.
    if (gap <= tolerance) {
      placeEvent(event);
      continue;
    }
    PredictedItem& item = items[item_index];
    Duration remaining = item.Remaining();
    // Example: cursor 10:00, event at 10:20, 1h remaining: a 20-minute chunk, Cursor grows by
    // 20min, and 40min wait until after the event.
    if (gap < remaining) {
      logRemaining("<", remaining);
      plan.push_back(AbstractEvent{item.Item->Title + kContinuedSuffix, cursor, Add(cursor, gap)});
      item.Cursor = saturatingAdd(item.Cursor, gap);
      placeEvent(event);
    } else if (gap <= saturatingAdd(remaining, tolerance)) {
      logRemaining("=", remaining);
      plan.push_back(AbstractEvent{item.Item->Title, cursor, Add(cursor, remaining)});
      ++item_index;
      placeEvent(event);
    } else {
      logRemaining(">", remaining);
      OffsetTime chunk_end = Add(cursor, remaining);
      plan.push_back(AbstractEvent{item.Item->Title, cursor, chunk_end});
      cursor = chunk_end;
      ++item_index;
    }
  }
  // Reached only when the marker is placed while items remain. An item cut by the marker keeps its
  // advanced Cursor, so LeftOut shows only its unplanned rest.
  DayPlan day{std::move(plan), {}};
  for (; item_index < items.size(); ++item_index) {
    if (items[item_index].Remaining() > Duration::zero()) day.LeftOut.push_back(items[item_index]);
  }
  return day;
}

}  // namespace vintu::libs::scheduler
