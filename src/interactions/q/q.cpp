/*
 * Manages the queue: a root address aliased "your_q" whose children are ref addresses pointing at
 * other addresses. InitQ creates the root, a tree address whose id is the root's object id, and
 * that address's item titled "(Your Q)". AddToQ and RemoveFromQ add and remove ref entries
 * directly below the root. ListQ reads the queue's tree-type addresses with their items and full
 * paths and turns them into a DisplayTree. Each writing function runs its checks and writes in one
 * write transaction; ListQ reads in one read transaction.
 */
#include "interactions/q/q.h"


#include <fmt/format.h>

#include "dbutils/transaction.h"
#include "logger/logger.h"
#include "store/address_space/address_space.h"
#include "store/address_space/queries.h"
#include "store/address_space/queue.h"
#include "store/tree/tree.h"
#include "transform/transform.h"
#include "types/tree_record.h"
#include "types/uuid.h"

namespace vintu::interactions::q {

namespace as = store::address_space;

Result<std::string> GetQ(localdb::Db& db) {
  return dbutils::InReadTransaction(db, [](const dbutils::Tx& tx) { return as::GetQ(tx); });
}

Result<std::string> InitQ(localdb::Db& db) {
  auto tx = dbutils::WriteTx::Begin(db);
  if (!tx) return std::unexpected(tx.error());
  auto existing = as::GetQ(*tx);
  // A found queue, or any error other than NoRows, is returned as it is; only a missing queue
  // leads on to creating one, and the lookup shares the transaction with the writes that follow.
  if (existing || !IsNoRows(existing.error())) return existing;

  AddressSpaceRecord root;
  root.Id = NewUuid();
  root.Alias = "your_q";
  root.ObjectType = "ref";
  // This object id becomes the id of the tree address created next, which ties the two rows
  // together.
  root.ObjectId = NewUuid();
  auto created_root = as::CreateAddress(*tx, root);
  if (!created_root) return std::unexpected(created_root.error());

  AddressSpaceRecord node;
  node.Id = root.ObjectId;
  node.ObjectType = "tree";
  node.Alias = "your_q";
  auto created_node = as::CreateAddress(*tx, node);
  if (!created_node) return std::unexpected(created_node.error());

  TreeRecord item;
  item.Title = "(Your Q)";
  auto created_item = store::tree::CreateNode(*tx, *created_node, item);
  if (!created_item) return std::unexpected(created_item.error());
  auto committed = tx->Commit();
  if (!committed) return std::unexpected(committed.error());
  // The id returned is the root address's, not the tree address's.
  return created_root->Id;
}

// The second argument is ignored; the entry always hangs from the queue root.
Result<> AddToQ(localdb::Db& db, std::string_view, std::string_view o_id,
                std::string_view alias) {
  auto tx = dbutils::WriteTx::Begin(db);
  if (!tx) return std::unexpected(tx.error());
  auto root = as::GetQ(*tx);
  if (!root) return std::unexpected(root.error());
  auto item = as::GetThinAddress(*tx, o_id);
  if (!item) return std::unexpected(item.error());
  // An `o_id` that names no address is refused with NoRows before anything is written.
  if (!*item) return std::unexpected(NoRows());
  AddressSpaceRecord entry;
  entry.Id = NewUuid();
  entry.ParentId = *root;
  entry.ObjectType = "ref";
  entry.ObjectId = std::string(o_id);
  entry.Alias = std::string(alias);
  auto created = as::CreateAddress(*tx, entry);
  if (!created) return std::unexpected(created.error());
  return tx->Commit();
}

Result<bool> RemoveFromQ(localdb::Db& db, std::string_view entry_id) {
  auto tx = dbutils::WriteTx::Begin(db);
  if (!tx) return std::unexpected(tx.error());
  auto root = as::GetQ(*tx);
  if (!root) return std::unexpected(root.error());
  auto entry = as::GetThinAddress(*tx, entry_id);
  if (!entry) return std::unexpected(entry.error());
  // A missing entry, or one not directly under the queue root, gives false, and nothing is
  // committed.
  if (!*entry || (*entry)->ParentId != *root) return false;
  auto removed = as::DeleteAddress(*tx, **entry);
  if (!removed) return std::unexpected(removed.error());
  auto committed = tx->Commit();
  if (!committed) return std::unexpected(committed.error());
  return true;
}

Result<std::vector<AddressSpaceRecord>> ListQAddresses(localdb::Db& db) {
  return dbutils::InReadTransaction(db,
                                    [](const dbutils::Tx& tx) { return as::ListQAddresses(tx); });
}

Result<std::vector<std::string>> ResolveRefs(localdb::Db& db, const std::vector<std::string>& refs) {
  auto rows = dbutils::InReadTransaction(
      db, [&](const dbutils::Tx& tx) { return as::ListAddresses(tx, refs); });
  if (!rows) return std::unexpected(rows.error());
  std::vector<std::string> ids;
  for (const AddressSpaceRecord& r : *rows) {
    // Rows without an object id add nothing, so the result can be shorter than `refs`.
    if (!r.ObjectId.empty()) ids.push_back(r.ObjectId);
  }
  return ids;
}

Result<std::unique_ptr<DisplayTree>> ListQ(localdb::Db& db, std::string& trace) {
  auto tx = dbutils::Tx::BeginRead(db);
  if (!tx) return std::unexpected(tx.error());
  auto rows = as::ListQAddresses(*tx);
  if (!rows) return std::unexpected(rows.error());
  logger::Debugf("# refs: {}\n", rows->size());
  std::vector<std::string> tree_ids;
  for (const AddressSpaceRecord& r : *rows) {
    // Only tree-type addresses are looked up for items and paths; the full `rows` list still goes
    // to the transform.
    if (r.ObjectType == "tree") tree_ids.push_back(r.Id);
  }
  logger::Debugf("Got treeIds: {}\n", tree_ids.size());
  auto items = store::tree::ListNodes(*tx, tree_ids);
  if (!items) return std::unexpected(items.error());
  std::vector<Path> paths;
  for (const std::string& id : tree_ids) {
    auto path = as::GetFullPath(*tx, id);
    // A path that cannot be read is noted in `trace`, that id is left out of `paths`, and the
    // listing goes on.
    if (!path) {
      trace += fmt::format("Error fetching full path for {}: {}\n", id, path.error().text);
      continue;
    }
    logger::Debugf("Got path: {}\n", path->Path);
    paths.push_back(*path);
  }
  // The read transaction ends before the transform, which works only on the rows already read.
  auto done = tx->Commit();
  if (!done) return std::unexpected(done.error());
  return transform::Transform2DisplayTree(*rows, *items, paths, trace);
}

}  // namespace vintu::interactions::q
