// A subtree read in one statement: the address rows below a root with their
// item rows and running timers, for the views.
#pragma once

#include "localdb/database_layer.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "dbutils/transaction.h"
#include "types/error.h"
#include "types/time.h"
#include "types/tree_record.h"
#include "types/types.h"

namespace vintu::store::tree {

struct Subtree {
  // The root's address (when it exists) and every address below it down to
  // the depth asked for, ordered by level, then by created_at and number
  // (both ascending, or both descending), exactly as
  // address_space::FindChildrenUntil orders them. Each carries what the
  // tree is built from: Id, ParentId, NumericId and CreatedAt (ReadAddressLink).
  std::vector<AddressSpaceRecord> Addresses;
  // The newest item row of each of those addresses that has one, with its
  // description: the fields a view shows (ReadItemContent), as ListNodes
  // gives them.
  std::vector<TreeRecord> Records;
  // When the timer of an address started, for each address whose timer runs
  // (intervals::ListRunning of the same ids).
  std::unordered_map<std::string, Time> Running;
};

// The subtree of `root_id` down to `depth` levels below it. The walk never
// re-enters the root, so it ends on corrupted parent links.
Result<Subtree> LoadSubtree(const dbutils::Tx &tx, std::string_view root_id,
                            int64_t depth, bool desc);

} // namespace vintu::store::tree
