/*
 * Builds owned trees from flat row lists and prepares item records for storage. Records2Tree and
 * Transform2DisplayTree each index their rows by id, with pointers or views into the caller's
 * lists that are used only during the call. Each then reads its rows once in list order, links a
 * node only to a parent made from an earlier row and returns the first row's node, so parents must
 * come before their children. Records2Tree calls UpdateAggregatedStats on each node it links.
 * MakeCopies rewrites ids and parents in two passes.
 */
#include "transform/transform.h"

#include <string_view>
#include <unordered_map>
#include <utility>

#include <fmt/format.h>

#include "logger/logger.h"
#include "types/uuid.h"

namespace vintu::transform {

namespace {

// A later record with the same Id overwrites the earlier pointer, so the last one wins.
TreeMap indexRecords(const std::vector<TreeRecord>& records) {
  TreeMap by_id;
  for (const TreeRecord& record : records) by_id[record.Id] = &record;
  return by_id;
}

// Copies the item content shared by Tree and DisplayTree.
template <class Node>
void copyContent(const TreeRecord& record, Node& node) {
  // Assigns through the ItemFields base, so the rest of the record is left out; Alias is copied
  // separately.
  static_cast<ItemFields&>(node) = static_cast<const ItemFields&>(record);
  node.Alias = record.Alias;
}

// Gives `node` the content of `record`, whose texts are then left empty.
void moveContent(TreeRecord& record, Tree& node) {
  static_cast<ItemFields&>(node) = std::move(static_cast<ItemFields&>(record));
  node.Alias = std::move(record.Alias);
}

}  // namespace

Result<std::unique_ptr<Tree>> Records2Tree(const std::vector<AddressSpaceRecord>& addresses,
                                           std::vector<TreeRecord> records,
                                           const Aggregator& aggregate) {
  return Records2Tree(addresses, {}, std::move(records), aggregate);
}

Result<std::unique_ptr<Tree>> Records2Tree(std::span<const AddressSpaceRecord> first,
                                           std::span<const AddressSpaceRecord> then,
                                           std::vector<TreeRecord> records,
                                           const Aggregator& aggregate) {
  if (first.empty() && then.empty()) return Fail("no addresses given (0 length array)");
  // One map, keyed by views of the ids of `records`, which outlive the call:
  // for each id its record (the last of that id), the addresses left to use
  // it (the last one takes its texts) and the newest node made for it.
  struct Entry {
    TreeRecord* Record = nullptr;
    int Uses = 0;
    Tree* Made = nullptr;
  };
  std::unordered_map<std::string_view, Entry> by_id;
  by_id.reserve(records.size());
  // The keys view the Ids of `records`, a by-value parameter, so they stay valid for the whole
  // call; a duplicate Id replaces the Record pointer.
  for (TreeRecord& record : records) by_id[record.Id].Record = &record;
  for (auto part : {first, then}) {
    for (const AddressSpaceRecord& address : part) {
      auto entry = by_id.find(address.Id);
      // Every address is counted, duplicates included; an address without a record is not counted
      // here and fails in the next loop, which drops the nodes built so far.
      if (entry != by_id.end()) ++entry->second.Uses;
    }
  }
  // The root first, then every node that found no parent; dropped on return.
  std::vector<std::unique_ptr<Tree>> unlinked;

  for (auto part : {first, then}) {
    for (const AddressSpaceRecord& address : part) {
      logger::Debugf("Current addr: {}", address.Id);
      auto found_entry = by_id.find(address.Id);
      if (found_entry == by_id.end()) return Fail("missing tree record referenced by address");
      Entry& entry = found_entry->second;

      auto node = std::make_unique<Tree>();
      node->Id = address.Id;
      node->NumericId = address.NumericId;
      // Only the last address of an id moves the record's texts, and earlier ones copy. Example:
      // two addresses "a" give Uses 2; the first brings it to 1 and copies, the second to 0 and
      // moves.
      if (--entry.Uses == 0) {
        moveContent(*entry.Record, *node);
      } else {
        copyContent(*entry.Record, *node);
      }

      // The parent is looked up before the node is entered, so a node never
      // becomes its own parent.
      Tree* parent = nullptr;
      if (!address.ParentId.empty()) {
        logger::Debugf("Attempting to find parent: {}", address.ParentId);
        auto found = by_id.find(address.ParentId);
        // Made is set only after an earlier address of that id was built, so a parent listed
        // later, or absent, leaves the node unlinked. Made may point at an unlinked node, whose
        // subtree is then dropped with it.
        if (found != by_id.end() && found->second.Made != nullptr) {
          parent = found->second.Made;
        } else {
          logger::Tracef("missing parent found in address list, continuing: {}",
                         address.ParentId);
        }
      }
      Tree* made = node.get();
      // A later address of the same id replaces this, so children attach to the newest node of
      // that id.
      entry.Made = made;
      if (parent == nullptr) {
        // The first address always ends here, because no node exists yet when its parent is looked
        // up; that makes unlinked.front() the root.
        unlinked.push_back(std::move(node));
        continue;
      }
      made->Parent = parent;
      parent->Children.push_back(std::move(node));
      // `made` stays valid after the move, since moving the unique_ptr leaves the node in place.
      // Only linked nodes are aggregated, so the root never is.
      UpdateAggregatedStats(*made, aggregate);
    }
  }
  return std::move(unlinked.front());
}

void UpdateAggregatedStats(Tree& node, const Aggregator& aggregate) {
  // An empty std::function tests false, so a nullptr Aggregator skips the call.
  if ((node.Flags & kFlagAggregate) == 0 || !aggregate) return;
  auto stats = aggregate(node.Id);
  if (!stats) {
    logger::Log(logger::Level::kTrace, "Could not aggregate subtree totals",
                {{"error", stats.error().text}});
    return;
  }
  node.Aggregated.Logged = stats->Logged;
  node.Aggregated.Estimate = stats->Estimate;
}

Result<std::unique_ptr<DisplayTree>> Transform2DisplayTree(
    const std::vector<AddressSpaceRecord>& refs, const std::vector<TreeRecord>& records,
    const std::vector<Path>& paths, std::string& trace) {
  TreeMap by_id = indexRecords(records);
  PathMap path_by_id;
  for (const Path& path : paths) path_by_id[path.Id] = &path;

  std::vector<const AddressSpaceRecord*> filtered;
  for (const AddressSpaceRecord& ref : refs) {
    // Rows of other types never enter `finished`, so they cannot serve as parents either.
    if (ref.ObjectType == "ref") filtered.push_back(&ref);
  }
  if (filtered.empty()) return Fail("no refs");

  DisplayTreeMap finished;
  // The root first, then every later row without a parent; dropped on return.
  std::vector<std::unique_ptr<DisplayTree>> unlinked;
  for (const AddressSpaceRecord* ref : filtered) {
    auto node = Ref2DisplayTree(*ref, by_id, path_by_id, finished, trace);
    if (!node) return std::unexpected(node.error());
    DisplayTree* made = node->get();
    // The row is entered only after it is built, so it cannot be found as its own parent. The
    // pointer stays valid once ownership moves into unlinked or Children.
    finished[ref->Id] = made;
    if (made->Parent == nullptr) {
      // Only rows without a ParentId get here, because any other row either links or fails. On
      // success the first kept row is one of them, so unlinked.front() is its node.
      unlinked.push_back(std::move(*node));
    } else {
      made->Parent->Children.push_back(std::move(*node));
    }
  }
  return std::move(unlinked.front());
}

Result<std::unique_ptr<DisplayTree>> Ref2DisplayTree(const AddressSpaceRecord& ref,
                                                     const TreeMap& records, const PathMap& paths,
                                                     const DisplayTreeMap& finished,
                                                     std::string& trace) {
  auto node = std::make_unique<DisplayTree>();
  node->Id = ref.Id;
  node->NumericId = ref.NumericId;
  // Looked up by ObjectId, the item the row points to, not by the row's own Id.
  if (auto record = records.find(ref.ObjectId); record != records.end()) {
    copyContent(*record->second, *node);
  }
  if (auto path = paths.find(ref.ObjectId); path != paths.end()) node->Path = path->second->Path;

  // Appended before the parent check, so a failing row still leaves its line.
  trace += fmt::format("ParentId of {} is {}\n", ref.Id, ref.ParentId);
  if (!ref.ParentId.empty()) {
    auto parent = finished.find(ref.ParentId);
    if (parent == finished.end()) {
      return Fail(fmt::format("ref parent {} is missing in dtMap", ref.ParentId));
    }
    node->Parent = parent->second;
  }
  return node;
}

TreeUpdateRecord TreeRecord2TreeUpdate(std::string_view cursor_id, const TreeRecord& record) {
  TreeUpdateRecord update;
  update.Id = cursor_id;
  update.Alias = record.Alias;
  update.Title = record.Title;
  update.Desc = record.Desc;
  update.Status = ToString(record.Status);
  update.Logged = record.Logged;
  update.Prio = record.Prio;
  update.Difficulty = record.Difficulty;
  update.Estimate = record.Estimate;
  update.Category = ToString(record.Category);
  update.Tag = record.Tag;
  update.Flags = record.Flags;
  update.TimeOpened = record.TimeOpened;
  update.TimeClosed = record.TimeClosed;
  return update;
}

std::string MakeCopies(std::string_view address_id, std::string_view target_id,
                       std::vector<AddressSpaceRecord>& addresses,
                       std::vector<TreeRecord>& records) {
  std::string trace = "===\n";
  std::unordered_map<std::string, TreeRecord*> by_old_id;
  for (TreeRecord& record : records) by_old_id[record.Id] = &record;

  std::unordered_map<std::string, std::string> new_ids;
  for (const AddressSpaceRecord& address : addresses) {
    // All new ids are chosen in this first pass, so a child listed before its parent still finds
    // the parent's new id; addresses that share an old id share one new id.
    if (!new_ids.contains(address.Id)) new_ids.emplace(address.Id, NewUuid());
  }

  for (AddressSpaceRecord& address : addresses) {
    auto record = by_old_id.find(address.Id);
    std::string new_parent_id;
    // Compares the old id, before it is reassigned below; every address with that id gets
    // `target_id`.
    if (address.Id == address_id) {
      new_parent_id = target_id;
    } else if (auto parent = new_ids.find(address.ParentId); parent != new_ids.end()) {
      new_parent_id = parent->second;
    }
    trace += fmt::format("old id: {}, old pid: {}\n", address.Id, address.ParentId);
    address.Id = new_ids.at(address.Id);
    address.ParentId = std::move(new_parent_id);
    trace += fmt::format("New id: {}, new pid: {}\n", address.Id, address.ParentId);
    // Assigns through the record's AddressSpaceRecord base, so its item fields stay as they were;
    // the record was found by the old id, before the reassignment.
    if (record != by_old_id.end()) static_cast<AddressSpaceRecord&>(*record->second) = address;
  }
  return trace;
}

}  // namespace vintu::transform
