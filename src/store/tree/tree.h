// The item table: one row per item, keyed by the item's address id.
#pragma once

#include <string>

#include "types/error.h"
#include "types/tree_record.h"
#include "types/types.h"

namespace vintu::store::tree {

// Inserts one item row: id, parent, number and alias from `address`, the
// content from `tree_node` (status and category as their names, times as Unix
// seconds with the unset time -62135596800), created_at and updated_at now.
// Returns the new row's id.
Result<std::string> CreateNode(const AddressSpaceRecord& address, const TreeRecord& tree_node);

}  // namespace vintu::store::tree
