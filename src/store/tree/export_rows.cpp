#include "store/tree/export_rows.h"

#include "dbutils/query.h"
#include "store/tree/tree_internal.h"

namespace vintu::store::tree {
namespace {

// The walk carries what it reads of each address (number, id, creation
// time, level) and the row id of its newest item row, and goes below only
// addresses with one. Its queue is ordered deepest level first, then by
// creation time and number: the children of the address just taken are the
// only rows at the deepest level, so the walk is depth first in sibling
// order. The walk runs as a co-routine of the outer loop, so its rows come
// in the order it takes them; its LIMIT (-1: none) keeps SQLite from
// dropping the queue's ORDER BY, as it does for a subquery joined without
// one. Each address's item row, description and timer are then looked up.
// Columns: 0 the level, 1 the queue membership, 2-3 the timer, 4 whether an
// item row exists, then the item columns (5-23).
constexpr char kExportRowsSql[] =
    "WITH RECURSIVE queued(id) AS (SELECT e.object_id FROM address_space e"
    "  WHERE e.object_type = 'ref' AND e.parent_id IN"
    "  (SELECT id FROM address_space WHERE alias = 'your_q' AND object_id != '')),"
    " sub(num, id, created_at, level, item) AS ("
    " SELECT numeric_id, id, created_at, 0, (SELECT max(rowid) FROM tree WHERE id = $1)"
    "  FROM address_space WHERE id = $1"
    " UNION ALL"
    " SELECT a.numeric_id, a.id, a.created_at, sub.level + 1,"
    "  (SELECT max(rowid) FROM tree WHERE id = a.id)"
    "  FROM sub JOIN address_space a ON a.parent_id = sub.id"
    "  WHERE sub.item IS NOT NULL AND a.id <> $1"
    "  ORDER BY 4 DESC, 3, 1 LIMIT -1)"
    " SELECT sub.level, sub.id IN (SELECT id FROM queued), i.opening_interval,"
    "  i.closing_interval, sub.item IS NOT NULL,"
    "  t.id, t.parent_id, t.numeric_id, t.alias, t.title, IFNULL(d.desc, ''), t.status,"
    "  t.logged, t.prio, t.difficulty, t.estimate, t.category, t.tag, t.message, t.flags,"
    "  t.time_opened, t.time_closed, t.created_at, t.updated_at"
    " FROM sub"
    " LEFT JOIN tree t ON t.rowid = sub.item"
    " LEFT JOIN descs d ON d.id = sub.id"
    " LEFT JOIN intervals i ON i.id = sub.id";

constexpr int kExportItemColumn = 5;

}  // namespace

Result<> ForEachExportRow(const dbutils::Tx& tx, std::string_view root_id,
                          const std::function<Result<>(const ExportRow&)>& visit) {
  auto stmt = dbutils::PrepareBound(tx, kExportRowsSql, root_id);
  if (!stmt) return std::unexpected(stmt.error());
  ExportRow row;
  for (;;) {
    auto more = stmt->Step();
    if (!more) return std::unexpected(more.error());
    if (!*more) return {};
    row.Level = static_cast<int>(dbutils::GetInt(*stmt, 0));
    row.Queued = dbutils::GetInt(*stmt, 1) != 0;
    row.TimerOpened = dbutils::GetTime(*stmt, 2);
    row.TimerClosed = dbutils::GetTime(*stmt, 3);
    row.HasItem = dbutils::GetInt(*stmt, 4) != 0;
    if (row.HasItem) ReadTreeRecordInto(*stmt, kExportItemColumn, row.Record);
    auto visited = visit(row);
    if (!visited) return visited;
  }
}

}  // namespace vintu::store::tree
