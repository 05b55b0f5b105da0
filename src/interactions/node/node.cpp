/*
 * Carries out the item commands against the local database: creating, changing, deleting, copying
 * and moving items, loading the view's tree, and reading or storing aggregated times. Each item
 * pairs an address-space row with a tree row; every creation makes the address first, then the
 * item under it, with its description written on its own. Public functions open their own read or
 * write transaction, while the lowercase helpers take the caller's open transaction so that
 * several steps commit or fail together. Timers live in the intervals store, and their closed time
 * is added to the item's logged time.
 */
#include "interactions/node/node.h"

#include <algorithm>
#include <iterator>
#include <unordered_map>
#include <unordered_set>

#include <fmt/format.h>

#include "dbutils/transaction.h"
#include "interactions/address/address.h"
#include "interactions/node/subtree_load.h"
#include "logger/logger.h"
#include "store/address_space/address_space.h"
#include "store/address_space/queries.h"
#include "store/intervals/intervals.h"
#include "store/tree/aggregate.h"
#include "store/tree/subtree.h"
#include "store/tree/tree.h"
#include "transform/transform.h"
#include "types/uuid.h"

namespace vintu::interactions::node {
namespace {

namespace as = store::address_space;
namespace intervals = store::intervals;
namespace tree = store::tree;

// Sums the logged and estimated time of one item; LoadTree passes it to Records2Tree so that each
// aggregate is read in the tree's own read transaction.
Result<AggregatedStats> aggregateFromStore(const dbutils::Tx& tx, const std::string& id) {
  auto logged = tree::AggregateLoggedTime(tx, id);
  if (!logged) return std::unexpected(logged.error());
  auto estimate = tree::AggregateEstimatedTime(tx, id);
  if (!estimate) return std::unexpected(estimate.error());
  AggregatedStats stats;
  stats.Logged = *logged;
  stats.Estimate = *estimate;
  return stats;
}

// Inserts the copies prepared by MakeCopies, parents before children, one
// item at a time.
Result<> insertCopiesOneByOne(const dbutils::WriteTx& tx,
                              const std::vector<AddressSpaceRecord>& addresses,
                              const std::vector<TreeRecord>& records) {
  // Pointers into the caller's records, which outlive this function; addresses without a record
  // are skipped.
  std::unordered_map<std::string, const TreeRecord*> by_id;
  for (const TreeRecord& r : records) by_id[r.Id] = &r;
  for (const AddressSpaceRecord& address : addresses) {
    auto found = by_id.find(address.Id);
    if (found == by_id.end()) continue;  // a row without item content is not copied
    const TreeRecord* record = found->second;
    // The address is created first, and the item row is created under the id it returns.
    auto created = as::CreateAddress(tx, address);
    if (!created) return std::unexpected(created.error());
    auto item = tree::CreateNode(tx, *created, *record);
    if (!item) return std::unexpected(item.error());
    // The description is a row of its own, written only when there is one.
    if (!record->Desc.empty()) {
      auto described = tree::UpdateDesc(tx, *item, record->Desc);
      if (!described) return std::unexpected(described.error());
    }
  }
  return {};
}

// Inserts the copies prepared by MakeCopies under `target` with one
// statement per table, whatever the size of the subtree: the addresses (in
// their order, so numbered as one by one), the descriptions, then the item
// rows (which the search index reads with their descriptions). When an
// address's parent is not the target or an earlier copy (an address without
// an item stands between), the copies are made one by one, which refuses
// them as before.
Result<> insertCopies(const dbutils::WriteTx& tx, const AddressSpaceRecord& target,
                      std::vector<AddressSpaceRecord> addresses, std::vector<TreeRecord> records) {
  // These pointers are moved from further down, so each record feeds exactly one copy.
  std::unordered_map<std::string, TreeRecord*> by_id;
  for (TreeRecord& r : records) by_id[r.Id] = &r;
  // Checks, before anything is moved, that each copied address hangs under the target or an
  // earlier copy, so the fallback still gets both vectors whole. Example: A under the target, B
  // under A with no record, C under B: B is skipped, C's parent is not placed, and all of them go
  // one by one.
  std::unordered_set<std::string> placed = {target.Id};
  for (const AddressSpaceRecord& address : addresses) {
    if (!by_id.contains(address.Id)) continue;  // a row without item content is not copied
    if (!placed.contains(address.ParentId)) return insertCopiesOneByOne(tx, addresses, records);
    placed.insert(address.Id);
  }
  std::vector<AddressSpaceRecord> rows;
  std::vector<TreeRecord> items;
  const Time now = Now();
  for (AddressSpaceRecord& address : addresses) {
    auto found = by_id.find(address.Id);
    if (found == by_id.end()) continue;
    // Every copy gets the target's TlnId and one shared creation and update time.
    address.TlnId = target.TlnId;
    TreeRecord item = std::move(*found->second);
    item.CreatedAt = now;
    item.UpdatedAt = now;
    rows.push_back(std::move(address));
    items.push_back(std::move(item));
  }
  // Descriptions go in before the item rows, because the search index reads them together.
  auto addressed = as::CreateAddresses(tx, rows);
  if (!addressed) return addressed;
  auto described = tree::CreateDescs(tx, items);
  if (!described) return described;
  return tree::CreateNodes(tx, items);
}

// Copies `addresses` (the top one `address_id`, read in the caller's
// transaction) and their items under `target_id`.
Result<> copyAddresses(const dbutils::WriteTx& tx, std::string_view address_id,
                       std::string_view target_id, std::vector<AddressSpaceRecord> addresses,
                       std::string& trace) {
  // The target is read first, so a missing one fails before anything is prepared.
  auto target = as::GetAddress(tx, target_id);
  if (!target) return std::unexpected(target.error());
  auto records = tree::ListNodesByAddresses(tx, addresses);
  if (!records) return std::unexpected(records.error());
  // The MakeCopies text is appended to trace before the insert, so it is kept even when the insert
  // fails.
  trace += transform::MakeCopies(address_id, target_id, addresses, *records);
  return insertCopies(tx, *target, std::move(addresses), std::move(*records));
}

// Stops the timer of `id` when it runs and returns its time; none when it
// does not run.
Result<std::optional<Duration>> closeRunningTimer(const dbutils::WriteTx& tx,
                                                  std::string_view id) {
  auto timer = intervals::GetInterval(tx, id);
  if (!timer) return std::unexpected(timer.error());
  // Running means opened and not yet closed; an unset opening or a set closing gives none.
  if (IsUnset(timer->OpeningInterval) || !IsUnset(timer->ClosingInterval)) {
    return std::optional<Duration>();
  }
  // Closing returns the elapsed time, and then the interval is cleared.
  auto elapsed = intervals::SetClosingInterval(tx, id);
  if (!elapsed) return std::unexpected(elapsed.error());
  auto cleared = intervals::ClearIntervals(tx, id);
  if (!cleared) return std::unexpected(cleared.error());
  return std::optional<Duration>(*elapsed);
}

// Starts the timer of `id` in a savepoint of its own: on failure nothing of
// it stays.
Result<> openTimer(localdb::Db& db, std::string_view id) {
  // Called while the caller's write is open, so this transaction nests inside it.
  return dbutils::InWriteTransaction(
      db, [&](const dbutils::WriteTx& tx) { return intervals::SetOpeningInterval(tx, id); });
}

// Pairs the error with the step that failed, so the caller can report which part of the change
// went wrong.
std::unexpected<ChangeFailure> failAt(ChangeFailure::Step step, Error error) {
  return std::unexpected(ChangeFailure{step, std::move(error)});
}

Result<std::string> createNodeWithAddress(const dbutils::WriteTx& tx, const TreeRecord& tree_node,
                                          std::string_view location_id) {
  std::string parent(location_id);
  // An empty location_id puts the new item under the user's cursor.
  if (parent.empty()) {
    auto cursor = as::LoadCursor(tx, as::kUserCursor);
    if (!cursor) return std::unexpected(cursor.error());
    parent = *cursor;
  }
  AddressSpaceRecord address;
  // The address gets a fresh UUID and the item's alias, and is typed tree.
  address.Id = NewUuid();
  address.ParentId = parent;
  address.Alias = tree_node.Alias;
  address.ObjectType = "tree";

  auto created = as::CreateAddress(tx, address);  // NoRows when the parent is gone
  if (!created) return std::unexpected(created.error());
  auto id = tree::CreateNode(tx, *created, tree_node);
  if (!id) return std::unexpected(id.error());
  if (!tree_node.Desc.empty()) {
    auto described = tree::UpdateDesc(tx, *id, tree_node.Desc);
    if (!described) return std::unexpected(described.error());
  }
  return id;
}

Result<> updateNodeWithAddress(const dbutils::WriteTx& tx, std::string_view cursor_id,
                               Duration log_duration, TreeRecord tree_node) {
  logger::Tracef("logDuration: {}", log_duration.count());
  AddressSpaceRecord address;
  address.Id = std::string(cursor_id);
  // Only the id is set on the address passed to GetNode.
  auto stored = tree::GetNode(tx, address);
  if (!stored) return std::unexpected(stored.error());
  // The given duration goes in as this record's logged time, and MergeRecords adds it to the
  // stored one; an overflowing sum is reported as DurationOutOfRange, which ChangeItem maps to its
  // kLogged step.
  tree_node.Logged = log_duration;
  auto sum = MergeRecords(*stored, tree_node);
  if (!sum) return std::unexpected(DurationOutOfRange());
  TreeRecord& merged = *sum;
  logger::Tracef("Merging logged time: {} + {} = {}", stored->Logged.count(),
                 log_duration.count(), merged.Logged.count());
  logger::Tracef("Updating with: {}", merged.Logged.count());

  // A non-empty alias renames the address as well as the item.
  if (!tree_node.Alias.empty()) {
    auto renamed = as::SetAlias(tx, cursor_id, tree_node.Alias);
    if (!renamed) return renamed;
  }
  return tree::UpdateNode(tx, transform::TreeRecord2TreeUpdate(cursor_id, merged));
}

// Sets TimerStarted on `node` and its descendants from `started` (item id
// to the opening time of its running timer).
void setTimers(Tree& node, const std::unordered_map<std::string, Time>& started) {
  if (auto it = started.find(node.Id); it != started.end()) node.TimerStarted = it->second;
  // Recurses into every child, so timers anywhere below are marked.
  for (auto& child : node.Children) setTimers(*child, started);
}

}  // namespace

Result<std::string> CreateNodeWithAddress(localdb::Db& db, const TreeRecord& tree_node,
                                          std::string_view location_id) {
  return dbutils::InWriteTransaction(db, [&](const dbutils::WriteTx& tx) {
    return createNodeWithAddress(tx, tree_node, location_id);
  });
}

// The timer is opened inside the item's write, so both commit together; a failure to open it is
// only logged, and the item is still committed. Any earlier failure returns before Commit.
Result<std::string> CreateItem(localdb::Db& db, const TreeRecord& tree_node,
                               std::string_view location_id, bool open_timer) {
  auto tx = dbutils::WriteTx::Begin(db);
  if (!tx) return std::unexpected(tx.error());
  auto id = createNodeWithAddress(*tx, tree_node, location_id);
  if (!id) return id;
  if (open_timer) {
    if (auto opened = openTimer(db, *id); !opened) {
      logger::Warnf("Could not open interval: {}", opened.error().text);
    }
  }
  auto committed = tx->Commit();
  if (!committed) return std::unexpected(committed.error());
  return id;
}

Result<> UpdateNodeWithAddress(localdb::Db& db, std::string_view cursor_id, Duration log_duration,
                               TreeRecord tree_node) {
  return dbutils::InWriteTransaction(db, [&](const dbutils::WriteTx& tx) {
    return updateNodeWithAddress(tx, cursor_id, log_duration, std::move(tree_node));
  });
}

std::expected<void, ChangeFailure> ChangeItem(localdb::Db& db, std::string_view id,
                                              const ItemChange& change) {
  using Step = ChangeFailure::Step;
  auto tx = dbutils::WriteTx::Begin(db);
  if (!tx) return failAt(Step::kUpdate, tx.error());
  TreeRecord fields = change.fields;
  Duration elapsed{0};
  // Restarting a timer first banks the time of one already running, then opens a new one. Example:
  // 30 minutes running and a log of 15 minutes add 45 minutes to the stored time.
  if (change.open_timer) {
    auto running = closeRunningTimer(*tx, id);
    if (!running) return failAt(Step::kOpenTimer, running.error());
    if (*running) {
      auto sum = AddDurations(elapsed, **running);
      if (!sum) return failAt(Step::kLogged, DurationOutOfRange());
      elapsed = *sum;
      fields.SetLogged();
    }
    auto opened = intervals::SetOpeningInterval(*tx, id);
    if (!opened) return failAt(Step::kOpenTimer, opened.error());
  }
  // Closing adds the closed interval to the elapsed time and clears the timer.
  if (change.close_timer) {
    auto closed = intervals::SetClosingInterval(*tx, id);
    if (!closed) return failAt(Step::kCloseTimer, closed.error());
    auto sum = AddDurations(elapsed, *closed);
    if (!sum) return failAt(Step::kLogged, DurationOutOfRange());
    elapsed = *sum;
    fields.SetLogged();
    auto cleared = intervals::ClearIntervals(*tx, id);
    if (!cleared) return failAt(Step::kClearTimer, cleared.error());
  }
  logger::Debugf("Adding duration: {}", elapsed.count());
  // The explicit log duration is added last, after any timer time.
  auto added = AddDurations(elapsed, change.log);
  if (!added) return failAt(Step::kLogged, DurationOutOfRange());
  // The stored logged time is added inside: its sum is checked there.
  auto updated = updateNodeWithAddress(*tx, id, *added, fields);
  if (!updated) {
    // An out-of-range error from the merge is reported as kLogged, any other error as kUpdate.
    const bool overflow = IsOutOfRange(updated.error());
    return failAt(overflow ? Step::kLogged : Step::kUpdate, updated.error());
  }
  // The description is written only when the change carries one.
  if (change.desc) {
    auto stored = tree::UpdateDesc(*tx, id, *change.desc);
    if (!stored) return failAt(Step::kDesc, stored.error());
  }
  auto committed = tx->Commit();
  if (!committed) return failAt(Step::kUpdate, committed.error());
  return {};
}

Result<std::optional<ThinAddress>> DeleteNode(localdb::Db& db, std::string_view cursor_id,
                                              std::string_view selected_id, bool recursive,
                                              std::string& trace) {
  auto tx = dbutils::WriteTx::Begin(db);
  if (!tx) return std::unexpected(tx.error());
  // The deletion runs through db while this write is open, so it nests in it and commits together
  // with the cursor move.
  auto target = recursive ? address::DeleteRecursive(db, cursor_id, selected_id)
                          : address::DeleteAddressNonRecursive(db, cursor_id, selected_id, trace);
  if (!target) return target;
  if (!*target) return target;  // nothing to delete: the address does not exist
  // The user's cursor moves to the address the deletion returned.
  auto moved = as::UpdateCursor(*tx, (*target)->Id, as::kUserCursor);
  if (!moved) return std::unexpected(moved.error());
  auto committed = tx->Commit();
  if (!committed) return std::unexpected(committed.error());
  return target;
}

Result<std::unique_ptr<Tree>> LoadTree(localdb::Db& db, std::string_view cursor_id,
                                       int64_t parent_height, int64_t child_depth, bool desc,
                                       std::string& trace) {
  // All reads share one read transaction, so ancestors, subtree, items and timers come from one
  // state of the file.
  auto tx = dbutils::Tx::BeginRead(db);
  if (!tx) return std::unexpected(tx.error());
  auto parents = as::FindParentsUntil(*tx, cursor_id, parent_height);
  if (!parents) {
    trace += fmt::format("Could not get parent addresses: {}\n", parents.error().text);
    return std::unexpected(parents.error());
  }
  auto subtree = LoadViewSubtree(*tx, cursor_id, child_depth, desc);
  if (!subtree) {
    trace += fmt::format("Could not find children: {}\n", subtree.error().text);
    return std::unexpected(subtree.error());
  }
  auto records = tree::ListNodesByAddresses(*tx, *parents);
  if (!records) {
    trace += fmt::format("Error getting trees: {}\n", records.error().text);
    return std::unexpected(records.error());
  }
  std::vector<std::string> parent_ids;
  for (const AddressSpaceRecord& a : *parents) parent_ids.push_back(a.Id);
  // Running timers of the ancestors are added to the subtree's Running map, next to those the
  // subtree load found.
  auto running = store::intervals::ListRunning(*tx, parent_ids);
  if (!running) {
    trace += fmt::format("Could not read running timers: {}\n", running.error().text);
    return std::unexpected(running.error());
  }
  for (const auto& timer : *running) subtree->Running.emplace(timer.Id, timer.OpeningInterval);
  // The ancestors' few records go to the subtree's list, not the other way round.
  std::move(records->begin(), records->end(), std::back_inserter(subtree->Records));
  auto tree = transform::Records2Tree(
      *parents, subtree->Addresses, std::move(subtree->Records),
      [&](const std::string& id) { return aggregateFromStore(*tx, id); });
  if (!tree) {
    trace += fmt::format("Could not transform addresses,treeRecords into tree: {}\n",
                         tree.error().text);
    return std::unexpected(tree.error());
  }
  // The tree is only walked when some timer runs.
  if (!subtree->Running.empty()) setTimers(**tree, subtree->Running);
  auto done = tx->Commit();
  if (!done) return std::unexpected(done.error());
  return tree;
}

Result<> CopyTree(localdb::Db& db, std::string_view address_id, std::string_view target_id,
                  bool recursive, std::string& trace) {
  // Recursive copies the whole subtree under address_id; otherwise only that address and its item
  // are copied.
  return recursive ? CopyTreeRecursive(db, address_id, target_id, trace)
                   : CopyTreeSimple(db, address_id, target_id, trace);
}

Result<> CopyTreeSimple(localdb::Db& db, std::string_view address_id, std::string_view target_id,
                        std::string& trace) {
  return dbutils::InWriteTransaction(db, [&](const dbutils::WriteTx& tx) -> Result<> {
    auto address = as::GetAddress(tx, address_id);
    if (!address) return std::unexpected(address.error());
    // The one address is both the top and the only address copied.
    return copyAddresses(tx, address_id, target_id, {*address}, trace);
  });
}

Result<> CopyTreeRecursive(localdb::Db& db, std::string_view address_id,
                           std::string_view target_id, std::string& trace) {
  return dbutils::InWriteTransaction(db, [&](const dbutils::WriteTx& tx) -> Result<> {
    auto addresses = as::FindAllChildren(tx, address_id);
    if (!addresses) return std::unexpected(addresses.error());
    // An empty result fails with NoRows instead of copying nothing.
    if (addresses->empty()) return std::unexpected(NoRows());
    return copyAddresses(tx, address_id, target_id, std::move(*addresses), trace);
  });
}

Result<> Move(localdb::Db& db, std::string_view src, std::string_view dest) {
  return MoveSingle(db, src, dest);
}

Result<> MoveSingle(localdb::Db& db, std::string_view src, std::string_view dest) {
  // Checked before any transaction; moving under a descendant is refused inside it.
  if (src == dest) return Fail("cannot move an item under itself");
  return dbutils::InWriteTransaction(db, [&](const dbutils::WriteTx& tx) -> Result<> {
    // Both ends must exist: a read error for either is returned, and a missing one gives NoRows.
    for (std::string_view id : {src, dest}) {
      auto exists = as::GetThinAddress(tx, id);
      if (!exists) return std::unexpected(exists.error());
      if (!*exists) return std::unexpected(NoRows());
    }
    // Moving src under a dest that lies below it would make a loop in the tree, so it is refused.
    auto below = as::IsChildOfAddress(tx, src, dest);
    if (!below) return std::unexpected(below.error());
    if (*below) return Fail("cannot move an item under its own descendant");
    // The address parent and the item parent are set in the same write, so both change or neither
    // does.
    auto moved = as::SetParent(tx, src, dest);
    if (!moved) return moved;
    return tree::SetParent(tx, src, dest);
  });
}

// Reads the aggregated logged time only; StoreAggregates is the one that writes aggregates.
Result<Duration> AggregatedLoggedTime(localdb::Db& db, std::string_view id) {
  return dbutils::InReadTransaction(
      db, [id](const dbutils::Tx& tx) { return tree::AggregateLoggedTime(tx, id); });
}

Result<> StoreAggregates(localdb::Db& db, std::string_view id) {
  return dbutils::InWriteTransaction(
      db, [id](const dbutils::WriteTx& tx) { return tree::AggregateAndUpdate(tx, id); });
}

Result<> ClearStats(localdb::Db& db, std::string_view id) {
  return dbutils::InWriteTransaction(
      db, [id](const dbutils::WriteTx& tx) { return tree::Clear(tx, id); });
}

// Flips the item's kAggregateBit flag in a write of its own.
Result<> ToggleAggregate(localdb::Db& db, std::string_view id) {
  return dbutils::InWriteTransaction(
      db, [id](const dbutils::WriteTx& tx) { return tree::ToggleFlag(tx, id, kAggregateBit); });
}

Result<std::string> Description(localdb::Db& db, std::string_view id) {
  return dbutils::InReadTransaction(
      db, [id](const dbutils::Tx& tx) { return tree::GetDesc(tx, id); });
}

}  // namespace vintu::interactions::node
