/*
 * Tests the choice among fits with hand-made errors, fitting on generated exponential data, a fit
 * that fails, and the stored parameter columns.
 */
#include "interactions/estimators/model_choice.h"

#include <cmath>

#include <gtest/gtest.h>

#include "testutil/database_test.h"

namespace vintu::interactions::estimators {
namespace {

// Two, two and three parameters, so SaveEstimator's two-parameter and three-parameter branches are
// both reached.
std::array<ModelFit, 3> WithErrors(double e, double l, double q) {
  return {{{"exp", "exponential", {{1, 2}, e}},
           {"linear", "linear", {{3, 4}, l}},
           {"quadratic", "quadratic", {{5, 6, 7}, q}}}};
}

TEST(ChooseBestModel, StrictComparisonsTiesToQuadratic) {
  struct Case {
    double e, l, q;
    const char* want;
  } cases[] = {
      {1, 2, 3, "exponential"}, {2, 1, 3, "linear"},    {3, 2, 1, "quadratic"},
      {1, 1, 2, "quadratic"},   {2, 1, 1, "quadratic"}, {1, 2, 1, "quadratic"},
      {1, 1, 1, "quadratic"},   {2, 1, 2, "linear"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.e << " " << c.l << " " << c.q);
    auto fits = WithErrors(c.e, c.l, c.q);
    EXPECT_STREQ(c.want, ChooseBestModel(fits).Name);
  }
}

TEST(FitModels, ExponentialDataChoosesTheExponentialModel) {
  std::vector<double> xs{1, 2, 3, 4, 5, 6, 7};
  std::vector<double> ys;
  // The data are y = ⌊30·eˣ + 600⌋, so Param1 of the exponential model, the factor of eˣ, should
  // come out near 30.
  for (double x : xs) ys.push_back(std::floor(30 * std::exp(x) + 600));
  auto fits = FitModels(xs, ys);
  ASSERT_TRUE(fits) << fits.error().text;
  const ModelFit& best = ChooseBestModel(*fits);
  EXPECT_STREQ("exp", best.ModelType);
  EXPECT_NEAR(30, best.Fit.Params[0], 0.01);
}

TEST(FitModels, AFailingFitFailsAll) {
  // All xs are 2, so the exponential fit, tried first, meets a singular matrix and its error is
  // the one returned.
  auto fits = FitModels(std::vector<double>(6, 2), {1, 2, 3, 4, 5, 6});
  ASSERT_FALSE(fits);
  EXPECT_EQ("matrix is not invertible, 0 determinant", fits.error().text);
}

class SaveEstimatorTest : public testutil::DatabaseTest {};

TEST_F(SaveEstimatorTest, StoresTwoOrThreeParameters) {
  auto fits = WithErrors(1, 2, 3);
  ASSERT_TRUE(SaveEstimator(db(), fits[0]));
  // The two-parameter model is stored with param_3 as 0.0.
  EXPECT_EQ("exp 1.0 2.0 0.0", QueryText("SELECT model_type || ' ' || param_1 || ' ' || param_2 || "
                                         "' ' || param_3 FROM estimators"));
  ASSERT_TRUE(SaveEstimator(db(), fits[2]));
  // The table now holds two rows, so the query filters on the quadratic one.
  EXPECT_EQ("5.0 6.0 7.0",
            QueryText("SELECT param_1 || ' ' || param_2 || ' ' || param_3 FROM estimators "
                      "WHERE model_type = 'quadratic'"));
}

}  // namespace
}  // namespace vintu::interactions::estimators
