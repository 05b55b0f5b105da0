// Reading the subtree a view shows, by the cheaper of two ways.
#pragma once

#include <cstdint>
#include <string_view>

#include "dbutils/transaction.h"
#include "store/tree/subtree.h"
#include "store/tree/table_scans.h"
#include "types/error.h"

namespace vintu::interactions::node {

// What store::tree::LoadSubtree gives for the same arguments. A subtree that
// looks larger than half of all addresses (store::tree::WorthScanning) is
// read by ScanSubtree; a smaller one is walked by id.
Result<store::tree::Subtree> LoadViewSubtree(const dbutils::Tx& tx, std::string_view root_id,
                                             int64_t depth, bool desc);

// store::tree::LoadSubtree by reading each table once: every address's
// links, then the item rows, descriptions and running timers of the
// subtree's ids.
// `expected_addresses` (the highest address number) sizes the list read.
Result<store::tree::Subtree> ScanSubtree(const dbutils::Tx& tx, std::string_view root_id,
                                         int64_t depth, bool desc,
                                         int64_t expected_addresses = 0);

}  // namespace vintu::interactions::node
