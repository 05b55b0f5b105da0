/*
 * Stores fitted estimator models and reads back the newest one. Both save functions reject
 * non-finite parameters before inserting a row stamped with Now(); a two-parameter model gets
 * param_3 = 0. GetLatestEstimator reads exactly one row and turns an empty table into NoRows.
 */
#include "store/estimators/estimators.h"

#include <cmath>

#include "dbutils/query.h"

namespace vintu::store::estimators {
namespace {

constexpr char kSave2ParamSql[] =
    "INSERT INTO estimators (model_type, param_1, param_2, param_3, created_at) "
    "VALUES ($1, $2, $3, 0, $4)";
constexpr char kSave3ParamSql[] =
    "INSERT INTO estimators (model_type, param_1, param_2, param_3, created_at) "
    "VALUES ($1, $2, $3, $4, $5)";
// rowid grows with every insert into a table whose rows are never deleted,
// so it orders rows stored within the same second.
constexpr char kGetLatestSql[] =
    "SELECT model_type, param_1, param_2, param_3, created_at FROM estimators "
    "ORDER BY created_at DESC, rowid DESC LIMIT 1";

// Stops at the first NaN or infinity, either sign.
bool allFinite(std::initializer_list<double> values) {
  for (double v : values) {
    if (!std::isfinite(v)) return false;
  }
  return true;
}

}  // namespace

Result<> Save2ParamEstimator(const dbutils::WriteTx& tx, std::string_view model_type, double p1,
                            double p2) {
  // The check runs before Exec, so a rejected call leaves the table untouched.
  if (!allFinite({p1, p2})) return Fail("estimator parameters must be finite numbers");
  return dbutils::Exec(tx, kSave2ParamSql, model_type, p1, p2, Now());
}

Result<> Save3ParamEstimator(const dbutils::WriteTx& tx, std::string_view model_type, double p1,
                            double p2, double p3) {
  if (!allFinite({p1, p2, p3})) return Fail("estimator parameters must be finite numbers");
  return dbutils::Exec(tx, kSave3ParamSql, model_type, p1, p2, p3, Now());
}

Result<EstimatorRecord> GetLatestEstimator(const dbutils::Tx& tx) {
  // The record's fields are read in column order (type, three parameters, time), and Required
  // makes an empty table NoRows.
  return dbutils::Required(dbutils::QueryOne(
      tx, kGetLatestSql,
      dbutils::ReadRecord<EstimatorRecord, std::string, double, double, double, Time>));
}

}  // namespace vintu::store::estimators
