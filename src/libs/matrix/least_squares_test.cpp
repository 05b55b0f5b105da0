/*
 * Checks the model formulas and their derivatives, exact fits for each model and for an unknown
 * type, and a single step. It checks that ComputeIterate's fused sums equal the explicit matrix
 * products bit for bit. It also covers the refused inputs, the definition of the fit error,
 * overflow, and very large inputs.
 */
#include "libs/matrix/least_squares.h"

#include <cmath>
#include <cstdint>
#include <limits>

#include <gtest/gtest.h>

namespace vintu::libs::matrix {
namespace {

TEST(LeastSquares, ModelFormulasAndDerivatives) {
  EXPECT_EQ((Row{-3, -1}), DerivativeRow(3, {}, "linear"));
  EXPECT_EQ((Row{-std::exp(2.0), -1}), DerivativeRow(2, {}, "exp"));
  EXPECT_EQ((Row{-9, -3, -1}), DerivativeRow(3, {}, "quadratic"));
  // The empty string is not a known type, so it is treated as quadratic.
  EXPECT_EQ((Row{-9, -3, -1}), DerivativeRow(3, {}, ""));  // any other type is quadratic
  EXPECT_EQ((std::vector<double>{5, 7}), CalculateFn({1, 2}, {2, 3}, "linear"));
  EXPECT_EQ((std::vector<double>{2 * std::exp(1.0) + 3}), CalculateFn({1}, {2, 3}, "exp"));
  // "quad" is not a known type either, so the quadratic formula gives 2·9 + 3·3 + 4 = 31.
  EXPECT_EQ((std::vector<double>{2 * 9 + 3 * 3 + 4}), CalculateFn({3}, {2, 3, 4}, "quad"));
  EXPECT_EQ(3u, Jacobian({1, 2, 3}, {}, "linear").Values.size());
}

TEST(LeastSquares, FitsExactDataOfEachModel) {
  std::vector<double> xs{1, 2, 3, 4, 5, 6};
  struct Case {
    const char* model;
    std::vector<double> params;
  } cases[] = {
      {"linear", {3600, 1800}},
      {"exp", {2, 5}},
      {"quadratic", {2, -3, 40}},
      {"", {2, -3, 40}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.model);
    std::vector<double> ys = CalculateFn(xs, c.params, c.model);
    auto fit = IterativelySolveLLS(xs, ys, c.model);
    ASSERT_TRUE(fit) << fit.error().text;
    ASSERT_EQ(c.params.size(), fit->Params.size());
    for (std::size_t i = 0; i < c.params.size(); ++i) {
      // The tolerance scales with the parameter, so 3600 is held to within about 0.0036.
      EXPECT_NEAR(c.params[i], fit->Params[i], 1e-6 * std::max(1.0, std::abs(c.params[i])));
    }
    EXPECT_NEAR(0, fit->Error, 1e-6);
  }
}

TEST(LeastSquares, OneGaussNewtonStepLandsOnTheSolution) {
  // From (0.5, 0.5) the step to y = 2x + 1 is (1.5, 0.5).
  auto step = ComputeIterate({1, 2, 3}, {3, 5, 7}, {0.5, 0.5}, "linear");
  ASSERT_TRUE(step);
  ASSERT_EQ(2u, step->Values.size());
  EXPECT_NEAR(1.5, step->Values[0][0], 1e-12);
  EXPECT_NEAR(0.5, step->Values[1][0], 1e-12);
}

TEST(LeastSquares, StepEqualsTheMatrixProductsExactly) {
  std::vector<double> xs{1, 2, 3, 5, 8, 13, 0.5};
  std::vector<double> ys{700, 820, 1203, 4990, 90000, 1.3e7, 31};
  // The x value 0.5 is not whole, so it takes the uncached exp path; the whole xs below 64 use the
  // cache.
  for (const char* model : {"exp", "linear", "quadratic"}) {
    SCOPED_TRACE(model);
    std::vector<double> bs(ParamCount(model), 0.5);
    M a = Jacobian(xs, bs, model).MulScalar(-1);
    M at = a.Transpose();
    // Copy().Mul(a) forms AᵀA, the normal matrix.
    auto inverse = Invert(*at.Copy().Mul(a));
    ASSERT_TRUE(inverse);
    M g = *inverse->Mul(at);
    std::vector<double> f = CalculateFn(xs, bs, model);
    M r = NewM(xs.size(), 1);
    for (std::size_t i = 0; i < xs.size(); ++i) r.Values[i][0] = ys[i] - f[i];
    auto step = ComputeIterate(xs, ys, bs, model);
    ASSERT_TRUE(step);
    // Exact equality, not EXPECT_NEAR: ComputeIterate adds the products over the points in the
    // same order that M::Mul does.
    EXPECT_EQ(g.Mul(r)->Values, step->Values);
  }
}

TEST(LeastSquares, EqualIntegerXsAreRefused) {
  for (double x : {1.0, 3.0, 7.0}) {
    SCOPED_TRACE(x);
    // When every x is equal, the columns of A are proportional and AᵀA is singular. For x = 1, AᵀA
    // is [[6,6],[6,6]] and elimination yields a 0 diagonal.
    auto fit = IterativelySolveLLS(std::vector<double>(6, x), {1, 2, 3, 4, 5, 6}, "linear");
    ASSERT_FALSE(fit);
    EXPECT_EQ("matrix is not invertible, 0 determinant", fit.error().text);
  }
  auto empty = IterativelySolveLLS({}, {}, "linear");
  ASSERT_FALSE(empty);
  EXPECT_EQ("no points to fit", empty.error().text);
  auto uneven = IterativelySolveLLS({1, 2}, {1}, "linear");
  ASSERT_FALSE(uneven);
  EXPECT_EQ("xs and ys differ in length", uneven.error().text);
}

TEST(LeastSquares, FitErrorIsTheRootOfTheResidualSumOfSquares) {
  // Four residuals of 2: the error is 2·√4, not 2.
  EXPECT_DOUBLE_EQ(4, RoomMeanSquareErrorOfLLS({1, 2, 3, 4}, {2, 2, 2, 2}, {0, 0}, "linear"));
  // Both xs are 0, so the residuals are 3 and −4, the sum is 25 and the root is 5.
  EXPECT_DOUBLE_EQ(5, RoomMeanSquareErrorOfLLS({0, 0}, {3, -4}, {0, 0, 0}, "quadratic"));
}

TEST(LeastSquares, OverflowingModelsFailInsteadOfGivingNaN) {
  // e^800 is beyond the doubles.
  auto fit = IterativelySolveLLS({1, 2, 800, 4, 5, 6}, {1, 2, 3, 4, 5, 6}, "exp");
  ASSERT_FALSE(fit);
  EXPECT_EQ("fit gives non-finite parameters", fit.error().text);
}

TEST(LeastSquares, TenThousandPointsWithHugeValuesGiveAFiniteFitOrAnError) {
  // Logged times near the end of the nanosecond range, in seconds.
  const double huge_seconds = static_cast<double>(std::numeric_limits<int64_t>::max() / 1000000000);
  std::vector<double> xs, ys;
  for (int i = 0; i < 10000; ++i) {
    // Cycling x through 0 to 9 keeps the columns independent and keeps e⁹ finite.
    xs.push_back(i % 10);
    ys.push_back(huge_seconds - (i % 7));
  }
  for (const char* model : {"exp", "linear", "quadratic"}) {
    SCOPED_TRACE(model);
    auto fit = IterativelySolveLLS(xs, ys, model);
    ASSERT_TRUE(fit) << fit.error().text;
    EXPECT_TRUE(std::isfinite(fit->Error));
    for (double p : fit->Params) EXPECT_TRUE(std::isfinite(p));
  }
  // Difficulties near the end of the 64-bit range as well.
  std::vector<double> big_xs;
  // Here eˣ overflows for every point, and x² is near 8.5e37. The test only requires that any fit
  // returned is finite.
  for (int i = 0; i < 10000; ++i) big_xs.push_back(9.2e18 - i * 1e15);
  for (const char* model : {"exp", "linear", "quadratic"}) {
    SCOPED_TRACE(model);
    auto fit = IterativelySolveLLS(big_xs, ys, model);
    if (!fit) continue;  // a clear error is fine; a non-finite result is not
    EXPECT_TRUE(std::isfinite(fit->Error));
    for (double p : fit->Params) EXPECT_TRUE(std::isfinite(p));
  }
}

}  // namespace
}  // namespace vintu::libs::matrix
