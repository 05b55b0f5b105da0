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

enum class Model { kExp, kLinear, kQuadratic };

Model modelOf(std::string_view model_type) {
  if (isExp(model_type)) return Model::kExp;
  if (isLinear(model_type)) return Model::kLinear;
  return Model::kQuadratic;
}

// The points of a fit with what no step changes: x, and eˣ for the
// exponential model (computed once per distinct whole x, which is what
// difficulties are; std::exp gives the same value for the same x).
struct Points {
  const std::vector<double>& Xs;
  Model Kind;
  std::vector<double> Exps;

  Points(const std::vector<double>& xs, Model kind) : Xs(xs), Kind(kind) {
    if (kind != Model::kExp) return;
    constexpr int kCached = 64;
    double cache[kCached];
    bool known[kCached] = {};
    Exps.reserve(xs.size());
    for (double x : xs) {
      const bool whole = x >= 0 && x < kCached && x == static_cast<double>(static_cast<int>(x));
      if (!whole) {
        Exps.push_back(std::exp(x));
        continue;
      }
      const int at = static_cast<int>(x);
      if (!known[at]) {
        cache[at] = std::exp(x);
        known[at] = true;
      }
      Exps.push_back(cache[at]);
    }
  }

  std::size_t Size() const { return Xs.size(); }

  // The derivatives at point i times −1, as derivativesAt gives them negated.
  void NegatedDerivatives(std::size_t i, double* out) const {
    const double x = Xs[i];
    switch (Kind) {
      case Model::kExp:
        out[0] = Exps[i];
        out[1] = 1;
        return;
      case Model::kLinear:
        out[0] = x;
        out[1] = 1;
        return;
      case Model::kQuadratic:
        break;
    }
    out[0] = x * x;
    out[1] = x;
    out[2] = 1;
  }
};

std::size_t paramCount(Model kind) { return kind == Model::kQuadratic ? 3 : 2; }

// G = (AᵀA)⁻¹Aᵀ, the matrix that turns residuals into a step. The models are
// linear in their parameters, so it depends on the points only, not on the
// parameters: a fit computes it once for all its steps.
Result<M> stepMatrix(const Points& points) {
  const bool trace = traceOn();
  const std::size_t k = paramCount(points.Kind);
  const std::size_t n = points.Size();
  // Aᵀ: the Jacobian times −1, transposed.
  M at = NewM(k, n);
  double d[3];
  for (std::size_t i = 0; i < n; ++i) {
    points.NegatedDerivatives(i, d);
    for (std::size_t c = 0; c < k; ++c) at.Values[c][i] = d[c];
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

// The residuals y − f(x) under `bs`, written over `r`, f(x) as CalculateFn
// evaluates it; the model is chosen once, not at every point.
void residuals(const Points& points, const std::vector<double>& ys, const std::vector<double>& bs,
               std::vector<double>& r) {
  const std::size_t n = points.Size();
  r.resize(n);
  const std::vector<double>& xs = points.Xs;
  switch (points.Kind) {
    case Model::kExp:
      for (std::size_t i = 0; i < n; ++i) r[i] = ys[i] - (bs[0] * points.Exps[i] + bs[1]);
      return;
    case Model::kLinear:
      for (std::size_t i = 0; i < n; ++i) r[i] = ys[i] - (bs[0] * xs[i] + bs[1]);
      return;
    case Model::kQuadratic:
      break;
  }
  for (std::size_t i = 0; i < n; ++i) r[i] = ys[i] - ParamdQuad(bs, xs[i]);
}

// The step G × r from `bs`, r the residuals y − f(x); `r` is scratch space.
M stepFrom(const M& g, const Points& points, const std::vector<double>& ys,
           const std::vector<double>& bs, std::vector<double>& r) {
  const std::size_t k = paramCount(points.Kind);
  const std::size_t n = points.Size();
  residuals(points, ys, bs, r);
  if (traceOn()) logger::Tracef("residuals: {}", Vec2Str(r));
  M step = NewM(k, 1);
  for (std::size_t j = 0; j < k; ++j) {
    const double* gj = g.Values[j].data();
    double sum = 0;
    for (std::size_t i = 0; i < n; ++i) sum += gj[i] * r[i];
    step.Values[j][0] = sum;
  }
  if (traceOn()) logger::Tracef("step: {}", step.Print());
  return step;
}

// RoomMeanSquareErrorOfLLS over `points`; `r` is scratch space.
double rootOfSquaredResiduals(const Points& points, const std::vector<double>& ys,
                              const std::vector<double>& bs, std::vector<double>& r) {
  residuals(points, ys, bs, r);
  double sum = 0;
  for (double v : r) sum += v * v;
  return std::sqrt(sum);
}

}  // namespace

Result<M> ComputeIterate(const std::vector<double>& xs, const std::vector<double>& ys,
                         const std::vector<double>& bs, std::string_view model_type) {
  const Points points(xs, modelOf(model_type));
  auto g = stepMatrix(points);
  if (!g) return std::unexpected(g.error());
  std::vector<double> r;
  return stepFrom(*g, points, ys, bs, r);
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
  const Points points(xs, modelOf(model_type));
  std::vector<double> bs(ParamCount(model_type), kStartValue);
  auto g = stepMatrix(points);
  if (!g) return std::unexpected(g.error());
  std::vector<double> r;
  for (int round = 0; round < kMaxRounds; ++round) {
    const M step = stepFrom(*g, points, ys, bs, r);
    bool small = true;
    for (std::size_t i = 0; i < bs.size(); ++i) {
      const double s = step.Values[i][0];
      bs[i] += s;
      small = small && std::abs(s) <= kStopStep;
    }
    if (small) break;
  }
  Fit fit{bs, rootOfSquaredResiduals(points, ys, bs, r)};
  bool finite = std::isfinite(fit.Error);
  for (double b : bs) finite = finite && std::isfinite(b);
  if (!finite) return Fail("fit gives non-finite parameters");
  return fit;
}

}  // namespace vintu::libs::matrix
