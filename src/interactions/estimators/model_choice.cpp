/*
 * Fits the exponential, linear and quadratic models to the same points and picks the one with the
 * lowest error. The chosen model is stored in a write transaction. Positions 0, 1 and 2 of the fit
 * array are what ChooseBestModel compares, so the order built in FitModels must stay.
 * FitAndSaveBestModel tags each failure with the step that produced it.
 */
#include "interactions/estimators/model_choice.h"

#include "dbutils/transaction.h"
#include "store/estimators/estimators.h"

namespace vintu::interactions::estimators {

Result<std::array<ModelFit, 3>> FitModels(const std::vector<double>& xs,
                                          const std::vector<double>& ys) {
  // The order here fixes the indexes that ChooseBestModel reads.
  std::array<ModelFit, 3> fits{{
      {libs::matrix::kModelExp, "exponential", {}},
      {libs::matrix::kModelLinear, "linear", {}},
      {libs::matrix::kModelQuadratic, "quadratic", {}},
  }};
  for (ModelFit& f : fits) {
    auto fit = libs::matrix::IterativelySolveLLS(xs, ys, f.ModelType);
    // The first failing fit ends the loop; the models after it are not tried.
    if (!fit) return std::unexpected(fit.error());
    f.Fit = std::move(*fit);
  }
  return fits;
}

const ModelFit& ChooseBestModel(const std::array<ModelFit, 3>& fits) {
  const double e = fits[0].Fit.Error;
  const double l = fits[1].Fit.Error;
  const double q = fits[2].Fit.Error;
  // Worked example: errors e=2, l=1, q=2 fail this test and pass the next, so linear wins.
  if (e < l && e < q) return fits[0];
  if (e > l && q > l) return fits[1];
  // Any tie lands here: e=1, l=1, q=2 chooses quadratic even though q is the largest error.
  return fits[2];
}

Result<> SaveEstimator(localdb::Db& db, const ModelFit& fit) {
  const std::vector<double>& p = fit.Fit.Params;
  return dbutils::InWriteTransaction(db, [&](const dbutils::WriteTx& tx) -> Result<> {
    // The number of parameters, not the model type, picks the store call.
    if (p.size() == 2) return store::estimators::Save2ParamEstimator(tx, fit.ModelType, p[0], p[1]);
    if (p.size() == 3) {
      return store::estimators::Save3ParamEstimator(tx, fit.ModelType, p[0], p[1], p[2]);
    }
    return Fail("a model has two or three parameters");
  });
}

std::expected<ModelFit, FitFailure> FitAndSaveBestModel(localdb::Db& db, const DiffVsLogged& points) {
  auto fits = FitModels(points.Difficulties, points.LoggedSeconds);
  if (!fits) return std::unexpected(FitFailure{FitFailure::Step::kFit, fits.error()});
  // best refers into the local array; returning it at the end copies the ModelFit out.
  const ModelFit& best = ChooseBestModel(*fits);
  auto saved = SaveEstimator(db, best);
  if (!saved) return std::unexpected(FitFailure{FitFailure::Step::kSave, saved.error()});
  return best;
}

Result<EstimatorRecord> LatestEstimator(localdb::Db& db) {
  return dbutils::InReadTransaction(
      db, [](const dbutils::Tx& tx) { return store::estimators::GetLatestEstimator(tx); });
}

}  // namespace vintu::interactions::estimators
