// Tree assembly: flat lists of loaded rows linked into owned in-memory trees,
// and item records prepared for writing back (updates and copies).
#pragma once

#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "types/error.h"
#include "types/tree_record.h"
#include "types/types.h"

namespace vintu::transform {

// The subtree totals of the item `id` (its descendants, itself excluded):
// Logged over the descendants with the logged bit, Estimate over those with
// the estimate bit. Supplied by the caller, which owns the database access.
using Aggregator = std::function<Result<AggregatedStats>(const std::string& id)>;

// Lookup tables of one call, keyed by address id. The pointers borrow from
// the caller's lists.
using TreeMap = std::unordered_map<std::string, const TreeRecord*>;
using PathMap = std::unordered_map<std::string, const Path*>;
using DisplayTreeMap = std::unordered_map<std::string, DisplayTree*>;

// Links `addresses` and their item records into a tree whose root is the
// node of the first address. Each node takes Id and NumericId from its
// address and its content, Alias and Flags from the item record with the
// same Id (the last one when several share it). A node is appended to the
// node of its ParentId when that node was made from an earlier address, and
// then gets its aggregated statistics (UpdateAggregatedStats); otherwise it
// stays unlinked and is dropped with the call, its descendants with it, with
// the trace line "missing parent found in address list, continuing: {}".
// Children keep the order of `addresses`; the root gets no statistics.
// The texts of `records` move into the nodes (pass them with std::move to
// save the copy of every description).
// Errors: "no addresses given (0 length array)"; "missing tree record
// referenced by address" when an address has no item record (nothing is
// returned). Item records without an address are ignored. Logs "Current
// addr: {}" and "Attempting to find parent: {}" at debug level.
Result<std::unique_ptr<Tree>> Records2Tree(const std::vector<AddressSpaceRecord>& addresses,
                                           std::vector<TreeRecord> records,
                                           const Aggregator& aggregate);
// Records2Tree of the addresses of `first` followed by those of `then`,
// without joining them into one list.
Result<std::unique_ptr<Tree>> Records2Tree(std::span<const AddressSpaceRecord> first,
                                           std::span<const AddressSpaceRecord> then,
                                           std::vector<TreeRecord> records,
                                           const Aggregator& aggregate);

// When `node` has the aggregate bit (64), sets node.Aggregated.Logged and
// .Estimate from `aggregate(node.Id)`. An error (or an empty `aggregate`)
// leaves them unchanged; the error is logged at trace level, not returned.
// Aggregated.Difficulty is never touched.
void UpdateAggregatedStats(Tree& node, const Aggregator& aggregate);

// Links the rows of `refs` whose ObjectType is exactly "ref" (others are
// skipped) into a display tree whose root is the node of the first such row.
// Each row is built with Ref2DisplayTree, in list order, so a row's parent
// must be a kept row listed before it; a later row without a ParentId stays
// unlinked and is dropped with the call. Errors: "no refs" when no row is
// kept; the first error of Ref2DisplayTree (nothing is returned). Appends to
// `trace` what Ref2DisplayTree appends, also when it fails.
Result<std::unique_ptr<DisplayTree>> Transform2DisplayTree(
    const std::vector<AddressSpaceRecord>& refs, const std::vector<TreeRecord>& records,
    const std::vector<Path>& paths, std::string& trace);

// The node of the reference row `ref`: Id and NumericId of the row; content,
// Alias and Flags of the item record of ref.ObjectId and Path of its path,
// each left empty when `records` / `paths` have none. Parent is the node of
// ref.ParentId in `finished` (nullptr for a row without ParentId); the caller
// appends the returned node to Parent->Children, which then owns it. Appends
// the trace line "ParentId of {} is {}\n" (row id, parent id) to `trace`, for
// the command to print.
// Error: "ref parent {} is missing in dtMap" (with the parent id) when the
// row has a ParentId that `finished` lacks.
Result<std::unique_ptr<DisplayTree>> Ref2DisplayTree(const AddressSpaceRecord& ref,
                                                     const TreeMap& records, const PathMap& paths,
                                                     const DisplayTreeMap& finished,
                                                     std::string& trace);

// The update that stores `record` under `cursor_id`: every field of the
// record, Status and Category as their names ("Todo", "MissingCat", ...),
// Message left empty (the stored message stays).
TreeUpdateRecord TreeRecord2TreeUpdate(std::string_view cursor_id, const TreeRecord& record);

// Prepares a copy of the part of the tree in `addresses` (its top `address_id`
// first, every parent before its children): each distinct id gets a fresh
// UUID; the top's ParentId becomes `target_id`, every other ParentId the new
// id of the old parent ("" when the old parent is not in the list). The
// address part of each item record (matched by old id) is overwritten with
// its changed address; every other field is left as it was. An address
// without an item record changes alone. Returns the trace the copy command
// prints: "===" and, per address, "old id: {}, old pid: {}" and "New id: {},
// new pid: {}", each line ended by "\n".
std::string MakeCopies(std::string_view address_id, std::string_view target_id,
                std::vector<AddressSpaceRecord>& addresses, std::vector<TreeRecord>& records);

}  // namespace vintu::transform
