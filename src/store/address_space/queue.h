// The work queue's rows in the address space: the queue root (a "ref"
// address aliased your_q) and everything reachable from it.
#pragma once

#include "localdb/database_layer.h"

#include <string>
#include <vector>

#include "dbutils/transaction.h"
#include "types/error.h"
#include "types/types.h"

namespace vintu::store::address_space {

// The queue root's id: the row aliased "your_q" with a non-empty object_id.
// None: NoRows.
Result<std::string> GetQ(const dbutils::Tx& tx);

// The ids of the items with an entry in the queue, each once, in no
// particular order.
Result<std::vector<std::string>> ListQueuedIds(const dbutils::Tx& tx);

// The queue root (depth 0), the queue node and the entries (1), the queued
// items (2) and their subtrees, ordered by depth, then number. An item queued
// twice occurs twice. The walk never revisits an address on its own path, so
// it ends on any data, references that lead back into the queue included.
Result<std::vector<AddressSpaceRecord>> ListQAddresses(const dbutils::Tx& tx);

}  // namespace vintu::store::address_space
