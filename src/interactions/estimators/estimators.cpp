/*
 * Evaluates a stored estimator model at a difficulty and converts the resulting seconds into a
 * nanosecond Duration. Values that a signed 64-bit count cannot hold are refused. The automatic
 * path reads the newest model in a read transaction, then applies both steps in that order.
 */
#include "interactions/estimators/estimators.h"

#include <cmath>

#include "dbutils/transaction.h"
#include "libs/matrix/least_squares.h"
#include "store/estimators/estimators.h"

namespace vintu::interactions::estimators {
namespace {

constexpr double kNanosPerSecond = 1e9;
// 2⁶³ is exactly representable as a double, so the bounds test below is exact.
constexpr double kTwoTo63 = 9223372036854775808.0;

}  // namespace

double CalculateEstimation(double x, const EstimatorRecord& estimator) {
  if (estimator.ModelType == libs::matrix::kModelExp) {
    return estimator.Param2 + std::exp(x) * estimator.Param1;
  }
  if (estimator.ModelType == libs::matrix::kModelLinear) {
    return estimator.Param2 + x * estimator.Param1;
  }
  // Any ModelType other than the two above, the empty one included, falls through to the quadratic
  // model.
  return x * x * estimator.Param1 + x * estimator.Param2 + estimator.Param3;
}

Result<Duration> EstimateDuration(double seconds) {
  const double ns = seconds * kNanosPerSecond;
  // −2⁶³ itself fits; 2⁶³ does not.
  if (!std::isfinite(ns) || ns >= kTwoTo63 || ns < -kTwoTo63) return Fail("estimate out of range");
  // The cast truncates toward zero: 1.9e-9 s is 1.9 ns, which becomes 1 ns.
  return Duration{static_cast<int64_t>(ns)};
}

Result<Duration> CalculateEstimationAutomatically(localdb::Db& db, int64_t difficulty) {
  auto estimator = dbutils::InReadTransaction(
      db, [](const dbutils::Tx& tx) { return store::estimators::GetLatestEstimator(tx); });
  if (!estimator) return std::unexpected(estimator.error());
  return EstimateDuration(CalculateEstimation(static_cast<double>(difficulty), *estimator));
}

}  // namespace vintu::interactions::estimators
