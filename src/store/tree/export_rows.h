// A subtree with everything export writes about it, read in one statement
// in the order export writes it.
#pragma once

#include "localdb/database_layer.h"

#include <cstdint>
#include <functional>
#include <string_view>

#include "dbutils/transaction.h"
#include "types/error.h"
#include "types/time.h"
#include "types/tree_record.h"

namespace vintu::store::tree {

// One address of the subtree.
struct ExportRow {
  int Level = 0;         // 0 for the root, 1 for its children, ...
  bool HasItem = false;  // whether the address has an item row
  // The newest item row of the address, with its description (as ListNodes
  // reads it); left as the previous row had it without an item row.
  TreeRecord Record;
  Time TimerOpened = kUnsetTime;  // the intervals row, unset without one
  Time TimerClosed = kUnsetTime;
  bool Queued = false;  // a reference to it is in the work queue
};

// Calls `visit` on the address `root_id` and on the addresses below it in
// document order: each address followed by its subtree, siblings by the
// address's creation time, then by number. An address without an item row
// comes without its subtree. The walk never re-enters the root, so it ends
// on corrupted parent links. One row object is filled again for each
// address; a failure of `visit` ends the walk and is returned. No call when
// `root_id` does not exist.
Result<> ForEachExportRow(const dbutils::Tx& tx, std::string_view root_id,
                          const std::function<Result<>(const ExportRow&)>& visit);

}  // namespace vintu::store::tree
