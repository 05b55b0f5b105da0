// Dense matrices of doubles for the least-squares solver: products,
// transposes, forward elimination without row exchanges, determinants, and
// inverses computed from cofactors.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "types/error.h"

namespace vintu::libs::matrix {

using Row = std::vector<double>;

// A matrix as a list of rows of equal length; the column count is the
// length of the first row (0 without rows). Every operation returns a new
// matrix and leaves its operands unchanged.
struct M {
  std::vector<Row> Values;

  // (rows, columns).
  std::pair<std::size_t, std::size_t> Dims() const;

  // this × n. When this matrix's column count differs from n's row count,
  // logs "Cannot multiply: <rows> <cols> | <rows> <cols>" at error level and
  // returns nullopt.
  std::optional<M> Mul(const M& n) const;
  // Every value times `s`.
  M MulScalar(double s) const;
  M Transpose() const;
  M Copy() const;
  // One line per row, joined with "\n": "|" + "+ {:3.2f} +" per value + "|".
  std::string Print() const;
};

// A rows × cols matrix of zeros.
M NewM(std::size_t rows, std::size_t cols);

// A row formatted as in M::Print; Vec2Str formats any list of doubles so.
std::string PrintRow(const Row& row);
std::string Vec2Str(const std::vector<double>& v);

// One row of forward elimination: for each prior row k in order whose
// diagonal entry prior[k][k] is not 0, adds −current[k] / prior[k][k] times
// that row to `current`; a prior row with a zero diagonal entry is skipped.
Row FindCombination(const std::vector<Row>& prior, const Row& current);

// The upper-triangular form of the square matrix `m` by forward elimination
// without row exchanges: row 0 as it is, each later row reduced by
// FindCombination against the rows reduced before it.
M TrianularizeMatrix(const M& m);

// The product of the diagonal of TrianularizeMatrix(m), starting from 1, so
// a zero pivot gives exactly 0. Logs the triangular form at trace level.
double GetDeterminant(const M& m);

// `m` without row `i` and column `j`.
M SubMatrix(std::size_t i, std::size_t j, const M& m);

// (−1)^(i+j) × GetDeterminant(SubMatrix(i, j, m)).
double Cofactor(std::size_t i, std::size_t j, const M& m);

// The matrix of every Cofactor of the square matrix `m`.
M CofactorMatrix(const M& m);

// The inverse of the square matrix `m`: the transposed cofactor matrix times
// 1 / GetDeterminant(m). Errors: "matrix is not invertible, 0 determinant"
// when the determinant is exactly 0; "matrix is not square" otherwise when
// `m` is empty or not square. Logs the intermediate matrices at trace level.
Result<M> Invert(const M& m);

}  // namespace vintu::libs::matrix
