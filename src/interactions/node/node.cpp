#include "interactions/node/node.h"

#include <iostream>
#include <unordered_map>

#include <fmt/format.h>

#include "dbutils/transaction.h"
#include "interactions/address/address.h"
#include "logger/logger.h"
#include "store/address_space/address_space.h"
#include "store/address_space/queries.h"
#include "store/tree/aggregate.h"
#include "store/tree/tree.h"
#include "transform/transform.h"
#include "types/uuid.h"

namespace vintu::interactions::node {
namespace {

namespace as = store::address_space;
namespace tree = store::tree;

Result<AggregatedStats> AggregateFromStore(const std::string& id) {
  auto logged = tree::AggregateLoggedTime(id);
  if (!logged) return std::unexpected(logged.error());
  auto estimate = tree::AggregateEstimatedTime(id);
  if (!estimate) return std::unexpected(estimate.error());
  AggregatedStats stats;
  stats.Logged = *logged;
  stats.Estimate = *estimate;
  return stats;
}

// Inserts the copies prepared by MakeCopies, parents before children.
Result<> InsertCopies(const std::vector<AddressSpaceRecord>& addresses,
                      const std::vector<TreeRecord>& records) {
  std::unordered_map<std::string, const TreeRecord*> by_id;
  for (const TreeRecord& r : records) by_id[r.Id] = &r;
  for (const AddressSpaceRecord& address : addresses) {
    auto found = by_id.find(address.Id);
    if (found == by_id.end()) continue;  // a row without item content is not copied
    const TreeRecord* record = found->second;
    auto created = as::CreateAddress(address);
    if (!created) return std::unexpected(created.error());
    auto item = tree::CreateNode(*created, *record);
    if (!item) return std::unexpected(item.error());
  }
  return {};
}

}  // namespace

Result<std::string> CreateNodeWithAddress(const TreeRecord& tree_node,
                                          std::string_view location_id) {
  std::string parent(location_id);
  if (parent.empty()) {
    auto cursor = as::LoadCursor(as::kUserCursor);
    if (!cursor) return std::unexpected(cursor.error());
    parent = *cursor;
  }
  AddressSpaceRecord address;
  address.Id = NewUuid();
  address.ParentId = parent;
  address.Alias = tree_node.Alias;
  address.ObjectType = "tree";

  auto tx = dbutils::Transaction::Begin();
  if (!tx) return std::unexpected(tx.error());
  auto created = as::CreateAddress(address);
  if (!created) return std::unexpected(created.error());
  auto id = tree::CreateNode(*created, tree_node);
  if (!id) return std::unexpected(id.error());
  auto committed = tx->Commit();
  if (!committed) return std::unexpected(committed.error());
  return id;
}

Result<> UpdateNodeWithAddress(std::string_view cursor_id, Duration log_duration,
                               TreeRecord tree_node) {
  logger::Tracef("logDuration: {}", log_duration.count());
  // The read and the write are one transaction, so two processes adding
  // logged time to the same item at once both count.
  auto tx = dbutils::Transaction::Begin();
  if (!tx) return std::unexpected(tx.error());
  AddressSpaceRecord address;
  address.Id = std::string(cursor_id);
  auto stored = tree::GetNode(address);
  if (!stored) return std::unexpected(stored.error());
  tree_node.Logged = log_duration;
  TreeRecord merged = MergeRecords(*stored, tree_node);
  logger::Tracef("Updating with: {}", merged.Logged.count());

  auto updated = tree::UpdateNode(transform::TreeRecord2TreeUpdate(cursor_id, merged));
  if (!updated) return updated;
  return tx->Commit();
}

Result<std::optional<ThinAddress>> DeleteNode(std::string_view cursor_id,
                                              std::string_view selected_id, bool recursive) {
  if (recursive) return address::DeleteRecursive(cursor_id, selected_id);
  return address::DeleteAddressNonRecursive(cursor_id, selected_id);
}

Result<std::unique_ptr<Tree>> LoadTree(std::string_view cursor_id, int64_t parent_height,
                                       int64_t child_depth, bool desc) {
  auto parents = as::FindParentsUntil(cursor_id, parent_height);
  if (!parents) {
    std::cout << fmt::format("Could not get parent addresses: {}", parents.error().text);
    return std::unexpected(parents.error());
  }
  auto children = as::FindChildrenUntil(cursor_id, child_depth, desc);
  if (!children) {
    std::cout << fmt::format("Could not find children: {}", children.error().text);
    return std::unexpected(children.error());
  }
  std::vector<AddressSpaceRecord> addresses = std::move(*parents);
  addresses.insert(addresses.end(), children->begin(), children->end());
  auto records = tree::ListNodesByAddresses(addresses);
  if (!records) {
    std::cout << fmt::format("Error getting trees: {}", records.error().text);
    return std::unexpected(records.error());
  }
  auto tree = transform::Records2Tree(addresses, std::move(*records), AggregateFromStore);
  if (!tree) {
    std::cout << fmt::format("Could not transform addresses,treeRecords into tree: {}",
                             tree.error().text);
    return std::unexpected(tree.error());
  }
  return tree;
}

Result<> CopyTree(std::string_view address_id, std::string_view target_id, bool recursive) {
  return recursive ? CopyTreeRecursive(address_id, target_id)
                   : CopyTreeSimple(address_id, target_id);
}

Result<> CopyTreeSimple(std::string_view address_id, std::string_view target_id) {
  auto address = as::GetAddress(address_id);
  if (!address) return std::unexpected(address.error());
  std::vector<AddressSpaceRecord> addresses = {*address};
  auto records = tree::ListNodesByAddresses(addresses);
  if (!records) return std::unexpected(records.error());
  transform::MakeCopies(address_id, target_id, addresses, *records);

  auto tx = dbutils::Transaction::Begin();
  if (!tx) return std::unexpected(tx.error());
  auto inserted = InsertCopies(addresses, *records);
  if (!inserted) return inserted;
  return tx->Commit();
}

Result<> CopyTreeRecursive(std::string_view address_id, std::string_view target_id) {
  auto addresses = as::FindAllChildren(address_id);
  if (!addresses) return std::unexpected(addresses.error());
  auto records = tree::ListNodesByAddresses(*addresses);
  if (!records) return std::unexpected(records.error());
  transform::MakeCopies(address_id, target_id, *addresses, *records);

  auto tx = dbutils::Transaction::Begin();
  if (!tx) return std::unexpected(tx.error());
  auto inserted = InsertCopies(*addresses, *records);
  if (!inserted) return inserted;
  return tx->Commit();
}

Result<> Move(std::string_view src, std::string_view dest) { return MoveSingle(src, dest); }

Result<> MoveSingle(std::string_view src, std::string_view dest) {
  if (src == dest) return Fail("cannot move an item under itself");
  auto below = as::IsChildOfAddress(src, dest);
  if (!below) return std::unexpected(below.error());
  if (*below) return Fail("cannot move an item under its own descendant");

  auto tx = dbutils::Transaction::Begin();
  if (!tx) return std::unexpected(tx.error());
  auto moved = as::SetParent(src, dest);
  if (!moved) return moved;
  auto moved_item = tree::SetParent(src, dest);
  if (!moved_item) return moved_item;
  return tx->Commit();
}

}  // namespace vintu::interactions::node
