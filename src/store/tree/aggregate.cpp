#include "store/tree/aggregate.h"

#include "dbutils/dbutils.h"

namespace vintu::store::tree {
namespace {

// Each walk collects the rows of the item and its descendants, keyed by
// rowid: UNION keeps each row once, so the walk ends even when corrupted
// parent links form a cycle, and a row reached twice counts once. The sums
// are exact 64-bit integer sums.
constexpr char kAggregateAndUpdateSql[] =
    "WITH RECURSIVE sub(row, id, difficulty, estimate, logged, flags) AS ("
    " SELECT rowid, id, difficulty, estimate, logged, flags FROM tree WHERE id = $1"
    " UNION"
    " SELECT t.rowid, t.id, t.difficulty, t.estimate, t.logged, t.flags"
    " FROM tree t JOIN sub ON t.parent_id = sub.id)"
    " UPDATE tree SET (difficulty, estimate, logged) = ("
    "  SELECT IFNULL(sum(difficulty), 0), IFNULL(sum(estimate), 0), IFNULL(sum(logged), 0)"
    "  FROM sub WHERE id <> $1 AND (flags & 1) <> 0),"
    " flags = IFNULL(flags, 0) | 25"
    " WHERE id = $1";
constexpr char kLoggedSql[] =
    "WITH RECURSIVE sub(row, id, logged, flags) AS ("
    " SELECT rowid, id, logged, flags FROM tree WHERE id = $1"
    " UNION"
    " SELECT t.rowid, t.id, t.logged, t.flags FROM tree t JOIN sub ON t.parent_id = sub.id)"
    " SELECT IFNULL(sum(logged), 0) FROM sub WHERE id <> $1 AND (flags & 1) <> 0";
constexpr char kEstimatedSql[] =
    "WITH RECURSIVE sub(row, id, estimate, flags) AS ("
    " SELECT rowid, id, estimate, flags FROM tree WHERE id = $1"
    " UNION"
    " SELECT t.rowid, t.id, t.estimate, t.flags FROM tree t JOIN sub ON t.parent_id = sub.id)"
    " SELECT IFNULL(sum(estimate), 0) FROM sub WHERE id <> $1 AND (flags & 16) <> 0";

Result<Duration> selectTotal(const char* sql, std::string_view id) {
  auto stmt = dbutils::Statement::Prepare(sql);
  if (!stmt) return std::unexpected(stmt.error());
  stmt->BindText(1, id);
  auto row = stmt->Step();
  if (!row) return std::unexpected(row.error());
  if (!*row) return Duration{0};
  return dbutils::GetDuration(*stmt, 0);
}

}  // namespace

Result<> AggregateAndUpdate(std::string_view id) {
  auto stmt = dbutils::Statement::Prepare(kAggregateAndUpdateSql);
  if (!stmt) return std::unexpected(stmt.error());
  stmt->BindText(1, id);
  return stmt->Exec();
}

Result<Duration> AggregateLoggedTime(std::string_view id) { return selectTotal(kLoggedSql, id); }

Result<Duration> AggregateEstimatedTime(std::string_view id) {
  return selectTotal(kEstimatedSql, id);
}

}  // namespace vintu::store::tree
