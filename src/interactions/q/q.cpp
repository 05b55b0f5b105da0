#include "interactions/q/q.h"

#include <iostream>

#include <fmt/format.h>

#include "dbutils/dbutils.h"
#include "logger/logger.h"
#include "store/address_space/address_space.h"
#include "store/address_space/queries.h"
#include "store/tree/tree.h"
#include "transform/transform.h"
#include "types/tree_record.h"
#include "types/uuid.h"

namespace vintu::interactions::q {
namespace {

constexpr char kGetQSql[] =
    "SELECT id FROM address_space WHERE alias = 'your_q' AND object_id != ''";

constexpr char kListQSql[] =
    "WITH RECURSIVE refs(id, parent_id, tln_id, numeric_id, object_type, object_id, alias, "
    "created_at, updated_at, depth, seen) AS ("
    "  SELECT id, parent_id, tln_id, numeric_id, object_type, object_id, alias, created_at, "
    "    updated_at, 0, ',' || id || ','"
    "  FROM address_space WHERE id = (SELECT id FROM address_space "
    "    WHERE alias = 'your_q' AND object_type = 'ref' LIMIT 1)"
    "  UNION ALL"
    "  SELECT wt.id, wt.parent_id, wt.tln_id, wt.numeric_id, wt.object_type, wt.object_id, "
    "    wt.alias, wt.created_at, wt.updated_at, r.depth + 1, r.seen || wt.id || ','"
    "  FROM refs r JOIN address_space wt"
    "    ON (r.object_type = 'ref' AND wt.id = r.object_id) OR wt.parent_id = r.id"
    "  WHERE instr(r.seen, ',' || wt.id || ',') = 0"
    ") "
    "SELECT id, parent_id, tln_id, numeric_id, object_type, object_id, alias, created_at, "
    "  updated_at FROM refs ORDER BY depth, numeric_id";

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

Result<> AddToQ(std::string_view, std::string_view o_id, std::string_view alias) {
  auto root = GetQ();
  if (!root) return std::unexpected(root.error());
  AddressSpaceRecord entry;
  entry.Id = NewUuid();
  entry.ParentId = *root;
  entry.ObjectType = "ref";
  entry.ObjectId = std::string(o_id);
  entry.Alias = std::string(alias);
  auto created = store::address_space::CreateAddress(entry);
  if (!created) return std::unexpected(created.error());
  return {};
}

Result<std::vector<AddressSpaceRecord>> ListQAddresses() {
  auto stmt = dbutils::Statement::Prepare(kListQSql);
  if (!stmt) return std::unexpected(stmt.error());
  std::vector<AddressSpaceRecord> rows;
  for (;;) {
    auto row = stmt->Step();
    if (!row) return std::unexpected(row.error());
    if (!*row) break;
    AddressSpaceRecord r;
    r.Id = dbutils::GetString(*stmt, 0);
    r.ParentId = dbutils::GetString(*stmt, 1);
    r.TlnId = dbutils::GetString(*stmt, 2);
    r.NumericId = dbutils::GetInt(*stmt, 3);
    r.ObjectType = dbutils::GetString(*stmt, 4);
    r.ObjectId = dbutils::GetString(*stmt, 5);
    r.Alias = dbutils::GetString(*stmt, 6);
    r.CreatedAt = dbutils::GetTime(*stmt, 7);
    r.UpdatedAt = dbutils::GetTime(*stmt, 8);
    rows.push_back(std::move(r));
  }
  return rows;
}

Result<std::vector<std::string>> ResolveRefs(const std::vector<std::string>& refs) {
  auto rows = store::address_space::ListAddresses(refs);
  if (!rows) return std::unexpected(rows.error());
  std::vector<std::string> ids;
  for (const AddressSpaceRecord& r : *rows) {
    if (!r.ObjectId.empty()) ids.push_back(r.ObjectId);
  }
  return ids;
}

Result<std::unique_ptr<DisplayTree>> ListQ() {
  auto rows = ListQAddresses();
  if (!rows) return std::unexpected(rows.error());
  logger::Debugf("# refs: {}\n", rows->size());
  std::vector<std::string> tree_ids;
  for (const AddressSpaceRecord& r : *rows) {
    if (r.ObjectType == "tree") tree_ids.push_back(r.Id);
  }
  logger::Debugf("Got treeIds: {}\n", tree_ids.size());
  auto items = store::tree::ListNodes(tree_ids);
  if (!items) return std::unexpected(items.error());
  std::vector<Path> paths;
  for (const std::string& id : tree_ids) {
    auto path = store::address_space::GetFullPath(id);
    if (!path) {
      std::cout << fmt::format("Error fetching full path for {}: {}\n", id, path.error().text);
      continue;
    }
    logger::Debugf("Got path: {}\n", path->Path);
    paths.push_back(*path);
  }
  return transform::Transform2DisplayTree(*rows, *items, paths);
}

}  // namespace vintu::interactions::q
