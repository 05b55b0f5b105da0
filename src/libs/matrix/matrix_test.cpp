/*
 * Checks the dense-matrix helpers against hand-worked values: products and shapes, printing,
 * elimination without row exchanges and the determinants it gives, minors and cofactors, inverses,
 * and the errors Invert returns. Results that pass through division are compared within 1e-12 by
 * ExpectNear.
 */
#include "libs/matrix/matrix.h"

#include <gtest/gtest.h>

namespace vintu::libs::matrix {
namespace {

// When the shapes differ, the ASSERT returns from this helper only, so no element is read out of
// range; each mismatch names its row and column.
void ExpectNear(const M& want, const M& got) {
  ASSERT_EQ(want.Dims(), got.Dims());
  for (std::size_t i = 0; i < want.Values.size(); ++i) {
    for (std::size_t j = 0; j < want.Values[i].size(); ++j) {
      EXPECT_NEAR(want.Values[i][j], got.Values[i][j], 1e-12) << i << "," << j;
    }
  }
}

TEST(Matrix, ProductsTransposeAndDims) {
  M a{{{1, 2, 3}, {4, 5, 6}}};
  M b{{{7, 8}, {9, 10}, {11, 12}}};
  EXPECT_EQ((std::pair<std::size_t, std::size_t>{2, 3}), a.Dims());
  EXPECT_EQ((std::pair<std::size_t, std::size_t>{0, 0}), M{}.Dims());
  auto ab = a.Mul(b);
  ASSERT_TRUE(ab);
  EXPECT_EQ((std::vector<Row>{{58, 64}, {139, 154}}), ab->Values);
  EXPECT_FALSE(a.Mul(a));  // 2x3 times 2x3
  EXPECT_EQ((std::vector<Row>{{1, 4}, {2, 5}, {3, 6}}), a.Transpose().Values);
  EXPECT_EQ((std::vector<Row>{{-2, -4, -6}, {-8, -10, -12}}), a.MulScalar(-2).Values);
  EXPECT_EQ((std::vector<Row>{{1, 2, 3}, {4, 5, 6}}), a.Values);  // operands unchanged
  EXPECT_EQ((std::vector<Row>{{0, 0}}), NewM(1, 2).Values);
}

TEST(Matrix, PrintsRowsWithTwoDecimals) {
  EXPECT_EQ("|+ 1.00 ++ -2.50 +|\n|+ 10.25 ++ 0.00 +|", (M{{{1, -2.5}, {10.25, 0}}}).Print());
  EXPECT_EQ("||", Vec2Str({}));
}

TEST(Matrix, EliminatesWithoutRowExchanges) {
  M m{{{2, 1, 1}, {4, 3, 3}, {8, 7, 9}}};
  // Row 1 loses 2 × row 0 to give [0 1 1]; row 2 loses 4 × row 0 to give [0 3 5], then 3 × the new
  // row 1 to give [0 0 2]. The determinant is 2·1·2 = 4.
  ExpectNear(M{{{2, 1, 1}, {0, 1, 1}, {0, 0, 2}}}, TrianularizeMatrix(m));
  EXPECT_DOUBLE_EQ(4, GetDeterminant(m));
  // A zero pivot is not searched around: the determinant is 0 although the
  // matrix is invertible.
  EXPECT_EQ(0, GetDeterminant(M{{{0, 1}, {1, 0}}}));
  EXPECT_EQ(1, GetDeterminant(M{}));
}

TEST(Matrix, CofactorsAndSubMatrices) {
  M m{{{2, 1, 1}, {1, 3, 2}, {1, 0, 0}}};
  EXPECT_EQ((std::vector<Row>{{2, 1}, {1, 0}}), SubMatrix(1, 2, m).Values);
  // Dropping row 0 and column 2 leaves [[1 3] [1 0]], reduced to [[1 3] [0 −3]]; the sign
  // (−1)^(0+2) is +1.
  EXPECT_DOUBLE_EQ(-3, Cofactor(0, 2, m));
  ExpectNear(M{{{0, 2, -3}, {0, -1, 1}, {-1, -3, 5}}}, CofactorMatrix(m));
  // A minor whose elimination meets a zero pivot counts as 0.
  EXPECT_EQ(0, Cofactor(0, 1, M{{{1, 2, 3}, {0, 4, 5}, {1, 0, 6}}}));
}

TEST(Matrix, InvertsByCofactors) {
  auto inv = Invert(M{{{4, 7}, {2, 6}}});
  ASSERT_TRUE(inv);
  // The determinant is 4 × (6 − 0.5 × 7) = 10, and the transposed cofactors [[6 −7] [−2 4]] are
  // each divided by 10.
  ExpectNear(M{{{0.6, -0.7}, {-0.2, 0.4}}}, *inv);

  auto inv3 = Invert(M{{{2, 1, 1}, {1, 3, 2}, {1, 0, 0}}});
  ASSERT_TRUE(inv3);
  ExpectNear(M{{{0, 0, 1}, {-2, 1, 3}, {3, -1, -5}}}, *inv3);
}

TEST(Matrix, RefusesWhatItCannotInvert) {
  struct Case {
    M m;
    const char* error;
  } cases[] = {
      {M{{{1, 2}, {2, 4}}}, "matrix is not invertible, 0 determinant"},
      {M{{{0, 1}, {1, 0}}}, "matrix is not invertible, 0 determinant"},
      {M{{{1, 2, 3}, {4, 5, 6}}}, "matrix is not square"},
      {M{}, "matrix is not square"},
      {M{{{1, 2}, {3}}}, "matrix is not square"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.m.Print());
    auto got = Invert(c.m);
    ASSERT_FALSE(got);
    EXPECT_EQ(c.error, got.error().text);
  }
}

}  // namespace
}  // namespace vintu::libs::matrix
