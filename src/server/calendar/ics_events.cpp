/*
 * Expands the VEVENTs of iCalendar text into the occurrences that touch one local day. EventsOnDay
 * parses under a process-wide lock and builds a Window of the day's local start, end and day
 * number. It then gathers, per UID, the instances that RECURRENCE-ID overrides replace.
 * CollectEvent asks Instances for each VEVENT's candidates (DTSTART, RRULE near the day and RDATE,
 * minus EXDATE and overrides) and keeps those overlapping the day. The results are stably sorted
 * by start.
 */
#include "server/calendar/ics_events.h"

#include <libical/ical.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>

namespace vintu::server::calendar {
namespace {

struct ComponentFree {
  void operator()(icalcomponent* c) const { icalcomponent_free(c); }
};
struct IteratorFree {
  void operator()(icalrecur_iterator* i) const { icalrecur_iterator_free(i); }
};

// Recurrence rules are followed for at most this many instances, so a rule
// of every second since 1970 costs bounded time.
constexpr int kMaxInstances = 100000;
// Used only as slack around the day, not as the length of a local day, which is 23 or 25 hours
// across a DST change.
constexpr std::time_t kDaySeconds = 24 * 60 * 60;

// Days since 1970-01-01 in the Gregorian calendar, so 1970-01-02 gives 1; all-day dates are
// compared by subtracting these numbers.
int64_t DayNumber(int year, int month, int day) {
  using namespace std::chrono;
  return sys_days(year_month_day(std::chrono::year(year), std::chrono::month(static_cast<unsigned>(month)),
                                 std::chrono::day(static_cast<unsigned>(day))))
      .time_since_epoch()
      .count();
}

LocalDay DayFromNumber(int64_t n) {
  using namespace std::chrono;
  year_month_day ymd{sys_days(days(n))};
  return LocalDay{static_cast<int>(ymd.year()), static_cast<int>(static_cast<unsigned>(ymd.month())),
                  static_cast<int>(static_cast<unsigned>(ymd.day()))};
}

// mktime reads the fields in the process zone and normalizes overflow, so day 32 of May lands on 1
// June. tm_isdst = -1 lets mktime choose standard or daylight time for that date.
std::time_t LocalTime(int year, int month, int day, int hour, int minute, int second) {
  std::tm t{};
  t.tm_year = year - 1900;
  t.tm_mon = month - 1;
  t.tm_mday = day;
  t.tm_hour = hour;
  t.tm_min = minute;
  t.tm_sec = second;
  t.tm_isdst = -1;
  return std::mktime(&t);
}

// The instant of a date-time: in its zone, or in local time when floating.
std::time_t Instant(const icaltimetype& t) {
  if (t.zone != nullptr) return icaltime_as_timet_with_zone(t, t.zone);
  return LocalTime(t.year, t.month, t.day, t.hour, t.minute, t.second);
}

// The time `t` written in the zone (or the floating local time) of `like`.
icaltimetype TimeLike(std::time_t t, const icaltimetype& like) {
  icaltimetype out;
  if (like.zone != nullptr) {
    out = icaltime_from_timet_with_zone(t, 0, like.zone);
  } else {
    std::tm local{};
    localtime_r(&t, &local);
    out = icaltime_null_time();
    out.year = local.tm_year + 1900;
    out.month = local.tm_mon + 1;
    out.day = local.tm_mday;
    out.hour = local.tm_hour;
    out.minute = local.tm_min;
    out.second = local.tm_sec;
  }
  out.zone = like.zone;
  if (like.is_date) {
    out.is_date = 1;
    out.hour = out.minute = out.second = 0;
  }
  return out;
}

// `t` with the zone named by the TZID parameter of `prop`, looked up in the
// enclosing components and then among the known zones.
icaltimetype WithZone(icaltimetype t, icalcomponent* comp, icalproperty* prop) {
  // Dates and already-zoned times come back unchanged. A TZID found neither in the file nor among
  // the built-in zones leaves the time floating, and Instant then reads it as local time.
  if (t.is_date || t.zone != nullptr) return t;
  icalparameter* param = icalproperty_get_first_parameter(prop, ICAL_TZID_PARAMETER);
  if (param == nullptr) return t;
  const char* tzid = icalparameter_get_tzid(param);
  icaltimezone* zone = nullptr;
  for (icalcomponent* c = comp; c != nullptr && zone == nullptr; c = icalcomponent_get_parent(c)) {
    zone = icalcomponent_get_timezone(c, tzid);
  }
  if (zone == nullptr) zone = icaltimezone_get_builtin_timezone(tzid);
  if (zone != nullptr) t = icaltime_set_timezone(&t, zone);
  return t;
}

// What identifies an instance: its day for dates, its instant otherwise.
int64_t InstanceKey(const icaltimetype& t) {
  // Dates are keyed by day number and date-times by Unix seconds; EXDATE and RECURRENCE-ID values
  // are looked up by the same rule.
  return t.is_date ? DayNumber(t.year, t.month, t.day) : static_cast<int64_t>(Instant(t));
}

struct Window {
  std::time_t day_start;
  std::time_t day_end;
  int64_t day_number;
};

// The instants at which instances of `event` start, within reach of the day.
std::vector<icaltimetype> Instances(icalcomponent* event, const icaltimetype& dtstart,
                                    std::time_t length, const Window& w,
                                    const std::set<int64_t>& overridden) {
  // An instance starting as much as its length plus one day before the day can still overlap it,
  // as a three-day all-day event does. The extra day absorbs DST shifts and the local-midnight
  // reading of all-day instances.
  const std::time_t reach_start = w.day_start - length - kDaySeconds;
  const std::time_t reach_end = w.day_end + kDaySeconds;
  // Keying by instance drops an RDATE that repeats an RRULE instance, and it yields the instances
  // in key order.
  std::map<int64_t, icaltimetype> found;  // by key: no instance twice
  auto add = [&](icaltimetype t) {
    t.zone = t.is_date ? nullptr : t.zone;
    found.emplace(InstanceKey(t), t);
  };
  add(dtstart);
  for (icalproperty* p = icalcomponent_get_first_property(event, ICAL_RRULE_PROPERTY); p != nullptr;
       p = icalcomponent_get_next_property(event, ICAL_RRULE_PROPERTY)) {
    icalrecurrencetype rule = icalproperty_get_rrule(p);
    std::unique_ptr<icalrecur_iterator, IteratorFree> it(icalrecur_iterator_new(rule, dtstart));
    if (it == nullptr) continue;
    // Skips to the day; rules with COUNT must be followed from their start.
    if (rule.count == 0 && reach_start > Instant(dtstart)) {
      // TimeLike writes reach_start in DTSTART's zone or date form, so a long-running rule without
      // COUNT starts iterating near the day rather than at DTSTART.
      icalrecur_iterator_set_start(it.get(), TimeLike(reach_start, dtstart));
    }
    for (int n = 0; n < kMaxInstances; ++n) {
      icaltimetype next = icalrecur_iterator_next(it.get());
      if (icaltime_is_null_time(next)) break;
      // Each instance gets DTSTART's zone and date flag, so Instant and InstanceKey read it the
      // same way they read DTSTART.
      next.zone = dtstart.zone;
      next.is_date = dtstart.is_date;
      if (Instant(next) > reach_end) break;
      add(next);
    }
  }
  for (icalproperty* p = icalcomponent_get_first_property(event, ICAL_RDATE_PROPERTY); p != nullptr;
       p = icalcomponent_get_next_property(event, ICAL_RDATE_PROPERTY)) {
    icaldatetimeperiodtype rdate = icalproperty_get_rdate(p);
    // An RDATE is either a date-time or a period. A period contributes only its start; the length
    // still comes from DTEND.
    icaltimetype t = icaltime_is_null_time(rdate.time) ? rdate.period.start : rdate.time;
    if (!icaltime_is_null_time(t)) add(WithZone(t, event, p));
  }
  for (icalproperty* p = icalcomponent_get_first_property(event, ICAL_EXDATE_PROPERTY); p != nullptr;
       p = icalcomponent_get_next_property(event, ICAL_EXDATE_PROPERTY)) {
    // An EXDATE that matches no instance erases nothing; an EXDATE of 20240506T100000Z on a daily
    // rule removes only that day's instance.
    found.erase(InstanceKey(WithZone(icalproperty_get_exdate(p), event, p)));
  }
  std::vector<icaltimetype> out;
  for (const auto& [key, t] : found) {
    // An overridden instance is dropped here; its override VEVENT is collected on its own.
    if (!overridden.contains(key)) out.push_back(t);
  }
  return out;
}

struct Dated {
  std::time_t sort_key;
  CalendarEvent event;
};

void CollectEvent(icalcomponent* event, const Window& w, const std::set<int64_t>& overridden,
                  std::vector<Dated>& out) {
  if (icalcomponent_get_status(event) == ICAL_STATUS_CANCELLED) return;
  icaltimetype dtstart = icalcomponent_get_dtstart(event);
  if (icaltime_is_null_time(dtstart)) return;
  icaltimetype dtend = icalcomponent_get_dtend(event);
  const char* summary = icalcomponent_get_summary(event);
  if (dtstart.is_date) {
    int64_t first = DayNumber(dtstart.year, dtstart.month, dtstart.day);
    int64_t days = 1;
    // DTEND is exclusive and the span is at least one day: 20240505 to 20240508 gives 3 days, and
    // a DTEND on or before DTSTART still gives 1.
    if (!icaltime_is_null_time(dtend)) days = std::max<int64_t>(1, DayNumber(dtend.year, dtend.month, dtend.day) - first);
    for (const icaltimetype& t : Instances(event, dtstart, days * kDaySeconds, w, overridden)) {
      int64_t start = DayNumber(t.year, t.month, t.day);
      // An instance covers the days start to start + days - 1. With start one day before the asked
      // day and days = 3, start <= day and start + 3 > day, so the instance is kept.
      if (start > w.day_number || start + days <= w.day_number) continue;
      CalendarEvent e;
      e.Summary = summary == nullptr ? "" : summary;
      e.AllDay = true;
      e.StartDate = DayFromNumber(start);
      e.EndDate = DayFromNumber(start + days);
      // Sorting by local midnight puts an all-day event ahead of timed events that start later
      // that day. A span begun the day before goes ahead of the day's own events.
      out.push_back({LocalTime(e.StartDate.Year, e.StartDate.Month, e.StartDate.Day, 0, 0, 0), std::move(e)});
    }
    return;
  }
  std::time_t length = 0;
  // A negative DTEND - DTSTART is clamped to 0, and no end at all also gives 0.
  // icalcomponent_get_dtend also yields an end for DTSTART plus DURATION, which the tests' Early
  // bird case depends on.
  if (!icaltime_is_null_time(dtend)) length = std::max<std::time_t>(0, Instant(dtend) - Instant(dtstart));
  for (const icaltimetype& t : Instances(event, dtstart, length, w, overridden)) {
    std::time_t start = Instant(t);
    std::time_t end = start + length;
    // Overlap is half-open. An event from 23:00 the day before to 01:00 is kept because it ends
    // after the day's start; a zero-length event must start within the day.
    bool falls = length == 0 ? (start >= w.day_start && start < w.day_end)
                             : (start < w.day_end && end > w.day_start);
    if (!falls) continue;
    CalendarEvent e;
    e.Summary = summary == nullptr ? "" : summary;
    e.Start = start;
    e.End = end;
    out.push_back({start, std::move(e)});
  }
}

// The VCALENDARs of a parsed file: the root itself, or the root's children
// when the file holds several.
std::vector<icalcomponent*> Calendars(icalcomponent* root) {
  if (icalcomponent_isa(root) == ICAL_VCALENDAR_COMPONENT) return {root};
  std::vector<icalcomponent*> out;
  for (icalcomponent* c = icalcomponent_get_first_component(root, ICAL_VCALENDAR_COMPONENT); c != nullptr;
       c = icalcomponent_get_next_component(root, ICAL_VCALENDAR_COMPONENT)) {
    out.push_back(c);
  }
  return out;
}

// libical's zone cache is shared by all threads.
std::mutex& LibicalMutex() {
  static std::mutex mutex;
  return mutex;
}

}  // namespace

Result<size_t> CountEvents(std::string_view ics) {
  std::string text(ics);
  // The lock is taken before root is created, so root's tree is freed while the lock is still
  // held.
  std::lock_guard lock(LibicalMutex());
  std::unique_ptr<icalcomponent, ComponentFree> root(icalparser_parse_string(text.c_str()));
  if (root == nullptr) return std::unexpected(Error{ErrorCode::kMalformed, "not an iCalendar file"});
  std::vector<icalcomponent*> calendars = Calendars(root.get());
  if (calendars.empty()) return std::unexpected(Error{ErrorCode::kMalformed, "not an iCalendar file"});
  size_t count = 0;
  for (icalcomponent* cal : calendars) {
    count += static_cast<size_t>(icalcomponent_count_components(cal, ICAL_VEVENT_COMPONENT));
  }
  return count;
}

Result<std::vector<CalendarEvent>> EventsOnDay(std::string_view ics, const LocalDay& day) {
  std::string text(ics);
  std::lock_guard lock(LibicalMutex());
  std::unique_ptr<icalcomponent, ComponentFree> root(icalparser_parse_string(text.c_str()));
  if (root == nullptr) return std::unexpected(Error{ErrorCode::kMalformed, "not an iCalendar file"});
  std::vector<icalcomponent*> calendars = Calendars(root.get());
  if (calendars.empty()) return std::unexpected(Error{ErrorCode::kMalformed, "not an iCalendar file"});

  Window w;
  // day_end comes from day + 1 through mktime, so a month end rolls over and a DST day keeps its
  // real 23 or 25 hours.
  w.day_start = LocalTime(day.Year, day.Month, day.Day, 0, 0, 0);
  w.day_end = LocalTime(day.Year, day.Month, day.Day + 1, 0, 0, 0);
  w.day_number = DayNumber(day.Year, day.Month, day.Day);

  std::vector<Dated> dated;
  for (icalcomponent* cal : calendars) {
    // Instances replaced by a VEVENT of their own, by UID.
    std::map<std::string, std::set<int64_t>> overridden;
    // Overrides are gathered in a first pass so that a master is filtered even when its overrides
    // come later in the file.
    for (icalcomponent* e = icalcomponent_get_first_component(cal, ICAL_VEVENT_COMPONENT); e != nullptr;
         e = icalcomponent_get_next_component(cal, ICAL_VEVENT_COMPONENT)) {
      icalproperty* rid = icalcomponent_get_first_property(e, ICAL_RECURRENCEID_PROPERTY);
      const char* uid = icalcomponent_get_uid(e);
      if (rid == nullptr || uid == nullptr) continue;
      icaltimetype t = WithZone(icalproperty_get_recurrenceid(rid), e, rid);
      if (!icaltime_is_null_time(t)) overridden[uid].insert(InstanceKey(t));
    }
    static const std::set<int64_t> kNone;
    for (icalcomponent* e = icalcomponent_get_first_component(cal, ICAL_VEVENT_COMPONENT); e != nullptr;
         e = icalcomponent_get_next_component(cal, ICAL_VEVENT_COMPONENT)) {
      const char* uid = icalcomponent_get_uid(e);
      bool is_override = icalcomponent_get_first_property(e, ICAL_RECURRENCEID_PROPERTY) != nullptr;
      // Overrides and UID-less events get no exclusions; an override is itself one replacement
      // instance.
      auto found = uid == nullptr || is_override ? overridden.end() : overridden.find(uid);
      CollectEvent(e, w, found == overridden.end() ? kNone : found->second, dated);
    }
  }
  // Among equal starts, stable_sort keeps file order, calendar by calendar.
  std::stable_sort(dated.begin(), dated.end(),
                   [](const Dated& a, const Dated& b) { return a.sort_key < b.sort_key; });
  std::vector<CalendarEvent> events;
  for (Dated& d : dated) events.push_back(std::move(d.event));
  return events;
}

}  // namespace vintu::server::calendar
