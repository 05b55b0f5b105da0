/*
 * Tests estimator storage on the fixture's database: the empty case, stored values, choosing the
 * latest row when times tie, rejecting non-finite parameters, and reading NULL. Some rows are
 * inserted with raw SQL to set created_at values that the save functions would stamp with the
 * current time.
 */
#include "store/estimators/estimators.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "testutil/database_test.h"

namespace vintu::store::estimators {
namespace {

using testutil::DatabaseTest;

class EstimatorsTest : public DatabaseTest {};

TEST_F(EstimatorsTest, NoEstimatorIsNoRows) {
  auto got = GetLatestEstimator(tx());
  ASSERT_FALSE(got);
  EXPECT_TRUE(IsNoRows(got.error()));
}

TEST_F(EstimatorsTest, StoresModelsWithTwoAndThreeParameters) {
  ASSERT_TRUE(Save2ParamEstimator(tx(), "linear", 3600, 1800));
  // Rendering the values as text shows them as reals, with param_3 filled with 0.
  EXPECT_EQ("linear|3600.0|1800.0|0.0",
            QueryText("SELECT model_type || '|' || param_1 || '|' || param_2 || '|' || param_3 "
                      "FROM estimators"));
  // One second of slack allows the clock to tick between the insert and the check.
  EXPECT_LE(UnixSeconds(Now()) - 1,
            QueryInt("SELECT created_at FROM estimators WHERE model_type = 'linear'"));
  ASSERT_TRUE(Save3ParamEstimator(tx(), "quadratic", 1.5, -2, 40));
  auto got = GetLatestEstimator(tx());
  ASSERT_TRUE(got) << got.error().text;
  EXPECT_EQ("quadratic", got->ModelType);
  EXPECT_EQ(1.5, got->Param1);
  EXPECT_EQ(-2, got->Param2);
  EXPECT_EQ(40, got->Param3);
}

TEST_F(EstimatorsTest, LatestIsTheNewestRowAndTheLastOfEqualTimes) {
  // Stored out of time order, two in the same second.
  QueryText(
      "INSERT INTO estimators (model_type, param_1, param_2, param_3, created_at) VALUES "
      "('exp', 1, 1, 0, 200), ('linear', 2, 2, 0, 300), ('linear', 3, 3, 0, 100), "
      "('quadratic', 4, 4, 4, 300)");
  auto got = GetLatestEstimator(tx());
  ASSERT_TRUE(got) << got.error().text;
  EXPECT_EQ("quadratic", got->ModelType);
  EXPECT_EQ(4, got->Param1);
  EXPECT_EQ(300, UnixSeconds(got->CreatedAt));

  // Now() is far past second 300, so this row becomes the latest.
  ASSERT_TRUE(Save2ParamEstimator(tx(), "linear", 5, 6));  // now, later than all
  EXPECT_EQ(5, GetLatestEstimator(tx())->Param1);
}

TEST_F(EstimatorsTest, NonFiniteParametersAreNotStored) {
  const double inf = std::numeric_limits<double>::infinity();
  // Each bad value is tried as p2 of the two-parameter save and as p1 of the three-parameter save.
  for (double bad : {inf, -inf, std::nan("")}) {
    auto two = Save2ParamEstimator(tx(), "linear", 1, bad);
    ASSERT_FALSE(two);
    EXPECT_EQ("estimator parameters must be finite numbers", two.error().text);
    EXPECT_FALSE(Save3ParamEstimator(tx(), "quadratic", bad, 1, 1));
  }
  // None of the six rejected calls wrote a row.
  EXPECT_EQ(0, QueryInt("SELECT count(*) FROM estimators"));
}

TEST_F(EstimatorsTest, NullParametersReadAsZero) {
  QueryText(
      "INSERT INTO estimators (model_type, param_1, param_2, param_3, created_at) VALUES "
      "('linear', NULL, 1e999, NULL, 1)");
  auto got = GetLatestEstimator(tx());
  ASSERT_TRUE(got) << got.error().text;
  EXPECT_EQ(0, got->Param1);
  EXPECT_TRUE(std::isinf(got->Param2));
}

}  // namespace
}  // namespace vintu::store::estimators
