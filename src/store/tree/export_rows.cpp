#include "store/tree/export_rows.h"

#include "dbutils/query.h"
#include "store/tree/tree_internal.h"

namespace vintu::store::tree {
namespace {

// The walk carries what it reads of each address (number, parent's number,
// id, creation time), so each address row is read once; then each address's
// newest item row, description and timer are looked up by id. Columns: 0-2
// the address's number, its parent's and its creation time, 3 the queue
// membership, 4-5 the timer, 6 whether an item row exists, then the item
// columns (7-25).
constexpr char kExportRowsSql[] =
    "WITH RECURSIVE queued(id) AS (SELECT e.object_id FROM address_space e"
    "  WHERE e.object_type = 'ref' AND e.parent_id IN"
    "  (SELECT id FROM address_space WHERE alias = 'your_q' AND object_id != '')),"
    " sub(num, parent_num, id, created_at) AS ("
    " SELECT numeric_id, 0, id, created_at FROM address_space WHERE id = $1"
    " UNION ALL"
    " SELECT a.numeric_id, sub.num, a.id, a.created_at FROM address_space a JOIN sub"
    "  ON a.parent_id = sub.id WHERE a.id <> $1)"
    " SELECT sub.num, sub.parent_num, sub.created_at, sub.id IN (SELECT id FROM queued),"
    "  i.opening_interval, i.closing_interval, t.id IS NOT NULL,"
    "  t.id, t.parent_id, t.numeric_id, t.alias, t.title, IFNULL(d.desc, ''), t.status,"
    "  t.logged, t.prio, t.difficulty, t.estimate, t.category, t.tag, t.message, t.flags,"
    "  t.time_opened, t.time_closed, t.created_at, t.updated_at"
    " FROM sub"
    " LEFT JOIN tree t ON t.rowid = (SELECT max(rowid) FROM tree WHERE id = sub.id)"
    " LEFT JOIN descs d ON d.id = sub.id"
    " LEFT JOIN intervals i ON i.id = sub.id";

constexpr int kExportItemColumn = 7;

}  // namespace

Result<> ForEachExportRow(const dbutils::Tx& tx, std::string_view root_id,
                          const std::function<void(ExportRow&)>& visit) {
  auto readRow = [&visit](const dbutils::Statement& stmt) {
    ExportRow row;
    row.NumericId = dbutils::GetInt(stmt, 0);
    row.ParentNumericId = dbutils::GetInt(stmt, 1);
    row.CreatedAt = dbutils::GetTime(stmt, 2);
    row.Queued = dbutils::GetInt(stmt, 3) != 0;
    row.TimerOpened = dbutils::GetTime(stmt, 4);
    row.TimerClosed = dbutils::GetTime(stmt, 5);
    row.HasItem = dbutils::GetInt(stmt, 6) != 0;
    if (row.HasItem) row.Record = ReadTreeRecord(stmt, kExportItemColumn);
    visit(row);
  };
  return dbutils::ForEachRow(tx, kExportRowsSql, readRow, root_id);
}

}  // namespace vintu::store::tree
