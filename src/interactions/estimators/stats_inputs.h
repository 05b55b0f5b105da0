// The data points of the statistics, read together.
#pragma once

#include <cstdint>
#include <expected>
#include <string_view>
#include <utility>
#include <vector>

#include "localdb/db_handle.h"
#include "types/error.h"
#include "types/types.h"

namespace vintu::interactions::estimators {

// The points of the statistics for the item `id` (StatsPoints), from one
// state of the database. Errors: the read's, with no partial result.
Result<StatsPoints> ReadStatsInputs(localdb::Db& db, std::string_view id);

}  // namespace vintu::interactions::estimators
