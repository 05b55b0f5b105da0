#include "store/tree/aggregate.h"

#include "dbutils/query.h"
#include "types/types.h"

namespace vintu::store::tree {
namespace {

// Each walk collects the rows of the item and its descendants, keyed by
// rowid: UNION keeps each row once, so the walk ends even when corrupted
// parent links form a cycle, and a row reached twice counts once. The sums
// are exact 64-bit integer sums. The flag bits are bound as parameters.
constexpr char kAggregateAndUpdateSql[] =
    "WITH RECURSIVE sub(row, id, difficulty, estimate, logged, flags) AS ("
    " SELECT rowid, id, difficulty, estimate, logged, flags FROM tree WHERE id = $1"
    " UNION"
    " SELECT t.rowid, t.id, t.difficulty, t.estimate, t.logged, t.flags"
    " FROM tree t JOIN sub ON t.parent_id = sub.id)"
    " UPDATE tree SET (difficulty, estimate, logged) = ("
    "  SELECT IFNULL(sum(difficulty), 0), IFNULL(sum(estimate), 0), IFNULL(sum(logged), 0)"
    "  FROM sub WHERE id <> $1 AND (flags & $2) <> 0),"
    " flags = IFNULL(flags, 0) | $3"
    " WHERE id = $1";
constexpr char kLoggedSql[] =
    "WITH RECURSIVE sub(row, id, logged, flags) AS ("
    " SELECT rowid, id, logged, flags FROM tree WHERE id = $1"
    " UNION"
    " SELECT t.rowid, t.id, t.logged, t.flags FROM tree t JOIN sub ON t.parent_id = sub.id)"
    " SELECT IFNULL(sum(logged), 0) FROM sub WHERE id <> $1 AND (flags & $2) <> 0";
constexpr char kEstimatedSql[] =
    "WITH RECURSIVE sub(row, id, estimate, flags) AS ("
    " SELECT rowid, id, estimate, flags FROM tree WHERE id = $1"
    " UNION"
    " SELECT t.rowid, t.id, t.estimate, t.flags FROM tree t JOIN sub ON t.parent_id = sub.id)"
    " SELECT IFNULL(sum(estimate), 0) FROM sub WHERE id <> $1 AND (flags & $2) <> 0";

// The sum `sql` selects over the descendants of `id` with the flag `flag`.
Result<Duration> selectTotal(const dbutils::Tx& tx, const char* sql, std::string_view id,
                             int64_t flag) {
  auto total = dbutils::QueryOne<Duration>(tx, sql, id, flag);
  if (!total) return std::unexpected(total.error());
  return total->value_or(Duration{0});
}

}  // namespace

Result<> AggregateAndUpdate(const dbutils::WriteTx& tx, std::string_view id) {
  return dbutils::Exec(tx, kAggregateAndUpdateSql, id, kFlagLogged,
                       kFlagLogged | kFlagDifficulty | kFlagEstimate);
}

Result<Duration> AggregateLoggedTime(const dbutils::Tx& tx, std::string_view id) {
  return selectTotal(tx, kLoggedSql, id, kFlagLogged);
}

Result<Duration> AggregateEstimatedTime(const dbutils::Tx& tx, std::string_view id) {
  return selectTotal(tx, kEstimatedSql, id, kFlagEstimate);
}

}  // namespace vintu::store::tree
