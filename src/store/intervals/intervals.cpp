/*
 * Keeps each item's timer in one row of the intervals table, reading and writing it through the
 * SQL constants below and the dbutils helpers. GetInterval reads a row and inserts an unset one
 * only when the read finds no row, and both SetOpeningInterval and SetClosingInterval go through
 * it, so their state checks always see a row. Closing floors the current time to whole seconds,
 * stores that, and returns the span computed in whole seconds first with the sub-second rest added
 * afterwards. ListIntervals and ListRunning bind all their ids as one JSON array that json_each
 * expands.
 */
#include "store/intervals/intervals.h"

#include <chrono>

#include "dbutils/json_array.h"
#include "dbutils/query.h"
#include "logger/logger.h"

namespace vintu::store::intervals {
namespace {

constexpr char kCreateIntervalSql[] =
    "INSERT INTO intervals (id, opening_interval, closing_interval) VALUES ($1, $2, $3)";
constexpr char kCreateIntervalsHeadSql[] =
    "INSERT INTO intervals (id, opening_interval, closing_interval) VALUES ";
constexpr char kCreateIntervalsRowSql[] = "(?, ?, ?)";
// Must equal the count of ? in kCreateIntervalsRowSql and the three values the binder in
// CreateIntervals writes for each row.
constexpr int kCreateIntervalsRowParams = 3;
constexpr char kGetIntervalSql[] =
    "SELECT id, opening_interval, closing_interval FROM intervals WHERE id = $1";
constexpr char kSetOpeningSql[] = "UPDATE intervals SET opening_interval = $1 WHERE id = $2";
constexpr char kSetClosingSql[] = "UPDATE intervals SET closing_interval = $1 WHERE id = $2";
constexpr char kListIntervalsSql[] =
    "SELECT id, opening_interval, closing_interval FROM intervals"
    " WHERE id IN (SELECT value FROM json_each($1))";
// IFNULL maps a NULL column to $2, the unset time, so a NULL opening counts as never opened and a
// NULL closing as not closed; a row runs when its opening differs from unset and its closing
// equals it.
constexpr char kListRunningSql[] =
    "SELECT id, opening_interval, closing_interval FROM intervals"
    " WHERE id IN (SELECT value FROM json_each($1))"
    " AND IFNULL(opening_interval, $2) != $2 AND IFNULL(closing_interval, $2) = $2";
constexpr char kClearSql[] =
    "UPDATE intervals SET opening_interval = $1, closing_interval = $2 WHERE id = $3";

// The row of `id`, or NoRows.
Result<IntervalRecord> readInterval(const dbutils::Tx& tx, std::string_view id) {
  // ReadRecord fills Id, OpeningInterval and ClosingInterval from the three selected columns in
  // order.
  return dbutils::Required(dbutils::QueryOne(
      tx, kGetIntervalSql, dbutils::ReadRecord<IntervalRecord, std::string, Time, Time>, id));
}

}  // namespace

Result<> CreateInterval(const dbutils::WriteTx& tx, std::string_view id) {
  return dbutils::Exec(tx, kCreateIntervalSql, id, kUnsetTime, kUnsetTime);
}

Result<> CreateIntervals(const dbutils::WriteTx& tx, const std::vector<IntervalRecord>& timers) {
  return dbutils::InsertRows(
      tx, kCreateIntervalsHeadSql, kCreateIntervalsRowSql, "", kCreateIntervalsRowParams, timers,
      [](dbutils::Statement& stmt, int first, const IntervalRecord& t) {
        // Binds the fields in the column order of kCreateIntervalsHeadSql, starting at the row's
        // first placeholder `first`.
        return dbutils::BindFrom(stmt, first, t.Id, t.OpeningInterval, t.ClosingInterval);
      });
}

Result<std::vector<IntervalRecord>> ListIntervals(const dbutils::Tx& tx,
                                                  const std::vector<std::string>& ids) {
  auto list = dbutils::ToJsonArray(ids);
  // A failed JSON encoding of the ids ends the call before any query runs.
  if (!list) return std::unexpected(list.error());
  return dbutils::QueryAll(tx, kListIntervalsSql,
                           dbutils::ReadRecord<IntervalRecord, std::string, Time, Time>, *list);
}

Result<IntervalRecord> GetInterval(const dbutils::WriteTx& tx, std::string_view id) {
  auto record = readInterval(tx, id);
  // Only a missing row goes on to creation; a found row or any other read error, such as a dropped
  // table, is returned unchanged.
  if (record || !IsNoRows(record.error())) return record;
  auto created = CreateInterval(tx, id);
  if (!created) {
    // The store's own error text goes only to the debug log; callers get the fixed message below.
    logger::Debugf("Could not create intervals on item: {}", created.error().text);
    return Fail("could not create intervals on item");
  }
  // Reads the row back instead of building it, so the caller gets what the table now holds.
  return readInterval(tx, id);
}

Result<std::vector<IntervalRecord>> ListRunning(const dbutils::Tx& tx,
                                                const std::vector<std::string>& ids) {
  auto list = dbutils::ToJsonArray(ids);
  if (!list) return std::unexpected(list.error());
  return dbutils::QueryAll(tx, kListRunningSql,
                           dbutils::ReadRecord<IntervalRecord, std::string, Time, Time>, *list,
                           kUnsetTime);
}

Result<> SetOpeningInterval(const dbutils::WriteTx& tx, std::string_view id) {
  auto record = GetInterval(tx, id);
  if (!record) return std::unexpected(record.error());
  // Only a set closing time refuses; a running timer has its opening overwritten, which restarts
  // it, and a closed one must be cleared first.
  if (!IsUnset(record->ClosingInterval)) {
    return Fail("cannot set opening interval when closing interval is set");
  }
  return dbutils::Exec(tx, kSetOpeningSql, Now(), id);
}

Result<Duration> SetClosingInterval(const dbutils::WriteTx& tx, std::string_view id) {
  auto record = GetInterval(tx, id);
  if (!record) return std::unexpected(record.error());
  if (IsUnset(record->OpeningInterval)) return Fail("no opening interval");
  auto closing = std::chrono::system_clock::now();
  // `whole` is `closing` floored to a second: a closing at 1100.7 s gives 1100 s, and the 0.7 s
  // rest is added back below.
  auto whole = std::chrono::floor<std::chrono::seconds>(closing);
  // Whole seconds first: an opening time far from now (a damaged or hostile
  // row) must not overflow the nanosecond count.
  using std::chrono::seconds;
  // One second below the largest whole-second Duration, leaving room to add the rest of under a
  // second without overflow.
  const seconds limit = std::chrono::duration_cast<seconds>(Duration::max()) - seconds(1);
  int64_t span_count = 0;
  // The subtraction is checked for int64 overflow, then the span is bounded in both directions,
  // since a stored opening after now gives a negative span.
  if (__builtin_sub_overflow(UnixSeconds(whole), UnixSeconds(record->OpeningInterval), &span_count) ||
      seconds(span_count) > limit || seconds(span_count) < -limit) {
    return std::unexpected(DurationOutOfRange());
  }
  const seconds span(span_count);
  // Opened in second 1000 and closed at 1100.7: span is 100 s, plus the 0.7 s rest gives 100.7 s,
  // measured from the start of the opening second.
  const Duration elapsed = std::chrono::duration_cast<Duration>(span) + (closing - whole);
  // Only closing_interval is written, so a second close on the same row measures again from the
  // unchanged opening.
  auto stored = dbutils::Exec(tx, kSetClosingSql, Time(whole), id);
  if (!stored) return std::unexpected(stored.error());
  return elapsed;
}

Result<> ClearIntervals(const dbutils::WriteTx& tx, std::string_view id) {
  // Runs on every call and does not affect the result.
  logger::Debugf("Zero time: {} {}", UnixSeconds(kUnsetTime), FormatLocal(kUnsetTime));
  // On a missing row the UPDATE matches nothing and succeeds, and no row is created.
  return dbutils::Exec(tx, kClearSql, kUnsetTime, kUnsetTime, id);
}

}  // namespace vintu::store::intervals
