#include "interactions/q/q.h"

#include "dbutils/dbutils.h"
#include "store/address_space/address_space.h"
#include "store/tree/tree.h"
#include "types/tree_record.h"
#include "types/uuid.h"

namespace vintu::interactions::q {
namespace {

constexpr char kGetQSql[] =
    "SELECT id FROM address_space WHERE alias = 'your_q' AND object_id != ''";

}  // namespace

Result<std::string> GetQ() {
  auto stmt = dbutils::Statement::Prepare(kGetQSql);
  if (!stmt) return std::unexpected(stmt.error());
  auto row = stmt->Step();
  if (!row) return std::unexpected(row.error());
  if (!*row) return std::unexpected(NoRows());
  return dbutils::GetString(*stmt, 0);
}

Result<std::string> InitQ() {
  auto existing = GetQ();
  if (existing || !IsNoRows(existing.error())) return existing;

  AddressSpaceRecord root;
  root.Id = NewUuid();
  root.Alias = "your_q";
  root.ObjectType = "ref";
  root.ObjectId = NewUuid();
  auto created_root = store::address_space::CreateAddress(root);
  if (!created_root) return std::unexpected(created_root.error());

  AddressSpaceRecord node;
  node.Id = root.ObjectId;
  node.ObjectType = "tree";
  node.Alias = "your_q";
  auto created_node = store::address_space::CreateAddress(node);
  if (!created_node) return std::unexpected(created_node.error());

  TreeRecord item;
  item.Title = "(Your Q)";
  auto created_item = store::tree::CreateNode(*created_node, item);
  if (!created_item) return std::unexpected(created_item.error());
  return created_root->Id;
}

}  // namespace vintu::interactions::q
