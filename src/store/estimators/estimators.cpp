#include "store/estimators/estimators.h"

#include <cmath>

#include "dbutils/dbutils.h"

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

bool allFinite(std::initializer_list<double> values) {
  for (double v : values) {
    if (!std::isfinite(v)) return false;
  }
  return true;
}

}  // namespace

Result<> Save2ParamEstimator(std::string_view model_type, double p1, double p2) {
  if (!allFinite({p1, p2})) return Fail("estimator parameters must be finite numbers");
  auto stmt = dbutils::Statement::Prepare(kSave2ParamSql);
  if (!stmt) return std::unexpected(stmt.error());
  stmt->BindText(1, model_type);
  stmt->BindDouble(2, p1);
  stmt->BindDouble(3, p2);
  stmt->BindTime(4, Now());
  return stmt->Exec();
}

Result<> Save3ParamEstimator(std::string_view model_type, double p1, double p2, double p3) {
  if (!allFinite({p1, p2, p3})) return Fail("estimator parameters must be finite numbers");
  auto stmt = dbutils::Statement::Prepare(kSave3ParamSql);
  if (!stmt) return std::unexpected(stmt.error());
  stmt->BindText(1, model_type);
  stmt->BindDouble(2, p1);
  stmt->BindDouble(3, p2);
  stmt->BindDouble(4, p3);
  stmt->BindTime(5, Now());
  return stmt->Exec();
}

Result<EstimatorRecord> GetLatestEstimator() {
  auto stmt = dbutils::Statement::Prepare(kGetLatestSql);
  if (!stmt) return std::unexpected(stmt.error());
  auto row = stmt->Step();
  if (!row) return std::unexpected(row.error());
  if (!*row) return std::unexpected(NoRows());
  EstimatorRecord r;
  r.ModelType = dbutils::GetString(*stmt, 0);
  r.Param1 = dbutils::GetDouble(*stmt, 1);
  r.Param2 = dbutils::GetDouble(*stmt, 2);
  r.Param3 = dbutils::GetDouble(*stmt, 3);
  r.CreatedAt = dbutils::GetTime(*stmt, 4);
  return r;
}

}  // namespace vintu::store::estimators
