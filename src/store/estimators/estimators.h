// The fitted models of logged time against difficulty (table estimators):
// one row per stored model, never updated or deleted.
#pragma once

#include "localdb/database_layer.h"

#include <string_view>

#include "dbutils/transaction.h"
#include "types/error.h"
#include "types/types.h"

namespace vintu::store::estimators {

// Inserts the model (`model_type`, p1, p2, 0) stamped now. Errors:
// "estimator parameters must be finite numbers" when a parameter is infinite
// or NaN (nothing is written); database errors.
Result<> Save2ParamEstimator(const dbutils::WriteTx& tx, std::string_view model_type, double p1, double p2);

// Inserts the model (`model_type`, p1, p2, p3) stamped now. Errors as
// Save2ParamEstimator.
Result<> Save3ParamEstimator(const dbutils::WriteTx& tx, std::string_view model_type, double p1, double p2, double p3);

// The most recently stored model: the highest created_at and, among equal
// times, the row stored last. A NULL parameter reads as 0. None: NoRows.
Result<EstimatorRecord> GetLatestEstimator(const dbutils::Tx& tx);

}  // namespace vintu::store::estimators
