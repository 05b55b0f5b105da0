// A subtree with everything export writes about it, read in one statement.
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
  int64_t NumericId = 0;
  int64_t ParentNumericId = 0;  // 0 for the root
  Time CreatedAt = kUnsetTime;  // the address's: siblings go by it, then by number
  bool HasItem = false;         // whether the address has an item row
  // The newest item row of the address, with its description (as ListNodes
  // reads it); empty without an item row.
  TreeRecord Record;
  Time TimerOpened = kUnsetTime;  // the intervals row, unset without one
  Time TimerClosed = kUnsetTime;
  bool Queued = false;  // a reference to it is in the work queue
};

// Calls `visit` on the address `root_id` and on every address below it, in
// no particular order; `visit` may move from the row. The walk never
// re-enters the root, so it ends on corrupted parent links. No call when
// `root_id` does not exist.
Result<> ForEachExportRow(const dbutils::Tx& tx, std::string_view root_id,
                          const std::function<void(ExportRow&)>& visit);

}  // namespace vintu::store::tree
