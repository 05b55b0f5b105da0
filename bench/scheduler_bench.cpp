// Times the autoscheduler's pure steps on a large calendar: decoding the
// server's JSON, keeping today's events, arranging queued items around them
// and drawing the day view.
//
//   bench_scheduler [events=10000] [items=100] [runs=11]
//
// One event in ten lies inside today's window (9:00 to 17:00 UTC, ten
// seconds apart); the others lie up to `events` days before or after it.
// Each figure is the median of `runs` runs.

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "scheduler/day_view.h"
#include "scheduler/plan/scheduler.h"
#include "wire/calendar_events.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono;
using namespace std::chrono_literals;
namespace sched = vintu::libs::scheduler;
namespace wire = vintu::wire;

// A fixed day keeps the generated timestamps and the time window the same on every run.
constexpr sys_days kDay = 2024y / March / 5;

// Splits UTC seconds into date and time of day; for example, kDay plus 9h 5s gives
// "2024-03-05T09:00:05Z".
std::string Rfc3339(sys_seconds t) {
  auto day = floor<days>(t);
  year_month_day ymd{day};
  hh_mm_ss hms{t - day};
  return fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}Z", static_cast<int>(ymd.year()),
                     static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()),
                     hms.hours().count(), hms.minutes().count(), hms.seconds().count());
}

// Event i starts at 9:00 plus i seconds and lasts 5 s. Events whose i is a multiple of ten stay on
// kDay; the others move i days, forward when i is even and back when it is odd. For example, i=3
// goes to three days earlier at 09:00:03.
std::string CalendarJson(int64_t events) {
  std::string json = "[";
  for (int64_t i = 0; i < events; ++i) {
    sys_seconds start = sys_seconds{kDay} + 9h + seconds{i};
    if (i % 10 != 0) start += (i % 2 == 0 ? 1 : -1) * days{i};
    json += fmt::format(
        "{}{{\"kind\":\"calendar#event\",\"summary\":\"Event "
        "{}\",\"start\":{{\"dateTime\":\"{}\"}},"
        "\"end\":{{\"dateTime\":\"{}\"}}}}",
        i == 0 ? "" : ",", i, Rfc3339(start), Rfc3339(start + 5s));
  }
  return json + "]";
}

// The median of `runs` runs of `body`, in milliseconds.
double MedianMs(int runs, const std::function<void()>& body) {
  std::vector<double> ms;
  for (int i = 0; i < runs; ++i) {
    auto begin = Clock::now();
    body();
    ms.push_back(duration<double, std::milli>(Clock::now() - begin).count());
  }
  std::sort(ms.begin(), ms.end());
  return ms[ms.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  int64_t events = argc > 1 ? std::atoll(argv[1]) : 10000;
  int64_t items = argc > 2 ? std::atoll(argv[2]) : 100;
  int runs = argc > 3 ? std::atoi(argv[3]) : 11;
  if (events < 1 || items < 0 || runs < 1) {
    fmt::print(stderr, "usage: {} [events] [items] [runs]\n", argv[0]);
    return 2;
  }
  std::string json = CalendarJson(events);
  // The window is 9:00 to 17:00 on kDay at a zero offset.
  auto start = wire::AtOffset(sys_seconds{kDay} + 9h, 0s);
  auto end = wire::AtOffset(sys_seconds{kDay} + 17h, 0s);

  std::vector<wire::GoogleCalEvent> decoded;
  double decode_ms = MedianMs(runs, [&] { decoded = wire::DecodeGoogleCalEvents(json).value(); });
  std::vector<sched::AbstractEvent> kept;
  // Filtering works on the result of the last decode run, and arranging on the result of the last
  // filter run.
  double filter_ms =
      MedianMs(runs, [&] { kept = sched::FilterAndTransformGoogleEvents(decoded, start, end); });

  vintu::DisplayTree queue;
  std::vector<sched::PredictedItem> predicted;
  // queue owns the nodes; predicted keeps raw pointers to them, which remain valid after each
  // unique_ptr is moved because the node itself does not move.
  for (int64_t i = 0; i < items; ++i) {
    auto node = std::make_unique<vintu::DisplayTree>();
    node->Title = fmt::format("Item {}", i);
    node->Flags = vintu::kFlagPrio;
    predicted.push_back(sched::PredictedItem{node.get(), 0ns, 30min});
    queue.Children.push_back(std::move(node));
  }
  std::vector<sched::AbstractEvent> plan;
  double arrange_ms = MedianMs(runs, [&] {
    plan = sched::ArrangeEvents(predicted, kept, start, end, sched::kSchedulerTolerance);
  });
  std::string view;
  double view_ms = MedianMs(runs, [&] { view = vintu::display::DisplayAbstractEvents(plan); });

  fmt::print("{} events ({} bytes of JSON), {} items, median of {} runs:\n", events, json.size(),
             items, runs);
  fmt::print("  DecodeGoogleCalEvents           {:10.3f} ms\n", decode_ms);
  fmt::print("  FilterAndTransformGoogleEvents  {:10.3f} ms  ({} kept)\n", filter_ms, kept.size());
  fmt::print("  ArrangeEvents                   {:10.3f} ms  ({} entries)\n", arrange_ms,
             plan.size());
  fmt::print("  DisplayAbstractEvents           {:10.3f} ms  ({} bytes)\n", view_ms, view.size());
  return 0;
}
