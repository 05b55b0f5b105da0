/*
 * Diagnoses the consistency of address_space, tree and cursors, and offers targeted repairs. Each
 * finder is a single read in the caller's transaction. Address findings come back as six columns
 * (id, parent, number, alias, title, whether the parent row exists) and item findings as three
 * (id, parent, title). KeepNewestItemRow, KeepFirstCursorRow and Reindex need a write transaction
 * and take the id or cursor type a finding reported.
 */
#include "store/integrity/integrity.h"

#include "dbutils/query.h"

namespace vintu::store::integrity {
namespace {

constexpr char kIntegritySql[] = "PRAGMA integrity_check";

// The walk down from the top-level rows uses UNION, so each row is reached
// once and the walk ends on any data.
constexpr char kUnreachableSql[] =
    "WITH RECURSIVE reach(id) AS ("
    " SELECT id FROM address_space WHERE parent_id = ''"
    " UNION"
    " SELECT a.id FROM address_space a JOIN reach r ON a.parent_id = r.id)"
    " SELECT a.id, a.parent_id, a.numeric_id, a.alias,"
    "  (SELECT t.title FROM tree t WHERE t.id = a.id LIMIT 1),"
    "  EXISTS (SELECT 1 FROM address_space p WHERE p.id = a.parent_id)"
    " FROM address_space a WHERE a.id NOT IN (SELECT id FROM reach)"
    " ORDER BY a.numeric_id";

// Addresses of type tree with no tree row; the title column is '' because no item exists.
constexpr char kAddressesWithoutItemSql[] =
    "SELECT a.id, a.parent_id, a.numeric_id, a.alias, '',"
    "  EXISTS (SELECT 1 FROM address_space p WHERE p.id = a.parent_id)"
    " FROM address_space a"
    " WHERE a.object_type = 'tree' AND NOT EXISTS (SELECT 1 FROM tree t WHERE t.id = a.id)"
    " ORDER BY a.numeric_id";

// Orphaned items are ordered by title, with id breaking ties.
constexpr char kItemsWithoutAddressSql[] =
    "SELECT t.id, t.parent_id, t.title FROM tree t"
    " WHERE NOT EXISTS (SELECT 1 FROM address_space a WHERE a.id = t.id)"
    " ORDER BY t.title, t.id";

// IS NOT treats a NULL parent on one side as a mismatch rather than dropping the row as = would.
constexpr char kParentMismatchSql[] =
    "SELECT t.id, a.parent_id, t.title FROM tree t JOIN address_space a ON a.id = t.id"
    " WHERE t.parent_id IS NOT a.parent_id"
    " ORDER BY a.numeric_id";

// One line per duplicated id: its last inserted row (highest rowid) and its count, e.g. an id
// stored three times gives one line with n = 3.
constexpr char kDuplicateItemsSql[] =
    "SELECT t.id, t.parent_id, t.title, d.n FROM tree t"
    " JOIN (SELECT id, count(*) AS n, max(rowid) AS last FROM tree GROUP BY id HAVING count(*) > 1) d"
    "  ON t.rowid = d.last"
    " ORDER BY t.title, t.id";

// Both $1 bind the same id. The row kept is the one with the newest updated_at, with rowid
// breaking ties; every other row of that id is deleted.
constexpr char kKeepNewestItemRowSql[] =
    "DELETE FROM tree WHERE id = $1 AND rowid <>"
    " (SELECT rowid FROM tree WHERE id = $1 ORDER BY updated_at DESC, rowid DESC LIMIT 1)";

// References whose object_id has no address; top-level refs (parent '') are excluded.
constexpr char kDanglingReferencesSql[] =
    "SELECT a.id, a.parent_id, a.numeric_id, a.alias, '',"
    "  EXISTS (SELECT 1 FROM address_space p WHERE p.id = a.parent_id)"
    " FROM address_space a"
    " WHERE a.object_type = 'ref' AND a.parent_id <> ''"
    "  AND NOT EXISTS (SELECT 1 FROM address_space o WHERE o.id = a.object_id)"
    " ORDER BY a.numeric_id";

// Keeps the lowest-rowid cursor of the type. NOT INDEXED makes both reads scan the table rather
// than use an index.
constexpr char kKeepFirstCursorRowSql[] =
    "DELETE FROM cursors NOT INDEXED WHERE type = $1 AND rowid <>"
    " (SELECT min(rowid) FROM cursors NOT INDEXED WHERE type = $1)";

// Rebuilds every index in the database.
constexpr char kReindexSql[] = "REINDEX";

constexpr auto readAddressFacts =
    dbutils::ReadRecord<AddressFacts, std::string, std::string, int64_t, std::string, std::string,
                        bool>;
constexpr auto readItemFacts = dbutils::ReadRecord<ItemFacts, std::string, std::string, std::string>;

}  // namespace

Result<std::vector<std::string>> IntegrityCheck(const dbutils::Tx& tx) {
  auto lines = dbutils::QueryAll<std::string>(tx, kIntegritySql);
  if (!lines) return std::unexpected(lines.error());
  std::vector<std::string> problems;
  for (std::string& line : *lines) {
    // A sound database yields the single line "ok", so filtering it out gives an empty list.
    if (line != "ok") problems.push_back(std::move(line));
  }
  return problems;
}

Result<std::vector<AddressFacts>> UnreachableAddresses(const dbutils::Tx& tx) {
  return dbutils::QueryAll(tx, kUnreachableSql, readAddressFacts);
}

Result<std::vector<AddressFacts>> AddressesWithoutItem(const dbutils::Tx& tx) {
  return dbutils::QueryAll(tx, kAddressesWithoutItemSql, readAddressFacts);
}

Result<std::vector<ItemFacts>> ItemsWithoutAddress(const dbutils::Tx& tx) {
  return dbutils::QueryAll(tx, kItemsWithoutAddressSql, readItemFacts);
}

Result<std::vector<ItemFacts>> ItemParentMismatches(const dbutils::Tx& tx) {
  return dbutils::QueryAll(tx, kParentMismatchSql, readItemFacts);
}

Result<std::vector<DuplicateItem>> DuplicateItems(const dbutils::Tx& tx) {
  return dbutils::QueryAll(tx, kDuplicateItemsSql, [](const dbutils::Statement& row) {
    // Column 3 is the duplicate count n, which follows the three item columns.
    return DuplicateItem{readItemFacts(row), dbutils::GetInt(row, 3)};
  });
}

Result<> KeepNewestItemRow(const dbutils::WriteTx& tx, std::string_view id) {
  return dbutils::Exec(tx, kKeepNewestItemRowSql, id);
}

Result<std::vector<AddressFacts>> DanglingReferences(const dbutils::Tx& tx) {
  return dbutils::QueryAll(tx, kDanglingReferencesSql, readAddressFacts);
}

Result<> KeepFirstCursorRow(const dbutils::WriteTx& tx, std::string_view c_type) {
  return dbutils::Exec(tx, kKeepFirstCursorRowSql, c_type);
}

Result<> Reindex(const dbutils::WriteTx& tx) { return dbutils::Exec(tx, kReindexSql); }

}  // namespace vintu::store::integrity
