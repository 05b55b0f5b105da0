// Subtree totals of the item table: the logged time, estimate and difficulty
// of an item's descendants, following the item rows' own parent links. The
// item itself never counts.
#pragma once

#include "localdb/database_layer.h"

#include <string_view>

#include "dbutils/transaction.h"
#include "types/error.h"
#include "types/time.h"

namespace vintu::store::tree {

// Sets the item `id`'s difficulty, estimate and logged time to the sums over
// its descendants whose logged bit (1) is set, 0 when none counts, and ORs 25
// (logged, difficulty and estimate set) into its flags. A missing row is not
// an error. Errors: a sum beyond 64 bits ("integer overflow"), nothing written.
Result<> AggregateAndUpdate(const dbutils::WriteTx& tx, std::string_view id);

// The logged time summed over the descendants of `id` whose logged bit (1)
// is set; 0 when none counts or there is no such item.
Result<Duration> AggregateLoggedTime(const dbutils::Tx& tx, std::string_view id);

// The estimate summed over the descendants of `id` whose estimate bit (16)
// is set; 0 when none counts or there is no such item.
Result<Duration> AggregateEstimatedTime(const dbutils::Tx& tx, std::string_view id);

}  // namespace vintu::store::tree
