/*
 * Reads the statistics points of one item inside a single read transaction, so all of them come
 * from the same database state.
 */
#include "interactions/estimators/stats_inputs.h"

#include "dbutils/transaction.h"
#include "store/tree/stats.h"

namespace vintu::interactions::estimators {

Result<StatsPoints> ReadStatsInputs(localdb::Db& db, std::string_view id) {
  return dbutils::InReadTransaction(
      db, [id](const dbutils::Tx& tx) { return store::tree::ReadStatsPoints(tx, id); });
}

}  // namespace vintu::interactions::estimators
