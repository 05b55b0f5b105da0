/*
 * Dense row-major matrix operations on M: product, scalar product, transpose, copy and printing.
 * Invert checks that the matrix is square, builds the cofactor matrix from the determinants of
 * submatrices, transposes it into the adjugate, and scales it by 1/det. Each determinant is the
 * product of the diagonal after TrianularizeMatrix eliminates entries row by row. Dims reads the
 * column count from the first row only.
 */
#include "libs/matrix/matrix.h"

#include <cmath>

#include <fmt/format.h>

#include "logger/logger.h"

namespace vintu::libs::matrix {

std::pair<std::size_t, std::size_t> M::Dims() const {
  // An empty matrix is 0 × 0.
  return {Values.size(), Values.empty() ? 0 : Values.front().size()};
}

std::optional<M> M::Mul(const M& n) const {
  auto [rows, cols] = Dims();
  auto [n_rows, n_cols] = n.Dims();
  // A shape mismatch is logged and reported as nullopt, not as an exception.
  if (cols != n_rows) {
    logger::Errorf("Cannot multiply: {} {} | {} {}", rows, cols, n_rows, n_cols);
    return std::nullopt;
  }
  M out = NewM(rows, n_cols);
  for (std::size_t i = 0; i < rows; ++i) {
    const Row& a = Values[i];
    Row& o = out.Values[i];
    // The loops run in i-k-j order, so each o[j] adds its terms in increasing k. least_squares.cpp
    // relies on this order to reproduce the products exactly.
    for (std::size_t k = 0; k < cols; ++k) {
      const double a_ik = a[k];
      const Row& b = n.Values[k];
      for (std::size_t j = 0; j < n_cols; ++j) o[j] += a_ik * b[j];
    }
  }
  return out;
}

M M::MulScalar(double s) const {
  M out = Copy();
  for (Row& row : out.Values) {
    for (double& v : row) v *= s;
  }
  return out;
}

M M::Transpose() const {
  auto [rows, cols] = Dims();
  M out = NewM(cols, rows);
  for (std::size_t i = 0; i < rows; ++i) {
    for (std::size_t j = 0; j < cols; ++j) out.Values[j][i] = Values[i][j];
  }
  return out;
}

M M::Copy() const { return M{Values}; }

std::string M::Print() const {
  std::string out;
  for (std::size_t i = 0; i < Values.size(); ++i) {
    if (i > 0) out += "\n";
    out += PrintRow(Values[i]);
  }
  return out;
}

M NewM(std::size_t rows, std::size_t cols) {
  // Each row zeroed where it is allocated, not copied from a zeroed one.
  M m;
  m.Values.reserve(rows);
  for (std::size_t r = 0; r < rows; ++r) m.Values.emplace_back(cols, 0.0);
  return m;
}

std::string PrintRow(const Row& row) { return Vec2Str(row); }

std::string Vec2Str(const std::vector<double>& v) {
  std::string out = "|";
  // For example, the row {1, 2.5} prints as "|+ 1.00 ++ 2.50 +|".
  for (double x : v) out += fmt::format("+ {:3.2f} +", x);
  out += "|";
  return out;
}

// Eliminates column k of `current` using each earlier row k whose pivot p[k] is nonzero; rows are
// never swapped. Example: with prior (2, 1), the row (4, 3) gets factor −2 and becomes (0, 1).
Row FindCombination(const std::vector<Row>& prior, const Row& current) {
  Row out = current;
  for (std::size_t k = 0; k < prior.size(); ++k) {
    const Row& p = prior[k];
    if (k >= p.size() || k >= out.size() || p[k] == 0) continue;
    const double factor = -out[k] / p[k];
    for (std::size_t j = 0; j < out.size() && j < p.size(); ++j) out[j] += factor * p[j];
  }
  return out;
}

M TrianularizeMatrix(const M& m) {
  M out;
  out.Values.reserve(m.Values.size());
  // Each row is reduced against the rows already reduced, so the result is upper triangular
  // whenever every pivot was nonzero.
  for (const Row& row : m.Values) out.Values.push_back(FindCombination(out.Values, row));
  return out;
}

double GetDeterminant(const M& m) {
  M trig = TrianularizeMatrix(m);
  if (logger::Enabled(logger::Level::kTrace)) logger::Tracef("trig: {}", trig.Print());
  double det = 1;
  // Multiplies the diagonal; an empty matrix gives 1.
  for (std::size_t i = 0; i < trig.Values.size() && i < trig.Values[i].size(); ++i) {
    det *= trig.Values[i][i];
  }
  return det;
}

M SubMatrix(std::size_t i, std::size_t j, const M& m) {
  M out;
  for (std::size_t r = 0; r < m.Values.size(); ++r) {
    if (r == i) continue;
    Row row;
    for (std::size_t c = 0; c < m.Values[r].size(); ++c) {
      if (c != j) row.push_back(m.Values[r][c]);
    }
    out.Values.push_back(std::move(row));
  }
  return out;
}

double Cofactor(std::size_t i, std::size_t j, const M& m) {
  // The sign is (−1)^(i+j). For a 1×1 matrix the submatrix is empty, so its determinant is 1 and
  // the inverse of [[a]] is [[1/a]].
  return std::pow(-1.0, static_cast<double>(i + j)) * GetDeterminant(SubMatrix(i, j, m));
}

M CofactorMatrix(const M& m) {
  auto [rows, cols] = m.Dims();
  M out = NewM(rows, cols);
  for (std::size_t i = 0; i < rows; ++i) {
    for (std::size_t j = 0; j < cols; ++j) out.Values[i][j] = Cofactor(i, j, m);
  }
  return out;
}

Result<M> Invert(const M& m) {
  auto [rows, cols] = m.Dims();
  // Refuses empty, non-square and ragged matrices before any cofactor is computed.
  if (rows == 0 || rows != cols) return Fail("matrix is not square");
  for (const Row& row : m.Values) {
    if (row.size() != cols) return Fail("matrix is not square");
  }
  M cof = CofactorMatrix(m);
  const bool trace = logger::Enabled(logger::Level::kTrace);
  if (trace) logger::Tracef("cof:{}", cof.Print());
  M adjugate = cof.Transpose();
  if (trace) logger::Tracef("tco: {}", adjugate.Print());
  double det = GetDeterminant(m);
  // Only an exact zero is refused; a determinant near zero gives very large entries.
  if (det == 0) return Fail("matrix is not invertible, 0 determinant");
  logger::Tracef("det: {}", det);
  // Example: [[2,1],[4,3]] has adjugate [[3,−1],[−4,2]] and det 2, so the inverse is
  // [[1.5,−0.5],[−2,1]].
  return adjugate.MulScalar(1 / det);
}

}  // namespace vintu::libs::matrix
