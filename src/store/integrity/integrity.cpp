#include "store/integrity/integrity.h"

#include "dbutils/dbutils.h"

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

constexpr char kAddressesWithoutItemSql[] =
    "SELECT a.id, a.parent_id, a.numeric_id, a.alias, '',"
    "  EXISTS (SELECT 1 FROM address_space p WHERE p.id = a.parent_id)"
    " FROM address_space a"
    " WHERE a.object_type = 'tree' AND NOT EXISTS (SELECT 1 FROM tree t WHERE t.id = a.id)"
    " ORDER BY a.numeric_id";

constexpr char kItemsWithoutAddressSql[] =
    "SELECT t.id, t.parent_id, t.title FROM tree t"
    " WHERE NOT EXISTS (SELECT 1 FROM address_space a WHERE a.id = t.id)"
    " ORDER BY t.title, t.id";

constexpr char kParentMismatchSql[] =
    "SELECT t.id, a.parent_id, t.title FROM tree t JOIN address_space a ON a.id = t.id"
    " WHERE t.parent_id IS NOT a.parent_id"
    " ORDER BY a.numeric_id";

constexpr char kDuplicateItemsSql[] =
    "SELECT t.id, t.parent_id, t.title, d.n FROM tree t"
    " JOIN (SELECT id, count(*) AS n, max(rowid) AS last FROM tree GROUP BY id HAVING count(*) > 1) d"
    "  ON t.rowid = d.last"
    " ORDER BY t.title, t.id";

constexpr char kKeepNewestItemRowSql[] =
    "DELETE FROM tree WHERE id = $1 AND rowid <>"
    " (SELECT rowid FROM tree WHERE id = $1 ORDER BY updated_at DESC, rowid DESC LIMIT 1)";

constexpr char kDanglingReferencesSql[] =
    "SELECT a.id, a.parent_id, a.numeric_id, a.alias, '',"
    "  EXISTS (SELECT 1 FROM address_space p WHERE p.id = a.parent_id)"
    " FROM address_space a"
    " WHERE a.object_type = 'ref' AND a.parent_id <> ''"
    "  AND NOT EXISTS (SELECT 1 FROM address_space o WHERE o.id = a.object_id)"
    " ORDER BY a.numeric_id";

constexpr char kKeepFirstCursorRowSql[] =
    "DELETE FROM cursors NOT INDEXED WHERE type = $1 AND rowid <>"
    " (SELECT min(rowid) FROM cursors NOT INDEXED WHERE type = $1)";

constexpr char kReindexSql[] = "REINDEX";

Result<> runWithText(const char* sql, std::string_view text) {
  auto stmt = dbutils::Statement::Prepare(sql);
  if (!stmt) return std::unexpected(stmt.error());
  stmt->BindText(1, text);
  return stmt->Exec();
}

Result<std::vector<AddressFacts>> readAddressFacts(const char* sql) {
  auto stmt = dbutils::Statement::Prepare(sql);
  if (!stmt) return std::unexpected(stmt.error());
  std::vector<AddressFacts> out;
  for (;;) {
    auto row = stmt->Step();
    if (!row) return std::unexpected(row.error());
    if (!*row) return out;
    AddressFacts f;
    f.Id = dbutils::GetString(*stmt, 0);
    f.ParentId = dbutils::GetString(*stmt, 1);
    f.NumericId = dbutils::GetInt(*stmt, 2);
    f.Alias = dbutils::GetString(*stmt, 3);
    f.Title = dbutils::GetString(*stmt, 4);
    f.ParentExists = dbutils::GetInt(*stmt, 5) != 0;
    out.push_back(std::move(f));
  }
}

Result<std::vector<ItemFacts>> readItemFacts(const char* sql) {
  auto stmt = dbutils::Statement::Prepare(sql);
  if (!stmt) return std::unexpected(stmt.error());
  std::vector<ItemFacts> out;
  for (;;) {
    auto row = stmt->Step();
    if (!row) return std::unexpected(row.error());
    if (!*row) return out;
    out.push_back(ItemFacts{dbutils::GetString(*stmt, 0), dbutils::GetString(*stmt, 1),
                            dbutils::GetString(*stmt, 2)});
  }
}

}  // namespace

Result<std::vector<std::string>> IntegrityCheck() {
  auto stmt = dbutils::Statement::Prepare(kIntegritySql);
  if (!stmt) return std::unexpected(stmt.error());
  std::vector<std::string> problems;
  for (;;) {
    auto row = stmt->Step();
    if (!row) return std::unexpected(row.error());
    if (!*row) break;
    std::string line = dbutils::GetString(*stmt, 0);
    if (line != "ok") problems.push_back(std::move(line));
  }
  return problems;
}

Result<std::vector<AddressFacts>> UnreachableAddresses() {
  return readAddressFacts(kUnreachableSql);
}

Result<std::vector<AddressFacts>> AddressesWithoutItem() {
  return readAddressFacts(kAddressesWithoutItemSql);
}

Result<std::vector<ItemFacts>> ItemsWithoutAddress() { return readItemFacts(kItemsWithoutAddressSql); }

Result<std::vector<ItemFacts>> ItemParentMismatches() { return readItemFacts(kParentMismatchSql); }

Result<std::vector<DuplicateItem>> DuplicateItems() {
  auto stmt = dbutils::Statement::Prepare(kDuplicateItemsSql);
  if (!stmt) return std::unexpected(stmt.error());
  std::vector<DuplicateItem> out;
  for (;;) {
    auto row = stmt->Step();
    if (!row) return std::unexpected(row.error());
    if (!*row) return out;
    out.push_back(DuplicateItem{ItemFacts{dbutils::GetString(*stmt, 0), dbutils::GetString(*stmt, 1),
                                          dbutils::GetString(*stmt, 2)},
                                dbutils::GetInt(*stmt, 3)});
  }
}

Result<> KeepNewestItemRow(std::string_view id) { return runWithText(kKeepNewestItemRowSql, id); }

Result<std::vector<AddressFacts>> DanglingReferences() { return readAddressFacts(kDanglingReferencesSql); }

Result<> KeepFirstCursorRow(std::string_view c_type) {
  return runWithText(kKeepFirstCursorRowSql, c_type);
}

Result<> Reindex() {
  auto stmt = dbutils::Statement::Prepare(kReindexSql);
  if (!stmt) return std::unexpected(stmt.error());
  return stmt->Exec();
}

}  // namespace vintu::store::integrity
