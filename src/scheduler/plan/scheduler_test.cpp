/*
 * Tests the planning steps on a fixed day, with plans written as "summary hh:mm-hh:mm" lines in
 * UTC. Queue owns the display nodes that the predicted items point into, and Arrange runs
 * ArrangeEvents from 9:00 to 17:00 with the 15-minute tolerance. The cases trace the gap rules,
 * the left-out rests, event filtering, grid rounding and ordering.
 */
#include "scheduler/plan/scheduler.h"

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

namespace vintu::libs::scheduler {
namespace {

using namespace std::chrono;
using namespace std::chrono_literals;
using wire::AtOffset;
using wire::FormatClock12;
using wire::GoogleCalEvent;
using wire::OffsetTime;
using wire::ParseRFC3339;

constexpr sys_days kDay = 2024y / March / 5;

// Today at `since_midnight`, shown in UTC.
OffsetTime At(Duration since_midnight) { return Add(AtOffset(Time{kDay}, 0s), since_midnight); }

// A time of day in UTC as "hh:mm", with ":ss" and ".nnnnnnnnn" when not zero.
std::string clock(const OffsetTime& t) {
  // Seconds since midnight of the UTC day, whatever the offset of t.
  auto of_day = t.Seconds - floor<days>(t.Seconds);
  std::string text =
      fmt::format("{:02}:{:02}", floor<hours>(of_day).count(), floor<minutes>(of_day).count() % 60);
  // Seconds show whenever they or the nanoseconds are not zero, so a time 1ns past 09:15 reads
  // 09:15:00.000000001.
  if (of_day % 60s != 0s || t.Nanos != 0) text += fmt::format(":{:02}", (of_day % 60s).count());
  if (t.Nanos != 0) text += fmt::format(".{:09}", t.Nanos);
  return text;
}

// The plan as "summary start-end" lines.
std::vector<std::string> Lines(const std::vector<AbstractEvent>& plan) {
  std::vector<std::string> lines;
  for (const AbstractEvent& e : plan) {
    // The empty summary of the marker makes its line start with a space, as in " 17:00-17:01".
    lines.push_back(fmt::format("{} {}-{}", e.Summary, clock(e.Start), clock(e.End)));
  }
  return lines;
}

AbstractEvent Event(const std::string& summary, Duration start, Duration end) {
  return AbstractEvent{summary, At(start), At(end)};
}

// Owns the display nodes that the predicted items borrow.
class Queue {
 public:
  // Adds a queued item with `flags` (priority and difficulty by default).
  DisplayTree& Add(const std::string& title, int64_t flags = kFlagPrio | kFlagDifficulty) {
    // Each node sits in its own allocation, so the pointers handed out stay valid as more children
    // are added.
    auto node = std::make_unique<DisplayTree>();
    node->Title = title;
    node->Flags = flags;
    node->Parent = &root_;
    root_.Children.push_back(std::move(node));
    return *root_.Children.back();
  }
  // A predicted item of `length` for a new queued item.
  PredictedItem Item(const std::string& title, Duration length) {
    return PredictedItem{&Add(title), 0ns, length};
  }
  const DisplayTree& root() const { return root_; }

 private:
  DisplayTree root_;
};

std::vector<std::string> Arrange(std::vector<PredictedItem> items,
                                 std::vector<AbstractEvent> events, Duration start = 9h,
                                 Duration end = 17h) {
  return Lines(
      ArrangeEvents(std::move(items), std::move(events), At(start), At(end), kSchedulerTolerance));
}

using Plan = std::vector<std::string>;

TEST(ArrangeEvents, WithoutItemsThePlanIsTheEventsAndTheMarker) {
  // With no items, the first pass of the loop appends every event and the marker.
  EXPECT_EQ((Plan{" 17:00-17:01"}), Arrange({}, {}));
  EXPECT_EQ((Plan{"Call 10:00-10:30", "Lunch 12:00-13:00", " 17:00-17:01"}),
            Arrange({}, {Event("Call", 10h, 10h + 30min), Event("Lunch", 12h, 13h)}));
}

TEST(ArrangeEvents, FillsTheDayAndCutsWorkAtItsEnd) {
  Queue q;
  EXPECT_EQ((Plan{"A 09:00-11:00", " 17:00-17:01"}), Arrange({q.Item("A", 2h)}, {}));
  // B's 7h meets the marker 6h in, so it gets a continued chunk up to 17:00 and C never starts.
  EXPECT_EQ((Plan{"A 09:00-11:00", "B (->...) 11:00-17:00", " 17:00-17:01"}),
            Arrange({q.Item("A", 2h), q.Item("B", 7h), q.Item("C", 1h)}, {}));
}

TEST(ArrangeDay, LeavesOutWhatDoesNotFitWithWhatIsLeftOfIt) {
  Queue q;
  struct Case {
    std::string name;
    std::vector<PredictedItem> items;
    std::vector<std::string> left_out;  // "title rest-of-length"
  };
  // Left-out items are written as remaining-length in minutes: B has 60 of 420 left after its 6h
  // chunk, and C has all 60. In the last case A's 8h fills the day exactly and D's Cursor equals
  // its Length, so nothing is lost.
  const Case cases[] = {
      {"all fit", {q.Item("A", 2h)}, {}},
      {"cut at the end",
       {q.Item("A", 2h), q.Item("B", 7h), q.Item("C", 1h)},
       {"B 60-420", "C 60-60"}},
      {"nothing left of an item is no loss",
       {q.Item("A", 8h), PredictedItem{&q.Add("D"), 1h, 1h}},
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DayPlan day = ArrangeDay(c.items, {}, At(9h), At(17h), kSchedulerTolerance);
    EXPECT_EQ(Lines(ArrangeEvents(c.items, {}, At(9h), At(17h), kSchedulerTolerance)),
              Lines(day.Events));
    std::vector<std::string> left_out;
    for (const PredictedItem& item : day.LeftOut) {
      left_out.push_back(fmt::format("{} {}-{}", item.Item->Title,
                                     duration_cast<minutes>(item.Remaining()).count(),
                                     duration_cast<minutes>(item.Length).count()));
    }
    EXPECT_EQ(c.left_out, left_out);
  }
}

TEST(ArrangeEvents, ShortRestsStayEmptyLongerOnesTakeTheNextItem) {
  // The two cases sit on either side of remaining plus tolerance: 70min is within 1h + 15min,
  // while 80min is past it. In the second case A's chunk is therefore followed by B's 20-minute
  // continued chunk, and B's other 40 minutes come after the call.
  Queue q;
  // 1 h 10 min before the call: A takes 1 h, the 10 minutes stay empty.
  EXPECT_EQ(
      (Plan{"A 09:00-10:00", "Call 10:10-10:30", "B 10:30-11:00", " 17:00-17:01"}),
      Arrange({q.Item("A", 1h), q.Item("B", 30min)}, {Event("Call", 10h + 10min, 10h + 30min)}));
  // 1 h 20 min: B starts right after A and goes on after the call.
  EXPECT_EQ((Plan{"A 09:00-10:00", "B (->...) 10:00-10:20", "Call 10:20-10:40", "B 10:40-11:20",
                  " 17:00-17:01"}),
            Arrange({q.Item("A", 1h), q.Item("B", 1h)}, {Event("Call", 10h + 20min, 10h + 40min)}));
}

TEST(ArrangeEvents, FreeTimeOfExactlyTheToleranceIsNeverUsed) {
  Queue q;
  // A gap of exactly 15min equals the tolerance, so the call goes first and A starts at its end.
  EXPECT_EQ((Plan{"Call 09:15-10:00", "A 10:00-11:00", " 17:00-17:01"}),
            Arrange({q.Item("A", 1h)}, {Event("Call", 9h + 15min, 10h)}));
  // One nanosecond more and the gap exceeds the tolerance but is under A's hour, so A gets
  // 15min+1ns before the call, and its rest of 44min59.999999999s ends at 10:44:59.999999999.
  EXPECT_EQ((Plan{"A (->...) 09:00-09:15:00.000000001", "Call 09:15:00.000000001-10:00",
                  "A 10:00-10:44:59.999999999", " 17:00-17:01"}),
            Arrange({q.Item("A", 1h)}, {Event("Call", 9h + 15min + 1ns, 10h)}));
}

TEST(ArrangeEvents, AnItemFittingWithinTheToleranceTakesTheFreeTimeBeforeTheEvent) {
  // 75min is exactly 1h plus the tolerance, the upper bound of the case that leaves the rest
  // empty.
  Queue q;
  // 1 h 15 min free for a 1 h item: the rest is too short, B waits for the call's end.
  EXPECT_EQ((Plan{"A 09:00-10:00", "Call 10:15-11:00", "B 11:00-11:30", " 17:00-17:01"}),
            Arrange({q.Item("A", 1h), q.Item("B", 30min)}, {Event("Call", 10h + 15min, 11h)}));
}

TEST(ArrangeEvents, EventsEndingBeforeTheCursorNeverMoveItBack) {
  // The standup's gap is negative and the call's is -1h, both at most the tolerance, so each is
  // placed without a chunk; ending before the cursor, they leave it at 12:00 and 15:00. B's 45min
  // splits into 30min before the meeting and 15min after it.
  Queue q;
  // Planning starts at 12:00: a morning standup, and a call inside a longer
  // meeting, leave the cursor where it is.
  EXPECT_EQ((Plan{"Standup 09:30-09:45", "A 12:00-13:00", "B (->...) 13:00-13:30",
                  "Meeting 13:30-15:00", "Call 14:00-14:30", "B 15:00-15:15", " 17:00-17:01"}),
            Arrange({q.Item("A", 1h), q.Item("B", 45min)},
                    {Event("Standup", 9h + 30min, 9h + 45min), Event("Meeting", 13h + 30min, 15h),
                     Event("Call", 14h, 14h + 30min)},
                    12h));
}

TEST(ArrangeEvents, ItemsWithNothingRemainingGetNoChunk) {
  Queue q;
  PredictedItem done = q.Item("Done", 1h);
  done.Cursor = 1h;
  PredictedItem over = q.Item("Over", 1h);
  over.Cursor = 2h;
  PredictedItem negative = q.Item("Negative", -15min);
  // Done has 0 remaining, Over -1h and Negative -15min: all are skipped, so only A gets a chunk.
  EXPECT_EQ((Plan{"A 09:00-09:30", " 17:00-17:01"}),
            Arrange({done, q.Item("A", 30min), over, negative}, {}));
  EXPECT_EQ((Plan{"Call 10:00-10:30", " 17:00-17:01"}),
            Arrange({done, over}, {Event("Call", 10h, 10h + 30min)}));
}

TEST(ArrangeEvents, ChunksTakeTheZoneOfTheCursorTheyStartAt) {
  Queue q;
  OffsetTime start = At(9h);
  // 10:30 at +01:00 is 9:30 UTC, so the 30-minute gap from the 9:00 UTC start fits A within the
  // tolerance.
  AbstractEvent call{"Call", *ParseRFC3339("2024-03-05T10:30:00+01:00"),
                     *ParseRFC3339("2024-03-05T11:00:00+01:00")};
  auto plan = ArrangeEvents({q.Item("A", 30min), q.Item("B", 30min)}, {call}, start, At(17h),
                            kSchedulerTolerance);
  ASSERT_EQ(4u, plan.size());
  EXPECT_EQ("9:30AM", FormatClock12(plan[0].End));     // counted from the start, in UTC
  EXPECT_EQ("11:00AM", FormatClock12(plan[2].Start));  // counted from the call's end, +01:00
}

TEST(ArrangeEvents, PlansTenThousandEvents) {
  Queue q;
  std::vector<AbstractEvent> events;
  // Events every 2s that last 1s leave gaps of 1s, all within the tolerance, so each is placed in
  // turn.
  for (int i = 0; i < 10000; ++i) {
    Duration start = 9h + i * 2s;
    events.push_back(Event(fmt::format("E{}", i), start, start + 1s));
  }
  std::vector<PredictedItem> items;
  for (int i = 0; i < 1000; ++i) items.push_back(q.Item(fmt::format("I{}", i), 1h));
  // The last event, E9999, starts 19998s after 9:00 (14:33:18). The 2h26m41s left before 17:00
  // holds I0 and I1 with more than the tolerance to spare, and then I2 is cut at the marker.
  auto plan = ArrangeEvents(items, events, At(9h), At(17h), kSchedulerTolerance);
  // No gap between the events is usable; after the last one ends (14:33:19)
  // two items fit and the third is cut at the day's end.
  ASSERT_EQ(10000u + 3u + 1u, plan.size());
  EXPECT_EQ("E9999", plan[9999].Summary);
  EXPECT_EQ((Plan{"I0 14:33:19-15:33:19", "I1 15:33:19-16:33:19", "I2 (->...) 16:33:19-17:00",
                  " 17:00-17:01"}),
            Lines({plan.begin() + 10000, plan.end()}));
}

TEST(FilterAndTransformGoogleEvents, KeepsTimedEventsInsideTheWindowInOrder) {
  auto timed = [](const std::string& summary, const char* start, const char* end) {
    GoogleCalEvent e;
    e.Summary = summary;
    e.Start.DateTime = *ParseRFC3339(start);
    e.End.DateTime = *ParseRFC3339(end);
    return e;
  };
  GoogleCalEvent all_day;
  all_day.Summary = "Holiday";
  all_day.Start.Date = "2024-03-05";
  all_day.End.Date = "2024-03-06";
  GoogleCalEvent no_end = timed("No end", "2024-03-05T10:00:00Z", "2024-03-05T11:00:00Z");
  no_end.End.DateTime = OffsetTime{};

  // Early starts 1s before the window, Late ends 1ns after it, and Far and Tomorrow lie outside
  // it. The all-day event has only dates and no_end lacks an end time, so both are skipped as
  // unset. First at +01:00 is 9:00-9:30 UTC, and Bounds matches the window's edges, which are
  // inclusive.
  std::vector<GoogleCalEvent> events = {
      timed("Early", "2024-03-05T08:59:59Z", "2024-03-05T10:00:00Z"),
      timed("First", "2024-03-05T10:00:00+01:00", "2024-03-05T10:30:00+01:00"),
      all_day,
      no_end,
      timed("Late", "2024-03-05T16:00:00Z", "2024-03-05T17:00:00.000000001Z"),
      timed("Bounds", "2024-03-05T09:00:00Z", "2024-03-05T17:00:00Z"),
      timed("Far", "0001-01-01T00:00:00.5Z", "9999-12-31T23:59:59Z"),
      timed("Tomorrow", "2024-03-06T10:00:00Z", "2024-03-06T11:00:00Z"),
  };
  EXPECT_EQ((Plan{"First 09:00-09:30", "Bounds 09:00-17:00"}),
            Lines(FilterAndTransformGoogleEvents(events, At(9h), At(17h))));
  // The kept event keeps its own +01:00 offset of 3600 seconds.
  EXPECT_EQ(3600, FilterAndTransformGoogleEvents(events, At(9h), At(17h))[0].Start.OffsetSeconds);
}

TEST(FilterAndTransformGoogleEvents, KeepsTodayOutOfTenThousandEvents) {
  std::vector<GoogleCalEvent> events;
  for (int i = 0; i < 10000; ++i) {
    GoogleCalEvent e;
    e.Summary = fmt::format("E{}", i);
    // Every tenth event today, the others up to 27 years before or after.
    Duration shift = i % 10 == 0 ? Duration{0} : (i % 2 == 0 ? 1 : -1) * i * 24h;
    e.Start.DateTime = At(10h + shift);
    e.End.DateTime = At(11h + shift);
    events.push_back(e);
  }
  auto kept = FilterAndTransformGoogleEvents(events, At(9h), At(17h));
  ASSERT_EQ(1000u, kept.size());
  EXPECT_EQ("E0", kept.front().Summary);
  EXPECT_EQ("E9990", kept.back().Summary);
}

TEST(TransformQItemsIntoSchedulerItems, PredictsOntoTheQuarterHourGrid) {
  struct Case {
    Duration predicted;
    Duration want;
  };
  // Worked: 50min has a remainder of 5min, so 45min + 15min = 1h; 1ns truncates to 0 and then
  // gives 15min; -10min has a remainder of -10min, so 0 + 15min; -35min gives -30min + 15min =
  // -15min; max saturates instead of overflowing.
  const Case cases[] = {
      {45min, 1h},   {1h, 1h + 15min}, {50min, 1h},
      {0ns, 15min},  {1ns, 15min},     {-10min, 15min},
      {-20min, 0ns}, {-35min, -15min}, {Duration::max(), Duration::max()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.predicted.count());
    Queue q;
    q.Add("A", kFlagDifficulty);
    auto got = TransformQItemsIntoSchedulerItems(
        q.root(), false, false, [&](int64_t) -> Result<Duration> { return c.predicted; });
    ASSERT_TRUE(got) << got.error().text;
    ASSERT_EQ(1u, got->size());
    EXPECT_EQ(c.want, (*got)[0].Length);
  }
}

TEST(TransformQItemsIntoSchedulerItems, OwnEstimatesStandUnlessForcedOrCommitted) {
  Queue q;
  q.Add("Unestimated", kFlagDifficulty).Difficulty = 3;
  DisplayTree& estimated = q.Add("Estimated", kFlagDifficulty | kFlagEstimate);
  estimated.Difficulty = 5;
  estimated.Estimate = 45min;
  std::vector<int64_t> asked;
  Predictor predict = [&](int64_t difficulty) -> Result<Duration> {
    asked.push_back(difficulty);
    return 45min;
  };
  struct Case {
    bool force;
    bool commit;
    Duration estimated_length;
  };
  // The estimated item keeps its own 45min unless force or commit is set; then it gets the 45min
  // prediction rounded to 1h.
  for (const Case& c : {Case{false, false, 45min}, Case{true, false, 1h}, Case{false, true, 1h},
                        Case{true, true, 1h}}) {
    SCOPED_TRACE(fmt::format("force {} commit {}", c.force, c.commit));
    auto got = TransformQItemsIntoSchedulerItems(q.root(), c.force, c.commit, predict);
    ASSERT_TRUE(got) << got.error().text;
    ASSERT_EQ(2u, got->size());
    EXPECT_EQ("Unestimated", (*got)[0].Item->Title);
    EXPECT_EQ(1h, (*got)[0].Length);
    EXPECT_EQ(0ns, (*got)[0].Cursor);
    EXPECT_EQ(c.estimated_length, (*got)[1].Length);
  }
  // The first run asks only for the unestimated item's difficulty, and each later run asks for
  // both.
  EXPECT_EQ((std::vector<int64_t>{3, 3, 5, 3, 5, 3, 5}), asked);
}

TEST(TransformQItemsIntoSchedulerItems, APredictionErrorGivesNoList) {
  Queue q;
  q.Add("A");
  auto got = TransformQItemsIntoSchedulerItems(
      q.root(), false, false, [](int64_t) -> Result<Duration> { return Fail("no estimator"); });
  ASSERT_FALSE(got);
  EXPECT_EQ("no estimator", got.error().text);

  Queue empty;
  // An empty queue never calls predict, so even a failing predictor gives an empty list.
  auto none = TransformQItemsIntoSchedulerItems(
      empty.root(), true, true, [](int64_t) -> Result<Duration> { return Fail("unused"); });
  ASSERT_TRUE(none);
  EXPECT_TRUE(none->empty());
}

TEST(OrderPredictedItems, KeepsItemsWithPriorityOrDifficulty) {
  Queue q;
  // Estimate, logged and status bits do not keep an item; only the priority or difficulty bit
  // does.
  PredictedItem neither{&q.Add("Neither", kFlagEstimate | kFlagLogged | kFlagStatus), 0ns, 1h};
  PredictedItem prio{&q.Add("Prio", kFlagPrio), 0ns, 1h};
  PredictedItem difficulty{&q.Add("Difficulty", kFlagDifficulty), 0ns, 1h};
  auto got = OrderPredictedItems({neither, prio, difficulty});
  ASSERT_EQ(2u, got.size());
  EXPECT_EQ("Prio", got[0].Item->Title);
  EXPECT_EQ("Difficulty", got[1].Item->Title);
  EXPECT_TRUE(OrderPredictedItems({}).empty());
  EXPECT_EQ((Plan{" 17:00-17:01"}), Arrange(OrderPredictedItems({neither}), {}));
}

TEST(OrderPredictedItems, OrdersByPriorityThenRemainingTimeAndKeepsQueueOrderForTies) {
  Queue q;
  auto item = [&](const std::string& title, int64_t prio, Duration length, int64_t flags,
                  Duration logged) {
    DisplayTree& node = q.Add(title, flags);
    node.Prio = prio;
    node.Logged = logged;
    return PredictedItem{&node, 0ns, length};
  };
  const int64_t kPrio = kFlagPrio;
  const int64_t kLogged = kFlagPrio | kFlagLogged;
  // Expected: No priority comes first with Prio 0. Among Prio 1, Half done has the logged bit, so
  // Cursor 1h30 leaves 30min, and the three 1h ties stay in queue order. Logged, unflagged lacks
  // the bit, so its 2h comes before Long's 3h. Low comes last with Prio 3.
  auto got = OrderPredictedItems({
      item("Low", 3, 15min, kPrio, 0ns),
      item("Long", 1, 3h, kPrio, 0ns),
      item("Tie 1", 1, 1h, kPrio, 0ns),
      item("Half done", 1, 2h, kLogged, 1h + 30min),
      item("Tie 2", 1, 1h, kPrio, 0ns),
      item("Logged, unflagged", 1, 2h, kPrio, 1h + 45min),
      item("Tie 3", 1, 1h, kPrio, 0ns),
      item("No priority", 0, 4h, kFlagDifficulty, 0ns),
  });
  std::vector<std::string> titles;
  for (const PredictedItem& p : got) titles.push_back(p.Item->Title);
  EXPECT_EQ((std::vector<std::string>{"No priority", "Half done", "Tie 1", "Tie 2", "Tie 3",
                                      "Logged, unflagged", "Long", "Low"}),
            titles);
  EXPECT_EQ(1h + 30min, got[1].Cursor);
  EXPECT_EQ(30min, got[1].Remaining());
  EXPECT_EQ(0ns, got[5].Cursor);
}

}  // namespace
}  // namespace vintu::libs::scheduler
