/*
 * Tests evaluation of each model, the range check of the conversion to nanoseconds, and the
 * automatic estimate against a test database where model rows are inserted directly or through the
 * store.
 */
#include "interactions/estimators/estimators.h"

#include <chrono>
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "store/estimators/estimators.h"
#include "testutil/database_test.h"

namespace vintu::interactions::estimators {
namespace {

using namespace std::chrono_literals;

TEST(CalculateEstimation, EvaluatesEachModelWithItsParameters) {
  struct Case {
    EstimatorRecord model;
    double x;
    double want;
  } cases[] = {
      {{"linear", 3600, 1800, 99}, 2, 9000},
      {{"exp", 2, 5, 99}, 1, 5 + std::exp(1.0) * 2},
      {{"quadratic", 2, 3, 4}, 3, 18 + 9 + 4},
      {{"", 2, 3, 4}, 3, 31},  // any other type is quadratic
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.model.ModelType);
    EXPECT_DOUBLE_EQ(c.want, CalculateEstimation(c.x, c.model));
  }
}

TEST(EstimateDuration, WholeNanosecondsWithinRange) {
  EXPECT_EQ(Duration{9000s}, EstimateDuration(9000).value());
  EXPECT_EQ(Duration{-1500000000}, EstimateDuration(-1.5).value());
  // 1.9 ns truncates to 1 ns, not 2.
  EXPECT_EQ(Duration{1}, EstimateDuration(1.9e-9).value());
  const double inf = std::numeric_limits<double>::infinity();
  // 9.3e9 s is 9.3e18 ns, which lies beyond 2⁶³ ≈ 9.22e18 on either side.
  for (double bad : {inf, -inf, std::nan(""), 9.3e9, -9.3e9, 1e300}) {
    SCOPED_TRACE(bad);
    auto got = EstimateDuration(bad);
    ASSERT_FALSE(got);
    EXPECT_EQ("estimate out of range", got.error().text);
  }
}

class EstimationTest : public testutil::DatabaseTest {};

TEST_F(EstimationTest, UsesTheNewestStoredModel) {
  auto none = CalculateEstimationAutomatically(db(), 2);
  ASSERT_FALSE(none);
  EXPECT_TRUE(IsNoRows(none.error()));

  // An older row at created_at 100, which would give 120 s at difficulty 2 if it were chosen.
  QueryText(
      "INSERT INTO estimators (model_type, param_1, param_2, param_3, created_at) "
      "VALUES ('linear', 60, 0, 0, 100)");
  ASSERT_TRUE(store::estimators::Save2ParamEstimator(tx(), "linear", 3600, 1800));
  auto got = CalculateEstimationAutomatically(db(), 2);
  ASSERT_TRUE(got) << got.error().text;
  // The newer model gives 1800 + 2 · 3600 = 9000 s, which is 2 h 30 min.
  EXPECT_EQ(Duration{2h + 30min}, *got);
}

TEST_F(EstimationTest, InfiniteStoredParametersGiveAnError) {
  // SQLite reads 1e999 as infinity, so the stored parameters are +∞ and −∞.
  QueryText(
      "INSERT INTO estimators (model_type, param_1, param_2, param_3, created_at) "
      "VALUES ('quadratic', 1e999, -1e999, 0, 100)");
  auto got = CalculateEstimationAutomatically(db(), 0);  // 0 · ∞ is NaN
  ASSERT_FALSE(got);
  EXPECT_EQ("estimate out of range", got.error().text);
}

}  // namespace
}  // namespace vintu::interactions::estimators
