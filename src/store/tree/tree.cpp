#include "store/tree/tree.h"

#include "dbutils/dbutils.h"
#include "types/time.h"

namespace vintu::store::tree {
namespace {

constexpr char kCreateNodeSql[] =
    "INSERT INTO tree VALUES($1, $2, $3, $4, $5, $6, $7, $8, $9, $10, $11, $12, $13, $14, $15, "
    "$16, $17, $18, $19) RETURNING id";

}  // namespace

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

}  // namespace vintu::store::tree
