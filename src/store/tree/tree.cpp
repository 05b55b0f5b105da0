#include "store/tree/tree.h"

#include <fmt/format.h>

#include "dbutils/dbutils.h"
#include "dbutils/json_array.h"
#include "logger/logger.h"
#include "store/tree/tree_internal.h"
#include "types/time.h"

namespace vintu::store::tree {
namespace {

constexpr char kCreateNodeSql[] =
    "INSERT INTO tree (id, parent_id, numeric_id, alias, title, status, logged, prio, "
    "difficulty, estimate, category, tag, message, flags, time_opened, time_closed, created_at, "
    "updated_at) VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, $10, $11, $12, $13, $14, $15, $16, "
    "$17, $18) RETURNING id";

// Runs a statement whose one text parameter is `id` to completion.
Result<> execWithId(const char* sql, std::string_view id) {
  auto stmt = dbutils::Statement::Prepare(sql);
  if (!stmt) return std::unexpected(stmt.error());
  stmt->BindText(1, id);
  return stmt->Exec();
}

}  // namespace

TreeRecord ReadTreeRecord(const dbutils::Statement& stmt) {
  TreeRecord r;
  r.Id = dbutils::GetString(stmt, 0);
  r.ParentId = dbutils::GetString(stmt, 1);
  r.NumericId = dbutils::GetInt(stmt, 2);
  r.Alias = dbutils::GetString(stmt, 3);
  r.Title = dbutils::GetString(stmt, 4);
  r.Desc = dbutils::GetString(stmt, 5);
  r.Status = ParseStatus(dbutils::GetString(stmt, 6));
  r.Logged = dbutils::GetDuration(stmt, 7);
  r.Prio = dbutils::GetInt(stmt, 8);
  r.Difficulty = dbutils::GetInt(stmt, 9);
  r.Estimate = dbutils::GetDuration(stmt, 10);
  r.Category = ParseCategory(dbutils::GetString(stmt, 11));
  r.Tag = dbutils::GetString(stmt, 12);
  r.Message = dbutils::GetString(stmt, 13);
  r.Flags = dbutils::GetInt(stmt, 14);
  r.TimeOpened = dbutils::GetTime(stmt, 15);
  r.TimeClosed = dbutils::GetTime(stmt, 16);
  r.CreatedAt = dbutils::GetTime(stmt, 17);
  r.UpdatedAt = dbutils::GetTime(stmt, 18);
  return r;
}

Result<std::string> CreateNode(const AddressSpaceRecord& address, const TreeRecord& tree_node) {
  auto stmt = dbutils::Statement::Prepare(kCreateNodeSql);
  if (!stmt) return std::unexpected(stmt.error());
  stmt->BindText(1, address.Id);
  stmt->BindText(2, address.ParentId);
  stmt->BindInt(3, address.NumericId);
  stmt->BindText(4, address.Alias);
  stmt->BindText(5, tree_node.Title);
  stmt->BindText(6, ToString(tree_node.Status));
  stmt->BindDuration(7, tree_node.Logged);
  stmt->BindInt(8, tree_node.Prio);
  stmt->BindInt(9, tree_node.Difficulty);
  stmt->BindDuration(10, tree_node.Estimate);
  stmt->BindText(11, ToString(tree_node.Category));
  stmt->BindText(12, tree_node.Tag);
  stmt->BindText(13, tree_node.Message);
  stmt->BindInt(14, tree_node.Flags);
  stmt->BindTime(15, tree_node.TimeOpened);
  stmt->BindTime(16, tree_node.TimeClosed);
  stmt->BindTime(17, Now());
  stmt->BindTime(18, Now());
  auto row = stmt->Step();
  if (!row) return std::unexpected(row.error());
  if (!*row) return std::unexpected(NoRows());
  std::string id = dbutils::GetString(*stmt, 0);
  auto rest = stmt->Exec();
  if (!rest) return std::unexpected(rest.error());
  return id;
}

namespace {

// NULLIF turns the "keep" value of each field into NULL, and IFNULL then
// keeps the stored value.
constexpr char kUpdateNodeSql[] =
    "UPDATE tree SET"
    " alias = IFNULL(NULLIF($1, ''), alias),"
    " title = IFNULL(NULLIF($2, ''), title),"
    " prio = IFNULL(NULLIF($3, 0), prio),"
    " difficulty = IFNULL(NULLIF($4, 0), difficulty),"
    " estimate = IFNULL(NULLIF($5, 0), estimate),"
    " logged = IFNULL(NULLIF($6, 0), logged),"
    " category = IFNULL(NULLIF(NULLIF($7, 'Missing'), ''), category),"
    " status = IFNULL(NULLIF(NULLIF($8, 'Missing'), ''), status),"
    " tag = IFNULL(NULLIF($9, ''), tag),"
    " message = IFNULL(NULLIF($10, ''), message),"
    " flags = IFNULL(flags, 0) | $11,"
    " time_opened = IFNULL(NULLIF($12, 0), time_opened),"
    " time_closed = IFNULL(NULLIF($13, 0), time_closed)"
    " WHERE id = $14";

}  // namespace

Result<> UpdateNode(const TreeUpdateRecord& tree) {
  auto stmt = dbutils::Statement::Prepare(kUpdateNodeSql);
  if (!stmt) return std::unexpected(stmt.error());
  stmt->BindText(1, tree.Alias);
  stmt->BindText(2, tree.Title);
  stmt->BindInt(3, tree.Prio);
  stmt->BindInt(4, tree.Difficulty);
  stmt->BindDuration(5, tree.Estimate);
  stmt->BindDuration(6, tree.Logged);
  stmt->BindText(7, tree.Category);
  stmt->BindText(8, tree.Status);
  stmt->BindText(9, tree.Tag);
  stmt->BindText(10, tree.Message);
  stmt->BindInt(11, tree.Flags);
  stmt->BindTime(12, tree.TimeOpened);
  stmt->BindTime(13, tree.TimeClosed);
  stmt->BindText(14, tree.Id);
  return stmt->Exec();
}

namespace {

constexpr char kListNodesSql[] =
    "SELECT t.id, t.parent_id, t.numeric_id, t.alias, t.title, IFNULL(d.desc, ''), t.status,"
    " t.logged, t.prio, t.difficulty, t.estimate, t.category, t.tag, t.message, t.flags,"
    " t.time_opened, t.time_closed, t.created_at, t.updated_at"
    " FROM tree t LEFT JOIN descs d ON d.id = t.id"
    " WHERE t.id IN (SELECT value FROM json_each($1))";

}  // namespace

Result<std::vector<TreeRecord>> ListNodes(const std::vector<std::string>& ids) {
  auto list = dbutils::ToJsonArray(ids);
  if (!list) return std::unexpected(list.error());
  auto stmt = dbutils::Statement::Prepare(kListNodesSql);
  if (!stmt) return std::unexpected(stmt.error());
  stmt->BindText(1, *list);
  std::vector<TreeRecord> out;
  for (;;) {
    auto row = stmt->Step();
    if (!row) return std::unexpected(row.error());
    if (!*row) return out;
    out.push_back(ReadTreeRecord(*stmt));
  }
}

Result<std::vector<TreeRecord>> ListNodesByAddresses(
    const std::vector<AddressSpaceRecord>& addresses) {
  std::vector<std::string> ids;
  ids.reserve(addresses.size());
  for (const AddressSpaceRecord& a : addresses) ids.push_back(a.Id);
  return ListNodes(ids);
}

namespace {

// The description is left out: an item's fields are read and written
// without its text, which UpdateDesc and GetDesc handle.
constexpr char kGetNodeSql[] =
    "SELECT id, parent_id, numeric_id, alias, title, '', status, logged, prio, difficulty, "
    "estimate, category, tag, message, flags, time_opened, time_closed, created_at, updated_at "
    "FROM tree WHERE id = $1";
constexpr char kMoveChildrenSql[] = "UPDATE tree SET parent_id = $1 WHERE parent_id = $2";
constexpr char kSetParentSql[] = "UPDATE tree SET parent_id = $1 WHERE id = $2";
constexpr char kDeleteSql[] = "DELETE FROM tree WHERE id = $1";
constexpr char kUpdateDescSql[] =
    "INSERT INTO descs (id, desc) SELECT id, $1 FROM tree WHERE id = $2 LIMIT 1"
    " ON CONFLICT (id) DO UPDATE SET desc = excluded.desc";
constexpr char kGetDescSql[] =
    "SELECT IFNULL(d.desc, '') FROM tree t LEFT JOIN descs d ON d.id = t.id WHERE t.id = $1 LIMIT 1";
// flags XOR m, with m = 1 << $1, in the operators SQLite has.
constexpr char kToggleFlagSql[] =
    "UPDATE tree SET flags = ~(IFNULL(flags, 0) & (1 << $1)) & (IFNULL(flags, 0) | (1 << $1))"
    " WHERE id = $2";
constexpr char kClearSql[] =
    "UPDATE tree SET flags = 0, logged = 0, estimate = 0, status = 'MissingStatus',"
    " difficulty = 0, prio = 0, category = 'MissingCat' WHERE id = $1";

// The highest bit whose mask is a positive 64-bit integer.
constexpr int kMaxFlagBit = 62;

}  // namespace

Result<TreeRecord> GetNode(const AddressSpaceRecord& address) {
  logger::Debugf("Address: {}", address.Id);
  auto stmt = dbutils::Statement::Prepare(kGetNodeSql);
  if (!stmt) return std::unexpected(stmt.error());
  stmt->BindText(1, address.Id);
  auto row = stmt->Step();
  if (!row) return std::unexpected(row.error());
  if (!*row) return std::unexpected(NoRows());
  return ReadTreeRecord(*stmt);
}

Result<> MoveChildrenToParent(const ThinAddress& addr) {
  auto stmt = dbutils::Statement::Prepare(kMoveChildrenSql);
  if (!stmt) return std::unexpected(stmt.error());
  stmt->BindText(1, addr.ParentId);
  stmt->BindText(2, addr.Id);
  return stmt->Exec();
}

Result<> Delete(const ThinAddress& addr) { return execWithId(kDeleteSql, addr.Id); }

Result<> UpdateDesc(std::string_view id, std::string_view desc) {
  auto stmt = dbutils::Statement::Prepare(kUpdateDescSql);
  if (!stmt) return std::unexpected(stmt.error());
  stmt->BindText(1, desc);
  stmt->BindText(2, id);
  return stmt->Exec();
}

Result<std::string> GetDesc(std::string_view id) {
  auto stmt = dbutils::Statement::Prepare(kGetDescSql);
  if (!stmt) return std::unexpected(stmt.error());
  stmt->BindText(1, id);
  auto row = stmt->Step();
  if (!row) return std::unexpected(row.error());
  if (!*row) return std::unexpected(NoRows());
  return dbutils::GetString(*stmt, 0);
}

Result<> ToggleFlag(std::string_view id, int bit) {
  if (bit < 0 || bit > kMaxFlagBit) return Fail(fmt::format("flag bit out of range: {}", bit));
  auto stmt = dbutils::Statement::Prepare(kToggleFlagSql);
  if (!stmt) return std::unexpected(stmt.error());
  stmt->BindInt(1, bit);
  stmt->BindText(2, id);
  return stmt->Exec();
}

Result<> Clear(std::string_view id) { return execWithId(kClearSql, id); }

Result<> SetParent(std::string_view id, std::string_view parent_id) {
  auto stmt = dbutils::Statement::Prepare(kSetParentSql);
  if (!stmt) return std::unexpected(stmt.error());
  stmt->BindText(1, parent_id);
  stmt->BindText(2, id);
  return stmt->Exec();
}

}  // namespace vintu::store::tree
