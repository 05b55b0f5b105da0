#include "libs/matrix/least_squares.h"

#include <cmath>

#include "logger/logger.h"

namespace vintu::libs::matrix {
namespace {

constexpr double kStartValue = 0.5;
constexpr int kMaxRounds = 10;
constexpr double kStopStep = 0.01;

bool isExp(std::string_view model_type) { return model_type == kModelExp; }
bool isLinear(std::string_view model_type) { return model_type == kModelLinear; }

bool traceOn() { return logger::Enabled(logger::Level::kTrace); }

// The derivative row at `x`: ParamCount(model_type) values written to `out`.
void derivativesAt(double x, std::string_view model_type, double* out) {
  if (isExp(model_type)) {
    out[0] = -std::exp(x);
    out[1] = -1;
  } else if (isLinear(model_type)) {
    out[0] = -x;
    out[1] = -1;
  } else {
    out[0] = -(x * x);
    out[1] = -x;
    out[2] = -1;
  }
}

}  // namespace

std::size_t ParamCount(std::string_view model_type) {
  return isExp(model_type) || isLinear(model_type) ? 2 : 3;
}

Row DerivativeRow(double x, const std::vector<double>& /*bs*/, std::string_view model_type) {
  Row row(ParamCount(model_type));
  derivativesAt(x, model_type, row.data());
  return row;
}

M Jacobian(const std::vector<double>& xs, const std::vector<double>& bs,
           std::string_view model_type) {
  M out;
  out.Values.reserve(xs.size());
  for (double x : xs) out.Values.push_back(DerivativeRow(x, bs, model_type));
  return out;
}

double ParamdQuad(const std::vector<double>& bs, double x) {
  return bs[0] * x * x + bs[1] * x + bs[2];
}

std::vector<double> CalculateFn(const std::vector<double>& xs, const std::vector<double>& bs,
                                std::string_view model_type) {
  std::vector<double> out;
  out.reserve(xs.size());
  for (double x : xs) {
    if (isExp(model_type)) {
      out.push_back(bs[0] * std::exp(x) + bs[1]);
    } else if (isLinear(model_type)) {
      out.push_back(bs[0] * x + bs[1]);
    } else {
      out.push_back(ParamdQuad(bs, x));
    }
  }
  return out;
}

// The matrices of the step are built without a row per point: Aᵀ is filled
// directly, and AᵀA and the product with the residuals are summed over the
// points in the order M::Mul sums them, so every value equals the one of
// the matrix products, at the cost of a few rows instead of one per point.
namespace {

// G = (AᵀA)⁻¹Aᵀ, the matrix that turns residuals into a step. The models are
// linear in their parameters, so it depends on the points only, not on the
// parameters: a fit computes it once for all its steps.
Result<M> stepMatrix(const std::vector<double>& xs, std::string_view model_type) {
  const bool trace = traceOn();
  const std::size_t k = ParamCount(model_type);
  const std::size_t n = xs.size();
  // Aᵀ: the Jacobian times −1, transposed.
  M at = NewM(k, n);
  double d[3];
  for (std::size_t i = 0; i < n; ++i) {
    derivativesAt(xs[i], model_type, d);
    for (std::size_t c = 0; c < k; ++c) at.Values[c][i] = -d[c];
  }
  if (trace) logger::Tracef("jacobian: {}", at.Transpose().Print());
  // N = Aᵀ × A.
  M normal = NewM(k, k);
  for (std::size_t r = 0; r < k; ++r) {
    for (std::size_t c = 0; c < k; ++c) {
      double sum = 0;
      for (std::size_t i = 0; i < n; ++i) sum += at.Values[r][i] * at.Values[c][i];
      normal.Values[r][c] = sum;
    }
  }
  if (trace) logger::Tracef("normal: {}", normal.Print());
  auto inverse = Invert(normal);
  if (!inverse) return std::unexpected(inverse.error());
  if (trace) logger::Tracef("inverse: {}", inverse->Print());
  auto g = inverse->Mul(at);
  if (!g) return Fail("cannot form the step matrix");
  return std::move(*g);
}

// The step G × r from `bs`, r the residuals y − f(x).
M stepFrom(const M& g, const std::vector<double>& xs, const std::vector<double>& ys,
           const std::vector<double>& bs, std::string_view model_type) {
  const std::size_t k = ParamCount(model_type);
  const std::size_t n = xs.size();
  std::vector<double> f = CalculateFn(xs, bs, model_type);
  std::vector<double> r(n);
  for (std::size_t i = 0; i < n; ++i) r[i] = ys[i] - f[i];
  if (traceOn()) logger::Tracef("residuals: {}", Vec2Str(r));
  M step = NewM(k, 1);
  for (std::size_t j = 0; j < k; ++j) {
    double sum = 0;
    for (std::size_t i = 0; i < n; ++i) sum += g.Values[j][i] * r[i];
    step.Values[j][0] = sum;
  }
  if (traceOn()) logger::Tracef("step: {}", step.Print());
  return step;
}

}  // namespace

Result<M> ComputeIterate(const std::vector<double>& xs, const std::vector<double>& ys,
                         const std::vector<double>& bs, std::string_view model_type) {
  auto g = stepMatrix(xs, model_type);
  if (!g) return std::unexpected(g.error());
  return stepFrom(*g, xs, ys, bs, model_type);
}

double RoomMeanSquareErrorOfLLS(const std::vector<double>& xs, const std::vector<double>& ys,
                                const std::vector<double>& bs, std::string_view model_type) {
  std::vector<double> f = CalculateFn(xs, bs, model_type);
  double sum = 0;
  for (std::size_t i = 0; i < ys.size() && i < f.size(); ++i) {
    const double r = ys[i] - f[i];
    sum += r * r;
  }
  return std::sqrt(sum);
}

Result<Fit> IterativelySolveLLS(const std::vector<double>& xs, const std::vector<double>& ys,
                                std::string_view model_type) {
  if (xs.size() != ys.size()) return Fail("xs and ys differ in length");
  if (xs.empty()) return Fail("no points to fit");
  std::vector<double> bs(ParamCount(model_type), kStartValue);
  auto g = stepMatrix(xs, model_type);
  if (!g) return std::unexpected(g.error());
  for (int round = 0; round < kMaxRounds; ++round) {
    const M step = stepFrom(*g, xs, ys, bs, model_type);
    bool small = true;
    for (std::size_t i = 0; i < bs.size(); ++i) {
      const double s = step.Values[i][0];
      bs[i] += s;
      small = small && std::abs(s) <= kStopStep;
    }
    if (small) break;
  }
  Fit fit{bs, RoomMeanSquareErrorOfLLS(xs, ys, bs, model_type)};
  bool finite = std::isfinite(fit.Error);
  for (double b : bs) finite = finite && std::isfinite(b);
  if (!finite) return Fail("fit gives non-finite parameters");
  return fit;
}

}  // namespace vintu::libs::matrix
