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
    "INSERT INTO tree (id, parent_id, numeric_id, alias, title, desc, status, logged, prio, "
    "difficulty, estimate, category, tag, message, flags, time_opened, time_closed, created_at, "
    "updated_at) VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, $10, $11, $12, $13, $14, $15, $16, "
    "$17, $18, $19) RETURNING id";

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
  stmt->BindText(6, tree_node.Desc);
  stmt->BindText(7, ToString(tree_node.Status));
  stmt->BindDuration(8, tree_node.Logged);
  stmt->BindInt(9, tree_node.Prio);
  stmt->BindInt(10, tree_node.Difficulty);
  stmt->BindDuration(11, tree_node.Estimate);
  stmt->BindText(12, ToString(tree_node.Category));
  stmt->BindText(13, tree_node.Tag);
  stmt->BindText(14, tree_node.Message);
  stmt->BindInt(15, tree_node.Flags);
  stmt->BindTime(16, tree_node.TimeOpened);
  stmt->BindTime(17, tree_node.TimeClosed);
  stmt->BindTime(18, Now());
  stmt->BindTime(19, Now());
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
    " desc = IFNULL(NULLIF($3, ''), desc),"
    " prio = IFNULL(NULLIF($4, 0), prio),"
    " difficulty = IFNULL(NULLIF($5, 0), difficulty),"
    " estimate = IFNULL(NULLIF($6, 0), estimate),"
    " logged = IFNULL(NULLIF($7, 0), logged),"
    " category = IFNULL(NULLIF(NULLIF($8, 'Missing'), ''), category),"
    " status = IFNULL(NULLIF(NULLIF($9, 'Missing'), ''), status),"
    " tag = IFNULL(NULLIF($10, ''), tag),"
    " message = IFNULL(NULLIF($11, ''), message),"
    " flags = IFNULL(flags, 0) | $12,"
    " time_opened = IFNULL(NULLIF($13, 0), time_opened),"
    " time_closed = IFNULL(NULLIF($14, 0), time_closed)"
    " WHERE id = $15";

}  // namespace

Result<> UpdateNode(const TreeUpdateRecord& tree) {
  auto stmt = dbutils::Statement::Prepare(kUpdateNodeSql);
  if (!stmt) return std::unexpected(stmt.error());
  stmt->BindText(1, tree.Alias);
  stmt->BindText(2, tree.Title);
  stmt->BindText(3, tree.Desc);
  stmt->BindInt(4, tree.Prio);
  stmt->BindInt(5, tree.Difficulty);
  stmt->BindDuration(6, tree.Estimate);
  stmt->BindDuration(7, tree.Logged);
  stmt->BindText(8, tree.Category);
  stmt->BindText(9, tree.Status);
  stmt->BindText(10, tree.Tag);
  stmt->BindText(11, tree.Message);
  stmt->BindInt(12, tree.Flags);
  stmt->BindTime(13, tree.TimeOpened);
  stmt->BindTime(14, tree.TimeClosed);
  stmt->BindText(15, tree.Id);
  return stmt->Exec();
}

namespace {

constexpr char kListNodesSql[] =
    "SELECT id, parent_id, numeric_id, alias, title, desc, status, logged, prio, difficulty, "
    "estimate, category, tag, message, flags, time_opened, time_closed, created_at, updated_at "
    "FROM tree WHERE id IN (SELECT value FROM json_each($1))";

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

constexpr char kGetNodeSql[] =
    "SELECT id, parent_id, numeric_id, alias, title, desc, status, logged, prio, difficulty, "
    "estimate, category, tag, message, flags, time_opened, time_closed, created_at, updated_at "
    "FROM tree WHERE id = $1";
constexpr char kMoveChildrenSql[] = "UPDATE tree SET parent_id = $1 WHERE parent_id = $2";
constexpr char kSetParentSql[] = "UPDATE tree SET parent_id = $1 WHERE id = $2";
constexpr char kDeleteSql[] = "DELETE FROM tree WHERE id = $1";
constexpr char kUpdateDescSql[] = "UPDATE tree SET desc = $1 WHERE id = $2";
constexpr char kGetDescSql[] = "SELECT desc FROM tree WHERE id = $1";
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
