// Item operations: the one place where items are created, updated, deleted,
// loaded, copied and moved. An item lives twice, as an address row and an
// item row under the same id; every operation keeps the two in step, and
// every operation that writes more than one row is one transaction.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "types/error.h"
#include "types/time.h"
#include "types/tree_record.h"
#include "types/types.h"

namespace vintu::interactions::node {

// Creates an item with the content and alias of `tree_node` under
// `location_id` (under the "user" cursor's address when empty) and returns
// its id. Errors: the cursor or the parent cannot be found; store errors.
Result<std::string> CreateNodeWithAddress(const TreeRecord& tree_node,
                                          std::string_view location_id);

// Adds `log_duration` to the item's logged time and writes the fields that
// `tree_node` carries (empty texts and zeros keep the stored values; flag
// bits are only added); the read and the write are one transaction. Errors:
// no such item (NoRows); store errors.
Result<> UpdateNodeWithAddress(std::string_view cursor_id, Duration log_duration,
                               TreeRecord tree_node);

// Deletes `selected_id`, with its subtree when `recursive`, else handing its
// children to its parent; returns where the cursor should move (none when
// the address does not exist).
Result<std::optional<ThinAddress>> DeleteNode(std::string_view cursor_id,
                                              std::string_view selected_id, bool recursive);

// The tree around `cursor_id`: up to `parent_height` ancestors, the item and
// its descendants down to `child_depth` levels, siblings newest first when
// `desc`. Aggregated totals are filled for items whose aggregate bit is set.
// On failure prints "Could not get parent addresses: %v", "Could not find
// children: %v", "Error getting trees: %v" or "Could not transform
// addresses,treeRecords into tree: %v" to standard output and returns the error.
Result<std::unique_ptr<Tree>> LoadTree(std::string_view cursor_id, int64_t parent_height,
                                       int64_t child_depth, bool desc);

// Copies the item `address_id` under `target_id`: alone, or with its whole
// subtree when `recursive`. Copies get new ids and numbers and keep aliases
// and content. The subtree is read before anything is written, so copying
// into the item's own subtree copies it as it was. One transaction.
Result<> CopyTree(std::string_view address_id, std::string_view target_id, bool recursive);
Result<> CopyTreeSimple(std::string_view address_id, std::string_view target_id);
Result<> CopyTreeRecursive(std::string_view address_id, std::string_view target_id);

// Re-parents the item `src` (its subtree follows) under `dest`, in one
// transaction over both tables. Refuses, changing nothing, a destination
// that is `src` itself or lies below it.
Result<> Move(std::string_view src, std::string_view dest);
Result<> MoveSingle(std::string_view src, std::string_view dest);

}  // namespace vintu::interactions::node
