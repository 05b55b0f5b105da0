// The three models of logged time against difficulty fitted side by side,
// the choice of the best one, and its storing as the current estimator.
#pragma once

#include <array>
#include <vector>

#include "libs/matrix/least_squares.h"
#include "localdb/db_handle.h"
#include "types/error.h"
#include "types/types.h"

namespace vintu::interactions::estimators {

struct ModelFit {
  const char* ModelType;  // "exp", "linear" or "quadratic", as stored
  const char* Name;       // "exponential", "linear" or "quadratic", as printed
  libs::matrix::Fit Fit;
};

// The exponential, linear and quadratic fits of the points (xs[i], ys[i]),
// in this order. Errors: the first fit's error (IterativelySolveLLS).
Result<std::array<ModelFit, 3>> FitModels(const std::vector<double>& xs,
                                          const std::vector<double>& ys);

// The fit with the smallest error, by strict comparisons of the errors e, l
// and q of the exponential, linear and quadratic fits: exponential if e < l
// and e < q, else linear if e > l and q > l, else quadratic (so ties go to
// the quadratic model).
const ModelFit& ChooseBestModel(const std::array<ModelFit, 3>& fits);

// Stores `fit` as the newest estimator: two parameters for "exp" and
// "linear", three for "quadratic". Errors: those of the store.
Result<> SaveEstimator(localdb::Db& db, const ModelFit& fit);

// Why FitAndSaveBestModel failed: the fit, or storing the chosen model.
struct FitFailure {
  enum class Step { kFit, kSave } At;
  Error Cause;
};

// Fits the three models to `points` (FitModels), chooses the best
// (ChooseBestModel) and stores it as the newest estimator (SaveEstimator);
// returns the chosen fit.
std::expected<ModelFit, FitFailure> FitAndSaveBestModel(localdb::Db& db, const DiffVsLogged& points);

// The newest stored estimator, or NoRows when stats has stored none.
Result<EstimatorRecord> LatestEstimator(localdb::Db& db);

}  // namespace vintu::interactions::estimators
