// Estimates from the stored model of logged time against difficulty: the
// model evaluated at a difficulty, in seconds and as a duration.
#pragma once

#include <cstdint>

#include "localdb/db_handle.h"
#include "types/error.h"
#include "types/time.h"
#include "types/types.h"

namespace vintu::interactions::estimators {

// The model of `estimator` at difficulty `x`, in seconds:
//   "exp"     Param2 + eˣ · Param1
//   "linear"  Param2 + x · Param1
//   other     x² · Param1 + x · Param2 + Param3 (the quadratic model)
// Infinite or NaN when the parameters or the arithmetic overflow.
double CalculateEstimation(double x, const EstimatorRecord& estimator);

// `seconds` × 1,000,000,000 truncated to whole nanoseconds. Errors:
// "estimate out of range" when `seconds` is not finite or the count does not
// fit a signed 64-bit nanosecond count (about ±292 years).
Result<Duration> EstimateDuration(double seconds);

// The latest stored model (store::estimators::GetLatestEstimator) evaluated
// at `difficulty`, as a duration. Errors: those of GetLatestEstimator (NoRows
// when no model was stored); those of EstimateDuration.
Result<Duration> CalculateEstimationAutomatically(localdb::Db& db, int64_t difficulty);

}  // namespace vintu::interactions::estimators
