// The data points of the statistics: items on which the user set the
// properties compared (the item flag bits say which), read from the whole
// item table.
#pragma once

#include "localdb/database_layer.h"

#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

#include "dbutils/transaction.h"
#include "types/error.h"
#include "types/types.h"

namespace vintu::store::tree {

// Each query below takes the id of the item whose statistics are wanted;
// its rows come from the whole item table, wherever the items stand. Rows
// are in the database's order. Errors: those of the query or of a row read,
// with no partial result.

// (difficulty, estimate) of every item with the difficulty (8) and estimate
// (16) bits set.
Result<std::vector<EstDiffStat>> GetEstimatesVsDifficulty(const dbutils::Tx& tx, std::string_view id);

// (priority, estimate) of every item with the priority (4) and estimate (16)
// bits set; the priority is in the Difficulty field.
Result<std::vector<EstDiffStat>> GetEstimatesVsPriority(const dbutils::Tx& tx, std::string_view id);

// (estimate, logged) in nanoseconds of every item with the logged (1) or the
// estimate (16) bit set; either suffices.
Result<std::vector<std::pair<int64_t, int64_t>>> GetEstimateVsLogged(const dbutils::Tx& tx, std::string_view id);

// The difficulty and the logged time truncated to whole seconds of every
// item with the logged (1) or the difficulty (8) bit set; either suffices.
Result<DiffVsLogged> GetDiffVsLogged(const dbutils::Tx& tx, std::string_view id);

}  // namespace vintu::store::tree
