#include "interactions/estimators/stats_inputs.h"

#include "dbutils/transaction.h"
#include "store/tree/stats.h"

namespace vintu::interactions::estimators {

std::expected<StatsInputs, StatsReadError> ReadStatsInputs(localdb::Db& db, std::string_view id) {
  auto failed = [](StatsQuery query, Error cause) {
    return std::unexpected(StatsReadError{query, std::move(cause)});
  };
  auto tx = dbutils::Tx::BeginRead(db);
  if (!tx) return failed(StatsQuery::kEstimatesVsDifficulty, tx.error());
  StatsInputs in;
  auto diff = store::tree::GetEstimatesVsDifficulty(*tx, id);
  if (!diff) return failed(StatsQuery::kEstimatesVsDifficulty, diff.error());
  in.EstimatesVsDifficulty = std::move(*diff);
  auto prio = store::tree::GetEstimatesVsPriority(*tx, id);
  if (!prio) return failed(StatsQuery::kEstimatesVsPriority, prio.error());
  in.EstimatesVsPriority = std::move(*prio);
  auto est_logged = store::tree::GetEstimateVsLogged(*tx, id);
  if (!est_logged) return failed(StatsQuery::kEstimateVsLogged, est_logged.error());
  in.EstimateVsLogged = std::move(*est_logged);
  auto diff_logged = store::tree::GetDiffVsLogged(*tx, id);
  if (!diff_logged) return failed(StatsQuery::kDiffVsLogged, diff_logged.error());
  in.DiffVsLogged = std::move(*diff_logged);
  return in;
}

}  // namespace vintu::interactions::estimators
