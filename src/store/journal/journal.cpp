/*
 * Stores the change journal in three tables tied by entry number: journal_entries, journal_rows
 * holding each change's image, and journal_undid holding undo links. Captured changes come from
 * the dbutils capture; RecordRows turns them into journal_rows of an entry, AddEntry adds the
 * entry itself, and Restore replays a recorded row through statements built from the
 * journaled-table whitelist. The DeleteXBefore calls prune each table by entry number, and
 * FindDamage counts, in one generated query, rows and links that break the whitelist or point at
 * no entry.
 */
#include "store/journal/journal.h"

#include <cstdint>
#include <variant>

#include <fmt/format.h>

#include "dbutils/query.h"

namespace vintu::store::journal {
namespace {

// An aggregate always yields one row and IFNULL turns an empty table's NULLs into 0 and 0, so
// Required below always has a row.
constexpr char kBoundsSql[] =
    "SELECT IFNULL(max(number), 0), IFNULL(min(number), 0) FROM journal_entries";
// Unbound parameters are NULL: moved_to for a change that moved no row, the
// image for an insert.
constexpr char kRecordRowsHeadSql[] =
    "INSERT INTO journal_rows (entry, table_name, op, row_id, moved_to, image) VALUES ";
constexpr char kRecordRowsRowSql[] = "(?, ?, ?, ?, ?, ?)";
// Must match the six ? above and the six values the binder in RecordRows writes per change: four
// through BindFrom, then moved_to and the image.
constexpr int kRecordRowsRowParams = 6;
constexpr char kAddEntrySql[] =
    "INSERT INTO journal_entries (number, time, command, row_count) VALUES ($1, $2, $3, $4)";
constexpr char kListEntriesSql[] =
    "SELECT number, time, command, row_count FROM journal_entries ORDER BY number DESC";
constexpr char kAddUndidSql[] = "INSERT INTO journal_undid (entry, undid) VALUES ($1, $2)";
constexpr char kListUndidSql[] = "SELECT entry, undid FROM journal_undid ORDER BY entry, undid";
// IFNULL gives MovedTo the row's own rowid when the update moved nothing; ORDER BY seq hands rows
// back in the order they were recorded.
constexpr char kEntryRowsSql[] =
    "SELECT seq, table_name, op, row_id, IFNULL(moved_to, row_id), image FROM journal_rows"
    " WHERE entry = $1 ORDER BY seq";
// Strictly below, so the entry numbered `number` and the newer ones stay.
constexpr char kDeleteEntriesBeforeSql[] = "DELETE FROM journal_entries WHERE number < $1";
constexpr char kDeleteRowsBeforeSql[] = "DELETE FROM journal_rows WHERE entry < $1";
constexpr char kDeleteUndidBeforeSql[] = "DELETE FROM journal_undid WHERE entry < $1";

// Column positions follow the select list of kEntryRowsSql.
RowImage readRowImage(const dbutils::Statement& stmt) {
  RowImage r;
  r.Seq = dbutils::GetInt(stmt, 0);
  r.Table = dbutils::GetString(stmt, 1);
  r.Op = dbutils::GetString(stmt, 2);
  r.RowId = dbutils::GetInt(stmt, 3);
  r.MovedTo = dbutils::GetInt(stmt, 4);
  r.Image = dbutils::GetString(stmt, 5);
  return r;
}

// "'a', 'b'" of the journaled tables' names, for the damage query.
std::string tableList() {
  std::string out;
  for (const JournaledTable& t : JournaledTables()) {
    // The separator goes only before the second and later names.
    out += fmt::format("{}'{}'", out.empty() ? "" : ", ", t.Name);
  }
  return out;
}

// True (1) when `image` names every column of its row's table.
std::string imageIsWhole() {
  // One WHEN branch per journaled table; a table_name matching no branch, or text that is not
  // valid JSON, gives 0.
  std::string cases;
  for (const JournaledTable& t : JournaledTables()) {
    std::string keys;
    for (std::string_view c : t.Columns) {
      keys += fmt::format(" AND json_type(image, '$.{}') IS NOT NULL", c);
    }
    cases += fmt::format(" WHEN '{}' THEN json_type(image) = 'object'{}", t.Name, keys);
  }
  return fmt::format("CASE WHEN json_valid(image) THEN CASE table_name{} ELSE 0 END ELSE 0 END",
                     cases);
}

// True (1) when `image` is a JSON object with its table's key.
std::string imageHasKey() {
  // Only the first declared column, Columns.front(), is required as the key.
  std::string cases;
  for (const JournaledTable& t : JournaledTables()) {
    cases += fmt::format(
        " WHEN '{}' THEN json_type(image) = 'object' AND"
        " json_type(image, '$.{}') IS NOT NULL",
        t.Name, t.Columns.front());
  }
  return fmt::format("CASE WHEN json_valid(image) THEN CASE table_name{} ELSE 0 END ELSE 0 END",
                     cases);
}

// Built from this file's constants and the whitelist only.
std::string damageSql() {
  // {0} is the table list, {1} to {3} the three change names, {4} the whole-image test applied to
  // updates and deletes, and {5} the key test applied to inserts; each subquery gives one count,
  // in the field order of JournalDamage.
  return fmt::format(
      "SELECT"
      " (SELECT count(*) FROM journal_rows WHERE table_name NOT IN ({0})),"
      " (SELECT count(*) FROM journal_rows WHERE op NOT IN ('{1}', '{2}', '{3}')),"
      " (SELECT count(*) FROM journal_rows WHERE typeof(row_id) <> 'integer'"
      "  OR (op IN ('{2}', '{3}') AND table_name IN ({0}) AND NOT ({4}))"
      "  OR (op = '{1}' AND table_name IN ({0}) AND NOT ({5}))),"
      " (SELECT count(*) FROM journal_rows WHERE entry NOT IN"
      "  (SELECT number FROM journal_entries)),"
      " (SELECT count(*) FROM journal_undid WHERE entry NOT IN"
      "  (SELECT number FROM journal_entries))",
      tableList(), kInsert, kUpdate, kDelete, imageIsWhole(), imageHasKey());
}

}  // namespace

void StartRecording(const dbutils::WriteTx& tx) {
  const std::vector<localdb::WatchedTable> watched = WatchedTables();
  dbutils::StartCapture(tx, watched);
}

Result<localdb::ChangeList> TakeChanges(const dbutils::WriteTx& tx) {
  return dbutils::TakeCaptured(tx);
}

const localdb::ChangeList& CapturedChanges(const dbutils::WriteTx& tx) {
  return dbutils::Captured(tx);
}

bool IsDataChange(const localdb::CapturedChange& change) {
  // Table is an index into the whitelist, so the cursor table is told apart by its name.
  return JournaledTables()[change.Table].Name != kCursorTable;
}

std::optional<std::string> DeletedAddressParent(const localdb::ChangeList& changes,
                                                std::string_view id) {
  const JournaledTable* addresses = FindJournaledTable("address_space");
  for (const localdb::CapturedChange& c : changes) {
    if (JournaledTables()[c.Table].Name != addresses->Name ||
        c.Kind != localdb::ChangeKind::kDelete) {
      continue;
    }
    // Declared columns: id first, parent_id second.
    const auto* deleted = std::get_if<std::string>(&c.Old.at(0));
    const auto* parent = std::get_if<std::string>(&c.Old.at(1));
    if (deleted != nullptr && *deleted == id) return parent != nullptr ? *parent : "";
  }
  return std::nullopt;
}

Result<> RecordRows(const dbutils::WriteTx& tx, int64_t entry,
                    const localdb::ChangeList& changes) {
  return dbutils::InsertRows(
      tx, kRecordRowsHeadSql, kRecordRowsRowSql, "", kRecordRowsRowParams, changes,
      [entry](dbutils::Statement& stmt, int first, const localdb::CapturedChange& c) {
        const JournaledTable& table = JournaledTables()[c.Table];
        int next = dbutils::BindFrom(stmt, first, entry, dbutils::KeptText{table.Name},
                                     dbutils::KeptText{OpName(c.Kind)}, c.RowId);
        // moved_to is bound only when the update changed the rowid; NULL otherwise, which
        // kEntryRowsSql turns back into row_id.
        if (c.NewRowId != c.RowId) {
          stmt.BindInt(next, c.NewRowId);
        } else {
          stmt.BindNull(next);
        }
        // An insert has no before values, so the key of the new row is recorded; every other
        // change records its row's full prior image.
        stmt.BindText(next + 1, c.Old.empty() ? KeyJson(table, c.NewKey) : ImageJson(table, c.Old));
        // Returns the index just past this change's six placeholders, where the next change's
        // binding starts.
        return next + 2;
      });
}

Result<EntryBounds> Bounds(const dbutils::Tx& tx) {
  return dbutils::Required(
      dbutils::QueryOne(tx, kBoundsSql, dbutils::ReadRecord<EntryBounds, int64_t, int64_t>));
}

Result<> AddEntry(const dbutils::WriteTx& tx, const EntryRecord& entry) {
  return dbutils::Exec(tx, kAddEntrySql, entry.Number, entry.When, entry.CommandLine, entry.Rows);
}

Result<std::vector<EntryRecord>> ListEntries(const dbutils::Tx& tx) {
  return dbutils::QueryAll(tx, kListEntriesSql,
                           dbutils::ReadRecord<EntryRecord, int64_t, Time, std::string, int64_t>);
}

Result<> AddUndid(const dbutils::WriteTx& tx, int64_t entry, int64_t undid) {
  return dbutils::Exec(tx, kAddUndidSql, entry, undid);
}

Result<std::vector<UndidLink>> ListUndid(const dbutils::Tx& tx) {
  return dbutils::QueryAll(tx, kListUndidSql, dbutils::ReadRecord<UndidLink, int64_t, int64_t>);
}

Result<std::vector<RowImage>> EntryRows(const dbutils::Tx& tx, int64_t entry) {
  return dbutils::QueryAll(tx, kEntryRowsSql, readRowImage, entry);
}

Result<int64_t> Restore(const dbutils::WriteTx& tx, const RowImage& row) {
  const JournaledTable* table = FindJournaledTable(row.Table);
  if (table == nullptr) {
    return Fail(fmt::format("the journal names no journaled table {}", row.Table));
  }
  Result<> done;
  if (row.Op == kInsert) {
    done = dbutils::Exec(tx, RestoreSql(*table, kInsert), row.RowId, row.Image);
    // Not there: gone with another row (an item's description with its
    // item), or another row now holds its rowid and it lives elsewhere.
    if (done && dbutils::Changes(tx) == 0) {
      auto elsewhere = dbutils::QueryOne<bool>(tx, KeyExistsSql(*table), row.Image);
      if (!elsewhere) return std::unexpected(elsewhere.error());
      if (elsewhere->value_or(false)) {
        return Fail(fmt::format("row {} of {} is no longer under its rowid", row.RowId, row.Table));
      }
      return 0;
    }
  } else if (row.Op == kUpdate) {
    // The update gets MovedTo so the statement can find the row at the rowid it holds now.
    done = dbutils::Exec(tx, RestoreSql(*table, kUpdate), row.RowId, row.Image, row.MovedTo);
  } else if (row.Op == kDelete) {
    done = dbutils::Exec(tx, RestoreSql(*table, kDelete), row.RowId, row.Image);
  } else {
    return Fail(fmt::format("the journal names no change {}", row.Op));
  }
  if (!done) return std::unexpected(done.error());
  // The count of rows the restoring statement changed.
  return dbutils::Changes(tx);
}

Result<> DeleteEntriesBefore(const dbutils::WriteTx& tx, int64_t number) {
  return dbutils::Exec(tx, kDeleteEntriesBeforeSql, number);
}

Result<> DeleteRowsBefore(const dbutils::WriteTx& tx, int64_t number) {
  return dbutils::Exec(tx, kDeleteRowsBeforeSql, number);
}

Result<> DeleteUndidBefore(const dbutils::WriteTx& tx, int64_t number) {
  return dbutils::Exec(tx, kDeleteUndidBeforeSql, number);
}

Result<JournalDamage> FindDamage(const dbutils::Tx& tx) {
  // A SELECT of scalar subqueries always yields exactly one row, so Required cannot see an absent
  // one here.
  return dbutils::Required(dbutils::QueryOne(
      tx, damageSql(),
      dbutils::ReadRecord<JournalDamage, int64_t, int64_t, int64_t, int64_t, int64_t>));
}

}  // namespace vintu::store::journal
