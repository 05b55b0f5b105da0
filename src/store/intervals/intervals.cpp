#include "store/intervals/intervals.h"

#include <chrono>

#include "dbutils/dbutils.h"
#include "logger/logger.h"

namespace vintu::store::intervals {
namespace {

constexpr char kCreateIntervalSql[] =
    "INSERT INTO intervals (id, opening_interval, closing_interval) VALUES ($1, $2, $3)";
constexpr char kGetIntervalSql[] =
    "SELECT id, opening_interval, closing_interval FROM intervals WHERE id = $1";
constexpr char kSetOpeningSql[] = "UPDATE intervals SET opening_interval = $1 WHERE id = $2";
constexpr char kSetClosingSql[] = "UPDATE intervals SET closing_interval = $1 WHERE id = $2";
constexpr char kClearSql[] =
    "UPDATE intervals SET opening_interval = $1, closing_interval = $2 WHERE id = $3";

// The row of `id`, or NoRows.
Result<IntervalRecord> readInterval(std::string_view id) {
  auto stmt = dbutils::Statement::Prepare(kGetIntervalSql);
  if (!stmt) return std::unexpected(stmt.error());
  stmt->BindText(1, id);
  auto row = stmt->Step();
  if (!row) return std::unexpected(row.error());
  if (!*row) return std::unexpected(NoRows());
  IntervalRecord record;
  record.Id = dbutils::GetString(*stmt, 0);
  record.OpeningInterval = dbutils::GetTime(*stmt, 1);
  record.ClosingInterval = dbutils::GetTime(*stmt, 2);
  return record;
}

// Runs `sql` with the time `t` as $1 and `id` as $2.
Result<> setTime(const char* sql, Time t, std::string_view id) {
  auto stmt = dbutils::Statement::Prepare(sql);
  if (!stmt) return std::unexpected(stmt.error());
  stmt->BindTime(1, t);
  stmt->BindText(2, id);
  return stmt->Exec();
}

}  // namespace

Result<> CreateInterval(std::string_view id) {
  auto stmt = dbutils::Statement::Prepare(kCreateIntervalSql);
  if (!stmt) return std::unexpected(stmt.error());
  stmt->BindText(1, id);
  stmt->BindTime(2, kUnsetTime);
  stmt->BindTime(3, kUnsetTime);
  return stmt->Exec();
}

Result<IntervalRecord> GetInterval(std::string_view id) {
  auto record = readInterval(id);
  if (record || !IsNoRows(record.error())) return record;
  auto created = CreateInterval(id);
  if (!created) {
    logger::Debugf("Could not create intervals on item: {}", created.error().text);
    return Fail("could not create intervals on item");
  }
  return readInterval(id);
}

Result<> SetOpeningInterval(std::string_view id) {
  auto record = GetInterval(id);
  if (!record) return std::unexpected(record.error());
  if (!IsUnset(record->ClosingInterval)) {
    return Fail("cannot set opening interval when closing interval is set");
  }
  return setTime(kSetOpeningSql, Now(), id);
}

Result<Duration> SetClosingInterval(std::string_view id) {
  auto record = GetInterval(id);
  if (!record) return std::unexpected(record.error());
  if (IsUnset(record->OpeningInterval)) return Fail("no opening interval");
  auto closing = std::chrono::system_clock::now();
  auto whole = std::chrono::floor<std::chrono::seconds>(closing);
  // Whole seconds first: an opening time far from now (a damaged or hostile
  // row) must not overflow the nanosecond count.
  using std::chrono::seconds;
  const seconds limit = std::chrono::duration_cast<seconds>(Duration::max()) - seconds(1);
  int64_t span_count = 0;
  if (__builtin_sub_overflow(UnixSeconds(whole), UnixSeconds(record->OpeningInterval), &span_count) ||
      seconds(span_count) > limit || seconds(span_count) < -limit) {
    return std::unexpected(DurationOutOfRange());
  }
  const seconds span(span_count);
  const Duration elapsed = std::chrono::duration_cast<Duration>(span) + (closing - whole);
  auto stored = setTime(kSetClosingSql, whole, id);
  if (!stored) return std::unexpected(stored.error());
  return elapsed;
}

Result<> ClearIntervals(std::string_view id) {
  logger::Debugf("Zero time: {} {}", UnixSeconds(kUnsetTime), FormatLocal(kUnsetTime));
  auto stmt = dbutils::Statement::Prepare(kClearSql);
  if (!stmt) return std::unexpected(stmt.error());
  stmt->BindTime(1, kUnsetTime);
  stmt->BindTime(2, kUnsetTime);
  stmt->BindText(3, id);
  return stmt->Exec();
}

}  // namespace vintu::store::intervals
