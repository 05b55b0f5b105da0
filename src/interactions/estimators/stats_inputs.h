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

// The four sets of points of store/tree/stats.h, from one state of the
// database.
struct StatsInputs {
  std::vector<EstDiffStat> EstimatesVsDifficulty;
  std::vector<EstDiffStat> EstimatesVsPriority;
  std::vector<std::pair<int64_t, int64_t>> EstimateVsLogged;
  vintu::DiffVsLogged DiffVsLogged;
};

// Which read failed: the read transaction counts as the first query.
enum class StatsQuery {
  kEstimatesVsDifficulty,
  kEstimatesVsPriority,
  kEstimateVsLogged,
  kDiffVsLogged
};

struct StatsReadError {
  StatsQuery Query;
  Error Cause;
};

// The four sets for the item `id`, read in one read transaction so that no
// write lands between them. Errors: the first read that failed, with its
// error; no partial result.
std::expected<StatsInputs, StatsReadError> ReadStatsInputs(localdb::Db& db, std::string_view id);

}  // namespace vintu::interactions::estimators
