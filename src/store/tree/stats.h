// The data points of the statistics: items on which the user set the
// properties compared (the item flag bits say which), read from the whole
// item table.
#pragma once

#include "localdb/database_layer.h"

#include <string_view>

#include "dbutils/transaction.h"
#include "types/error.h"
#include "types/types.h"

namespace vintu::store::tree {

// The four sets of points (types.h StatsPoints) in one scan of the item
// table, rows in the table's order. `id` names the item whose statistics are
// wanted; the rows come from the whole table, wherever the items stand.
// Errors: those of the scan, with no partial result.
Result<StatsPoints> ReadStatsPoints(const dbutils::Tx& tx, std::string_view id);

}  // namespace vintu::store::tree
